#ifndef KELVORA_TESTS_SIGNALLOG_H
#define KELVORA_TESTS_SIGNALLOG_H

#include <QEventLoop>
#include <QObject>
#include <QTimer>

// What a signal of one argument brought, appended to `values` as it is emitted (`Values` a
// container that `+=` extends by the argument: a list of it, or a vector the signal carries
// as a whole).
template <typename Values> class SignalLog
{
public:
    template <typename Sender, typename Arg> SignalLog(Sender &sender, void (Sender::*signal)(Arg))
    {
        QObject::connect(&sender, signal, &loop, [this](Arg value) {
            values += value;
            loop.quit();
        });
    }

    // Runs the event loop until something has come, five seconds at the most; false when
    // nothing did.
    bool wait()
    {
        if (values.isEmpty()) {
            QTimer::singleShot(5000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return !values.isEmpty();
    }

    Values values;

private:
    QEventLoop loop;
};

#endif
