#ifndef KELVORA_SQL_SQLSTATEMENT_P_H
#define KELVORA_SQL_SQLSTATEMENT_P_H

#include <QString>

namespace kelvora {
namespace sql {

// The SQL dialect a statement text is read in: quotes and comments differ.
enum class Dialect
{
    SQLite,
    PostgreSQL
};

// The one statement `text` holds, without the `;` that may end it and what follows that:
// no `;` outside string literals, quoted identifiers, comments and (PostgreSQL)
// dollar-quoted strings may be followed by anything but blanks and comments. False with
// `why` for a second statement, for a literal, identifier or comment left open at the end,
// and for a text without a statement.
bool singleStatement(const QString &text, Dialect dialect, QString &statement, QString &why);

} // namespace sql
} // namespace kelvora

#endif
