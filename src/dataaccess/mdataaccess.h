#ifndef KELVORA_DATAACCESS_MDATAACCESS_H
#define KELVORA_DATAACCESS_MDATAACCESS_H

#include "kelvora_export.h"

#include <QMap>
#include <QString>

class MDataAgent;

/// A registry of data agents, each stored under a key made of two strings: the first
/// directly followed by the second, so ("x", "yz") and ("xy", "z") name the same entry.
/// Keys compare exactly and case-sensitively.
///
/// The registry holds plain pointers and never deletes an agent: not when an entry is
/// replaced, not when the registry is destroyed. Copies hold the same pointers and are
/// independent afterwards. The first Instance() call may come from several threads at once;
/// nothing else is locked: a registration must not run at the same time as another call on the
/// same registry.
class KELVORA_EXPORT MDataAccess
{
public:
    /// An empty registry.
    MDataAccess();
    /// A registry with the entries of `other`: the same agent pointers under the same keys.
    MDataAccess(const MDataAccess &other);
    /// Replaces the entries with those of `other`; the agents of the replaced entries stay.
    MDataAccess &operator=(const MDataAccess &other);
    /// Releases the map; the agents stay.
    ~MDataAccess();

    /// The process-wide registry, created empty by the first call and never destroyed.
    static MDataAccess *Instance();

    /// Stores `agent` under `sFirst` + `sSecond`, replacing what was stored there. A null
    /// agent is stored like any other and is then what GetAgent finds.
    void RegisterAgent(const QString &sFirst, const QString &sSecond, MDataAgent *agent);
    /// The agent stored under `sFirst` + `sSecond`, or null when there is none. Never adds
    /// an entry.
    MDataAgent *GetAgent(const QString &sFirst, const QString &sSecond);

protected:
    /// From key (first string followed by the second) to agent; the agents are not owned.
    QMap<QString, MDataAgent *> agentMap;

    /// The process-wide registry once Instance() has created it, null before.
    static MDataAccess *g_p_dacces;
};

#endif
