#pragma once

// The single graphics manager: display mode, the two external frame buffers,
// the GX FIFO, readiness tests and the per-frame submit. Only what the engine
// core and the first modules need exists so far: a frame is the embedded
// frame buffer cleared to one colour and copied out.

#include <cstdint>

#include "rvl/gx_types.h"

class cNGCGraphicsMan {
public:
    static constexpr uint32_t kFifoSize = 256 * 1024;

    static cNGCGraphicsMan* construct();

    // Sets the display mode, allocates the FIFO and both frame buffers, starts
    // GX and the frame synchroniser.
    void Init();
    bool IsRenderReady();
    bool IsRenderIdle();
    // Submits one frame and presents it through the frame synchroniser.
    void DrawFrame();
    // The colour the next frame's picture is cleared to.
    void SetClearColour(GXColor colour) { mClearColour = colour; }

    uint32_t GetScreenWidth() const;
    uint32_t GetScreenHeight() const;
    const GXRenderModeObj* GetRenderMode() const { return mRenderMode; }
    // 0 for a 4:3 television, 1 for 16:9, as the console is set.
    uint32_t GetTVDisplayFormat() const;
    // The external frame buffer on screen now.
    void* GetCurrentFrameBuffer() const;
    // Restores the renderer's GX settings (after GXInit or a reset).
    void RestoreGXSettings();

    void* GetFifo() const { return mFifo; }

private:
    cNGCGraphicsMan() = default;

    const GXRenderModeObj* mRenderMode = nullptr;
    void* mFifo = nullptr;
    void* mXFB[2] = {nullptr, nullptr};
    GXColor mClearColour{0, 0, 0, 255};
};

extern cNGCGraphicsMan* TheGraphicsMan;
extern bool gIsGraphicsManInitialized;
