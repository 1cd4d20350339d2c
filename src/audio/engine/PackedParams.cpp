#include "audio/engine/PackedParams.h"

#include <cstring>

#include "audio/engine/PlugInDesc.h"

namespace qz::audio::core {

u32 PackedParams::PackedSize(u8 type) {
    switch (type) {
        case kParamWhole:
        case kParamFloat:
        case kParamUnsigned:
            return 4;
        case kParamDouble:
        case kParamString:
        case kParamPointer:
            return 8;
        default:
            return 0;
    }
}

void PackedParams::Read(u8 type, const u8*& cursor, Param* out) {
    switch (type) {
        case kParamWhole:
        case kParamFloat:
        case kParamUnsigned:
            std::memcpy(out->mBytes + 4, cursor, 4);
            cursor += 4;
            break;
        case kParamDouble:
        case kParamString:
        case kParamPointer:
            std::memcpy(out->mBytes, cursor, 8);
            cursor += 8;
            break;
        default:
            break;
    }
}

void PackedParams::Write(u8 type, const Param& value, u8*& cursor) {
    switch (type) {
        case kParamWhole:
        case kParamFloat:
        case kParamUnsigned:
            std::memcpy(cursor, value.mBytes + 4, 4);
            cursor += 4;
            break;
        case kParamDouble:
        case kParamString:
        case kParamPointer:
            std::memcpy(cursor, value.mBytes, 8);
            cursor += 8;
            break;
        default:
            break;
    }
}

}  // namespace qz::audio::core
