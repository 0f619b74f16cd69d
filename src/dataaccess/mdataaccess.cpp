#include "dataaccess/mdataaccess.h"

MDataAccess *MDataAccess::g_p_dacces = nullptr;

MDataAccess::MDataAccess() = default;

MDataAccess::MDataAccess(const MDataAccess &other) = default;

MDataAccess &MDataAccess::operator=(const MDataAccess &other) = default;

MDataAccess::~MDataAccess() = default;

// A function-local static is initialised once, even when several threads make the first call
// at the same time; a registry a subclass stored before that call is kept.
MDataAccess *MDataAccess::Instance()
{
    static MDataAccess *const instance = g_p_dacces ? g_p_dacces : (g_p_dacces = new MDataAccess);
    return instance;
}

void MDataAccess::RegisterAgent(const QString &sFirst, const QString &sSecond, MDataAgent *agent)
{
    agentMap.insert(sFirst + sSecond, agent);
}

MDataAgent *MDataAccess::GetAgent(const QString &sFirst, const QString &sSecond)
{
    return agentMap.value(sFirst + sSecond, nullptr);
}
