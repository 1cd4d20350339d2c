// The VP6 decoder library over libavcodec's "vp6f" decoder. libavcodec gives
// each picture in coded order (bottom-up), which is what the console library
// gives too; the bordered picture buffer and the padded copy of each payload
// are the library's own memory and come through vp6::Alloc and vp6::Free,
// while libavcodec's inner allocations stay with av_malloc.
//
// libavcodec is loaded when the library is first started, not with the
// program: it brings some sixty shared libraries, whose loading would cost
// every process that never plays a movie (the content tools) most of its
// start-up.

#include <dlfcn.h>

#include <cstring>
#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/macros.h>
#include <libavutil/pixfmt.h>
}

#include "rvl/hostreport.h"
#include "rvl/vp6.h"

struct VP6_Instance {
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    // The padded copy of the payload being decoded.
    uint8_t* payload = nullptr;
    uint32_t payloadCapacity = 0;
    // The bordered picture buffer and the size it was laid out for.
    uint8_t* picture = nullptr;
    int32_t pictureWidth = 0;
    int32_t pictureHeight = 0;
    bool hasPicture = false;
    bool reportedFailure = false;
};

namespace {

// The functions this library takes from libavcodec and libavutil, looked up
// in the versions whose headers it was built against.
struct AvFunctions {
    decltype(&avcodec_find_decoder) findDecoder = nullptr;
    decltype(&avcodec_alloc_context3) allocContext = nullptr;
    decltype(&avcodec_open2) open = nullptr;
    decltype(&avcodec_free_context) freeContext = nullptr;
    decltype(&avcodec_send_packet) sendPacket = nullptr;
    decltype(&avcodec_receive_frame) receiveFrame = nullptr;
    decltype(&av_packet_alloc) packetAlloc = nullptr;
    decltype(&av_packet_free) packetFree = nullptr;
    decltype(&av_packet_unref) packetUnref = nullptr;
    decltype(&av_frame_alloc) frameAlloc = nullptr;
    decltype(&av_frame_free) frameFree = nullptr;
    decltype(&av_frame_unref) frameUnref = nullptr;
    decltype(&av_log_set_level) logSetLevel = nullptr;
};

template <typename Function>
bool Find(void* library, const char* name, Function& out) {
    out = reinterpret_cast<Function>(dlsym(library, name));
    return out != nullptr;
}

// Null when the libraries or one of the functions cannot be found (reported
// once).
const AvFunctions* LoadAv() {
    static constexpr const char* kCodecName =
        "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);
    static constexpr const char* kUtilName = "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);
    static AvFunctions functions;
    void* util = dlopen(kUtilName, RTLD_NOW | RTLD_LOCAL);
    void* codec = util != nullptr ? dlopen(kCodecName, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (codec == nullptr) {
        const char* why = dlerror();
        HOSTReportProblem("%s not loaded (%s); movies play without pictures",
                          util == nullptr ? kUtilName : kCodecName, why != nullptr ? why : "?");
        return nullptr;
    }
    AvFunctions& f = functions;
    const bool found =
        Find(codec, "avcodec_find_decoder", f.findDecoder) &&
        Find(codec, "avcodec_alloc_context3", f.allocContext) &&
        Find(codec, "avcodec_open2", f.open) &&
        Find(codec, "avcodec_free_context", f.freeContext) &&
        Find(codec, "avcodec_send_packet", f.sendPacket) &&
        Find(codec, "avcodec_receive_frame", f.receiveFrame) &&
        Find(codec, "av_packet_alloc", f.packetAlloc) &&
        Find(codec, "av_packet_free", f.packetFree) &&
        Find(codec, "av_packet_unref", f.packetUnref) &&
        Find(util, "av_frame_alloc", f.frameAlloc) && Find(util, "av_frame_free", f.frameFree) &&
        Find(util, "av_frame_unref", f.frameUnref) && Find(util, "av_log_set_level", f.logSetLevel);
    if (!found) {
        HOSTReportProblem("%s lacks a function the VP6 library needs; movies play without pictures",
                          kCodecName);
        return nullptr;
    }
    return &functions;
}

// Loaded once, by the first start of the library.
const AvFunctions* Av() {
    static const AvFunctions* const functions = LoadAv();
    return functions;
}

constexpr int32_t kLargestSide = 4080;  // 255 macroblocks

int32_t LumaStride(int32_t width) {
    return width + 2 * VP6_LUMA_BORDER;
}
int32_t ChromaStride(int32_t width) {
    return width / 2 + 2 * VP6_CHROMA_BORDER;
}
size_t LumaBytes(int32_t width, int32_t height) {
    return static_cast<size_t>(LumaStride(width)) *
           static_cast<size_t>(height + 2 * VP6_LUMA_BORDER);
}
size_t ChromaBytes(int32_t width, int32_t height) {
    return static_cast<size_t>(ChromaStride(width)) *
           static_cast<size_t>(height / 2 + 2 * VP6_CHROMA_BORDER);
}

uint8_t* LumaOrigin(uint8_t* base, int32_t width) {
    return base + static_cast<size_t>(VP6_LUMA_BORDER) * LumaStride(width) + VP6_LUMA_BORDER;
}
uint8_t* ChromaOrigin(uint8_t* base, int32_t width, int32_t height, int plane) {
    const size_t planeStart =
        LumaBytes(width, height) + (plane == 2 ? ChromaBytes(width, height) : size_t{0});
    return base + planeStart + static_cast<size_t>(VP6_CHROMA_BORDER) * ChromaStride(width) +
           VP6_CHROMA_BORDER;
}

// Lays the picture buffer out for a picture of this size, keeping the one
// there when it already fits exactly.
bool PreparePicture(VP6_Instance& instance, int32_t width, int32_t height) {
    if (instance.picture != nullptr && instance.pictureWidth == width &&
        instance.pictureHeight == height) {
        return true;
    }
    const size_t bytes = LumaBytes(width, height) + 2 * ChromaBytes(width, height);
    if (bytes > UINT32_MAX) {
        return false;
    }
    auto* picture = static_cast<uint8_t*>(vp6::Alloc(static_cast<uint32_t>(bytes)));
    if (picture == nullptr) {
        return false;
    }
    std::memset(picture, 0, bytes);
    vp6::Free(instance.picture);
    instance.picture = picture;
    instance.pictureWidth = width;
    instance.pictureHeight = height;
    return true;
}

void CopyPlane(const uint8_t* source, int sourceStride, uint8_t* destination,
               int32_t destinationStride, int32_t width, int32_t height) {
    for (int32_t row = 0; row < height; ++row) {
        std::memcpy(destination + static_cast<ptrdiff_t>(row) * destinationStride,
                    source + static_cast<ptrdiff_t>(row) * sourceStride,
                    static_cast<size_t>(width));
    }
}

bool CopyPayload(VP6_Instance& instance, const void* data, uint32_t size) {
    const uint64_t needed = uint64_t{size} + AV_INPUT_BUFFER_PADDING_SIZE;
    if (needed > INT32_MAX) {
        return false;
    }
    if (needed > instance.payloadCapacity) {
        auto* payload = static_cast<uint8_t*>(vp6::Alloc(static_cast<uint32_t>(needed)));
        if (payload == nullptr) {
            return false;
        }
        vp6::Free(instance.payload);
        instance.payload = payload;
        instance.payloadCapacity = static_cast<uint32_t>(needed);
    }
    std::memcpy(instance.payload, data, size);
    std::memset(instance.payload + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    return true;
}

int32_t Fail(VP6_Instance& instance, uint32_t size, const char* reason) {
    if (!instance.reportedFailure) {
        instance.reportedFailure = true;
        HOSTReportProblem(
            "VP6 frame of %u bytes not decoded (%s); the movie keeps its last picture", size,
            reason);
    }
    return 1;
}

}  // namespace

int32_t VP6_VPInitLibrary() {
    // Bad frames are reported once per decoder by the library itself;
    // libavcodec's own messages would repeat for every frame.
    const AvFunctions* av = Av();
    if (av == nullptr) {
        return 0;
    }
    av->logSetLevel(AV_LOG_QUIET);
    return 1;
}

void VP6_VPDeInitLibrary() {}

int32_t VP6_StartDecoder(VP6_Instance** instance, int32_t width, int32_t height) {
    if (instance == nullptr) {
        return 0;
    }
    *instance = nullptr;
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide ||
        width % 2 != 0 || height % 2 != 0 || Av() == nullptr) {
        return 0;
    }
    const AVCodec* codec = Av()->findDecoder(AV_CODEC_ID_VP6F);
    if (codec == nullptr) {
        HOSTReportProblem("libavcodec has no VP6 decoder; movies play without pictures");
        return 0;
    }
    void* memory = vp6::Alloc(sizeof(VP6_Instance));
    if (memory == nullptr) {
        return 0;
    }
    auto* created = new (memory) VP6_Instance;
    created->context = Av()->allocContext(codec);
    created->packet = Av()->packetAlloc();
    created->frame = Av()->frameAlloc();
    bool ready =
        created->context != nullptr && created->packet != nullptr && created->frame != nullptr;
    if (ready) {
        // One thread: nothing may run outside the virtual CPU.
        created->context->thread_count = 1;
        created->context->width = width;
        created->context->height = height;
        ready = Av()->open(created->context, codec, nullptr) == 0 &&
                PreparePicture(*created, width, height);
    }
    if (!ready) {
        VP6_StopDecoder(&created);
        return 0;
    }
    *instance = created;
    return 1;
}

int32_t VP6_DecodeFrameToYUV(VP6_Instance* instance, const void* data, uint32_t size, int32_t,
                             int32_t) {
    if (instance == nullptr || data == nullptr || size == 0) {
        return 1;
    }
    if (!CopyPayload(*instance, data, size)) {
        return Fail(*instance, size, "no memory for the payload");
    }
    Av()->packetUnref(instance->packet);
    instance->packet->data = instance->payload;
    instance->packet->size = static_cast<int>(size);
    if (Av()->sendPacket(instance->context, instance->packet) != 0) {
        instance->packet->data = nullptr;
        instance->packet->size = 0;
        return Fail(*instance, size, "bad bitstream");
    }
    instance->packet->data = nullptr;
    instance->packet->size = 0;
    Av()->frameUnref(instance->frame);
    if (Av()->receiveFrame(instance->context, instance->frame) != 0) {
        return Fail(*instance, size, "no picture");
    }
    const AVFrame& frame = *instance->frame;
    const int32_t width = frame.width;
    const int32_t height = frame.height;
    if (frame.format != AV_PIX_FMT_YUV420P || width <= 0 || height <= 0 || width > kLargestSide ||
        height > kLargestSide || width % 2 != 0 || height % 2 != 0) {
        return Fail(*instance, size, "unexpected picture layout");
    }
    if (!PreparePicture(*instance, width, height)) {
        return Fail(*instance, size, "no memory for the picture");
    }
    uint8_t* base = instance->picture;
    CopyPlane(frame.data[0], frame.linesize[0], LumaOrigin(base, width), LumaStride(width), width,
              height);
    CopyPlane(frame.data[1], frame.linesize[1], ChromaOrigin(base, width, height, 1),
              ChromaStride(width), width / 2, height / 2);
    CopyPlane(frame.data[2], frame.linesize[2], ChromaOrigin(base, width, height, 2),
              ChromaStride(width), width / 2, height / 2);
    Av()->frameUnref(instance->frame);
    instance->hasPicture = true;
    return 0;
}

void VP6_GetYUVConfig(VP6_Instance* instance, VP6_YUVConfig* config) {
    if (config == nullptr) {
        return;
    }
    *config = VP6_YUVConfig{};
    if (instance == nullptr || !instance->hasPicture) {
        return;
    }
    const int32_t width = instance->pictureWidth;
    const int32_t height = instance->pictureHeight;
    uint8_t* base = instance->picture;
    config->yWidth = width;
    config->yHeight = height;
    config->yStride = LumaStride(width);
    config->uvWidth = width / 2;
    config->uvHeight = height / 2;
    config->uvStride = ChromaStride(width);
    config->yBuffer = LumaOrigin(base, width);
    config->uBuffer = ChromaOrigin(base, width, height, 1);
    config->vBuffer = ChromaOrigin(base, width, height, 2);
    config->bufferBase = base;
}

void VP6_StopDecoder(VP6_Instance** instance) {
    if (instance == nullptr || *instance == nullptr) {
        return;
    }
    VP6_Instance* stopping = *instance;
    Av()->freeContext(&stopping->context);
    Av()->packetFree(&stopping->packet);
    Av()->frameFree(&stopping->frame);
    vp6::Free(stopping->payload);
    vp6::Free(stopping->picture);
    stopping->~VP6_Instance();
    vp6::Free(stopping);
    *instance = nullptr;
}
