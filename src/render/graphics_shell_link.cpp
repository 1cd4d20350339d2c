#include "render/graphics_shell_link.h"

#include "core/sync/ngc_sync_man.h"
#include "render/Shader.h"
#include "render/ngc_graphics_man.h"

namespace {

// The screen the shell assumes before the graphics manager exists; it only
// asks for it once IsInitialized holds.
constexpr uint32_t kDefaultWidth = 640;
constexpr uint32_t kDefaultHeight = 480;

}  // namespace

cGraphicsShellLink& cGraphicsShellLink::Instance() {
    static cGraphicsShellLink link;
    return link;
}

bool cGraphicsShellLink::IsInitialized() {
    return gIsGraphicsManInitialized && TheGraphicsMan != nullptr;
}

bool cGraphicsShellLink::IsRenderIdle() {
    return TheGraphicsMan == nullptr || TheGraphicsMan->IsRenderIdle();
}

uint32_t cGraphicsShellLink::GetScreenWidth() {
    return TheGraphicsMan != nullptr ? TheGraphicsMan->GetScreenWidth() : kDefaultWidth;
}

uint32_t cGraphicsShellLink::GetScreenHeight() {
    return TheGraphicsMan != nullptr ? TheGraphicsMan->GetScreenHeight() : kDefaultHeight;
}

uint32_t cGraphicsShellLink::GetTVDisplayFormat() {
    return TheGraphicsMan != nullptr
               ? static_cast<uint32_t>(TheGraphicsMan->GetFormatRecord().format)
               : 0;
}

void* cGraphicsShellLink::GetCurrentFrameBuffer() {
    return TheGraphicsMan != nullptr ? TheGraphicsMan->GetCurrentFrameBuffer() : nullptr;
}

void* cGraphicsShellLink::GetAAFrameBuffer() {
    // The synchroniser presents the anti-aliased picture through the same
    // pair of buffers, so the one on screen is the one to draw over.
    return cNGCSyncMan::dispXFB;
}

const GXRenderModeObj* cGraphicsShellLink::GetRenderMode() {
    return TheGraphicsMan != nullptr ? TheGraphicsMan->GetRenderMode() : nullptr;
}

void cGraphicsShellLink::SetVICheckEnabled(bool enabled) {
    cNGCSyncMan::SetVICheckEnabled(enabled);
}

void cGraphicsShellLink::ResetDeferredRender() {
    // The message boxes leave their own projection, scissor and pipeline
    // settings behind: the next frame starts from the renderer's caches,
    // emptied and reloaded.
    if (IsInitialized())
        TheGraphicsMan->ResetDeferredRender();
}

void cGraphicsShellLink::LoadShader(int32_t index, bool force) {
    gShaderMan.LoadShader(index, force);
}
