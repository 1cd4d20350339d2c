#pragma once

// One parameter, attribute or event-argument value: eight bytes that hold a
// float or a 32-bit word in the second word, a double in both words, or a
// pointer. Pointers take the whole eight bytes on this platform.

#include <bit>
#include <cstring>

#include "audio/engine/Types.h"

namespace qz::audio::core {

struct alignas(8) Param {
    u8 mBytes[8];

    static constexpr Param FromDouble(double value) { return std::bit_cast<Param>(value); }
    static Param FromFloat(float value) {
        Param param{};
        param.SetFloat(value);
        return param;
    }
    static Param FromU32(u32 value) {
        Param param{};
        param.SetU32(value);
        return param;
    }
    static Param FromPointer(const void* value) {
        Param param{};
        param.SetPointer(value);
        return param;
    }

    float GetFloat() const {
        float value;
        std::memcpy(&value, mBytes + 4, sizeof value);
        return value;
    }
    void SetFloat(float value) { std::memcpy(mBytes + 4, &value, sizeof value); }

    u32 GetU32() const {
        u32 value;
        std::memcpy(&value, mBytes + 4, sizeof value);
        return value;
    }
    void SetU32(u32 value) { std::memcpy(mBytes + 4, &value, sizeof value); }

    double GetDouble() const { return std::bit_cast<double>(*this); }
    void SetDouble(double value) { *this = std::bit_cast<Param>(value); }

    void* GetPointer() const {
        void* value;
        std::memcpy(&value, mBytes, sizeof value);
        return value;
    }
    void SetPointer(const void* value) {
        void* stored = const_cast<void*>(value);
        std::memcpy(mBytes, &stored, sizeof stored);
    }
    const char* GetString() const { return static_cast<const char*>(GetPointer()); }
};

static_assert(sizeof(Param) == 8, "a Param is eight bytes");
static_assert(sizeof(void*) <= sizeof(Param), "a pointer fits a Param");

}  // namespace qz::audio::core
