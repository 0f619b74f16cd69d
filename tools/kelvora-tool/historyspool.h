#ifndef KELVORA_TOOL_HISTORYSPOOL_H
#define KELVORA_TOOL_HISTORYSPOOL_H

// What the spool file of a history host holds, read by kelvora-tool history stats.

#include <QString>

/// The batches a spool holds that its host has not flushed to the store yet.
struct SpoolFigures
{
    qint64 queuedPoints = 0;
    qint64 queuedSamples = 0;
    qint64 oldestTime = 0; ///< ms since 1970 UTC of the oldest queued point or tail; 0: none
};

/// Reads the figures of the spool file at `path` without writing it or making anything
/// beside it (its host may be running, or may have been killed). False, with `error`
/// naming the file, when it is missing, not a regular file, or not a spool.
bool readSpoolFigures(const QString &path, SpoolFigures &figures, QString &error);

#endif
