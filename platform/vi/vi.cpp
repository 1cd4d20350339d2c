// The video interface on the host timeline.

#include "rvl/vi.h"

#include <vector>

#include "host/machine.h"
#include "host/video.h"
#include "vi/vi_state.h"

namespace {

using host::vi::ViState;

// 60 retraces a second of the time base; the console's NTSC field rate is
// close to this, and whole ticks keep the timeline exact.
constexpr OSTime kRetracePeriod = OS_TIMER_CLOCK / 60;

ViState& Vi() {
    return host::State<ViState>();
}

void Retrace();

// The field after the last, timed from when the CPU took the last. On the
// real-time clock too: the wall clock holds the timeline back but never
// moves it on, so the fields come at the same times on the timeline as with
// the virtual clock, and the retrace, a paced event, at its wall time.
void ScheduleNextRetrace() {
    host::SchedulePacedEvent(host::Now() + kRetracePeriod, Retrace, "retrace");
}

void Retrace() {
    ViState& vi = Vi();
    ++vi.retraceCount;
    host::TraceValue(vi.retraceCount);
    if (vi.preCallback != nullptr) {
        vi.preCallback(vi.retraceCount);
    }
    // Settings flushed before or during the pre-retrace callback take effect
    // for the field that starts now.
    if (vi.flushed) {
        vi.flushed = false;
        vi.shownFrameBuffer = vi.nextFrameBuffer;
        vi.black = vi.pendingBlack;
        vi.shownMode = vi.pendingMode;
        vi.gamma = vi.pendingGamma;
    }
    if (vi.postCallback != nullptr) {
        vi.postCallback(vi.retraceCount);
    }
    OSWakeupThread(&vi.retraceQueue);
    for (auto& listener : vi.listeners) {
        listener(vi.retraceCount);
    }
    ScheduleNextRetrace();
}

}  // namespace

void VIInit() {
    host::Tick();
    ViState& vi = Vi();
    if (vi.initialized) {
        return;
    }
    vi.initialized = true;
    OSInitThreadQueue(&vi.retraceQueue);
    ScheduleNextRetrace();
}

void VIConfigure(const GXRenderModeObj* mode) {
    host::Tick();
    ViState& vi = Vi();
    vi.pendingMode.width = mode->fbWidth;
    vi.pendingMode.height = mode->xfbHeight;
}

void VIFlush() {
    host::Tick();
    Vi().flushed = true;
}

void VIWaitForRetrace() {
    host::Tick();
    ViState& vi = Vi();
    if (!vi.initialized) {
        host::Misuse("VIWaitForRetrace before VIInit");
    }
    OSSleepThread(&vi.retraceQueue);
}

void VISetNextFrameBuffer(void* frameBuffer) {
    host::Tick();
    Vi().nextFrameBuffer = frameBuffer;
}

void* VIGetNextFrameBuffer() {
    host::Tick();
    return Vi().nextFrameBuffer;
}

void* VIGetCurrentFrameBuffer() {
    host::Tick();
    return Vi().shownFrameBuffer;
}

void VISetBlack(BOOL black) {
    host::Tick();
    Vi().pendingBlack = black != FALSE;
}

void VISetGamma(int32_t gamma) {
    host::Tick();
    Vi().pendingGamma = gamma;
}

VIRetraceCallback VISetPreRetraceCallback(VIRetraceCallback callback) {
    host::Tick();
    ViState& vi = Vi();
    VIRetraceCallback previous = vi.preCallback;
    vi.preCallback = callback;
    return previous;
}

VIRetraceCallback VISetPostRetraceCallback(VIRetraceCallback callback) {
    host::Tick();
    ViState& vi = Vi();
    VIRetraceCallback previous = vi.postCallback;
    vi.postCallback = callback;
    return previous;
}

uint32_t VIGetRetraceCount() {
    host::Tick();
    return Vi().retraceCount;
}

uint32_t VIGetTvFormat() {
    host::Tick();
    return Vi().settings.tvFormat;
}

uint32_t VIGetDTVStatus() {
    host::Tick();
    return Vi().settings.progressiveCable ? 1 : 0;
}

BOOL VIEnableDimming(BOOL enable) {
    host::Tick();
    ViState& vi = Vi();
    const BOOL previous = vi.dimmingEnabled ? TRUE : FALSE;
    vi.dimmingEnabled = enable != FALSE;
    return previous;
}

void VISetTimeToDimming(uint32_t time) {
    host::Tick();
    Vi().timeToDimming = time;
}

namespace host::video {

void Configure(const Settings& settings) {
    Vi().settings = settings;
}

void AddRetraceListener(std::function<void(uint32_t)> listener) {
    Vi().listeners.push_back(std::move(listener));
}

Picture CapturePicture() {
    ViState& vi = Vi();
    const int width = vi.shownMode.width;
    const int height = vi.shownMode.height;
    const int stride = (width + 15) & ~15;
    const size_t bytes = static_cast<size_t>(stride) * height * 2;
    Picture black;
    black.width = width;
    black.height = height;
    black.rgb.assign(static_cast<size_t>(width) * height * 3, 0);
    if (vi.black || vi.shownFrameBuffer == nullptr || bytes == 0) {
        return black;
    }
    // The frame buffer must lie wholly inside one arena: the game hands the
    // address, the host reads it.
    uint32_t first = 0;
    uint32_t last = 0;
    const auto* start = static_cast<const uint8_t*>(vi.shownFrameBuffer);
    if (!host::ToPhysical(start, &first) || !host::ToPhysical(start + bytes - 1, &last) ||
        last - first != bytes - 1) {
        if (!vi.reportedBadFrameBuffer) {
            vi.reportedBadFrameBuffer = true;
            std::fprintf(stderr, "host: the shown frame buffer is not inside a memory arena\n");
        }
        return black;
    }
    return ConvertFrameBuffer(start, width, height, stride, vi.gamma);
}

}  // namespace host::video
