#include "util/mdatamessagebus.h"

namespace {

// Appends the address unless the list holds it already.
template <typename Handler> void addOnce(QList<Handler> &list, Handler handler)
{
    if (!list.contains(handler))
        list.append(handler);
}

template <typename Handler> Handler entryAt(const QList<Handler> &list, int index)
{
    return index >= 0 && index < list.size() ? list.at(index) : nullptr;
}

} // namespace

MDataMessageBus *MDataMessageBus::m_p_data_msg_bus_ptr = nullptr;

// A function-local static is initialised once, even when several threads make the first call
// at the same time; a bus a subclass stored before that call is kept.
MDataMessageBus *MDataMessageBus::Instance()
{
    static MDataMessageBus *const instance =
        m_p_data_msg_bus_ptr ? m_p_data_msg_bus_ptr : (m_p_data_msg_bus_ptr = new MDataMessageBus);
    return instance;
}

void MDataMessageBus::RegisterHandler(MessageHandler handler)
{
    addOnce(handlers, handler);
}

bool MDataMessageBus::UnRegisterHandler(MessageHandler handler)
{
    return handlers.removeOne(handler);
}

int MDataMessageBus::HandlerNum() const
{
    return int(handlers.size());
}

MDataMessageBus::MessageHandler MDataMessageBus::HandlerAt(int index) const
{
    return entryAt(handlers, index);
}

void MDataMessageBus::RegisterTranslateHandler(TranslateHandler handler)
{
    addOnce(translateHandlers, handler);
}

bool MDataMessageBus::UnRegisterTranslateHandler(TranslateHandler handler)
{
    return translateHandlers.removeOne(handler);
}

int MDataMessageBus::TranslateHandlerNum() const
{
    return int(translateHandlers.size());
}

MDataMessageBus::TranslateHandler MDataMessageBus::TranslateHandlerAt(int index) const
{
    return entryAt(translateHandlers, index);
}

// The walk covers the entries present when it began, read by index as it goes; a handler
// may unregister handlers meanwhile, so each index is checked against the current list.
void MDataMessageBus::SendDataMsg(const QList<QVariant> &data, int type)
{
    const int count = int(handlers.size());
    for (int i = 0; i < count; ++i) {
        if (const MessageHandler handler = HandlerAt(i))
            handler(data, type);
    }
}

void MDataMessageBus::SendStringMsg(const QString &text, int type)
{
    SendDataMsg(QList<QVariant>{QVariant(text)}, type);
}

void MDataMessageBus::SendStringListMsg(const QStringList &texts, int type)
{
    QList<QVariant> data;
    data.reserve(texts.size());
    for (const QString &text : texts)
        data.append(QVariant(text));
    SendDataMsg(data, type);
}

int MDataMessageBus::Translates(QStringList &texts, const QString &qualifier)
{
    int result = -1;
    const int count = int(translateHandlers.size());
    for (int i = 0; i < count && result <= 0; ++i) {
        if (const TranslateHandler handler = TranslateHandlerAt(i))
            result = handler(texts, qualifier);
    }
    return result;
}

QString MDataMessageBus::Translate(const QString &text, const QString &qualifier)
{
    if (translateHandlers.isEmpty())
        return text;
    QStringList texts{text};
    if (Translates(texts, qualifier) > 0 && !texts.isEmpty())
        return texts.first();
    return text;
}

void tvx_debug(const QString &text)
{
    MDataMessageBus::Instance()->SendStringMsg(text, 0);
}

void tvx_warn(const QString &text)
{
    MDataMessageBus::Instance()->SendStringMsg(text, 1);
}

void tvx_error(const QString &text)
{
    MDataMessageBus::Instance()->SendStringMsg(text, 2);
}

QString tvx_tr(const QString &text, const QString &qualifier)
{
    return MDataMessageBus::Instance()->Translate(text, qualifier);
}

int tvx_trs(QStringList &texts, const QString &qualifier)
{
    return MDataMessageBus::Instance()->Translates(texts, qualifier);
}
