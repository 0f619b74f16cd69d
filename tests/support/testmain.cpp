// Test entry point: QFont and QColor values need a GUI application object, which the
// offscreen platform provides without a display. A run under a locale named in LC_ALL needs
// that locale: without it the C library would fall back to the C locale in silence, and the
// run would pass without testing what it is for.
#include <QGuiApplication>
#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

bool requestedLocaleAvailable()
{
    const QByteArray requested = qgetenv("LC_ALL");
    if (requested.isEmpty() || std::setlocale(LC_ALL, "") != nullptr)
        return true;
    std::fprintf(stderr, "locale %s is not installed (scripts/deps.sh compiles it)\n",
                 requested.constData());
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (!requestedLocaleAvailable())
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
