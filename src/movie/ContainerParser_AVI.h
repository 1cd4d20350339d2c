#pragma once

// RIFF/AVI movies: the header lists are read once, in one piece that ends
// with the "movi" list header; after that each frame chunk is cut into its
// 8-byte header and its padded payload, and the index chunk ends the movie.

#include <cstdint>

#include "core/files/stream/Stream.h"
#include "movie/IContainerParser.h"
#include "movie/RIFFUtils.h"
#include "movie/StreamerContext.h"

namespace qz::movie {

class ContainerParser_AVI : public IContainerParser {
public:
    using ParseReturnValue = qz::core::filesys::Stream::ParseReturnValue;
    using FilterFunction = qz::core::filesys::Stream::FilterFunction;

    // 0 when the file starts with "RIFF", 1 otherwise.
    static int32_t DiscoverFormat(RIFFUtils::RIFFChunkHeader first8Bytes);

    static ParseReturnValue ParseFunction(void* data, unsigned int available, int requestId,
                                          void* streamerContext, FilterFunction filter,
                                          void* filterContext, unsigned int* consumed);

    static bool HeaderFilterFunc(void* data, void* filterContext);
    static bool VideoFilterFunc(void* data, void* filterContext);
    static bool AudioFilterFunc(void* data, void* filterContext);
    static bool NULLFilterFunc(void* data, void* filterContext);
};

}  // namespace qz::movie
