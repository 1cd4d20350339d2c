/*
 * Walks an AVI file as its bytes arrive in a stream and cuts it into pieces: the movie header
 * first, then two for a frame, its chunk header and its payload. Record chunks met on the way fill
 * the shared ContainerHeader. The pending kind and size in the FilterContext link the pieces: the
 * parser sets them with a frame's header, and the filter functions use the kind to decide which
 * request may take what comes next. A pending payload therefore has to be taken by its own kind of
 * request before the header request can go on.
 */
#include "movie/ContainerParser_AVI.h"

#include "movie/AVIUtils.h"

namespace qz::movie {

using qz::core::filesys::Stream;
using RIFFUtils::RIFFChunkHeader;

namespace {

constexpr uint8_t kWaveExtraBytes = 64;

// Accepts a code in upper or lower case and with its bytes reversed, such as GPJM for MJPG. Mixed
// case like Mjpg matches nothing and counts as unknown, which does not stop the walk.
uint32_t AviVideoFormat(uint32_t compression) {
    using CCUtils::MakeFOURCC;
    for (uint32_t code : {MakeFOURCC('M', 'J', 'P', 'G'), MakeFOURCC('m', 'j', 'p', 'g'),
                          MakeFOURCC('G', 'P', 'J', 'M'), MakeFOURCC('g', 'p', 'j', 'm')}) {
        if (compression == code) {
            return VIDEO_FORMAT_GUID_MJPG;
        }
    }
    for (uint32_t code : {MakeFOURCC('V', 'P', '6', '0'), MakeFOURCC('v', 'p', '6', '0'),
                          MakeFOURCC('0', '6', 'p', 'v'), MakeFOURCC('0', '6', 'P', 'V')}) {
        if (compression == code) {
            return VIDEO_FORMAT_GUID_VP6;
        }
    }
    for (uint32_t code : {MakeFOURCC('M', 'P', 'E', 'G'), MakeFOURCC('m', 'p', 'e', 'g'),
                          MakeFOURCC('g', 'e', 'p', 'm'), MakeFOURCC('G', 'E', 'P', 'M')}) {
        if (compression == code) {
            return VIDEO_FORMAT_GUID_MPEG;
        }
    }
    return VIDEO_FORMAT_GUID_UNKNOWNFORMAT;
}

// The id is little-endian, so its upper half holds the last two characters: 01wb reads as
// 0x62773130 and gives 0x6277, the code for wb. The stream number in front is ignored.
uint16_t ChunkType(uint32_t id) {
    return static_cast<uint16_t>(id >> 16);
}

bool IsFrameType(uint16_t type) {
    using namespace AVIUtils;
    return type == TCC_chunkTypeDIBbits || type == TCC_chunkTypeDIBcompressed ||
           type == TCC_chunkTypeWAVEbytes;
}

// Bytes from the start of the data that the walk still needs buffered; when
// they can never fit in the stream's buffer the request ends.
Stream::ParseReturnValue NeedMore(const StreamerContext* context, uint64_t needed,
                                  unsigned int* consumed) {
    // A buffer size of 0 turns the limit off, and the walk then simply waits for more data.
    if (context->mBufferSize != 0 && needed > context->mBufferSize) {
        *consumed = 0;
        return Stream::kParseLastChunk;
    }
    return Stream::kParseNoChunk;
}

}  // namespace

// Returns 0 for a match and 1 otherwise, going by the id alone.
int32_t ContainerParser_AVI::DiscoverFormat(RIFFChunkHeader first8Bytes) {
    using namespace AVIUtils;
    return first8Bytes.id == FCC_RIFF ? 0 : 1;
}

// Sets consumed only when it returns a chunk or ends the request; kParseNoChunk leaves the data
// where it is. No position is kept between calls, so a header walk that ran short starts again
// from the front and writes the same fields once more.
Stream::ParseReturnValue ContainerParser_AVI::ParseFunction(void* data, unsigned int available, int,
                                                            void* streamerContext,
                                                            FilterFunction filter,
                                                            void* filterContext,
                                                            unsigned int* consumed) {
    using namespace AVIUtils;
    auto* context = static_cast<StreamerContext*>(streamerContext);
    auto* filters = static_cast<FilterContext*>(filterContext);
    if (context == nullptr || filters == nullptr || StreamThrottled(context, available)) {
        return Stream::kParseNoChunk;
    }
    // HeaderFilterFunc reads a four-byte id from the data, so the filter must not run on less.
    if (available < 4) {
        return Stream::kParseNoChunk;
    }
    // A refusal consumes nothing, leaving the piece for a request with another filter.
    if (filter != nullptr && !filter(data, filterContext)) {
        return Stream::kParseNoChunk;
    }
    if (filters->mPendingKind == kPendingVideo || filters->mPendingKind == kPendingAudio) {
        // The data now starts at the payload, since the piece before ended with the chunk header.
        // It is handed over whole or not at all.
        if (available < filters->mPendingSize) {
            return Stream::kParseNoChunk;
        }
        *consumed = filters->mPendingSize;
        // Cleared on delivery; otherwise HeaderFilterFunc would go on refusing the next frame's
        // header.
        filters->mPendingKind = kPendingNone;
        filters->mPendingSize = 0;
        return Stream::kParseChunk;
    }

    const auto* start = static_cast<const uint8_t*>(data);
    const uint8_t* cursor = start;
    uint32_t remaining = available;
    ContainerHeader scratch;
    // Without a shared header the fields go to a throwaway one, so the walk needs no null checks.
    ContainerHeader* header = context->mpHeader != nullptr ? context->mpHeader : &scratch;
    // Carries the type from a stream header to the format chunk after it, whose layout depends on
    // it.
    uint32_t streamType = 0;
    for (;;) {
        const auto offset = static_cast<uint64_t>(cursor - start);
        RIFFChunkHeader chunk;
        if (!RIFFUtils::ReadRIFFChunkHeader(cursor, remaining, chunk)) {
            return NeedMore(context, offset + 8, consumed);
        }
        if (chunk.id == FCC_RIFF || chunk.id == FCC_LIST) {
            uint32_t form = 0;
            if (!RIFFUtils::ReadFOURCC(cursor, remaining, form)) {
                return NeedMore(context, offset + 12, consumed);
            }
            if (form == FCC_movi) {
                *consumed = static_cast<unsigned int>(cursor - start);
                // Set after the records before the frame list have been read, so that a poller who
                // sees the flags finds the fields filled. Both are set even if the movie has just
                // one kind of stream.
                SetPolledWord(&header->mVideoReady, 1);
                SetPolledWord(&header->mAudioReady, 1);
                return Stream::kParseChunk;
            }
            // Any other list is walked into.
            continue;
        }
        if (chunk.id == FCC_idx1) {
            // The index ends the movie; its contents are not read.
            *consumed = static_cast<unsigned int>(cursor - start);
            return Stream::kParseLastChunk;
        }
        // RIFF chunks are padded to an even length: 13 becomes 14 and 14 stays. The sum is done in
        // 64 bits because a size of 0xFFFFFFFF would wrap to 0 in 32.
        const uint64_t padded = (uint64_t{chunk.size} + 1) & ~uint64_t{1};
        // Frame chunks wait here too, so a frame's header is not handed out before its whole
        // payload is buffered.
        if (padded > remaining) {
            return NeedMore(context, offset + 8 + padded, consumed);
        }
        if (IsFrameType(ChunkType(chunk.id))) {
            // The header goes now, the padded payload as the next piece.
            filters->mPendingKind =
                ChunkType(chunk.id) == TCC_chunkTypeWAVEbytes ? kPendingAudio : kPendingVideo;
            filters->mPendingSize = static_cast<uint32_t>(padded);
            *consumed = static_cast<unsigned int>(cursor - start);
            return Stream::kParseChunk;
        }
        // Each record is read within its own chunk.
        const uint8_t* body = cursor;
        // The unpadded size, so the readers do not take the pad byte for data.
        uint32_t bodySize = chunk.size;
        if (chunk.id == FCC_avih) {
            AVIHeader main;
            if (!ReadAVIHeader(body, bodySize, main)) {
                *consumed = 0;
                return Stream::kParseLastChunk;
            }
            header->mWidth = main.width;
            header->mHeight = main.height;
            header->mFrameCount = main.totalFrames;
        } else if (chunk.id == FCC_strh) {
            AVIStreamHeader stream;
            if (!ReadAVIStreamHeader(body, bodySize, stream)) {
                *consumed = 0;
                return Stream::kParseLastChunk;
            }
            streamType = stream.type;
            if (stream.type == FCC_vids || stream.type == FCC_auds) {
                // A rate or scale of 0 gives no timing: the movie cannot be set up.
                if (stream.rate == 0 || stream.scale == 0) {
                    *consumed = 0;
                    return Stream::kParseLastChunk;
                }
            }
            // Units per second: 30000 over 1001 is about 29.97 frames. For sound at 44100 over 1,
            // a length of 441000 gives 10 seconds. Stream types other than video and sound do not
            // use the quotient.
            const float perSecond =
                static_cast<float>(stream.rate) / static_cast<float>(stream.scale);
            if (stream.type == FCC_vids) {
                header->mFrameRate = perSecond;
                header->mHasVideo = 1;
                header->mFlipped = 0;
            } else if (stream.type == FCC_auds) {
                header->mHasAudio = 1;
                header->mLength = static_cast<float>(stream.length) / perSecond;
            }
        } else if (chunk.id == FCC_strf) {
            if (streamType == FCC_vids) {
                BitmapInfoHeader bitmap;
                if (!ReadBitmapInfoHeader(body, bodySize, bitmap)) {
                    *consumed = 0;
                    return Stream::kParseLastChunk;
                }
                header->mVideoFormat = AviVideoFormat(bitmap.compression);
            } else if (streamType == FCC_auds) {
                WaveFormatEx wave;
                uint8_t extra[kWaveExtraBytes];
                if (!ReadWaveFormatEx(body, bodySize, chunk.size, wave, extra, kWaveExtraBytes)) {
                    *consumed = 0;
                    return Stream::kParseLastChunk;
                }
                // Another tag is recorded as an unknown format and the walk continues; only an
                // unreadable record ends the request.
                if (wave.formatTag == 1) {
                    header->mAudioFormat = AUDIO_FORMAT_GUID_PCM;
                } else if (wave.formatTag == 0x11) {
                    header->mAudioFormat = AUDIO_FORMAT_GUID_MSIMAADPCM;
                } else {
                    header->mAudioFormat = AUDIO_FORMAT_GUID_UNKNOWNFORMAT;
                }
                header->mSampleRate = wave.samplesPerSec;
                header->mChannels = wave.channels;
                header->mBitsPerSample = wave.bitsPerSample;
            }
        }
        // "JUNK", unknown chunks and the records above: on past the chunk.
        cursor += padded;
        // Cannot go below zero, since the padded size was checked against the remaining bytes
        // above.
        remaining -= static_cast<uint32_t>(padded);
    }
}

// Takes a piece only when no payload is pending and the data starts with the file's RIFF id or a
// frame chunk. The caller must supply at least four bytes.
bool ContainerParser_AVI::HeaderFilterFunc(void* data, void* filterContext) {
    using namespace AVIUtils;
    auto* filters = static_cast<FilterContext*>(filterContext);
    if (filters->mPendingKind != kPendingNone) {
        return false;
    }
    const uint32_t id = RIFFUtils::Little32(static_cast<const uint8_t*>(data));
    if (id != FCC_RIFF && !IsFrameType(ChunkType(id))) {
        return false;
    }
    filters->mPendingKind = kPendingNone;
    filters->mPendingSize = 0;
    return true;
}

// True just between a video chunk's header and its payload, so a video request receives payloads
// without their chunk headers.
bool ContainerParser_AVI::VideoFilterFunc(void*, void* filterContext) {
    return static_cast<FilterContext*>(filterContext)->mPendingKind == kPendingVideo;
}

// The counterpart for sound: audio requests stay refused while a video payload is waiting, and the
// other way round.
bool ContainerParser_AVI::AudioFilterFunc(void*, void* filterContext) {
    return static_cast<FilterContext*>(filterContext)->mPendingKind == kPendingAudio;
}

// Takes whatever piece is next, without looking at the data or the pending state.
bool ContainerParser_AVI::NULLFilterFunc(void*, void*) {
    return true;
}

}  // namespace qz::movie
