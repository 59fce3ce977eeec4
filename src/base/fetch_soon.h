#pragma once
// A hint to the processor to load the memory at address into its caches, for code that
// knows a few steps ahead where it will look next; nothing where the compiler has no such hint.

namespace mt {

inline void FetchSoon(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

}  // namespace mt
