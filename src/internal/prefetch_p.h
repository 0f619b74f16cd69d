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

// Asks for the first `lines` cache lines of the object at `p` (may be null).
template <int lines = 1> Q_ALWAYS_INLINE void prefetchObject(const void *p)
{
    const char *bytes = static_cast<const char *>(p);
    for (int i = 0; i < lines; ++i)
        __builtin_prefetch(bytes + 64 * i);
}

} // namespace kelvora::internal

#endif
