#pragma once

// The engine's way to reach a service built once: the object sets
// mSingleton when it is constructed and clears it when it goes away.

namespace Zetl {

template <typename T>
struct Singleton {
    static inline T* mSingleton = nullptr;
};

}  // namespace Zetl
