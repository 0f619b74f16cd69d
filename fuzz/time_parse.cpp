// The time-text parsers on arbitrary text and formats. The input is the text, optionally
// followed by a NUL byte and a format. With the default format, what a parser reads must be
// written and read back to the same value.
#include "util/mtimeconvert.h"

#include <QString>
#include <cstdint>
#include <cstdlib>

namespace {

void checkDefaultRoundTrip(const QString &text)
{
    unsigned int seconds = 0;
    MTimeConvert::string_to_stime(text, seconds);
    if (seconds != 0xffffffffu) {
        QString again;
        MTimeConvert::stime_to_string(seconds, again);
        unsigned int back = 0;
        MTimeConvert::string_to_stime(again, back);
        if (back != seconds)
            std::abort();
    }
    // Durations of 10000 days or more have longer day texts than the default format's four
    // letters, and such texts do not read back by design.
    unsigned int duration = 0;
    if (MTimeConvert::string_to_rtime(text, duration) && duration / 86400 < 10000) {
        QString again;
        MTimeConvert::rtime_to_string(duration, again);
        unsigned int back = 0;
        if (!MTimeConvert::string_to_rtime(again, back) || back != duration)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    const auto split = input.indexOf('\0');
    const QString text = QString::fromUtf8(split < 0 ? input : input.left(split));
    if (split < 0) {
        checkDefaultRoundTrip(text);
        quint64 ms = 0;
        MTimeConvert::string_to_time(text, ms);
        return 0;
    }
    const QString format = QString::fromUtf8(input.mid(split + 1));
    unsigned int seconds = 0;
    quint64 ms = 0;
    QString out;
    MTimeConvert::string_to_stime(text, seconds, &format);
    MTimeConvert::stime_to_string(seconds, out, &format);
    MTimeConvert::string_to_time(text, ms, &format);
    MTimeConvert::time_to_string(ms, out, &format);
    MTimeConvert::string_to_rtime(text, seconds, &format);
    MTimeConvert::rtime_to_string(seconds, out, &format);
    return 0;
}
