#ifndef KELVORA_UTIL_MDATAMESSAGEBUS_H
#define KELVORA_UTIL_MDATAMESSAGEBUS_H

#include "kelvora_export.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

/// The process-wide switchboard between producers of messages and the host's handlers.
/// Producers send a list of variants with an integer type, and every registered message
/// handler receives it; producers ask for translations, and the translate handlers are asked
/// in registration order until one answers. Handlers are plain functions identified by their
/// address; the bus never frees them. The first Instance() call may come from several threads
/// at once; nothing else is synchronised: use the bus from one thread at a time.
class KELVORA_EXPORT MDataMessageBus
{
public:
    /// Receives the message's values and its type.
    using MessageHandler = void (*)(const QList<QVariant> &data, int type);
    /// Translates the texts in place; a result greater than 0 means answered, stop asking.
    using TranslateHandler = int (*)(QStringList &texts, const QString &qualifier);

    /// The one bus of the process, created on the first call and never deleted.
    static MDataMessageBus *Instance();

    /// A bus with copies of both handler lists of `other`, independent of it afterwards; not
    /// the process's bus (Instance() still returns that one).
    MDataMessageBus(const MDataMessageBus &other) = default;
    /// Replaces both handler lists with copies of those of `other`.
    MDataMessageBus &operator=(const MDataMessageBus &other) = default;
    /// Releases the two lists; the handlers are functions and stay.
    ~MDataMessageBus() = default;

    /// Appends the handler unless its address is registered already; a null pointer is
    /// stored like any other address and skipped when sending.
    void RegisterHandler(MessageHandler handler);
    /// Removes the handler; false when it is not registered.
    bool UnRegisterHandler(MessageHandler handler);
    /// The number of registered message handlers.
    int HandlerNum() const;
    /// The handler at that index, or null when the index is out of range.
    MessageHandler HandlerAt(int index) const;

    /// Appends the translate handler unless its address is registered already; a null pointer
    /// is stored like any other address and skipped when translating.
    void RegisterTranslateHandler(TranslateHandler handler);
    /// Removes the translate handler; false when it is not registered.
    bool UnRegisterTranslateHandler(TranslateHandler handler);
    /// The number of registered translate handlers.
    int TranslateHandlerNum() const;
    /// The translate handler at that index, or null when the index is out of range.
    TranslateHandler TranslateHandlerAt(int index) const;

    /// Calls every non-null message handler once, in registration order, with (data, type).
    /// Handlers registered during the send are called from the next send on.
    void SendDataMsg(const QList<QVariant> &data, int type);
    /// Sends a list of one variant holding the text.
    void SendStringMsg(const QString &text, int type);
    /// Sends a list of one variant per text, in order; an empty list is sent as well.
    void SendStringListMsg(const QStringList &texts, int type);

    /// Asks the translate handlers in order until one returns more than 0. Returns -1 when no
    /// handler was called, else the value of the last handler called. Handlers change the
    /// texts in place, also when they do not answer.
    int Translates(QStringList &texts, const QString &qualifier);
    /// The translation of one text: the first string a handler answers with, or the text
    /// itself when no handler answers or the answer is an empty list.
    QString Translate(const QString &text, const QString &qualifier);

protected:
    /// Protected: client code obtains the bus through Instance().
    MDataMessageBus() = default;

    /// The process's bus once Instance() has created it, null before.
    static MDataMessageBus *m_p_data_msg_bus_ptr;

private:
    QList<MessageHandler> handlers;
    QList<TranslateHandler> translateHandlers;
};

/// Sends the text as a debugging diagnostic (type 0) on the process's bus.
KELVORA_EXPORT void tvx_debug(const QString &text);
/// Sends the text as a warning (type 1).
KELVORA_EXPORT void tvx_warn(const QString &text);
/// Sends the text as an error (type 2).
KELVORA_EXPORT void tvx_error(const QString &text);
/// The translation of the text by the bus's translate handlers, or the text itself.
KELVORA_EXPORT QString tvx_tr(const QString &text, const QString &qualifier);
/// Offers the texts to the bus's translate handlers; the result of MDataMessageBus::Translates.
KELVORA_EXPORT int tvx_trs(QStringList &texts, const QString &qualifier);

#endif
