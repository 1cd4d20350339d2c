#pragma once

// The pieces a load-screen transition is made of: objects that wait for a
// picture read in the background, the transition objects the manager plays
// (a tips bar or the plain load icon) and the background they are drawn
// over (a grab of the last frame, a picture from the disc, or nothing).

#include <cstdint>
#include <memory>
#include <string>

#include "render/ngc_graphics_man.h"

enum eGMDrawLayer : uint32_t;

// Bytes of a file read for a load-screen owner; the owner frees them.
using tLoadScreenBuffer = std::unique_ptr<uint8_t[]>;

enum eTransType : int32_t {
    kTransGeneric = 0,
    kTransTipsBar = 1,
    kTransTipsBarContinue = 2,
};

enum eTransManLoadType : int32_t {
    kTransLoadGame = 0,
    kTransLoadFrontEnd = 1,
};

class ILoadScreenAsyncBase {
public:
    virtual ~ILoadScreenAsyncBase() = default;
    // The bytes of a read this object queued, with the value it gave; no
    // bytes (null, size 0) when the read failed or was refused.
    virtual void ResolveLoad(tLoadScreenBuffer /*buffer*/, uint32_t /*size*/, int /*value*/) {}
    virtual bool IsReady() { return true; }
};

class IBackgroundHandler : public ILoadScreenAsyncBase {
public:
    virtual void CreateScreenGrabTexture(int /*width*/, int /*height*/) {}
    virtual void RemoveScreenGrabTexture() {}
    virtual void TakeScreenGrab(bool /*clear*/, eGMDrawLayer /*layer*/) {}
    virtual void Render(float /*alpha*/) {}
    virtual int GetTextureID() { return -1; }
    virtual bool IsLetterBoxUVs() { return false; }
};

class ILoadScreenTransBase : public ILoadScreenAsyncBase {
public:
    static constexpr float kGameFadeTime = 1.2f;
    static constexpr float kFrontEndFadeTime = 0.7f;

    // The background the transition is drawn over: none, or a grab of the
    // last frame.
    virtual IBackgroundHandler* CreateBackgroundHandler(bool none);
    virtual void Load() {}
    virtual void LoadUpdate() {}
    virtual void Purge() {}
    virtual bool IsPurgeComplete() { return true; }
    virtual void PurgeRender() {}
    // True asks for the load-complete rumble.
    virtual bool LoadComplete() { return false; }
    virtual bool IsReadyForFade() { return true; }
    virtual float GetInputRestorePercentage() { return 0.9f; }
    virtual float GetFadeTime(eTransManLoadType type) {
        return type == kTransLoadGame ? kGameFadeTime : kFrontEndFadeTime;
    }
    virtual float GetMinimumTime() { return 0.0f; }
    virtual bool StartMusic() { return false; }
    virtual bool StartAmbience() { return true; }
    virtual void Update(float progress) = 0;
    virtual void Render(float alpha) = 0;
};

// The grab of the last frame, drawn over the whole viewport.
class cScreenGrabHandler : public IBackgroundHandler {
public:
    void CreateScreenGrabTexture(int width, int height) override;
    void RemoveScreenGrabTexture() override;
    void TakeScreenGrab(bool clear, eGMDrawLayer layer) override;
    void Render(float alpha) override;
    int GetTextureID() override { return mHandle.id; }
    bool IsLetterBoxUVs() override { return true; }

private:
    tScreenGrabHandle mHandle;
};

// A picture read from the disc in the background; ready once it is a
// texture. Drawn by the two kinds below.
class cStaticScreenHandler : public IBackgroundHandler {
public:
    explicit cStaticScreenHandler(const char* file) : mFile(file != nullptr ? file : "") {}
    ~cStaticScreenHandler() override;
    void ResolveLoad(tLoadScreenBuffer buffer, uint32_t size, int value) override;
    bool IsReady() override { return mTextureId != -1; }
    void CreateScreenGrabTexture(int width, int height) override;
    void RemoveScreenGrabTexture() override;
    int GetTextureID() override { return mTextureId; }

protected:
    int mTextureId = -1;
    tLoadScreenBuffer mShapeData;
    std::string mFile;
};

// The picture at one texel per pixel, centred in the viewport.
class cStaticCenterScreenHandler : public cStaticScreenHandler {
public:
    using cStaticScreenHandler::cStaticScreenHandler;
    void Render(float alpha) override;
};

// The picture stretched over the whole viewport.
class cStaticStretchScreenHandler : public cStaticScreenHandler {
public:
    using cStaticScreenHandler::cStaticScreenHandler;
    void Render(float alpha) override;
};

class cNullScreenHandler : public IBackgroundHandler {};

namespace LoadScreenTransitions {
// The transition of `type`; null for a type that names none.
ILoadScreenTransBase* TransitionFactory(int32_t type);
}  // namespace LoadScreenTransitions

// Draws the "Home Button menu not available" icon of the application's
// notice record and moves the record through its fade in, hold and fade
// out, on the console's millisecond clock.
void DrawHomeButtonDisabledIcon();
