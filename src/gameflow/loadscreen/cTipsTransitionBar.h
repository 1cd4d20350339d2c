#pragma once

// The tips transition: a looping six-picture loading animation in the
// bottom-right corner with the localised loading text beside it. With the
// continue prompt it replaces the text, once the load is complete, with a
// prompt to hold A and B (a pictogram text showing the A+B picture), and
// keeps the transition waiting until a player does. Its pictures come from one archive read in the
// background; when the archive cannot be read the bar still becomes ready and draws only its texts.

#include <cstdint>

#include "core/math/ARGBColour.h"
#include "gameflow/loadscreen/LoadScreenTransBase.h"

class cFont;
class cPictoText;

// The colour of the bar's texts (alpha, red, green, blue); copied at
// start-up from the tuning constant.
extern tARGB kTBarTextColour;
extern const tARGB FE_Transition_Bar_kTBarTextColour;

class cTipsTransitionBar : public ILoadScreenTransBase {
public:
    static constexpr int kPictures = 6;
    static constexpr float kFrameStep = 0.05f;
    static constexpr float kTextX = 570.0f;
    static constexpr float kTextY = 415.0f;
    static constexpr float kWideScale = 0.75f;
    static constexpr const char* kArchive = "data/fe/ldscreen/ldscreen.big";
    // The pictogram the prompt's markup names.
    static constexpr const char* kContinuePicto = "continue";

    enum ePromptState : int32_t { kLoading = 0, kWaitingForPlayer = 1, kAnswered = 2 };

    explicit cTipsTransitionBar(bool withContinue);
    ~cTipsTransitionBar() override;

    void ResolveLoad(tLoadScreenBuffer buffer, uint32_t size, int value) override;
    bool IsReady() override { return mReady; }
    void Load() override;
    void Purge() override;
    bool LoadComplete() override;
    bool IsReadyForFade() override { return mPromptState == kAnswered; }
    float GetInputRestorePercentage() override { return 1.0f; }
    void Update(float progress) override;
    void Render(float alpha) override;

    virtual void LoadTexture();
    virtual void LoadText();
    virtual void RenderText(float alpha);
    virtual void RenderProgress(float alpha);

    float frameTimer() const { return mFrameTimer; }
    uint32_t frame() const { return mFrame; }
    int32_t promptState() const { return mPromptState; }
    int picture(int i) const { return mPictures[i]; }
    int continuePicture() const { return mContinuePicture; }
    const char16_t* loadingText() const { return mLoadingText; }
    // The localised prompt's markup, and the line made of it.
    const char16_t* continueText() const { return mContinueText; }
    const cPictoText* continuePrompt() const { return mContinuePrompt; }
    // The text drawn beside the animation now: the loading text, the
    // prompt while it waits for a player, or none once it is answered.
    const char16_t* shownText() const;
    // The width the animation is drawn with on the current television.
    float animationWidth() const;

private:
    void renderLoadingTexure(float weight);

    float mFrameTimer = 0.0f;
    cFont* mFont = nullptr;
    const char16_t* mLoadingText = nullptr;
    const char16_t* mContinueText = nullptr;
    cPictoText* mContinuePrompt = nullptr;
    int mPictures[kPictures] = {-1, -1, -1, -1, -1, -1};
    int mContinuePicture = -1;
    uint32_t mFrame = 0;
    int32_t mPromptState = kLoading;
    bool mWithContinue;
    bool mReady = false;
    char16_t mFallbackText[20] = {};
};

// The plain transition: the load icon from Load to Purge.
class cGenericTransition : public ILoadScreenTransBase {
public:
    void Load() override;
    void Purge() override;
    void Update(float /*progress*/) override {}
    void Render(float alpha) override;
};
