#pragma once

// The wrist-strap notice shown at power-on while the first module loads: a
// full-screen picture in the console's language that fades in over 0.5 s,
// stays until a remote button is pressed (at the earliest after 1 s, at the
// latest after 20 s) and fades out over 0.5 s. The Home Button menu is off
// meanwhile; a Home press shows the "not available" icon instead.

#include <cstdint>

class cWiiStrap {
public:
    static constexpr float kFadeMilliseconds = 500.0f;
    static constexpr float kWaitLimitMilliseconds = 20000.0f;
    static constexpr float kEarliestPressMilliseconds = 1000.0f;
    // Any of these buttons ends the wait (Home shows the icon instead).
    static constexpr uint32_t kButtonMask = 0x9F1F;
    static constexpr float kIconFadeMilliseconds = 250.0f;
    static constexpr float kIconHoldMilliseconds = 1000.0f;

    enum eState : int16_t { kFadingIn = 0, kWaiting = 1, kFadingOut = 2, kDone = 3 };

    cWiiStrap() = default;
    virtual ~cWiiStrap();
    cWiiStrap(const cWiiStrap&) = delete;
    cWiiStrap& operator=(const cWiiStrap&) = delete;

    // Load thread: waits for the remote library, turns the Home menu off and
    // loads the picture.
    void Init();
    void LoadTextures();
    // One frame, `dt` in seconds; true once the notice is over.
    bool Show(float dt);
    bool FadeIn(float dt);
    bool Pause(float dt);
    bool FadeOut(float dt);
    bool ShowHomeButtonDisabled();
    void Render(float alpha);
    void RenderHomeButtonDisabled(float alpha);

    // The picture of the console language and television format.
    static void PictureName(char* out, int size);

    int32_t textureId() const { return mTextureId; }
    float noticeAlpha() const { return mNoticeAlpha; }
    float iconAlpha() const { return mIconAlpha; }
    bool isIconShowing() const { return mIconShowing; }
    int16_t iconPhase() const { return mIconPhase; }
    int16_t state() const { return mState; }
    float waitTimer() const { return mWaitTimer; }

    static bool mWasWiiStrapMessageShown;

private:
    float IconElapsedMilliseconds() const;

    int32_t mTextureId = -1;
    float mNoticeAlpha = 0.0f;
    float mIconAlpha = 0.0f;
    float mFadeDuration = kFadeMilliseconds;
    float mWaitLimit = kWaitLimitMilliseconds;
    bool mIconShowing = false;
    int16_t mIconPhase = 0;
    uint32_t mIconPhaseStart = 0;
    int16_t mState = kFadingIn;
    bool mRestartTimer = true;
    float mFadeTimer = 0.0f;
    float mWaitTimer = 0.0f;
    bool mWaiting = true;
};
