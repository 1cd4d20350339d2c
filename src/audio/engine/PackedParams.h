#pragma once

// The older packed parameter form: values one after another without gaps,
// 4 bytes for floats and unsigned words, 8 for doubles and, on this platform,
// 8 for pointers and strings. Every packed block is built and read here.

#include "audio/engine/Param.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

class PackedParams {
public:
    // Bytes a value of `type` takes in a packed block; 0 for unknown types.
    static u32 PackedSize(u8 type);
    // Reads one value of `type` at `cursor` into `out` and advances the
    // cursor; an unknown type reads nothing and leaves `out` alone.
    static void Read(u8 type, const u8*& cursor, Param* out);
    // Writes one value of `type` at `cursor` and advances it.
    static void Write(u8 type, const Param& value, u8*& cursor);
};

}  // namespace qz::audio::core
