// Second, millisecond and relative times to text and back. Second and millisecond times
// are shown in the local time zone (the CTest run sets TZ=UTC).
#include <util/mtimeconvert.h>

#include <cstdio>

int main()
{
    QString text;
    MTimeConvert::stime_to_string(1700000000u, text);
    std::printf("second time 1700000000: %s\n", qPrintable(text));

    unsigned int seconds = 0;
    MTimeConvert::string_to_stime(QStringLiteral("2023-11-14 22:13:20"), seconds);
    std::printf("read back: %u\n", seconds);
    MTimeConvert::string_to_stime(QStringLiteral("not a time"), seconds);
    std::printf("unreadable text: %u\n", seconds); // 4294967295

    MTimeConvert::time_to_string(1700000000123ull, text);
    std::printf("millisecond time: %s\n", qPrintable(text));
    quint64 milliseconds = 0;
    MTimeConvert::string_to_time(text, milliseconds);
    std::printf("read back: %llu\n", static_cast<unsigned long long>(milliseconds));

    // A caller's format: the one run of d letters is the day count.
    const QString days = QStringLiteral("d hh:mm");
    MTimeConvert::rtime_to_string(2 * 86400 + 3 * 3600 + 25 * 60, text, &days);
    std::printf("duration: %s\n", qPrintable(text));
    MTimeConvert::rtime_to_string(90061u, text); // default dddd-hh:mm:ss
    std::printf("duration: %s\n", qPrintable(text));
    MTimeConvert::string_to_rtime(text, seconds);
    std::printf("read back: %u\n", seconds);
    return 0;
}
