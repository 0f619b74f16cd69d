#ifndef KELVORA_HISTORY_COMPRESSIONTABLE_P_H
#define KELVORA_HISTORY_COMPRESSIONTABLE_P_H

#include "history/mhistorycompression.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>

namespace kelvora::history {

// The compression settings of the tags of one history, in the table `<history>_compression`
// beside the history's own tables: one row per tag (tag, method, deviation, percent, span_low,
// span_high, min_interval, max_interval). Every value is bound and every name quoted by the
// database's driver. A row read back must hold together as a valid MHistoryCompression;
// one that does not is an error naming its tag and column, never a setting made up.
class CompressionTable
{
public:
    // The most tags load() reads, and the longest tag it accepts, in characters.
    static constexpr int maxTags = 100000;
    static constexpr int maxTagLength = 1000;

    // The table of the history `historyTable` (the name given to MSqlHistory).
    explicit CompressionTable(const QString &historyTable = QStringLiteral("kelvora_history"));

    // `<historyTable>_compression`.
    QString name() const;

    // Makes the table in `db` when it is missing; false with `*error` (not null) on failure.
    bool create(QSqlDatabase &db, QString *error) const;
    // Replaces `*settings` with every tag's setting; false with `*error`, and `*settings`
    // unchanged, for a failed read, a damaged row, more than maxTags rows or a missing table.
    bool load(QSqlDatabase &db, QHash<QString, MHistoryCompression> *settings,
              QString *error) const;
    // The setting of `tag`: `*found` says whether it has a row; false with `*error` for a
    // failed read or a damaged row.
    bool load(QSqlDatabase &db, const QString &tag, MHistoryCompression *compression, bool *found,
              QString *error) const;
    // Stores `compression` as the setting of `tag`, replacing its row; false with `*error`
    // for an empty or too long tag, an invalid setting (naming it) or a failed write.
    bool save(QSqlDatabase &db, const QString &tag, const MHistoryCompression &compression,
              QString *error) const;

private:
    QString historyTable;
};

} // namespace kelvora::history

#endif
