#pragma once

// Host side of the video interface: what the host program and the tests see
// of the screen.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace host::video {

struct Settings {
    uint32_t tvFormat = 0;  // VI_NTSC
    bool progressiveCable = false;
};

// Applies to the current machine (call before the game's VIInit or at any
// time).
void Configure(const Settings& settings);

// Called at every retrace, after the game's retrace callbacks, with the
// retrace count (interrupt context).
void AddRetraceListener(std::function<void(uint32_t retraceCount)> listener);

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3 bytes, rows top down
};

// The picture on screen now: the shown external frame buffer converted to RGB
// with the gamma applied; black while the screen is blanked or nothing has
// been shown yet.
Picture CapturePicture();

// Converts YUV 4:2:2 bytes (Y0 U Y1 V) of `width` x `height` pixels, rows of
// `stride` pixels, to RGB with the given gamma setting (10 = 1.0).
Picture ConvertFrameBuffer(const uint8_t* yuv, int width, int height, int stride, int32_t gamma);

// Writes an RGB picture as a PNG file; false on failure.
bool WritePng(const Picture& picture, const std::string& path);

// Opens an SDL2 window that shows every retrace's picture (the window's close
// button ends the run). False when no window can be opened.
bool OpenWindow(const std::string& title, int scale);

// The host's report key in the window (F3, which no controller mapping
// uses): `action` runs when it is pressed, at the retrace that reads the
// window's events (interrupt context). Auto-repeats of a held key do not
// count. An empty action forgets the key.
void SetReportKeyAction(std::function<void()> action);

}  // namespace host::video
