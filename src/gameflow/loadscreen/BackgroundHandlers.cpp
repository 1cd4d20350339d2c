/*
 * Supplies the pictures drawn behind a load-screen transition. A grab handler owns a screen-grab
 * texture that is created, filled by TakeScreenGrab and then drawn. A static handler uses the same
 * create call to queue a file read instead, and becomes ready when ResolveLoad turns the bytes
 * into a texture. Both kinds use texture id -1 for "no picture" and draw through one shared
 * full-screen helper.
 */
#include <utility>

#include "core/system/engine_memory.h"
#include "gameflow/kvt_app.h"
#include "gameflow/loadscreen/LoadScreenTransBase.h"
#include "gameflow/loadscreen/cLoadScreenTransMan.h"
#include "render/c2DRender.h"
#include "render/ngc_graphics_man.h"

namespace {

constexpr eGMTexelFormat kGrabFormat = static_cast<eGMTexelFormat>(25);
constexpr uint32_t kClampBoth = 3;
// The front end's projection the manager sets before a background draws.
constexpr float kViewWidth = 640.0f;
constexpr float kViewHeight = 480.0f;

// Draws nothing without a texture, so a handler may be rendered before its picture exists. `uv` is
// given as left, top, width and height, and the pushed draw state keeps the clamp setting from
// reaching later draws.
void DrawPicture(int texture, const tRect& uv, float alpha) {
    cNGCGraphicsMan* man = TheGraphicsMan;
    if (man == nullptr || texture == -1 || G2D == nullptr) {
        return;
    }
    man->PushDrawState();
    DS_SET(*man->CurrentDrawState(), 0, CLAMP, kClampBoth);
    man->SetTexture(texture, 0);
    G2D->drawRect(tRect{0.0f, 0.0f, kViewWidth, kViewHeight}, uv, tARGB{alpha, 1.0f, 1.0f, 1.0f},
                  0.0f, 0.0f, 0);
    man->PopDrawState();
}

}  // namespace

// The caller owns the new handler. The null handler keeps the interface's empty methods, so
// callers need no separate case for having no background.
IBackgroundHandler* ILoadScreenTransBase::CreateBackgroundHandler(bool none) {
    if (none) {
        return new cNullScreenHandler();
    }
    return new cScreenGrabHandler();
}

void cScreenGrabHandler::CreateScreenGrabTexture(int width, int height) {
    if (TheGraphicsMan != nullptr) {
        TheGraphicsMan->CreateScreenGrabTexture(mHandle, static_cast<unsigned>(width),
                                                static_cast<unsigned>(height), -1, kGrabFormat,
                                                nullptr);
    }
}

void cScreenGrabHandler::RemoveScreenGrabTexture() {
    if (TheGraphicsMan != nullptr && mHandle.id != -1) {
        TheGraphicsMan->RemoveScreenGrabTexture(mHandle);
    }
    // The id is reset even without a graphics manager, so a second call does nothing and Render
    // stops drawing.
    mHandle.id = -1;
}

void cScreenGrabHandler::TakeScreenGrab(bool clear, eGMDrawLayer layer) {
    if (TheGraphicsMan != nullptr && mHandle.id != -1) {
        TheGraphicsMan->TakeScreenGrab(mHandle, clear, layer);
    }
}

void cScreenGrabHandler::Render(float alpha) {
    DrawPicture(mHandle.id, tRect{0.0f, 0.0f, 1.0f, 1.0f}, alpha);
}

cStaticScreenHandler::~cStaticScreenHandler() {
    // The queued read was given this object's pointer to report to, so it is cancelled before
    // anything else is torn down.
    cLoadScreenTransMan::CancelAsyncLoads(this);
    RemoveScreenGrabTexture();
}

void cStaticScreenHandler::CreateScreenGrabTexture(int, int) {
    // The size arguments are ignored because the file sets the picture's size. Only the read is
    // queued here; the texture is made later, in ResolveLoad.
    cLoadScreenTransMan::AsyncLoadTextureFile(mFile.c_str(), -2, this);
}

void cStaticScreenHandler::ResolveLoad(tLoadScreenBuffer buffer, uint32_t size, int) {
    // After a failed read the id stays -1, so IsReady keeps answering false and nothing is drawn.
    if (buffer == nullptr) {
        return;
    }
    const tLoadScreenTexData data = cLoadScreenTransMan::CompleteTextureFile(buffer.get(), size);
    mTextureId = data.id;
    // The texture was made without copying: its texels stay in these bytes.
    mShapeData = std::move(buffer);
}

void cStaticScreenHandler::RemoveScreenGrabTexture() {
    // The texture goes before its bytes, as its texels live in mShapeData. The heaps are
    // consolidated last, once that block has been given back.
    if (mTextureId != -1 && TheGraphicsMan != nullptr) {
        TheGraphicsMan->RemoveTexture(mTextureId);
    }
    mTextureId = -1;
    mShapeData.reset();
    engine_memory::ConsolidateGeneralHeaps();
}

void cStaticCenterScreenHandler::Render(float alpha) {
    cNGCGraphicsMan* man = TheGraphicsMan;
    if (man == nullptr || mTextureId == -1) {
        return;
    }
    const float tw = static_cast<float>(man->GetTextureWidth(mTextureId));
    const float th = static_cast<float>(man->GetTextureHeight(mTextureId));
    if (tw <= 0.0f || th <= 0.0f) {
        return;
    }
    const tRect window = man->GetViewportWindow();
    // The share of the texture that the window covers. A 1024x512 texture in a 640x480 window
    // gives 0.625 by 0.9375, starting at 0.1875, 0.03125. A window larger than the texture gives a
    // share above 1 and a negative start.
    const float uw = window.w / tw;
    const float vh = window.h / th;
    DrawPicture(mTextureId, tRect{(1.0f - uw) / 2.0f, (1.0f - vh) / 2.0f, uw, vh}, alpha);
}

void cStaticStretchScreenHandler::Render(float alpha) {
    DrawPicture(mTextureId, tRect{0.0f, 0.0f, 1.0f, 1.0f}, alpha);
}
