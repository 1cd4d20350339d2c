/*
 * Turns interleaved 16-bit samples into one run of Layer III frames through LAME, in a single
 * pass. EncodeLayer3 copies the options into a fresh encoder handle, lets lame_init_params check
 * them, encodes the whole input and then flushes, so a handle serves one call. The frames vector
 * is assigned only on success; a failure leaves it as it was and puts a message in error instead.
 */
#include "lame_encoder.h"

#include <lame/lame.h>

#include <memory>

namespace l3repack {

namespace {

// Lets unique_ptr close the handle on each return path, early failures included.
struct LameDeleter {
    void operator()(lame_global_flags* flags) const { lame_close(flags); }
};

void Quiet(const char* /*format*/, va_list /*args*/) {}

}  // namespace

bool EncodeLayer3(const std::vector<int16_t>& interleaved, const EncodeOptions& options,
                  std::vector<uint8_t>* frames, std::string* error) {
    std::unique_ptr<lame_global_flags, LameDeleter> flags(lame_init());
    if (!flags) {
        *error = "the encoder could not start";
        return false;
    }
    lame_global_flags* gf = flags.get();
    const int channels = options.mode == StereoMode::kMono ? 1 : 2;
    lame_set_errorf(gf, &Quiet);
    lame_set_debugf(gf, &Quiet);
    lame_set_msgf(gf, &Quiet);
    lame_set_in_samplerate(gf, options.sampleRate);
    // Same rate out as in, so LAME does not pick an output rate of its own and resample.
    lame_set_out_samplerate(gf, options.sampleRate);
    lame_set_num_channels(gf, channels);
    lame_set_mode(gf, options.mode == StereoMode::kMono     ? MONO
                      : options.mode == StereoMode::kStereo ? STEREO
                                                            : JOINT_STEREO);
    lame_set_VBR(gf, vbr_off);
    lame_set_brate(gf, options.kbps);
    lame_set_quality(gf, options.quality);
    lame_set_bWriteVbrTag(gf, 0);
    lame_set_disable_reservoir(gf, options.reservoir ? 0 : 1);
    lame_set_error_protection(gf, options.crc ? 1 : 0);
    if (lame_init_params(gf) < 0) {
        *error = "the encoder refused the options";
        return false;
    }
    const size_t samples = interleaved.size() / static_cast<size_t>(channels);
    // samples counts one channel. LAME's worst case is 1.25 times that plus 7200 bytes; the
    // further 16384 leave room for the flush, which gets only what is left. 32000 samples give
    // 40000 + 7200 + 16384 = 63584 bytes.
    std::vector<unsigned char> buffer(samples * 5 / 4 + 7200 + 16384);
    int written = 0;
    if (samples > 0) {
        if (channels == 1) {
            written = lame_encode_buffer(gf, interleaved.data(), nullptr, static_cast<int>(samples),
                                         buffer.data(), static_cast<int>(buffer.size()));
        } else {
            written = lame_encode_buffer_interleaved(gf, const_cast<short*>(interleaved.data()),
                                                     static_cast<int>(samples), buffer.data(),
                                                     static_cast<int>(buffer.size()));
        }
    }
    if (written < 0) {
        *error = "the encoder failed";
        return false;
    }
    const int flushed =
        lame_encode_flush(gf, buffer.data() + written, static_cast<int>(buffer.size()) - written);
    if (flushed < 0) {
        *error = "the encoder failed to flush";
        return false;
    }
    frames->assign(buffer.begin(), buffer.begin() + written + flushed);
    return true;
}

}  // namespace l3repack
