/*
 * Decodes runs of separately coded 576-sample Layer III granules from request memory into float
 * planes, and exposes three block formats through decoder descriptors. A decode call takes a
 * request when the previous one is used up, lets the seek data move the read pointer over unwanted
 * rows, then decodes rows until one yields samples. For a row, the pairs' blocks are parsed in
 * order, and a core per pair turns the granule into samples that are then overlaid with raw ones
 * and trimmed. The read pointer, the first-row flag and the latency and skip counters live in the
 * decoder state and carry over between calls, so they are updated after a whole row, not per pair.
 */
#include "audio/engine/JxLayer3DecBase.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "audio/engine/Layer3Dec.h"
#include "audio/engine/System.h"

namespace qz::audio::core {

namespace {

constexpr int kGranule = layer3::kGranuleSamples;
constexpr s32 kLatency = MPEG_AUDIO_LAYER_LATENCY[3];

u16 Be16(const u8* p) {
    return static_cast<u16>((p[0] << 8) | p[1]);
}
u32 Be32(const u8* p) {
    return (u32{p[0]} << 24) | (u32{p[1]} << 16) | (u32{p[2]} << 8) | u32{p[3]};
}
// Raw samples are big-endian signed 16-bit and keep their +-32768 range here, matching the core's
// output, so that one scaling step in DecodeEvent serves both.
float Sample(const u8* p) {
    return static_cast<float>(static_cast<s16>(Be16(p)));
}

// Clears the half-open range from..to; an empty or reversed range does nothing, and null planes
// are passed over.
void Zero(float** out, int channels, int from, int to) {
    for (int c = 0; c < channels; ++c) {
        if (out[c] != nullptr && to > from) {
            std::fill(out[c] + from, out[c] + to, 0.0f);
        }
    }
}

constexpr u32 AlignUp16(u32 n) {
    return (n + 15u) & ~15u;
}

}  // namespace

// ---------------------------------------------------------------------------
// JXLayer3Core

JXLayer3Core::JXLayer3Core(System* system, int channels)
    : CMpegLayer3Base(system), mPairChannels(channels) {
    // If the first allocation fails the second is not tried. The result is kept for Ready(), which
    // CreateInstance checks, because a constructor has no return value.
    mReady = AllocateSynth(channels) && AllocateHybrid(channels);
}

// From the top, the byte holds two bits each of version, rate index, mode and mode extension: 0xD4
// gives version 3, rate 1, mode 1, extension 0, hence two channels. The fields are filled in even
// when -1 is returned, since Decode still has to parse the side information to find the granule's
// length.
int JXLayer3Core::ProcessJXLayer3Header(u32 header) {
    const int version = static_cast<int>((header >> 6) & 3u);
    int rateIndex = static_cast<int>((header >> 4) & 3u);
    const bool reservedRate = rateIndex == 3;
    // Index 3 names no rate, so 0 stands in while the side information is read; the return value
    // still refuses the granule.
    if (reservedRate) {
        rateIndex = 0;
    }
    // Version 1 is reserved: it is read as lower-rate side information so the
    // granule's length is known, and the granule is refused.
    SetRate(version == 0, version != 3, rateIndex);
    mMpeg1Scalefactors = static_cast<u8>((header >> 6) & 1u);
    mMode = static_cast<u8>((header >> 2) & 3u);
    mModeExtension = static_cast<u8>(header & 3u);
    mChannels = mMode == 3 ? 1 : 2;
    mSamplesPerFrame = kGranule;
    return (version == 1 || reservedRate) ? -1 : 0;
}

void JXLayer3Core::Open(const u8* data, u32 bytes) {
    if (mOpen != 0) {
        Close();
    }
    Seek(data, bytes);
    mOpen = 1;
    mFirstFrame = 1;
    mSamplesPerFrame = kGranule;
    Reset();
}

// Reads the header byte, the granule index bit, the optional scale factor sharing bits and the
// side information, then works out the length before deciding whether to decode. A refused granule
// can therefore still be stepped over. On false, the planes may hold no valid samples.
bool JXLayer3Core::Decode(float** out, u32* bytes) {
    *bytes = 0;
    if (DataBytes() == 0) {
        return false;
    }
    bool ok = ProcessJXLayer3Header(GetBits(8)) == 0 && mReady;
    const int granuleIndex = static_cast<int>(GetBits(1));
    const int channels = mChannels;
    const bool mpeg1Side = mLsf == 0;
    // Sharing flags are present just for granule 1 of an MPEG-1 stream, four bits per channel. In
    // other cases they are cleared, so that flags from an earlier granule do not linger.
    if (mpeg1Side && granuleIndex == 1) {
        for (int ch = 0; ch < channels; ++ch) {
            for (int g = 0; g < 4; ++g) {
                mScfsi[ch][g] = static_cast<u8>(GetBits(1));
            }
        }
    } else {
        std::memset(mScfsi, 0, sizeof(mScfsi));
    }
    Layer3GranuleInfo info[2];
    s32 bits = 0;
    for (int ch = 0; ch < channels; ++ch) {
        // The read stands left of && so that it runs even after a failure; otherwise the bit
        // position and the length sum would be wrong for the next channel.
        ok = ReadGranuleInfo(info[ch], mpeg1Side) && ok;
        // big_values counts pairs of spectral lines, so 288 already covers all 576 lines.
        ok = ok && info[ch].big_values <= 288;
        bits += info[ch].part2_3_length;
    }
    // Length is the bits read so far plus the main data of the channels, rounded up to whole
    // bytes: 1001 bits give 126 bytes.
    bits += GetBitPos();
    *bytes = static_cast<u32>(bits + 7) / 8;
    if (*bytes > DataBytes()) {
        // The main data runs past the block or the request's data.
        *bytes = DataBytes();
        return false;
    }
    const bool channelsFit = mVersion0 ? channels <= mPairChannels : channels == mPairChannels;
    if (!ok || !channelsFit || (mVersion0 && mMpeg25 != 0)) {
        return false;
    }
    // The limit confines main data reads to this granule's bytes, and is cleared again whether or
    // not decoding succeeds.
    SetReadLimit(*bytes);
    const bool decoded = DecodeGranuleChannels(info, channels, granuleIndex, out, mVersion0);
    ClearReadLimit();
    return decoded;
}

// ---------------------------------------------------------------------------
// JxLayer32Block

u32 JxLayer32Block::Read(const u8* block, u32 available) {
    if (available < 2) {
        return 0;
    }
    // The top bit selects the long header and the low 12 bits give the block size, header
    // included, so a block has at most 4095 bytes.
    mWord = Be16(block);
    mLongHeader = static_cast<u8>(mWord >> 15);
    mSize = static_cast<u16>(mWord & 0xFFFu);
    mHeaderBytes = mLongHeader != 0 ? 6 : 2;
    // This test also covers the four extra bytes read below: a long header passes only when at
    // least 6 bytes are available.
    if (mSize < mHeaderBytes || mSize > available) {
        return 0;
    }
    if (mLongHeader != 0) {
        // Fields from the top are mode (2 bits), raw offset, raw count and granule bytes (10 bits
        // each). 0x4640C8C8 gives mode 1, offset 100, count 50 and 200 granule bytes.
        const u32 x = Be32(block + 2);
        mMode = static_cast<u8>(x >> 30);
        mRawOffset = static_cast<u16>((x >> 20) & 0x3FFu);
        mRawCount = static_cast<u16>((x >> 10) & 0x3FFu);
        mGranuleBytes = static_cast<u16>(x & 0x3FFu);
    } else {
        mMode = 0;
        mRawOffset = 0;
        mRawCount = 0;
        // Everything after a short header is the granule; a size of 2 means a block with neither
        // granule nor raw samples.
        mGranuleBytes = static_cast<u16>(mSize - 2);
    }
    if (mGranuleBytes > mSize - mHeaderBytes) {
        return 0;
    }
    return mSize;
}

// Mode 0 trims the front of a granule: offset 100 leaves 476 samples. Without a granule the raw
// count decides, doubled in mode 2. The 10-bit fields can push the result outside 0..576, so
// DecodeGranule clamps it before use.
int JxLayer32Block::GetUsableSamples() const {
    const bool granule = HasGranule();
    switch (mMode) {
        case 0:
            return granule ? kGranule - mRawOffset : mRawCount;
        case 1:
            return granule ? kGranule : mRawCount;
        case 2:
            return granule ? kGranule : 2 * mRawCount;
        default:
            return kGranule;
    }
}

// ---------------------------------------------------------------------------
// JxLayer3DecBase

u32 JxLayer3DecBase::GetSize(unsigned channels, unsigned* alignment) {
    *alignment = 16;
    // An odd channel count rounds up, so 3 channels need 2 pairs. The pointer array is counted
    // here because CreateInstance places it directly behind the object.
    const u32 pairs = (channels + 1) / 2;
    return Decoder::kStateOffset + static_cast<u32>(sizeof(JxLayer3DecBase)) +
           pairs * static_cast<u32>(sizeof(JXLayer3Core*));
}

// Builds the state in the decoder's own memory and all cores in one allocation. Returns 1, or 0
// after undoing everything through ReleaseEvent.
int JxLayer3DecBase::CreateInstance(Decoder* decoder, Variant variant) {
    auto* self = new (decoder->StateMemory()) JxLayer3DecBase;
    self->mpDecoder = decoder;
    self->mChannels = decoder->mChannels;
    self->mPairs = static_cast<u8>((decoder->mChannels + 1) / 2);
    self->mVariant = variant;
    self->mppCores =
        reinterpret_cast<JXLayer3Core**>(reinterpret_cast<u8*>(self) + sizeof(JxLayer3DecBase));
    // The pointers must be null before the allocation, because ReleaseEvent walks them if it
    // fails.
    for (int k = 0; k < self->mPairs; ++k) {
        self->mppCores[k] = nullptr;
    }
    const u32 stride = AlignUp16(static_cast<u32>(sizeof(JXLayer3Core)));
    self->mpCoreBlock =
        decoder->mpSystem->Alloc(stride * self->mPairs, "JXLayer3Core Instances", 16);
    if (self->mpCoreBlock == nullptr) {
        ReleaseEvent(decoder);
        return 0;
    }
    bool ready = true;
    for (int k = 0; k < self->mPairs; ++k) {
        // The last pair of an odd layout is mono: with 3 channels, pair 0 gets two and pair 1 gets
        // one.
        const int channels = (2 * k + 1 < self->mChannels) ? 2 : 1;
        self->mppCores[k] = new (static_cast<u8*>(self->mpCoreBlock) + stride * static_cast<u32>(k))
            JXLayer3Core(decoder->mpSystem, channels);
        // The loop goes on constructing after a failure, so every slot holds a live object when
        // ReleaseEvent destroys them.
        ready = ready && self->mppCores[k]->Ready();
    }
    if (!ready) {
        // A core whose histories could not be allocated fails the creation.
        ReleaseEvent(decoder);
        return 0;
    }
    self->mDelay = kLatency;
    self->mSkip = 0;
    self->mFirst = 0;
    return 1;
}

// Also serves as the failure path of CreateInstance, hence the null checks. Cores were made with
// placement new, so their destructors run by hand before the shared block is freed; the state
// object is destroyed but its memory stays with the decoder.
void JxLayer3DecBase::ReleaseEvent(Decoder* decoder) {
    JxLayer3DecBase* self = decoder->State<JxLayer3DecBase>();
    for (int k = 0; k < self->mPairs; ++k) {
        if (self->mppCores[k] != nullptr) {
            self->mppCores[k]->~JXLayer3Core();
            self->mppCores[k] = nullptr;
        }
    }
    if (self->mpCoreBlock != nullptr) {
        decoder->mpSystem->Free(self->mpCoreBlock);
        self->mpCoreBlock = nullptr;
    }
    self->~JxLayer3DecBase();
}

void JxLayer3DecBase::Reset() {
    mDelay = kLatency;
    mSkip = 0;
}

// Samples are interleaved here, unlike in the special block, where they lie channel after channel.
// The caller has to check that source and destination ranges fit.
void JxLayer3DecBase::DecodePcm(float** out, const u8* data, int channels, int count, int offset) {
    for (int i = 0; i < count; ++i) {
        if (channels == 2) {
            out[0][offset + i] = Sample(data + 4 * i);
            out[1][offset + i] = Sample(data + 4 * i + 2);
        } else {
            out[0][offset + i] = Sample(data + 2 * i);
        }
    }
}

// The block is a 32-bit count, a 32-bit offset, then the samples of one channel after another: 100
// stereo samples take 8 + 400 = 408 bytes. The size is returned even if the samples do not fit the
// granule, so the caller can still step over them.
u32 JxLayer3DecBase::DecodeSpecialBlock(const u8* data, u32 available, float** out, int channels,
                                        int delayed, bool* fits) {
    *fits = false;
    if (available < 8) {
        return 0;
    }
    const u32 count = Be32(data);
    const u32 offset = Be32(data + 4);
    // Computed in 64 bits, since a large 32-bit count would wrap and slip past the check against
    // the available bytes.
    const u64 bytes = 8u + 2u * u64{count} * static_cast<u32>(channels);
    if (bytes > available) {
        return 0;
    }
    // Offsets count from the first sample after the latency, so the delay is added: delay 529,
    // offset 40 and count 8 make 577, one too many.
    if (u64{static_cast<u32>(delayed)} + offset + count <= kGranule) {
        *fits = true;
        const int at = delayed + static_cast<int>(offset);
        for (int c = 0; c < channels; ++c) {
            const u8* samples = data + 8 + 2u * count * static_cast<u32>(c);
            for (u32 i = 0; i < count; ++i) {
                if (out[c] != nullptr) {
                    out[c][at + static_cast<int>(i)] = Sample(samples + 2 * i);
                }
            }
        }
    }
    return static_cast<u32>(bytes);
}

// Works in a fixed order: find the granule, decode or clear it, compute the trim, overlay raw
// samples, and finally shift the kept part to the front. Raw positions refer to the untrimmed
// granule, so the shift has to come last.
u32 JxLayer3DecBase::DecodeGranule(const u8* block, u32 available, float** out, JXLayer3Core* core,
                                   int* usable, int* delayed, int* skipped, int channels) {
    mpCurrentCore = core;
    u32 consumed = 0;
    bool special = false;
    const u8* granule = nullptr;
    u32 granuleAvailable = 0;
    bool broken = false;
    JxLayer32Block header;
    if (available == 0) {
        broken = true;
    } else if (mVariant == kJL31) {
        special = block[0] == 0xEE;
        granule = block + 1;
        granuleAvailable = available - 1;
        consumed = 1;
    } else {
        consumed = header.Read(block, available);
        if (consumed == 0) {
            broken = true;
            // Without a valid size the next block cannot be found, so the remaining data is given
            // up and later blocks come out as silence.
            consumed = available;
        } else if (header.HasGranule()) {
            granule = block + header.mHeaderBytes;
            granuleAvailable = header.mGranuleBytes;
        }
    }

    bool decoded = false;
    u32 granuleBytes = 0;
    if (granule != nullptr) {
        // The flag stays set for the whole row, so every pair's core is opened at the start of a
        // stream.
        if (mFirst != 0) {
            core->Open(granule, granuleAvailable);
        } else {
            core->Seek(granule, granuleAvailable);
        }
        decoded = core->Decode(out, &granuleBytes);
        if (mVariant == kJL31 && granuleBytes == 0) {
            broken = true;
            consumed = available;
        }
    }
    // Covers refused granules and blocks without one, so raw samples are laid over silence instead
    // of old buffer contents.
    if (!decoded) {
        Zero(out, channels, 0, kGranule);
    }

    int discard = 0;
    int fill = 0;
    int use = kGranule;
    *delayed = 0;
    *skipped = 0;
    // JL31 takes the latency off through mDelay; the other formats state their trim in the block
    // header. Starting at 1105, the first row yields nothing, and the second drops 529 samples and
    // keeps 47.
    if (mVariant == kJL31 || broken) {
        if (mVariant == kJL31 && mDelay > 0) {
            if (mDelay < kGranule) {
                *delayed = mDelay;
                use = kGranule - mDelay;
                discard = mDelay;
            } else {
                *delayed = kGranule;
                use = 0;
            }
        }
    } else {
        use = header.GetUsableSamples();
        if (header.mMode == 0) {
            discard = header.mRawOffset;
        } else if (header.mMode == 2) {
            fill = header.mRawOffset;
        }
    }
    // The request's skip applies to what the trim left over: 47 usable samples and a skip of 10
    // leave 37. A skip at least as large as the rest uses up the whole row.
    if (mSkip > 0) {
        if (mSkip < use) {
            *skipped = mSkip;
            use -= mSkip;
            discard += mSkip;
        } else {
            *skipped = use;
            use = 0;
        }
    }

    if (!broken && mVariant == kJL31) {
        consumed += granuleBytes;
        if (special) {
            bool fits = false;
            const u32 bytes = DecodeSpecialBlock(block + consumed, available - consumed, out,
                                                 core->mChannels, *delayed, &fits);
            if (bytes == 0) {
                consumed = available;
            } else {
                consumed += bytes;
            }
            if (!fits) {
                Zero(out, channels, 0, kGranule);
            }
        }
    } else if (!broken && header.mRawCount > 0) {
        // Raw samples must fit both the granule and the block's declared size; otherwise the whole
        // granule is silenced.
        if (header.mRawOffset + header.mRawCount <= kGranule &&
            header.mHeaderBytes + header.mGranuleBytes +
                    2u * header.mRawCount * static_cast<u32>(channels) <=
                header.mSize) {
            DecodePcm(out, block + header.mHeaderBytes + header.mGranuleBytes, channels,
                      header.mRawCount, header.mRawOffset);
        } else {
            Zero(out, channels, 0, kGranule);
        }
    }

    discard = std::min(discard, kGranule);
    // Clamping keeps the move below inside the 576-sample plane, whatever the header fields said.
    use = std::clamp(use, 0, kGranule - discard);
    if (use > 0 && discard > 0) {
        for (int c = 0; c < channels; ++c) {
            std::memmove(out[c], out[c] + discard, static_cast<size_t>(use) * sizeof(float));
        }
    }
    // In mode 2 the samples ahead of the raw offset become silence. The shift has already removed
    // some of them: offset 100 with 30 skipped clears 0 to 69.
    if (fill > discard) {
        Zero(out, channels, 0, std::min(fill - discard, kGranule));
    }
    *usable = use;
    return consumed;
}

// Finds the row containing `start`, steps over as many earlier rows as the data allows, and leaves
// the remainder in mSkip for DecodeGranule to drop.
void JxLayer3DecBase::SkipBlocks(s32 start, const u8* seekTable, s32 endSample) {
    if (seekTable == nullptr) {
        // Without seek data every row is decoded and dropped.
        mSkip = start;
        return;
    }
    const bool shifted = mFirst != 0 && mVariant != kL32P;
    // With a latency of 1105, a start below 47 lies in the second row: one row is skipped and 529
    // samples of delay remain. From 47 on, the row arithmetic accounts for the latency, so the
    // delay becomes 0.
    if (shifted && start < kGranule - (kLatency - kGranule)) {
        mDelay -= kGranule;
    } else {
        mDelay = 0;
    }
    s32 rows;
    s32 dropped;
    if (shifted) {
        // Start 1000 gives rows = 2105 / 576 = 3 and dropped = 576 + 47 = 623, leaving 377 samples
        // to skip inside the fourth row.
        rows = (start + kLatency) / kGranule;
        dropped = rows > 1 ? (rows - 2) * kGranule + (2 * kGranule - kLatency) : 0;
    } else {
        rows = start / kGranule;
        dropped = rows * kGranule;
    }
    // The seek data holds one entry per row of the request's chunk (per ten
    // rows for the block formats): no entry beyond those is read.
    const s32 chunkRows = (endSample + (shifted ? kLatency : 0) + kGranule - 1) / kGranule;
    // For the block formats, 25 rows use 2 entries, and the last 5 rows are walked one by one
    // below.
    s32 entries = mVariant == kJL31 ? rows : (rows - 1) / 10;
    entries = std::clamp(entries, 0, mVariant == kJL31 ? chunkRows : (chunkRows + 9) / 10);
    const u64 available = static_cast<u64>(mpEnd - mpRead);
    u64 bytes = 0;
    s32 rowsSkipped = 0;
    s32 used = 0;
    // Entries are signed 16-bit byte lengths. A length that is not positive or runs past the data
    // ends the table walk, and the rows left over are decoded and dropped.
    for (; used < entries; ++used) {
        const s32 length = static_cast<s16>(Be16(seekTable + 2 * used));
        if (length <= 0 || bytes + static_cast<u64>(length) > available) {
            break;
        }
        bytes += static_cast<u64>(length);
    }
    rowsSkipped = mVariant == kJL31 ? used : 10 * used;
    // Single rows can be walked because these blocks carry their size; JL31 blocks do not. A row
    // counts only if the blocks of all pairs fit in the data.
    if (mVariant != kJL31 && used == entries) {
        for (s32 row = rowsSkipped; row < rows; ++row) {
            u64 rowBytes = 0;
            bool whole = true;
            for (int k = 0; k < mPairs && whole; ++k) {
                if (bytes + rowBytes + 2 > available) {
                    whole = false;
                    break;
                }
                const u32 size = Be16(mpRead + bytes + rowBytes) & 0xFFFu;
                if (size < 2) {
                    whole = false;
                    break;
                }
                rowBytes += size;
            }
            if (!whole || bytes + rowBytes > available) {
                break;
            }
            bytes += rowBytes;
            ++rowsSkipped;
        }
    }
    // Rows the data could not skip are decoded and dropped instead.
    mSkip = start - dropped + (rows - rowsSkipped) * kGranule;
    mpRead += bytes;
}

// Delivers at most one granule per call, and 0 when no request is waiting.
int JxLayer3DecBase::DecodeEvent(Decoder* decoder, SampleBuffer* out, int /*count*/) {
    JxLayer3DecBase* self = decoder->State<JxLayer3DecBase>();
    if (self->mSamplesLeft <= 0) {
        const RequestDesc* request = decoder->GetCurrentRequestDesc();
        if (request == nullptr) {
            return 0;
        }
        // Other feed types keep the remaining delay and the cores' histories, so the new data
        // continues the stream.
        if (request->mFeedType == kFeedReset) {
            self->mFirst = 1;
            self->Reset();
        }
        self->mpRead = request->mpData;
        self->mpEnd = request->mpData == nullptr ? nullptr : request->mpData + request->mDataBytes;
        self->mSkip = request->mStartSample;
        self->mEndSample = request->mEndSample;
        self->mSamplesLeft = request->mEndSample - request->mStartSample;
        if (self->mSkip > 0) {
            self->SkipBlocks(self->mSkip, static_cast<const u8*>(request->mpSeekTable),
                             request->mEndSample);
        }
    }
    int usable = 0;
    // Rows swallowed whole by latency or skip yield nothing, so decoding repeats into the same
    // buffer. Once the data has run out, silent rows use up what is left to drop, and the loop
    // ends.
    do {
        int delayed = 0;
        int skipped = 0;
        // The trim results are overwritten by each pair and the last pair's values govern the row,
        // so the blocks of one row must trim alike.
        for (int k = 0; k < self->mPairs; ++k) {
            float* planes[2] = {out->LockChannel(static_cast<u32>(2 * k)),
                                2 * k + 1 < self->mChannels
                                    ? out->LockChannel(static_cast<u32>(2 * k + 1))
                                    : nullptr};
            JXLayer3Core* core = self->mppCores[k];
            const u32 available =
                self->mpRead == nullptr ? 0u : static_cast<u32>(self->mpEnd - self->mpRead);
            const u32 consumed = self->DecodeGranule(self->mpRead, available, planes, core, &usable,
                                                     &delayed, &skipped, core->PairChannels());
            if (self->mpRead != nullptr) {
                self->mpRead += std::min(consumed, available);
            }
        }
        self->mFirst = 0;
        if (self->mDelay > 0) {
            self->mDelay -= delayed;
        }
        if (self->mSkip > 0) {
            self->mSkip -= skipped;
        }
    } while (usable <= 0);
    constexpr float kScale = 1.0f / 32768.0f;
    for (u32 c = 0; c < self->mChannels; ++c) {
        float* p = out->LockChannel(c);
        for (int i = 0; i < usable; ++i) {
            p[i] *= kScale;
        }
    }
    // The request's end cuts the granule: with 300 samples left, 576 become 300 and the next call
    // moves on to a new request.
    usable = std::min(usable, self->mSamplesLeft);
    self->mSamplesLeft -= usable;
    return usable;
}

namespace {

// Binds the variant at compile time, as the create callback receives just the decoder.
template <JxLayer3DecBase::Variant V>
int Create(Decoder* decoder) {
    return JxLayer3DecBase::CreateInstance(decoder, V);
}

DecoderDesc MakeDesc(DecoderDesc::CreateFunction create, u32 id) {
    return MakeLayer3DecoderDesc(&JxLayer3DecBase::GetSize, create, &JxLayer3DecBase::ReleaseEvent,
                                 &JxLayer3DecBase::DecodeEvent, id, kGranule);
}

}  // namespace

// The descriptor is built on the first call and lives until the program ends, so callers can keep
// the pointer.
DecoderDesc* JxLayer31Dec::GetDecoderDesc() {
    static DecoderDesc sDesc = MakeDesc(&Create<JxLayer3DecBase::kJL31>, kCodecJxLayer31);
    return &sDesc;
}

DecoderDesc* JxLayer32PcmDec::GetDecoderDesc() {
    static DecoderDesc sDesc = MakeDesc(&Create<JxLayer3DecBase::kL32P>, kCodecJxLayer32Pcm);
    return &sDesc;
}

DecoderDesc* JxLayer32SpikeDec::GetDecoderDesc() {
    static DecoderDesc sDesc = MakeDesc(&Create<JxLayer3DecBase::kL32S>, kCodecJxLayer32Spike);
    return &sDesc;
}

}  // namespace qz::audio::core
