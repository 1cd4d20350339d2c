#pragma once

// Records of the command buffer: a handler pointer, then the payload. The
// handler runs on the audio thread during a command pass and returns the
// record's size, which is how the walk finds the next record.

#include <type_traits>

#include "audio/engine/Types.h"

namespace qz::audio::core {

struct Command;
using CommandHandler = u32 (*)(const Command*);

struct Command {
    CommandHandler mHandler = nullptr;
};

// Records are sized from their type and kept 8-byte aligned so that the
// pointers in the next record are aligned too.
constexpr u32 kCommandAlignment = 8;

template <class Record>
constexpr u32 CommandBytes() {
    static_assert(std::is_base_of_v<Command, Record>, "a command record starts with Command");
    static_assert(std::is_trivially_destructible_v<Record>, "records are never destroyed");
    static_assert(alignof(Record) <= kCommandAlignment, "records are 8-byte aligned");
    return AlignUp(static_cast<u32>(sizeof(Record)), kCommandAlignment);
}

}  // namespace qz::audio::core
