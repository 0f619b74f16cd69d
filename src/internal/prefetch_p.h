#ifndef KELVORA_INTERNAL_PREFETCH_P_H
#define KELVORA_INTERNAL_PREFETCH_P_H

// Reading ahead in loops over many objects of their own on the heap, which the processor
// cannot foresee. Not part of the public interface.

#include <QtGlobal>

namespace kelvora::internal {

// How many objects ahead a loop asks for: far enough that the memory arrives before the loop
// does, near enough that it is still in the cache then.
constexpr int prefetchDistance = 64;

// The first position at which a loop over `count` objects no longer asks for the one
// prefetchDistance ahead; 0 for a short loop, whose objects stay in the cache between runs
// and which saves the asking.
constexpr int prefetchEnd(int count)
{
    return count > 8 * prefetchDistance ? count - prefetchDistance : 0;
}

// Asks for the cache line that holds the byte at `p`.
Q_ALWAYS_INLINE void prefetchLine(const void *p)
{
    __builtin_prefetch(p);
}

// Asks for the cache lines that hold `object`, which lies in two at most.
template <typename T> Q_ALWAYS_INLINE void prefetchMember(const T &object)
{
    static_assert(sizeof(T) <= 64);
    const char *bytes = reinterpret_cast<const char *>(&object);
    prefetchLine(bytes);
    prefetchLine(bytes + sizeof(T) - 1);
}

} // namespace kelvora::internal

#endif
