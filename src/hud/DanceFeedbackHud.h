#pragma once

// Decides which feedback word each dancer sees above their head: the
// flourish level reached, the grade of a groovy move (graded here in four
// quarters and published on the bus), a combo's result, a page's rating,
// the practice and tutorial tempo words and the edition hints. Words have a
// fixed priority by kind; a word is shown by displaying a dance-feedback
// element (id 12) for the dancer with the kind and the text id. One object
// per dance event, updated once per game update; it draws nothing.

#include <cstdint>

#include "core/math/ARGBColour.h"
#include "dance/moves/GroovyMove.h"
#include "dance/moves/MoveTimeline.h"

class cHUDMan;
class MoveQuery;

class DanceFeedbackHud {
public:
    // Element kinds; a lower number has the higher priority.
    enum DanceFeedbackElement : int32_t {
        kFlourishLevel = 0,
        kComboName = 1,
        kGroovyFeedback = 2,
        kComboFeedback = 3,
        kReserved4 = 4,
        kReserved5 = 5,
        kEditionHint = 6,
        kPageFeedback = 7,
        kNoElement = 8,
    };
    static constexpr int32_t kNumKinds = 8;
    static constexpr int32_t kNumTexts = 24;
    static constexpr int32_t kNoText = 24;
    static constexpr int32_t kNumDancers = 2;

    DanceFeedbackHud(bool twoDancers, bool karaokeEvent, bool loopingSoundtrack);
    // Shown elements stay; the HUD's own reset removes them.
    ~DanceFeedbackHud() = default;
    DanceFeedbackHud(const DanceFeedbackHud&) = delete;
    DanceFeedbackHud& operator=(const DanceFeedbackHud&) = delete;

    void Reset();
    static void SetColors();
    void Update();
    void ClearHud();
    bool CanShowElement(int32_t kind, int32_t dancer) const;
    void ShowElement(int32_t kind, int32_t textId, int32_t dancer, float beats);
    void UnshowElement(int32_t kind, int32_t dancer);

    // The localisation key, text colour and outline colour of a text id; an
    // empty key and transparent black outside 0-23.
    static const char* GetTextStringId(int32_t textId);
    static tARGB GetTextColorId(int32_t textId);
    static tARGB GetOutlineColorId(int32_t textId);
    static int32_t GetGroovySectionScore(float average);
    float GetGroovyFeedbackScore(int32_t dancer) const;
    MoveTimeline::Iterator getNextIconEvent(int32_t dancer) const;

    struct tGroovyGrading {
        GroovyMove move;
        float length = 0.0f;
        float progress = 0.0f;
        float start = 0.0f;
        int32_t section = 0;
        int32_t scores[4] = {0, 0, 0, 0};
        float accumulator = 0.0f;
        float samples = 0.0f;
    };

    cHUDMan* mHudMan;
    MoveQuery* mQuery[kNumDancers] = {nullptr, nullptr};
    bool mTwoDancers;
    bool mKaraokeEvent;
    bool mLoopingSoundtrack;
    int32_t mHideTime[kNumDancers] = {-1, -1};
    int32_t mCurrentKind[kNumDancers] = {kNoElement, kNoElement};
    uint8_t mShown[kNumKinds][kNumDancers] = {};
    int32_t mShownText[kNumKinds][kNumDancers] = {};
    tGroovyGrading mGroovy[kNumDancers];
    int32_t mLastPracticeWord = -1;
    int32_t mLastEditionHint[kNumDancers] = {kNoText, kNoText};
    float mLastBeatTime = -1.0f;
    bool mFinished = false;

    static tARGB mTextColor[kNumTexts];
    static tARGB mOutlineColor[kNumTexts];

private:
    // The dancer's move time, ms; 0 without a query.
    int32_t CurrentTime(int32_t dancer) const;
    void UpdateTimer();
    void UpdateFlourishLevel();
    void UpdateGroovyFeedback();
    void UpdateIsInGroovy();
    void UpdateTutorialFeedback();
    void UpdatePracticeGroovyFeedback();
    void UpdateComboFeedback();
    void UpdatePageFeedback();
    void UpdateEditionHintFeedback();
};
