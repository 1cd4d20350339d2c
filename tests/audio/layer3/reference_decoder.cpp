/*
 * Decodes a buffer of standard frames with mpg123 in feed mode. The sink form does the work: it
 * feeds the whole buffer in one call, then drains the handle with empty calls until the library
 * wants more input or reports an error. The planar form is a sink on top of it that sorts the
 * samples by channel.
 */
#include "reference_decoder.h"

#include <mpg123.h>

namespace layer3test {

bool DecodeWithReference(const std::vector<uint8_t>& frames, int channels,
                         const std::function<void(const float* interleaved, size_t count)>& sink) {
    mpg123_init();
    int err = 0;
    mpg123_handle* handle = mpg123_new(nullptr, &err);
    if (handle == nullptr) {
        return false;
    }
    mpg123_param(handle, MPG123_FLAGS, MPG123_QUIET | MPG123_FORCE_FLOAT, 0.0);
    mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
    mpg123_param(handle, MPG123_RVA, MPG123_RVA_OFF, 0.0);
    mpg123_format_none(handle);
    // With all other formats cleared, a stream at one of these rates comes out at its own rate, so
    // nothing is resampled.
    for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L}) {
        mpg123_format(handle, rate, channels == 1 ? MPG123_MONO : MPG123_STEREO,
                      MPG123_ENC_FLOAT_32);
    }
    mpg123_open_feed(handle);
    std::vector<float> chunk(8192);
    size_t done = 0;
    int result = mpg123_decode(handle, frames.data(), frames.size(),
                               reinterpret_cast<unsigned char*>(chunk.data()),
                               chunk.size() * sizeof(float), &done);
    // A call may report only the stream's new format and no samples, so an empty run alone does
    // not end the loop.
    for (;;) {
        if (done > 0) {
            sink(chunk.data(), done / sizeof(float));
        }
        if (result == MPG123_ERR || result == MPG123_NEED_MORE) {
            break;
        }
        result = mpg123_decode(handle, nullptr, 0, reinterpret_cast<unsigned char*>(chunk.data()),
                               chunk.size() * sizeof(float), &done);
        if (result == MPG123_NEED_MORE && done == 0) {
            break;
        }
    }
    mpg123_delete(handle);
    return true;
}

Planar DecodeWithReference(const std::vector<uint8_t>& frames, int channels) {
    Planar out(static_cast<size_t>(channels));
    DecodeWithReference(frames, channels, [&](const float* interleaved, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            // Each run must start on channel 0: with two channels, indexes 0, 2, 4 go to the
            // first.
            out[i % static_cast<size_t>(channels)].push_back(interleaved[i]);
        }
    });
    return out;
}

}  // namespace layer3test
