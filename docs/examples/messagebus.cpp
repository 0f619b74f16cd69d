// A host's diagnostics handler and translate handler on the process-wide message bus.
#include <util/mdatamessagebus.h>

#include <cstdio>

namespace {

void printMessage(const QList<QVariant> &data, int type)
{
    static const char *const levels[] = {"debug", "warning", "error"};
    const char *level = type >= 0 && type < 3 ? levels[type] : "data";
    for (const QVariant &v : data)
        std::printf("[%s] %s\n", level, qPrintable(v.toString()));
}

// Answers for the "units" qualifier only; other requests go on to the next handler.
int translateUnits(QStringList &texts, const QString &qualifier)
{
    if (qualifier != QLatin1String("units"))
        return 0;
    for (QString &text : texts) {
        if (text == QLatin1String("bar"))
            text = QStringLiteral("bar (g)");
    }
    return 1;
}

} // namespace

int main()
{
    MDataMessageBus *bus = MDataMessageBus::Instance(); // never deleted
    bus->RegisterHandler(printMessage);                 // a plain function, not owned
    bus->RegisterTranslateHandler(translateUnits);

    tvx_warn(QStringLiteral("tank 3: level sensor not answering"));
    bus->SendStringListMsg({QStringLiteral("Level"), QStringLiteral("97")}, 10);
    std::printf("units: %s\n", qPrintable(tvx_tr(QStringLiteral("bar"), QStringLiteral("units"))));
    std::printf("other: %s\n", qPrintable(tvx_tr(QStringLiteral("bar"), QStringLiteral("menu"))));

    bus->UnRegisterHandler(printMessage);
    tvx_error(QStringLiteral("nobody hears this"));
    return 0;
}
