#include "mdataaccess.h"

MDataAccess *MDataAccess::g_p_dacces = nullptr;

MDataAccess::MDataAccess() = default;

MDataAccess::MDataAccess(const MDataAccess &other) = default;

MDataAccess &MDataAccess::operator=(const MDataAccess &other) = default;

MDataAccess::~MDataAccess() = default;

MDataAccess *MDataAccess::Instance()
{
    if (!g_p_dacces)
        g_p_dacces = new MDataAccess;
    return g_p_dacces;
}

void MDataAccess::RegisterAgent(const QString &sFirst, const QString &sSecond, MDataAgent *agent)
{
    agentMap.insert(sFirst + sSecond, agent);
}

MDataAgent *MDataAccess::GetAgent(const QString &sFirst, const QString &sSecond)
{
    return agentMap.value(sFirst + sSecond, nullptr);
}
