#pragma once

// A vector of value pointers from the non-GC pool. The end-of-frame release
// vector holds every value created or dropped to count 0 during a frame;
// `ReleaseValues` then deletes those nobody kept, last in first out.

#include <cstddef>
#include <cstdint>

class VexValue;

class VexValueVector {
public:
    enum class Growth { Fixed, Grows };

    // A growing vector takes every value pushed; a fixed one refuses values
    // once full (and clears their queued bit).
    explicit VexValueVector(long capacity, Growth growth = Growth::Fixed);
    ~VexValueVector();
    VexValueVector(const VexValueVector&) = delete;
    VexValueVector& operator=(const VexValueVector&) = delete;

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* p, size_t size) noexcept;

    void PushValue(VexValue* value) {
        if (mCount < mCapacity) {
            mValues[mCount++] = value;
        } else {
            PushValueFull(value);
        }
    }
    VexValue* PopValue();
    int32_t GetNumValues() const { return mCount; }
    int32_t GetCapacity() const { return mCapacity; }
    bool IsVectorFull() const { return mCount >= mCapacity; }
    VexValue* GetValue(int32_t index) const;
    void RemoveAt(int32_t index);
    void ReleaseValues();

private:
    bool Grow();
    void PushValueFull(VexValue* value);

    int32_t mCapacity;
    int32_t mCount = 0;
    VexValue** mValues = nullptr;
    Growth mGrowth;
};

extern VexValueVector* gpValuesToRelease;
extern VexValueVector* gpZombieVector;
