#ifndef KELVORA_TESTS_DESTRUCTIONLOG_H
#define KELVORA_TESTS_DESTRUCTIONLOG_H

// Counts destructions by label, so that a test can check that an owner deleted what it owns
// exactly once and left everything else alone. Counted<T> is a T that notes its label in a
// log when it is destroyed; the log must outlive it.

#include <QString>
#include <QStringList>
#include <utility>

class DestructionLog
{
public:
    void note(const QString &label) { labels.append(label); }
    // How often an object with this label was destroyed.
    int count(const QString &label) const { return int(labels.count(label)); }
    // Every label noted, in destruction order.
    const QStringList &all() const { return labels; }

private:
    QStringList labels;
};

template <typename T> class Counted : public T
{
public:
    template <typename... Args>
    Counted(DestructionLog &log, QString label, Args &&...args)
        : T(std::forward<Args>(args)...), log(log), label(std::move(label))
    {
    }
    Counted(const Counted &) = delete;
    Counted &operator=(const Counted &) = delete;
    ~Counted() override { log.note(label); }

private:
    DestructionLog &log;
    QString label;
};

#endif
