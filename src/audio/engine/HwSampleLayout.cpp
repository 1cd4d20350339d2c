#include "audio/engine/HwSampleLayout.h"

#include "core/files/ByteOrder.h"

namespace qz::audio::core {

namespace {

u32 Big32(const u8* bytes) {
    return JX::Endian::big_get(bytes, 4);
}

s16 BigS16(const u8* bytes) {
    return static_cast<s16>(static_cast<u16>(JX::Endian::big_get(bytes, 2)));
}

u16 BigU16(const u8* bytes) {
    return static_cast<u16>(JX::Endian::big_get(bytes, 2));
}

}  // namespace

HwChannelRecord HwSampleLayout::ReadChannelRecord(u32 channel) const {
    const u8* record = mpPayload + kHwPayloadFixedBytes + channel * kHwChannelRecordBytes;
    HwChannelRecord out;
    for (int i = 0; i < 16; ++i) {
        out.mCoefficients[i] = BigS16(record + 2 * i);
    }
    out.mPredictorScale = BigU16(record + 32);
    out.mLoopPredictorScale = BigU16(record + 34);
    out.mLoopHistory1 = BigS16(record + 36);
    out.mLoopHistory2 = BigS16(record + 38);
    return out;
}

bool ReadHwSampleLayout(const void* sample, size_t limit, HwSampleLayout* layout) {
    *layout = HwSampleLayout{};
    if (sample == nullptr || limit == 0) {
        return false;
    }
    const u8* bytes = static_cast<const u8*>(sample);
    HwSampleLayout out;
    if (!ReadSampleHeaderFields(bytes, limit, &out.mHeader)) {
        return false;
    }
    const size_t headerBytes = out.mHeader.mBytes;
    const bool bounded = limit != BitGetter::kUnbounded;
    const u64 records =
        u64{kHwPayloadFixedBytes} + u64{kHwChannelRecordBytes} * out.mHeader.mChannels;
    if (bounded && (limit < headerBytes || limit - headerBytes < records)) {
        return false;
    }
    out.mpPayload = bytes + headerBytes;
    out.mDataOffset = Big32(out.mpPayload + 8);
    out.mLoopNibble = Big32(out.mpPayload + 12);
    out.mEndNibble = Big32(out.mpPayload + 16);
    out.mChannelStride = Big32(out.mpPayload + 20);
    if (bounded) {
        // The last channel's data through the byte holding the end nibble.
        const u64 end = u64{headerBytes} + 8 + out.mDataOffset +
                        u64{out.mChannelStride} * (out.mHeader.mChannels - 1u) +
                        out.mEndNibble / 2u + 1u;
        if (end > limit) {
            return false;
        }
    }
    *layout = out;
    return true;
}

}  // namespace qz::audio::core
