#pragma once

// The movie chunk container: a plain sequence of chunks, each a four-
// character id and a little-endian size that counts its 8-byte header. The
// parse function cuts a stream into pieces (whole header chunks, or a frame
// chunk's header and then its payload) and fills the request's header; the
// filters decide which tap each piece goes to.

#include <cstdint>

#include "core/files/stream/Stream.h"
#include "movie/CCUtils.h"
#include "movie/IContainerParser.h"
#include "movie/RIFFUtils.h"
#include "movie/StreamerContext.h"

namespace qz::movie {

struct MovieEncoder_JXChunk {
    static constexpr uint32_t FCC_MVhd = CCUtils::MakeFOURCC('M', 'V', 'h', 'd');
    static constexpr uint32_t FCC_MV0K = CCUtils::MakeFOURCC('M', 'V', '0', 'K');
    static constexpr uint32_t FCC_MV0F = CCUtils::MakeFOURCC('M', 'V', '0', 'F');
};

// What the movie's "MVhd" chunk says, read from a whole chunk.
struct MovieHeaderInfo {
    uint32_t mVideoFormat = VIDEO_FORMAT_GUID_UNKNOWNFORMAT;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    uint32_t mFrameCount = 0;
    uint32_t mRate = 0;
    uint32_t mScale = 0;
};

class ContainerParser_JXChunk : public IContainerParser {
public:
    using ParseReturnValue = qz::core::filesys::Stream::ParseReturnValue;
    using FilterFunction = qz::core::filesys::Stream::FilterFunction;

    // 0 when the first chunk is "MVhd" or "SCHl" or its id begins with "ST";
    // 1 otherwise.
    static int32_t DiscoverFormat(RIFFUtils::RIFFChunkHeader first8Bytes);

    static ParseReturnValue ParseFunction(void* data, unsigned int available, int requestId,
                                          void* streamerContext, FilterFunction filter,
                                          void* filterContext, unsigned int* consumed);

    static bool HeaderFilterFunc(void* data, void* filterContext);
    static bool VideoFilterFunc(void* data, void* filterContext);
    static bool AudioFilterFunc(void* data, void* filterContext);
    static bool SubtitleHeaderFilterFunc(void* data, void* filterContext);
    static bool SubtitleFilterFunc(void* data, void* filterContext);
    static bool DataFilterFunc(void* data, void* filterContext);
    static bool NULLFilterFunc(void* data, void* filterContext);

    // Advances the position; true when the request has delivered its last
    // piece (or a header piece carried the context's end chunk id).
    static bool UpdateStreamerContext(StreamerContext* context, uint32_t consumed, bool isHeader,
                                      uint32_t chunkId);

    // The "MVhd" fields of a whole chunk of `size` bytes; false when the
    // chunk is too short to hold them or its rate or scale is 0.
    static bool ReadMovieHeader(const uint8_t* chunk, uint32_t size, MovieHeaderInfo* info);
    // The audio fields of an audio header chunk of `size` bytes.
    static void ReadAudioHeader(const uint8_t* chunk, uint32_t size, ContainerHeader* header);
};

}  // namespace qz::movie
