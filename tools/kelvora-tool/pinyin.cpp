#include "commandline.h"
#include "commands.h"

#include "inputfile.h"
#include "util/mpinyinsort.h"

#include "internal/qtcompat_p.h"

#include <cstdio>

namespace {

const char sortUsageText[] =
    "usage: kelvora-tool pinyin-sort [--desc] [FILE...]\n"
    "Sorts the lines of the files (standard input without FILE, or for -) by their pinyin\n"
    "initials. The input must be UTF-8; a leading UTF-8 byte order mark is skipped. After --\n"
    "every argument is a FILE, also one that begins with -.\n";
const char keyUsageText[] =
    "usage: kelvora-tool pinyin [--] TEXT\n"
    "Prints the pinyin initials key of TEXT; after -- TEXT may begin with -.\n";

// Prints `text` and a newline in UTF-8, whatever the locale.
void printLine(const QString &text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

// Splits UTF-8 bytes into lines (LF or CRLF ends). False, with a message naming `name` and the
// line, at the first line that is not valid UTF-8.
bool decodeLines(const CommandLine &line, const QByteArray &bytes, const QString &name,
                 QStringList &lines)
{
    const QByteArray bom("\xef\xbb\xbf");
    auto start = bytes.startsWith(bom) ? bom.size() : 0;
    for (int number = 1; start < bytes.size(); ++number) {
        auto end = bytes.indexOf('\n', start);
        const auto next = end < 0 ? bytes.size() : end + 1;
        end = end < 0 ? bytes.size() : end;
        if (end > start && bytes.at(end - 1) == '\r')
            --end;
        // A byte order mark inside the text is kept as a character.
        kelvora::internal::Utf8Decoder decoder(true);
        const QString text = decoder.decode(bytes.constData() + start, end - start);
        if (decoder.hasError() || decoder.needsMoreData()) {
            line.fail(QStringLiteral("%1:%2: not valid UTF-8").arg(name, QString::number(number)));
            return false;
        }
        lines << text;
        start = next;
    }
    return true;
}

// Appends the lines of a file ("-" for standard input) to lines; false, with a message, when
// it cannot be read or is not UTF-8.
bool readLines(const CommandLine &line, const QString &name, QStringList &lines)
{
    const bool standardInput = name == QLatin1String("-");
    QByteArray bytes;
    QString error;
    if (standardInput ? !readStandardInput(bytes, error) : !readInputFile(name, bytes, error)) {
        line.fail(error);
        return false;
    }
    return decodeLines(line, bytes, standardInput ? QStringLiteral("standard input") : name, lines);
}

} // namespace

int runPinyinSort(const QStringList &args)
{
    CommandLine line(QStringLiteral("kelvora-tool pinyin-sort"), sortUsageText);
    line.addFlag(QStringLiteral("desc"));
    if (!line.parse(args))
        return line.exitCode();
    QStringList files = line.positionalArguments();
    if (files.isEmpty())
        files << QStringLiteral("-");

    QStringList lines;
    for (const QString &name : qAsConst(files)) {
        if (!readLines(line, name, lines))
            return 1;
    }
    const bool ascending = !line.isSet(QStringLiteral("desc"));
    for (const QString &text : MPinYinSort::Instance()->SortByPY(lines, ascending))
        printLine(text);
    return 0;
}

int runPinyin(const QStringList &args)
{
    CommandLine line(QStringLiteral("kelvora-tool pinyin"), keyUsageText);
    if (!line.parse(args))
        return line.exitCode();
    const QStringList text = line.positionalArguments();
    if (text.size() != 1)
        return line.usageError();
    printLine(MPinYinSort::Instance()->GetPYKey(text.first()));
    return 0;
}
