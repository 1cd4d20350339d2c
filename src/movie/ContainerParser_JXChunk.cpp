/*
 * Cuts a buffered stream into pieces for several taps that share one FilterContext. A chunk
 * describing the movie or its audio is consumed whole and its fields go into the request's
 * ContainerHeader. A frame, audio, subtitle or data chunk takes two calls of ParseFunction: the
 * first consumes the 8-byte header and records the payload's kind and size, the second consumes
 * the payload once the filter for that kind accepts it. The pending kind is thus the link between
 * calls, and UpdateStreamerContext decides after each consumed piece whether the request is
 * finished.
 */
#include "movie/ContainerParser_JXChunk.h"

#include <cstring>
#include <initializer_list>

#include "movie/SndPatch.h"

namespace qz::movie {

using qz::core::filesys::Stream;
using RIFFUtils::Little16;
using RIFFUtils::Little32;

namespace {

constexpr uint32_t kChunkHeaderSize = 8;
constexpr uint32_t kMovieHeaderSize = 30;  // through the two scale bytes
// Counted from the chunk's start, so 8 bytes lie between the chunk header and the first tag.
constexpr uint32_t kAudioTagsOffset = 16;

// Compares exactly four bytes, case included; the caller must have four readable bytes at both
// pointers.
bool IdIs(const uint8_t* bytes, const char* id) {
    return std::memcmp(bytes, id, 4) == 0;
}

// "SH"/"SD" plus the two-character stream id, or the whole default id.
bool IsAudioChunk(const uint8_t* bytes, const char* streamId, const char* prefix,
                  const char* whole) {
    if (streamId == nullptr) {
        return IdIs(bytes, whole);
    }
    // With prefix "SD" and stream id "EN" only a chunk named "SDEN" matches, so audio of other
    // streams falls through to the later tests.
    return bytes[0] == static_cast<uint8_t>(prefix[0]) &&
           bytes[1] == static_cast<uint8_t>(prefix[1]) &&
           bytes[2] == static_cast<uint8_t>(streamId[0]) &&
           bytes[3] == static_cast<uint8_t>(streamId[1]);
}

// Each codec is listed forwards and reversed, in upper and in lower case. A mixed spelling such as
// "Vp60" matches none and gives the unknown format, which does not make the movie header fail.
uint32_t VideoFormatOf(const uint8_t* codec) {
    for (const char* name : {"VP60", "vp60", "06pv", "06PV"}) {
        if (IdIs(codec, name)) {
            return VIDEO_FORMAT_GUID_VP6;
        }
    }
    for (const char* name : {"MPEG", "mpeg", "gepm", "GEPM"}) {
        if (IdIs(codec, name)) {
            return VIDEO_FORMAT_GUID_MPEG;
        }
    }
    return VIDEO_FORMAT_GUID_UNKNOWNFORMAT;
}

}  // namespace

int32_t ContainerParser_JXChunk::DiscoverFormat(RIFFUtils::RIFFChunkHeader first8Bytes) {
    const uint32_t id = first8Bytes.id;
    if (id == MovieEncoder_JXChunk::FCC_MVhd || id == CCUtils::MakeFOURCC('S', 'C', 'H', 'l') ||
        (id & 0xFFFF) == CCUtils::MakeTWOCC('S', 'T')) {
        return 0;
    }
    return 1;
}

// Offsets count from the chunk's id, so the codec tag at 8 is the first payload field; the last
// field read is the two-byte scale at 28, hence the 30-byte minimum. A zero rate or scale is
// refused because ParseFunction divides one by the other: 30000 over 1001 gives about 29.97 frames
// per second.
bool ContainerParser_JXChunk::ReadMovieHeader(const uint8_t* chunk, uint32_t size,
                                              MovieHeaderInfo* info) {
    if (size < kMovieHeaderSize) {
        return false;
    }
    info->mVideoFormat = VideoFormatOf(chunk + 8);
    info->mWidth = Little16(chunk + 12);
    info->mHeight = Little16(chunk + 14);
    info->mFrameCount = Little32(chunk + 16);
    info->mRate = Little32(chunk + 24);
    info->mScale = Little16(chunk + 28);
    return info->mRate != 0 && info->mScale != 0;
}

void ContainerParser_JXChunk::ReadAudioHeader(const uint8_t* chunk, uint32_t size,
                                              ContainerHeader* header) {
    Snd::SampleFormat format;
    uint32_t sampleCount = 0;
    // The subtraction is unsigned and would wrap for a short chunk. A 40-byte chunk leaves 24 tag
    // bytes; one of 16 bytes or fewer leaves none.
    const uint32_t tagBytes = size > kAudioTagsOffset ? size - kAudioTagsOffset : 0;
    Snd::SNDI_patchtohdrgen(chunk + (tagBytes > 0 ? kAudioTagsOffset : 0), tagBytes, &format,
                            &sampleCount);
    if (format.mCodec == Snd::kCodecXaBlocks) {
        header->mAudioFormat = AUDIO_FORMAT_GUID_JXXA_BLK;
    } else if (format.mCodec == Snd::kCodecLayer3) {
        header->mAudioFormat = AUDIO_FORMAT_GUID_JXLAYER3;
    } else {
        header->mAudioFormat = AUDIO_FORMAT_GUID_UNKNOWNFORMAT;
    }
    // An unknown codec leaves the rate, channels and length as they were, yet the stream is still
    // marked as having audio below.
    if (header->mAudioFormat != AUDIO_FORMAT_GUID_UNKNOWNFORMAT) {
        header->mSampleRate = format.mSampleRate;
        header->mChannels = format.mChannels;
        header->mBitsPerSample = 0;
        // Length in seconds: 441000 samples at 44100 Hz give 10.0. A zero rate gives 0 instead of
        // a division by zero.
        header->mLength = format.mSampleRate == 0 ? 0.0f
                                                  : static_cast<float>(sampleCount) /
                                                        static_cast<float>(format.mSampleRate);
        header->mSampleCount = sampleCount;
    }
    header->mHasAudio = 1;
}

// Every kParseNoChunk return leaves the pending state, the position and *consumed untouched, so
// the same bytes can be offered again. A null filter accepts any piece.
Stream::ParseReturnValue ContainerParser_JXChunk::ParseFunction(void* data, unsigned int available,
                                                                int, void* streamerContext,
                                                                FilterFunction filter,
                                                                void* filterContext,
                                                                unsigned int* consumed) {
    auto* context = static_cast<StreamerContext*>(streamerContext);
    auto* filters = static_cast<FilterContext*>(filterContext);
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (context == nullptr || filters == nullptr || StreamThrottled(context, available)) {
        return Stream::kParseNoChunk;
    }
    // A pending payload needs only its own bytes: the last payload of a file
    // may be shorter than a chunk header.
    if (filters->mPendingKind != kPendingNone) {
        // The filter runs while the kind is still set, since the payload filters look at nothing
        // else.
        if (filter != nullptr && !filter(data, filterContext)) {
            return Stream::kParseNoChunk;
        }
        if (available < filters->mPendingSize) {
            return Stream::kParseNoChunk;
        }
        *consumed = filters->mPendingSize;
        // Clearing the kind makes the next call read a chunk header again.
        filters->mPendingKind = kPendingNone;
        filters->mPendingSize = 0;
        return UpdateStreamerContext(context, *consumed, false, 0) ? Stream::kParseLastChunk
                                                                   : Stream::kParseChunk;
    }
    if (available < kChunkHeaderSize) {
        return Stream::kParseNoChunk;
    }
    // Eight bytes are known to be present here, so a filter may read the id.
    if (filter != nullptr && !filter(data, filterContext)) {
        return Stream::kParseNoChunk;
    }

    const uint32_t size = Little32(bytes + 4);
    // A size under the header's own 8 bytes would never move the stream on,
    // and one the buffer cannot hold would never be buffered whole: either
    // ends the request, leaving the header incomplete.
    if (size < kChunkHeaderSize || (context->mBufferSize != 0 && size > context->mBufferSize)) {
        *consumed = 0;
        return Stream::kParseLastChunk;
    }
    // The whole chunk must be buffered even when only its 8-byte header is about to be handed out.
    if (available < size) {
        return Stream::kParseNoChunk;
    }

    ContainerHeader* header = context->mpHeader;
    uint32_t kind = kPendingNone;
    // In this mode the chosen stream id is ignored: only the default audio ids count, and any
    // other chunk is consumed whole.
    if (context->mAudioFileMode != 0) {
        if (IdIs(bytes, "SCHl")) {
            if (header != nullptr) {
                header->mHasAudio = 1;
                ReadAudioHeader(bytes, size, header);
                header->mHasAudio = 1;
                SetPolledWord(&header->mAudioReady, 1);
            }
        } else if (IdIs(bytes, "SCDl")) {
            kind = kPendingAudio;
        }
    } else if (IdIs(bytes, "MVhd")) {
        if (header != nullptr) {
            MovieHeaderInfo info;
            if (!ReadMovieHeader(bytes, size, &info)) {
                *consumed = 0;
                return Stream::kParseLastChunk;
            }
            header->mHasVideo = 1;
            header->mFlipped = 0;
            header->mVideoFormat = info.mVideoFormat;
            header->mWidth = info.mWidth;
            header->mHeight = info.mHeight;
            header->mFrameRate = static_cast<float>(info.mRate) / static_cast<float>(info.mScale);
            header->mFrameCount = info.mFrameCount;
            SetPolledWord(&header->mVideoReady, 1);
        }
    } else if (IsAudioChunk(bytes, filters->mpAudioStreamId, "SH", "SCHl")) {
        if (header != nullptr) {
            ReadAudioHeader(bytes, size, header);
            header->mHasAudio = 1;
            SetPolledWord(&header->mAudioReady, 1);
        }
    } else if ((bytes[0] == 'M' && (bytes[1] == 'V' || bytes[1] == 'P'))) {
        // "MVhd" was taken by an earlier branch, so an id such as "MV0K" reaching this test is a
        // frame. A subtitle or data id beginning with "MV" or "MP" would be caught here too.
        kind = kPendingVideo;
    } else if (IsAudioChunk(bytes, filters->mpAudioStreamId, "SD", "SCDl")) {
        kind = kPendingAudio;
    } else if (filters->mpSubtitleChunkId != nullptr && IdIs(bytes, filters->mpSubtitleChunkId)) {
        kind = kPendingSubtitle;
    } else if (filters->mpDataChunkId != nullptr && IdIs(bytes, filters->mpDataChunkId)) {
        kind = kPendingData;
    }

    if (kind != kPendingNone) {
        // A chunk of size 108 consumes 8 bytes now and leaves 100 pending.
        filters->mPendingKind = kind;
        filters->mPendingSize = size - kChunkHeaderSize;
        *consumed = kChunkHeaderSize;
    } else {
        filters->mPendingSize = 0;
        *consumed = size;
    }

    // Counts chunks, not pieces: the payload branch returns before this line.
    context->mChunkCounter += 1;
    if (header != nullptr && header->mAudioReady == 0 &&
        context->mChunkCounter > (context->mAudioFileMode != 0 ? 3u : 10u)) {
        // No audio header so far: the stream is taken to be silent.
        SetPolledWord(&header->mAudioReady, 1);
        header->mHasAudio = 0;
    }
    // The end id is compared with the id's four bytes read as a little-endian number, so the
    // context must hold it in that form.
    return UpdateStreamerContext(context, *consumed, true, Little32(bytes))
               ? Stream::kParseLastChunk
               : Stream::kParseChunk;
}

// The position moves before the test: at 900 of 1000 bytes, a 100-byte piece is the last. Payload
// pieces pass isHeader as false, so their content is never compared with the end id.
bool ContainerParser_JXChunk::UpdateStreamerContext(StreamerContext* context, uint32_t consumed,
                                                    bool isHeader, uint32_t chunkId) {
    context->mPosition += consumed;
    if (context->mPosition >= context->mTotalBytes) {
        return true;
    }
    return isHeader && context->mpEndChunkId != nullptr && *context->mpEndChunkId == chunkId;
}

bool ContainerParser_JXChunk::HeaderFilterFunc(void* data, void* filterContext) {
    auto* filters = static_cast<FilterContext*>(filterContext);
    // The pending test comes first so that payload bytes are not taken for an id, and are not read
    // at all when the payload may be under four bytes.
    if (filters->mPendingKind != kPendingNone || !IdIs(static_cast<const uint8_t*>(data), "MVhd")) {
        return false;
    }
    filters->mPendingKind = kPendingNone;
    filters->mPendingSize = 0;
    return true;
}

// Accepts the subtitle chunk's header piece; ParseFunction then marks the payload pending, and
// SubtitleFilterFunc accepts that.
bool ContainerParser_JXChunk::SubtitleHeaderFilterFunc(void* data, void* filterContext) {
    auto* filters = static_cast<FilterContext*>(filterContext);
    if (filters->mpSubtitleChunkId == nullptr || filters->mPendingKind != kPendingNone ||
        !IdIs(static_cast<const uint8_t*>(data), filters->mpSubtitleChunkId)) {
        return false;
    }
    filters->mPendingKind = kPendingNone;
    filters->mPendingSize = 0;
    return true;
}

// False for every chunk header, since nothing is pending then; another filter has to take the
// header before this one sees its payload.
bool ContainerParser_JXChunk::VideoFilterFunc(void*, void* filterContext) {
    return static_cast<FilterContext*>(filterContext)->mPendingKind == kPendingVideo;
}

bool ContainerParser_JXChunk::AudioFilterFunc(void*, void* filterContext) {
    return static_cast<FilterContext*>(filterContext)->mPendingKind == kPendingAudio;
}

bool ContainerParser_JXChunk::SubtitleFilterFunc(void*, void* filterContext) {
    return static_cast<FilterContext*>(filterContext)->mPendingKind == kPendingSubtitle;
}

bool ContainerParser_JXChunk::DataFilterFunc(void*, void* filterContext) {
    return static_cast<FilterContext*>(filterContext)->mPendingKind == kPendingData;
}

// Takes whatever is offered, including the frame chunk headers that the payload filters refuse.
bool ContainerParser_JXChunk::NULLFilterFunc(void*, void*) {
    return true;
}

}  // namespace qz::movie
