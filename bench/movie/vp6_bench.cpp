// 300 frames of a 640 x 480 stream of the project's VP6 encoder, decoded two
// ways in one run: libavcodec's own send-and-receive loop (the peer, pictures
// left in libavcodec's frame) and the player's path (the host VP6 library's
// payload copy, decode and bordered copy, then the glue's transfer into GX
// tiles, each frame released at once). Reported as frames a second of both
// and the player's share of the peer's rate. Container parsing is not in
// either loop.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include "movie/VideoDecoder_Vp6.h"
#include "movie/VideoRenderable.h"
#include "vp6_encoder.h"

namespace {

using qz::movie::VideoDecoder_Vp6;
using qz::movie::VideoRenderable;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFrames = 300;

// Colour bands sliding over a vertical gradient, a little further each frame.
const std::vector<std::vector<uint8_t>>& Stream() {
    static const std::vector<std::vector<uint8_t>> frames = [] {
        std::vector<std::vector<uint8_t>> out;
        for (int n = 0; n < kFrames; ++n) {
            vp6enc::Picture picture = vp6enc::MakePicture(kWidth, kHeight, 0, 128, 128);
            for (int row = 0; row < kHeight; ++row) {
                for (int column = 0; column < kWidth; ++column) {
                    const int band = ((column + n * 4) / 40) % 6;
                    uint8_t y = 0;
                    uint8_t u = 0;
                    uint8_t v = 0;
                    vp6enc::RgbToYuv(static_cast<uint8_t>(band * 40 + row / 4),
                                     static_cast<uint8_t>(row * 255 / (kHeight - 1)),
                                     static_cast<uint8_t>(255 - band * 40), &y, &u, &v);
                    picture.y[static_cast<size_t>(row) * kWidth + column] = y;
                    if (row % 2 == 0 && column % 2 == 0) {
                        const size_t at = static_cast<size_t>(row / 2) * (kWidth / 2) + column / 2;
                        picture.u[at] = u;
                        picture.v[at] = v;
                    }
                }
            }
            std::vector<uint8_t> payload;
            std::string error;
            vp6enc::EncodeKeyFrame(picture, &payload, &error);
            out.push_back(std::move(payload));
        }
        return out;
    }();
    return frames;
}

double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// The peer: libavcodec's vp6f decoder on one thread, every frame sent and
// received.
double LibavcodecLoop(const std::vector<std::vector<uint8_t>>& frames) {
    av_log_set_level(AV_LOG_QUIET);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_VP6F);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->thread_count = 1;
    context->width = kWidth;
    context->height = kHeight;
    avcodec_open2(context, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<std::vector<uint8_t>> padded;
    for (const auto& payload : frames) {
        padded.push_back(payload);
        padded.back().resize(payload.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    }
    const auto start = std::chrono::steady_clock::now();
    for (size_t n = 0; n < padded.size(); ++n) {
        packet->data = padded[n].data();
        packet->size = static_cast<int>(frames[n].size());
        avcodec_send_packet(context, packet);
        avcodec_receive_frame(context, frame);
        benchmark::DoNotOptimize(frame->data[0][0]);
        av_frame_unref(frame);
    }
    const double seconds = Seconds(std::chrono::steady_clock::now() - start);
    packet->data = nullptr;
    packet->size = 0;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return seconds;
}

void Released(VideoRenderable*) {}

// The player's path: the glue over the host library into one 32-byte aligned
// block per frame in GX tiles.
double PlayerPath(const std::vector<std::vector<uint8_t>>& frames) {
    VideoDecoder_Vp6 decoder(VideoRenderable::kColorSpaceYuv420PlanarTiled);
    decoder.Init(nullptr, kWidth, kHeight);
    const size_t lumaSize = static_cast<size_t>(kWidth) * kHeight;
    std::vector<uint8_t> block(lumaSize * 3 / 2 + 32, 0);
    uint8_t* base = block.data() + (32 - reinterpret_cast<uintptr_t>(block.data()) % 32) % 32;
    std::vector<std::vector<uint8_t>> payloads = frames;
    const auto start = std::chrono::steady_clock::now();
    for (size_t n = 0; n < payloads.size(); ++n) {
        VideoRenderable frame;
        frame.mBufferCount = 1;
        frame.mPlanes[0] = base;
        frame.mPlanes[1] = base + lumaSize;
        frame.mPlanes[2] = base + lumaSize * 5 / 4;
        frame.mFormat = VideoRenderable::kColorSpaceYuv420PlanarTiled;
        decoder.Decode(payloads[n].data(), static_cast<uint32_t>(payloads[n].size()),
                       static_cast<int32_t>(n), &frame, &Released);
        benchmark::DoNotOptimize(base[0]);
    }
    const double seconds = Seconds(std::chrono::steady_clock::now() - start);
    decoder.Shutdown();
    return seconds;
}

void BM_Vp6Stream640x480(benchmark::State& state) {
    const auto& frames = Stream();
    double peerSeconds = 0.0;
    double playerSeconds = 0.0;
    for (auto _ : state) {
        peerSeconds += LibavcodecLoop(frames);
        playerSeconds += PlayerPath(frames);
    }
    const double decoded = static_cast<double>(state.iterations()) * kFrames;
    const double peerRate = peerSeconds > 0.0 ? decoded / peerSeconds : 0.0;
    const double playerRate = playerSeconds > 0.0 ? decoded / playerSeconds : 0.0;
    state.counters["libavcodec_fps"] = peerRate;
    state.counters["player_fps"] = playerRate;
    state.counters["player_over_libavcodec"] = peerRate > 0.0 ? playerRate / peerRate : 0.0;
}
BENCHMARK(BM_Vp6Stream640x480)->Unit(benchmark::kMillisecond);

}  // namespace
