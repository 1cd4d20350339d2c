/*
 * Turns blocks of 4-bit differential data into float samples behind the engine's decoder
 * callbacks. Each descriptor points at a size, a create and a decode function. A decode call takes
 * a new request once the current one's sample count has run out, collects each channel's header
 * words and nibble bytes, and passes them to one shared sub-block routine. The read pointer and
 * the two remaining counts live in a state placed inside the decoder's own memory, so the create
 * function must run before the first decode. Too little data for a whole block gives silence.
 */
#include "audio/engine/XasDec.h"

#include <algorithm>

namespace qz::audio::core {

// Each row weights the previous sample and the one before it. Row 0 predicts nothing, so there a
// scaled nibble is the sample itself.
const float XasTables::sFilterPairs[kFilterCount][2] = {
    {0.0f, 0.0f},
    {0.9375f, 0.0f},
    {1.796875f, -0.8125f},
    {1.53125f, -0.859375f},
};

// Entry s is 2^-(31 + s): a nibble placed in the top four bits of a word
// comes out as nibble x 2^(12 - s) / 32768.
const float XasTables::sShiftMulLut[kShiftCount] = {
    1.0f / 2147483648.0f,    1.0f / 4294967296.0f,    1.0f / 8589934592.0f,
    1.0f / 17179869184.0f,   1.0f / 34359738368.0f,   1.0f / 68719476736.0f,
    1.0f / 137438953472.0f,  1.0f / 274877906944.0f,  1.0f / 549755813888.0f,
    1.0f / 1099511627776.0f, 1.0f / 2199023255552.0f, 1.0f / 4398046511104.0f,
    1.0f / 8796093022208.0f,
};

namespace {

struct XasState {
    const u8* mpRead = nullptr;
    // May drop below zero, because whole blocks are subtracted: 40 samples go to 8, then to -24,
    // and only then is the next request taken.
    s32 mSamplesLeft = 0;
    s32 mBytesLeft = 0;
};

// The signed sample in bits 15-4 of a header word.
float HeaderSample(u32 word) {
    // Subtracting bit 15 shifted up by one undoes the unsigned reading: 0x8000 gives 32768 - 65536
    // = -32768, so -1.0, while 0x7FF0 gives 32752, just under 1.0.
    const s32 value = static_cast<s32>(word & 0xFFF0u) - static_cast<s32>((word & 0x8000u) << 1);
    return static_cast<float>(value) / 32768.0f;
}

// Low byte first, whatever the host's byte order: 0x34 0x12 reads as 0x1234.
u32 Word(const u8* p) {
    return u32{p[0]} | (u32{p[1]} << 8);
}

// The nibble in the top four bits of a signed 32-bit word.
float NibbleValue(u32 nibble) {
    // The shift puts the nibble's sign bit in bit 31. Nibble 15 becomes -268435456, which times
    // table entry 0 is -0.125.
    return static_cast<float>(static_cast<s32>(nibble << 28));
}

template <unsigned Alignment>
u32 XasGetSize(unsigned /*channels*/, unsigned* alignment) {
    *alignment = Alignment;
    // The state sits behind the decoder object, so the size covers both.
    return Decoder::kStateOffset + static_cast<u32>(sizeof(XasState));
}

int XasCreate(Decoder* decoder) {
    new (decoder->StateMemory()) XasState;
    return 1;
}

// Takes the next request when the current one has run out; false when the
// ring holds none (the block is then silent).
bool TakeRequest(Decoder* decoder, XasState* state, const RequestDesc** taken) {
    *taken = nullptr;
    // A running request leaves taken null, which is how Xas1Decode tells a continuation from a
    // fresh start.
    if (state->mSamplesLeft > 0) {
        return true;
    }
    const RequestDesc* request = decoder->GetCurrentRequestDesc();
    if (request == nullptr) {
        // A null read pointer sends the decode function into its silent branch.
        state->mpRead = nullptr;
        state->mBytesLeft = 0;
        return false;
    }
    state->mpRead = request->mpData;
    // Counts from sample 0; Xas1Decode replaces it with end minus start.
    state->mSamplesLeft = request->mEndSample;
    state->mBytesLeft = request->mDataBytes;
    *taken = request;
    return true;
}

void Silence(SampleBuffer* out, u32 channels, u32 samples) {
    for (u32 c = 0; c < channels; ++c) {
        std::fill(out->LockChannel(c), out->LockChannel(c) + samples, 0.0f);
    }
}

int XasDecode(Decoder* decoder, SampleBuffer* out, int /*count*/) {
    XasState* state = decoder->State<XasState>();
    const u32 channels = decoder->mChannels;
    const RequestDesc* taken = nullptr;
    TakeRequest(decoder, state, &taken);
    const u32 blockBytes = XasDec::kBytesPerChannel * channels;
    if (state->mpRead == nullptr || state->mBytesLeft < static_cast<s32>(blockBytes)) {
        Silence(out, channels, XasDec::kBlockSamples);
        // With no bytes left, the rest of this request stays silent too, until another one is
        // taken.
        state->mBytesLeft = 0;
    } else {
        const u8* block = state->mpRead;
        for (u32 c = 0; c < channels; ++c) {
            u8 nibbles[kXasNibbleBytes];
            for (u32 r = 0; r < kXasNibbleBytes; ++r) {
                // For two channels the first words are at bytes 0 and 2, the second words at 4 and
                // 6, and the nibble rows start at 8 with one byte per channel. The total is 8 + 30
                // = 38, or 2 x 19.
                nibbles[r] = block[4 * channels + r * channels + c];
            }
            XasDecodeSubBlock(Word(block + 2 * c), Word(block + 2 * channels + 2 * c), nibbles,
                              out->LockChannel(c));
        }
        state->mpRead += blockBytes;
        state->mBytesLeft -= static_cast<s32>(blockBytes);
    }
    state->mSamplesLeft -= static_cast<s32>(XasDec::kBlockSamples);
    return static_cast<int>(XasDec::kBlockSamples);
}

// One channel's 76 bytes: four sub-block headers, then 15 rows of one byte
// per sub-block.
void DecodeXas1Channel(const u8* bytes, float* y) {
    for (u32 k = 0; k < 4; ++k) {
        u8 nibbles[kXasNibbleBytes];
        for (u32 r = 0; r < kXasNibbleBytes; ++r) {
            // The headers fill 16 bytes, so sub-block 1 finds row 2 at byte 16 + 8 + 1 = 25.
            nibbles[r] = bytes[16 + 4 * r + k];
        }
        XasDecodeSubBlock(Word(bytes + 4 * k), Word(bytes + 4 * k + 2), nibbles,
                          y + kXasSubBlockSamples * k);
    }
}

int Xas1Decode(Decoder* decoder, SampleBuffer* out, int /*count*/) {
    XasState* state = decoder->State<XasState>();
    const u32 channels = decoder->mChannels;
    const u32 groupBytes = Xas1Dec::kBytesPerChannel * channels;
    s32 skip = 0;
    const RequestDesc* taken = nullptr;
    TakeRequest(decoder, state, &taken);
    if (taken != nullptr) {
        // Start sample 300 skips 2 whole blocks, which is 304 bytes in stereo, and leaves 44
        // samples to drop from the third.
        const s32 whole = taken->mStartSample / static_cast<s32>(Xas1Dec::kBlockSamples);
        const int64_t offset = int64_t{whole} * groupBytes;
        // A start beyond the data clamps to zero bytes, so the pointer stops at the end of the
        // data and the block comes out silent.
        const int64_t kept = std::max<int64_t>(state->mBytesLeft - offset, 0);
        state->mpRead += state->mBytesLeft - kept;
        state->mBytesLeft = static_cast<s32>(kept);
        skip = taken->mStartSample - whole * static_cast<s32>(Xas1Dec::kBlockSamples);
        state->mSamplesLeft = taken->mEndSample - taken->mStartSample;
    }
    if (state->mpRead == nullptr || state->mBytesLeft < static_cast<s32>(groupBytes)) {
        Silence(out, channels, Xas1Dec::kBlockSamples);
        state->mBytesLeft = 0;
    } else {
        for (u32 c = 0; c < channels; ++c) {
            float* row = out->LockChannel(c);
            DecodeXas1Channel(state->mpRead, row);
            state->mpRead += Xas1Dec::kBytesPerChannel;
            if (skip > 0) {
                // Moving the samples to the front is a forward copy over overlapping ranges, which
                // std::copy allows as the target comes first. The last skip samples are stale, and
                // the returned count leaves them out.
                std::copy(row + skip, row + Xas1Dec::kBlockSamples, row);
            }
        }
        state->mBytesLeft -= static_cast<s32>(groupBytes);
    }
    const s32 produced = static_cast<s32>(Xas1Dec::kBlockSamples) - skip;
    state->mSamplesLeft -= produced;
    return produced;
}

}  // namespace

void XasDecodeSubBlock(u32 firstWord, u32 secondWord, const u8* nibbles, float* y) {
    const u32 filter = firstWord & 0xFu;
    const u32 shift = secondWord & 0xFu;
    // Both fields can hold 0 to 15, more than either table has, so this check must come before the
    // lookups.
    if (filter >= XasTables::kFilterCount || shift >= XasTables::kShiftCount) {
        std::fill(y, y + kXasSubBlockSamples, 0.0f);
        return;
    }
    // The first two samples are stored outright and seed the prediction.
    y[0] = HeaderSample(firstWord);
    y[1] = HeaderSample(secondWord);
    const float c1 = XasTables::sFilterPairs[filter][0];
    const float c2 = XasTables::sFilterPairs[filter][1];
    const float m = XasTables::sShiftMulLut[shift];
    for (u32 r = 0; r < kXasNibbleBytes; ++r) {
        const u32 n = 2 + 2 * r;
        const u32 byte = nibbles[r];
        const float high = NibbleValue(byte >> 4) * m;
        y[n] = c1 * y[n - 1] + c2 * y[n - 2] + high;
        const float low = NibbleValue(byte & 0xFu) * m;
        // Uses y[n] from just above, so the high nibble must be decoded first. The last row, r =
        // 14, writes y[30] and y[31].
        y[n + 1] = c1 * y[n] + c2 * y[n - 1] + low;
    }
}

namespace {

template <unsigned Alignment>
DecoderDesc MakeXasDesc(DecoderDesc::DecodeFunction decode, u32 id, u32 blockSamples) {
    DecoderDesc desc;
    desc.mGetSize = &XasGetSize<Alignment>;
    desc.mCreateInstanceEvent = &XasCreate;
    desc.mDecodeEvent = decode;
    desc.mCodecId = id;
    desc.mBlockLength = static_cast<u16>(blockSamples);
    return desc;
}

}  // namespace

DecoderDesc* XasDec::GetDecoderDesc() {
    // Built on the first call; later calls return the same object.
    static DecoderDesc sDecoderDesc = MakeXasDesc<4>(&XasDecode, kCodecXas0, kBlockSamples);
    return &sDecoderDesc;
}

DecoderDesc* Xas1Dec::GetDecoderDesc() {
    static DecoderDesc sDecoderDesc = MakeXasDesc<16>(&Xas1Decode, kCodecXas1, kBlockSamples);
    return &sDecoderDesc;
}

}  // namespace qz::audio::core
