#include "support/movie/test_movie.h"

#include <cmath>
#include <fstream>

#include "support/movie/test_video_codec.h"

namespace support::movie {

std::vector<TestFrame> Pictures(uint32_t count) {
    return std::vector<TestFrame>(count, TestFrame::kPicture);
}

moviewriter::Bytes TestMovieBytes(const TestMovieContents& contents) {
    moviewriter::MovieContents mux;
    mux.header.codec = kTestCodecName;
    mux.header.width = contents.width;
    mux.header.height = contents.height;
    mux.header.rate = contents.rate;
    mux.header.scale = 1;
    const std::vector<TestFrame> frames =
        contents.frames.empty() ? Pictures(contents.frameCount) : contents.frames;
    for (size_t index = 0; index < frames.size(); ++index) {
        moviewriter::MuxFrame frame;
        frame.key = index == 0;
        switch (frames[index]) {
            case TestFrame::kPicture:
                frame.payload =
                    TestPicture(contents.width, contents.height, static_cast<int32_t>(index));
                break;
            case TestFrame::kRepeat:
                break;
            case TestFrame::kBroken:
                frame.payload = {0xBA, 0xD0};
                break;
        }
        mux.frames.push_back(std::move(frame));
    }
    mux.hasAudio = contents.hasAudio;
    mux.audio = contents.audio;
    mux.dataChunkId = contents.dataChunkId;
    mux.dataChunks = contents.dataChunks;
    moviewriter::Bytes movie = moviewriter::MuxMovie(mux).movie;
    // The header chunk comes first: its frame count sits 8 bytes into its
    // payload.
    constexpr size_t kFrameCountOffset = 16;
    if (contents.headerFrameCount != 0 && movie.size() >= kFrameCountOffset + 4) {
        for (size_t byte = 0; byte < 4; ++byte) {
            movie[kFrameCountOffset + byte] =
                static_cast<uint8_t>(contents.headerFrameCount >> (8 * byte));
        }
    }
    return movie;
}

moviewriter::MuxAudio TestTone(double seconds, uint32_t rate) {
    moviewriter::MuxAudio audio;
    audio.sampleRate = rate;
    const size_t count = static_cast<size_t>(seconds * rate);
    audio.channels.assign(2, std::vector<int16_t>(count));
    for (size_t index = 0; index < count; ++index) {
        const double time = static_cast<double>(index) / rate;
        audio.channels[0][index] =
            static_cast<int16_t>(8000.0 * std::sin(2.0 * M_PI * 440.0 * time));
        audio.channels[1][index] =
            static_cast<int16_t>(6000.0 * std::sin(2.0 * M_PI * 660.0 * time));
    }
    return audio;
}

bool WriteBytes(const std::string& path, const moviewriter::Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace support::movie
