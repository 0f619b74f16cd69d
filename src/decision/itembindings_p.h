#ifndef KELVORA_DECISION_ITEMBINDINGS_P_H
#define KELVORA_DECISION_ITEMBINDINGS_P_H

// What the evaluation plans keep of items that only the items' own members change. Not part
// of the public interface.

#include <QtGlobal>

#include <atomic>

namespace kelvora::internal {

// Counts the changes of any decision item's field object or decision, wherever the item is:
// a plan whose entries were bound at another count binds them again. Items of every thread
// count here; relaxed, as a plan only compares the count with the one it saw.
extern std::atomic<quint64> itemBindingChanges;

inline void noteItemBindingChanged()
{
    itemBindingChanges.fetch_add(1, std::memory_order_relaxed);
}

inline quint64 itemBindingCount()
{
    return itemBindingChanges.load(std::memory_order_relaxed);
}

} // namespace kelvora::internal

#endif
