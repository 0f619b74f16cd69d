// Sorting names by the pinyin initials of their characters.
#include <util/mpinyinsort.h>

#include <cstdio>

int main()
{
    MPinYinSort *pinyin = MPinYinSort::Instance(); // created once, never deleted
    // One name is plain Latin text, so both calls below also meet a name without Chinese
    // characters.
    const QStringList names = {QStringLiteral("王芳"),   QStringLiteral("李娜"),
                               QStringLiteral("张伟"),   QStringLiteral("北京站"),
                               QStringLiteral("Pump 2"), QStringLiteral("白云")};
    // The name goes out as UTF-8 whatever the locale, while qPrintable converts the key to the
    // local encoding, which need not hold Chinese characters.
    for (const QString &name : names)
        std::printf("%s -> %s\n", name.toUtf8().constData(), qPrintable(pinyin->GetPYKey(name)));

    std::printf("ascending:");
    for (const QString &name : pinyin->SortByPY(names, true))
        std::printf(" %s", name.toUtf8().constData());
    std::printf("\ndescending:");
    for (const QString &name : pinyin->SortByPY(names, false))
        std::printf(" %s", name.toUtf8().constData());
    std::printf("\n");
    return 0;
}
