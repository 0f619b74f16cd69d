/*
 * Sorts lines by pinyin, or prints the pinyin key of one text, both through the MPinYinSort
 * instance. The sort gathers the lines of its inputs into one list before it writes, so an input
 * that cannot be read ends the command without sorted output. Lines are read and written as UTF-8.
 */
#include "commands.h"

#include "util/mpinyinsort.h"

#include <QFile>
#include <QTextStream>
#include <cstdio>

namespace {

// Appends the UTF-8 lines of a device to lines; false when it cannot be opened.
bool readLines(QFile &file, QStringList &lines)
{
    // Standard input arrives already open and must not be opened again; a named file is opened
    // here.
    if (!file.isOpen() && !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "kelvora-tool pinyin-sort: cannot read '%s': %s\n",
                     qPrintable(file.fileName()), qPrintable(file.errorString()));
        return false;
    }
    QTextStream in(&file);
    in.setCodec("UTF-8");
    QString line;
    while (in.readLineInto(&line))
        lines << line;
    return true;
}

int sortUsage()
{
    std::fputs("usage: kelvora-tool pinyin-sort [--desc] [FILE...]\n", stderr);
    return 2;
}

} // namespace

int runPinyinSort(const QStringList &args)
{
    QStringList files = args;
    const bool descending = files.removeAll(QStringLiteral("--desc")) > 0;
    for (const QString &file : files) {
        // A lone "-" stands for standard input, so just the longer words that start with a dash
        // are refused as unknown options.
        if (file.startsWith(QLatin1Char('-')) && file != QLatin1String("-"))
            return sortUsage();
    }
    if (files.isEmpty())
        files << QStringLiteral("-");

    QStringList lines;
    for (const QString &name : files) {
        QFile file;
        if (name == QLatin1String("-"))
            file.open(stdin, QIODevice::ReadOnly | QIODevice::Text);
        else
            file.setFileName(name);
        if (!readLines(file, lines))
            return 1;
    }
    QTextStream out(stdout);
    out.setCodec("UTF-8");
    for (const QString &line : MPinYinSort::Instance()->SortByPY(lines, !descending))
        out << line << '\n';
    return 0;
}

int runPinyin(const QStringList &args)
{
    if (args.size() != 1) {
        std::fputs("usage: kelvora-tool pinyin TEXT\n", stderr);
        return 2;
    }
    QTextStream out(stdout);
    out.setCodec("UTF-8");
    out << MPinYinSort::Instance()->GetPYKey(args.first()) << '\n';
    return 0;
}
