#pragma once

// The console shell's view of the graphics manager and the frame
// synchroniser: readiness, screen size and format, the frame buffer on
// screen, and the switches the message boxes need while they hold the
// picture.

#include "core/shell/shell_links.h"

class cGraphicsShellLink final : public shell::IGraphicsLink {
public:
    bool IsInitialized() override;
    bool IsRenderIdle() override;
    uint32_t GetScreenWidth() override;
    uint32_t GetScreenHeight() override;
    uint32_t GetTVDisplayFormat() override;
    void* GetCurrentFrameBuffer() override;
    void* GetAAFrameBuffer() override;
    const GXRenderModeObj* GetRenderMode() override;
    void SetVICheckEnabled(bool enabled) override;
    void ResetDeferredRender() override;
    void LoadShader(int32_t index, bool force) override;

    static cGraphicsShellLink& Instance();
};
