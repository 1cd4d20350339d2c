#pragma once

// The base of the audio layer's singletons: the object registers itself when
// it is constructed and clears the pointer when it goes away.

template <class T>
class cSingleton {
public:
    static inline T* mSingleton = nullptr;

    cSingleton(const cSingleton&) = delete;
    cSingleton& operator=(const cSingleton&) = delete;

protected:
    cSingleton() { mSingleton = static_cast<T*>(this); }
    ~cSingleton() {
        if (mSingleton == static_cast<T*>(this)) {
            mSingleton = nullptr;
        }
    }
};
