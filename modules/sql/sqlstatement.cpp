#include "sqlstatement_p.h"

#include <algorithm>

namespace kelvora {
namespace sql {

namespace {

// Walks a statement text token by token, far enough to tell where statements end.
class StatementScanner
{
public:
    StatementScanner(const QString &text, Dialect dialect)
        : begin(text.constData()), p(begin), end(text.constData() + text.size()), dialect(dialect)
    {
    }

    // Moves past blanks and comments; false with `why` for a comment left open.
    bool skipBlanks(QString &why);
    // Moves past one token that is neither a blank nor a comment; false with `why` for a
    // literal or identifier left open.
    bool skipToken(QString &why);

    bool atEnd() const { return p >= end; }
    // The number of characters before the current one.
    int position() const { return static_cast<int>(p - begin); }
    QChar current() const { return *p; }
    void advance() { ++p; }

private:
    // The character `ahead` places after the current one, or a null one past the end.
    QChar peek(int ahead) const { return end - p > ahead ? p[ahead] : QChar(); }
    // Moves past the next `text`; false when it does not come.
    bool skipPast(const QString &text);
    bool skipQuoted(QChar close, bool backslashEscapes, QString &why);
    bool skipBlockComment(QString &why);
    bool dollarTag(QString &tag) const;
    bool skipDollarQuoted(QString &why);

    const QChar *const begin;
    const QChar *p;
    const QChar *const end;
    const Dialect dialect;
};

bool StatementScanner::skipPast(const QString &text)
{
    const QChar *const found =
        std::search(p, end, text.constData(), text.constData() + text.size());
    if (found == end)
        return false;
    p = found + text.size();
    return true;
}

bool StatementScanner::skipBlanks(QString &why)
{
    while (!atEnd()) {
        if (current().isSpace()) {
            advance();
        } else if (current() == QLatin1Char('-') && peek(1) == QLatin1Char('-')) {
            while (!atEnd() && current() != QLatin1Char('\n'))
                advance();
        } else if (current() == QLatin1Char('/') && peek(1) == QLatin1Char('*')) {
            if (!skipBlockComment(why))
                return false;
        } else {
            break;
        }
    }
    return true;
}

// A block comment; PostgreSQL's nest, SQLite's end at the first "*/".
bool StatementScanner::skipBlockComment(QString &why)
{
    int depth = 0;
    while (!atEnd()) {
        if (current() == QLatin1Char('/') && peek(1) == QLatin1Char('*') &&
            (depth == 0 || dialect == Dialect::PostgreSQL)) {
            ++depth;
            p += 2;
        } else if (current() == QLatin1Char('*') && peek(1) == QLatin1Char('/')) {
            p += 2;
            if (--depth == 0)
                return true;
        } else {
            advance();
        }
    }
    why = QStringLiteral("a comment is not closed");
    return false;
}

// Moves past a text that opened at the current character and closes at `close`, a doubled
// `close` standing for itself.
bool StatementScanner::skipQuoted(QChar close, bool backslashEscapes, QString &why)
{
    advance();
    while (!atEnd()) {
        if (backslashEscapes && current() == QLatin1Char('\\')) {
            advance();
            if (!atEnd())
                advance();
        } else if (current() == close) {
            advance();
            if (atEnd() || current() != close)
                return true;
            advance();
        } else {
            advance();
        }
    }
    why = QStringLiteral("a quoted text is not closed");
    return false;
}

// The tag of a dollar quote ("$$", "$name$") that starts at the current character.
bool StatementScanner::dollarTag(QString &tag) const
{
    const QChar *k = p + 1;
    while (k < end && (k->isLetterOrNumber() || *k == QLatin1Char('_')))
        ++k;
    if (k >= end || *k != QLatin1Char('$'))
        return false;
    if (k > p + 1 && p[1].isDigit())
        return false;
    tag = QString(p, static_cast<int>(k - p + 1));
    return true;
}

bool StatementScanner::skipDollarQuoted(QString &why)
{
    QString tag;
    if (!dollarTag(tag)) {
        advance();
        return true;
    }
    p += tag.size();
    if (!skipPast(tag)) {
        why = QStringLiteral("a dollar-quoted text is not closed");
        return false;
    }
    return true;
}

bool StatementScanner::skipToken(QString &why)
{
    const QChar c = current();
    const bool postgres = dialect == Dialect::PostgreSQL;
    if (c == QLatin1Char('\''))
        return skipQuoted(c, false, why);
    if (c == QLatin1Char('"'))
        return skipQuoted(c, false, why);
    // Words are passed whole, so an "E" here starts a word: E'...' is an escaped string.
    if (postgres && (c == QLatin1Char('E') || c == QLatin1Char('e')) &&
        peek(1) == QLatin1Char('\'')) {
        advance();
        return skipQuoted(QLatin1Char('\''), true, why);
    }
    if (postgres && c == QLatin1Char('$'))
        return skipDollarQuoted(why);
    if (!postgres && c == QLatin1Char('`'))
        return skipQuoted(c, false, why);
    if (!postgres && c == QLatin1Char('[')) {
        if (!skipPast(QStringLiteral("]"))) {
            why = QStringLiteral("a bracketed name is not closed");
            return false;
        }
        return true;
    }
    // A word or number, whole.
    if (c.isLetterOrNumber() || c == QLatin1Char('_')) {
        while (!atEnd() && (current().isLetterOrNumber() || current() == QLatin1Char('_') ||
                            (postgres && current() == QLatin1Char('$'))))
            advance();
        return true;
    }
    advance();
    return true;
}

} // namespace

bool singleStatement(const QString &text, Dialect dialect, QString &statement, QString &why)
{
    StatementScanner scanner(text, dialect);
    bool seenToken = false;
    auto end = text.size();
    for (;;) {
        if (!scanner.skipBlanks(why))
            return false;
        if (scanner.atEnd())
            break;
        if (scanner.current() == QLatin1Char(';')) {
            end = scanner.position();
            scanner.advance();
            if (!scanner.skipBlanks(why))
                return false;
            if (!scanner.atEnd()) {
                why = QStringLiteral("the text holds more than one statement; give one");
                return false;
            }
            break;
        }
        if (!scanner.skipToken(why))
            return false;
        seenToken = true;
    }
    if (!seenToken) {
        why = QStringLiteral("the text holds no statement");
        return false;
    }
    statement = text.left(end);
    return true;
}

} // namespace sql
} // namespace kelvora
