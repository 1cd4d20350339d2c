#include "hud/DanceFeedbackHud.h"

#include <cmath>

#include "core/shell/gx_colour.h"
#include "dance/moves/MoveQuery.h"
#include "hud/HUDMan.h"
#include "hud/hud_dance_draw.h"
#include "hud/hud_dance_services.h"
#include "hud/hud_services.h"
#include "hud/hud_tuning.h"

using huddance::FirstMsg;
using huddance::ForEachMsg;
using huddance::IsDancer;

namespace {

constexpr uint32_t kTutorialType = 9;
constexpr uint32_t kPracticeType = 17;
constexpr uint32_t kEditionBit = 64;

struct tText {
    const char* key;
    const tARGB* text;
    const tARGB* outline;
};

#define ENCORE_FEEDBACK_TEXT(key, name) \
    { key, &DANCE_FEEDBACK_TEXT_COLOR_##name, &DANCE_FEEDBACK_OUTLINE_COLOR_##name }

const tText kTexts[DanceFeedbackHud::kNumTexts] = {
    ENCORE_FEEDBACK_TEXT("HUD_FEEDBACK_COMBO_0", COMBO_FEEDBACK_PERFECT),
    ENCORE_FEEDBACK_TEXT("HUD_FEEDBACK_COMBO_1", COMBO_FEEDBACK_OK),
    ENCORE_FEEDBACK_TEXT("HUD_FEEDBACK_COMBO_2", COMBO_FEEDBACK_FAILED),
    ENCORE_FEEDBACK_TEXT("HUD_NAME_COMBO_0", COMBO_NAME_1),
    ENCORE_FEEDBACK_TEXT("HUD_NAME_COMBO_1", COMBO_NAME_2),
    ENCORE_FEEDBACK_TEXT("HUD_NAME_COMBO_2", COMBO_NAME_3),
    ENCORE_FEEDBACK_TEXT("HUD_NAME_COMBO_3", COMBO_NAME_4),
    ENCORE_FEEDBACK_TEXT("HUD_NAME_COMBO_4", COMBO_NAME_5),
    ENCORE_FEEDBACK_TEXT("HUD_FEEDBACK_GROOVY_0", GROOVY_FEEDBACK_AWESOME),
    ENCORE_FEEDBACK_TEXT("HUD_FEEDBACK_GROOVY_1", GROOVY_FEEDBACK_NICE),
    ENCORE_FEEDBACK_TEXT("HUD_FEEDBACK_GROOVY_2", GROOVY_FEEDBACK_OK),
    ENCORE_FEEDBACK_TEXT("HUD_FEEDBACK_GROOVY_3", GROOVY_FEEDBACK_BAD),
    ENCORE_FEEDBACK_TEXT("HUD_FEEDBACK_GROOVY_4", GROOVY_PRACTICE_GOOD),
    ENCORE_FEEDBACK_TEXT("HUD_FEEDBACK_GROOVY_5", GROOVY_PRACTICE_BAD),
    ENCORE_FEEDBACK_TEXT("HUD_FEEDBACK_GROOVY_6", GROOVY_PRACTICE_SLOW),
    ENCORE_FEEDBACK_TEXT("HUD_FEEDBACK_GROOVY_7", GROOVY_PRACTICE_FAST),
    ENCORE_FEEDBACK_TEXT("HUD_FEEDBACK_GROOVY_8", GROOVY_PRACTICE_OFFBEAT),
    ENCORE_FEEDBACK_TEXT("HUD_FEEDBACK_GROOVY_9", GROOVY_PRACTICE_NONE),
    ENCORE_FEEDBACK_TEXT("HUD_CHILLIN", FLOURISH_LEVEL_CHILLIN),
    ENCORE_FEEDBACK_TEXT("HUD_ON_FIRE", FLOURISH_LEVEL_ON_FIRE),
    ENCORE_FEEDBACK_TEXT("HUD_LUMINARO", FLOURISH_LEVEL_LUMINARO),
    ENCORE_FEEDBACK_TEXT("HUD_FEEDBACK_MOVE", EDITION_HINT_MOVE),
    ENCORE_FEEDBACK_TEXT("HUD_FEEDBACK_CHANGE", EDITION_HINT_CHANGE),
    ENCORE_FEEDBACK_TEXT("HUD_FEEDBACK_COMBO", EDITION_HINT_COMBO),
};

#undef ENCORE_FEEDBACK_TEXT

bool IsText(int32_t textId) {
    return textId >= 0 && textId < DanceFeedbackHud::kNumTexts;
}

bool IsKind(int32_t kind) {
    return kind >= 0 && kind < DanceFeedbackHud::kNumKinds;
}

}  // namespace

tARGB DanceFeedbackHud::mTextColor[kNumTexts];
tARGB DanceFeedbackHud::mOutlineColor[kNumTexts];

namespace {

// The colour tables are copied from the tuning constants, which are set at
// static initialisation in another file; the first reader copies them when
// no controller has yet.
bool gColorsSet = false;

}  // namespace

DanceFeedbackHud::DanceFeedbackHud(bool twoDancers, bool karaokeEvent, bool loopingSoundtrack)
    : mHudMan(cHUDMan::HUDMan),
      mTwoDancers(twoDancers),
      mKaraokeEvent(karaokeEvent),
      mLoopingSoundtrack(loopingSoundtrack) {
    Reset();
}

void DanceFeedbackHud::SetColors() {
    for (int32_t i = 0; i < kNumTexts; ++i) {
        mTextColor[i] = *kTexts[i].text;
        mOutlineColor[i] = *kTexts[i].outline;
    }
    gColorsSet = true;
}

void DanceFeedbackHud::Reset() {
    SetColors();
    for (int32_t kind = 0; kind < kNumKinds; ++kind) {
        for (int32_t dancer = 0; dancer < kNumDancers; ++dancer) {
            mShown[kind][dancer] = 0;
            mShownText[kind][dancer] = kNoText;
        }
    }
    for (int32_t dancer = 0; dancer < kNumDancers; ++dancer) {
        mGroovy[dancer] = tGroovyGrading();
        mHideTime[dancer] = -1;
        mCurrentKind[dancer] = kNoElement;
        mLastEditionHint[dancer] = kNoText;
        mQuery[dancer] = HudDance().GetMoveQuery(dancer);
    }
    iHudGame& game = HudGame();
    mLastBeatTime = game.BeatNumberToMs(game.GetNumBeats() - 1) / 1000.0f;
    mFinished = false;
}

const char* DanceFeedbackHud::GetTextStringId(int32_t textId) {
    return IsText(textId) ? kTexts[textId].key : "";
}

tARGB DanceFeedbackHud::GetTextColorId(int32_t textId) {
    if (!gColorsSet) {
        SetColors();
    }
    return IsText(textId) ? mTextColor[textId] : tARGB(0.0f, 0.0f, 0.0f, 0.0f);
}

tARGB DanceFeedbackHud::GetOutlineColorId(int32_t textId) {
    if (!gColorsSet) {
        SetColors();
    }
    return IsText(textId) ? mOutlineColor[textId] : tARGB(0.0f, 0.0f, 0.0f, 0.0f);
}

int32_t DanceFeedbackHud::GetGroovySectionScore(float average) {
    if (average <= 0.33f) {
        return 0;
    }
    return average >= 0.66f ? 3 : 2;
}

float DanceFeedbackHud::GetGroovyFeedbackScore(int32_t dancer) const {
    const MoveQuery* query = IsDancer(dancer) ? mQuery[dancer] : nullptr;
    if (query == nullptr) {
        return 0.0f;
    }
    switch (query->GetGroovyStatus()) {
        case MoveQuery::kGroovyGood:
            return 1.0f;
        case MoveQuery::kGroovyTooFast:
        case MoveQuery::kGroovyTooSlow:
        case MoveQuery::kGroovyFarOff:
            return 0.75f;
        default:
            return 0.0f;
    }
}

MoveTimeline::Iterator DanceFeedbackHud::getNextIconEvent(int32_t dancer) const {
    return huddance::FindIconEvent(IsDancer(dancer) ? mQuery[dancer] : nullptr, true);
}

int32_t DanceFeedbackHud::CurrentTime(int32_t dancer) const {
    const MoveQuery* query = IsDancer(dancer) ? mQuery[dancer] : nullptr;
    return query != nullptr ? query->m_playerIt.GetTime() : 0;
}

bool DanceFeedbackHud::CanShowElement(int32_t kind, int32_t dancer) const {
    if (!IsDancer(dancer)) {
        return false;
    }
    for (int32_t k = 0; k < kind && k < kNumKinds; ++k) {
        if (mShown[k][dancer] != 0) {
            return false;
        }
    }
    return true;
}

void DanceFeedbackHud::ShowElement(int32_t kind, int32_t textId, int32_t dancer, float beats) {
    if (!IsKind(kind) || !CanShowElement(kind, dancer)) {
        return;
    }
    for (int32_t k = kind + 1; k < kNumKinds; ++k) {
        if (mShown[k][dancer] != 0) {
            UnshowElement(k, dancer);
        }
    }
    mShown[kind][dancer] = 1;
    mShownText[kind][dancer] = textId;
    mCurrentKind[dancer] = kind;
    const MoveQuery* query = mQuery[dancer];
    const float beatLength = query != nullptr ? query->m_playerIt.GetSongBeatLength() : 0.0f;
    const float hide = beats * 2.0f * beatLength + static_cast<float>(CurrentTime(dancer));
    mHideTime[dancer] = shell::SaturateToInt(std::trunc(static_cast<double>(hide)));
    if (mHudMan != nullptr) {
        // Every word starts a fresh element.
        mHudMan->RemoveElement(dancer, HUD_DANCEFEEDBACK);
        mHudMan->DisplayElement(dancer, HUD_DANCEFEEDBACK, tUniVar32(kind), tUniVar32(textId));
    }
}

void DanceFeedbackHud::UnshowElement(int32_t kind, int32_t dancer) {
    if (!IsDancer(dancer)) {
        return;
    }
    if (IsKind(kind)) {
        mShown[kind][dancer] = 0;
    }
    mCurrentKind[dancer] = kNoElement;
    mHideTime[dancer] = -1;
    if (mHudMan != nullptr) {
        mHudMan->RemoveElement(dancer, HUD_DANCEFEEDBACK);
    }
}

void DanceFeedbackHud::ClearHud() {
    for (int32_t dancer = 0; dancer < kNumDancers; ++dancer) {
        if (mCurrentKind[dancer] != kNoElement) {
            UnshowElement(mCurrentKind[dancer], dancer);
        }
    }
}

void DanceFeedbackHud::Update() {
    const float songTime = HudGame().GetSongTime();
    if (songTime >= mLastBeatTime && !mLoopingSoundtrack) {
        mFinished = true;
        ClearHud();
    }
    if (mFinished) {
        return;
    }
    const uint32_t type = HudGame().GameType();
    UpdateFlourishLevel();
    UpdateTimer();
    if (type == kTutorialType) {
        UpdateTutorialFeedback();
    }
    if (type == kPracticeType) {
        UpdatePracticeGroovyFeedback();
        UpdateComboFeedback();
    } else if (!mKaraokeEvent) {
        UpdateIsInGroovy();
        if (type != kTutorialType) {
            UpdateGroovyFeedback();
        }
        UpdateComboFeedback();
    }
    // The flourish word has the top priority: reading its messages again
    // puts it back over anything shown in between.
    UpdateFlourishLevel();
    UpdatePageFeedback();
    if ((type & kEditionBit) != 0) {
        UpdateEditionHintFeedback();
    }
}

void DanceFeedbackHud::UpdateTimer() {
    for (int32_t dancer = 0; dancer < kNumDancers; ++dancer) {
        if (mHideTime[dancer] != -1 && CurrentTime(dancer) >= mHideTime[dancer]) {
            UnshowElement(mCurrentKind[dancer], dancer);
        }
    }
}

void DanceFeedbackHud::UpdateFlourishLevel() {
    ForEachMsg<FlourishLevelChangeMsg>([this](const FlourishLevelChangeMsg& msg) {
        if (msg.mLevelPlusOne == 1) {
            ShowElement(kFlourishLevel, 19, msg.mDancer, 1.0f);
        } else if (msg.mLevelPlusOne == 2) {
            ShowElement(kFlourishLevel, 20, msg.mDancer, 1.0f);
        }
    });
}

void DanceFeedbackHud::UpdateGroovyFeedback() {
    ForEachMsg<GroovyFeedbackMsg>([this](const GroovyFeedbackMsg& msg) {
        const int32_t score = msg.mGroovyScore;
        const int32_t id = score >= 9 ? 8 : (score >= 6 ? 9 : (score >= 3 ? 10 : 11));
        ShowElement(kGroovyFeedback, id, msg.mDancer, 1.0f);
    });
}

void DanceFeedbackHud::UpdateIsInGroovy() {
    // Both dancers are measured on dancer 0's clock.
    const float now = static_cast<float>(CurrentTime(0));
    for (int32_t dancer = 0; dancer < kNumDancers; ++dancer) {
        const MoveQuery* query = mQuery[dancer];
        if (query == nullptr) {
            continue;
        }
        tGroovyGrading& g = mGroovy[dancer];
        const GroovyMove target = query->GetOngoingTargetGroovy();
        if (target.IsValid() && target != g.move) {
            g.move = target;
            MoveTimeline::Iterator at = query->m_targetIt;
            if (!at.AtGroovy()) {
                at.MoveToPreviousEvent(MoveTimeline::kBeforeStartTime);
            }
            g.start = static_cast<float>(at.GetTime());
            g.length = static_cast<float>(getNextIconEvent(dancer).GetTime()) - g.start;
            g.section = 0;
            for (int32_t& score : g.scores) {
                score = 0;
            }
        }
        g.progress = g.length > 0.0f ? std::fmin((now - g.start) / g.length, 1.0f) : 0.0f;
        if (!target.IsValid()) {
            continue;
        }
        if (g.section < 4 && g.progress >= static_cast<float>(g.section + 1) * 0.25f) {
            // A quarter nobody sampled counts as middling.
            g.scores[g.section] =
                g.samples > 0.0f ? GetGroovySectionScore(g.accumulator / g.samples) : 2;
            g.section += 1;
            g.accumulator = 0.0f;
            g.samples = 0.0f;
            if (g.section == 3) {
                GroovyFeedbackMsg msg;
                msg.mDancer = dancer;
                msg.mGroovyScore = g.scores[0] + g.scores[1] + g.scores[2] + g.scores[3];
                huddance::PostMsg(msg);
            }
        } else {
            g.samples += 1.0f;
            g.accumulator += GetGroovyFeedbackScore(dancer);
        }
    }
}

void DanceFeedbackHud::UpdateTutorialFeedback() {
    const MetronomeDemoMsg* demo = FirstMsg<MetronomeDemoMsg>();
    if (demo == nullptr) {
        return;
    }
    int32_t id;
    switch (demo->mFeedback) {
        case 1:
            id = 12;
            break;
        case 2:
            id = 13;
            break;
        case 3:
            id = 15;
            break;
        case 4:
            id = 14;
            break;
        default:
            return;
    }
    ShowElement(kGroovyFeedback, id, 0, 3.0f);
}

void DanceFeedbackHud::UpdatePracticeGroovyFeedback() {
    const MoveQuery* query = mQuery[0];
    if (query == nullptr || !query->GetOngoingTargetGroovy().IsValid()) {
        return;
    }
    int32_t id;
    switch (query->GetGroovyStatus()) {
        case MoveQuery::kGroovyNone:
            id = 17;
            break;
        case MoveQuery::kGroovyGood:
            id = 12;
            break;
        case MoveQuery::kGroovyWrong:
            id = 13;
            break;
        case MoveQuery::kGroovyTooFast:
            id = 15;
            break;
        case MoveQuery::kGroovyTooSlow:
            id = 14;
            break;
        case MoveQuery::kGroovyFarOff:
            id = 16;
            break;
        default:
            return;
    }
    if (id != mLastPracticeWord) {
        ShowElement(kGroovyFeedback, id, 0, 2.0f);
        mLastPracticeWord = id;
    }
}

void DanceFeedbackHud::UpdateComboFeedback() {
    if (HudDance().CurrentEventType() == static_cast<int32_t>(kTutorialType)) {
        return;
    }
    ForEachMsg<SequenceCompleteMsg>([this](const SequenceCompleteMsg& msg) {
        int32_t id;
        switch (msg.mResult) {
            case SequenceCompleteMsg::kPerfect:
                id = 0;
                break;
            case SequenceCompleteMsg::kApproved:
                id = 1;
                break;
            case SequenceCompleteMsg::kFailed:
                id = 2;
                break;
            default:
                return;
        }
        ShowElement(kComboFeedback, id, msg.mDancer, 1.0f);
    });
}

void DanceFeedbackHud::UpdatePageFeedback() {
    ForEachMsg<PageMsg>([this](const PageMsg& msg) {
        if (msg.mGrade < 0 || msg.mGrade > 3) {
            return;
        }
        ShowElement(kPageFeedback, 11 - msg.mGrade, msg.mPlayer, 1.0f);
    });
}

void DanceFeedbackHud::UpdateEditionHintFeedback() {
    ForEachMsg<DanceMetersMsg>([this](const DanceMetersMsg& msg) {
        const int32_t dancer = msg.mDancer;
        if (!IsDancer(dancer)) {
            return;
        }
        int32_t hint = kNoText;
        if (msg.mSequenceMeter == 2) {
            hint = 23;
        } else if (msg.mGroovyMeter == 2) {
            hint = 22;
        } else if (msg.mDisplacementMeter == 2) {
            hint = 21;
        }
        // A hint that goes away while a meter still warns leaves an empty
        // word (text id none) in its place; all meters back to normal
        // remove it.
        if (hint != mLastEditionHint[dancer]) {
            ShowElement(kEditionHint, hint, dancer, 3.0f);
        }
        if (hint == kNoText && msg.mGroovyMeter == 0 && msg.mDisplacementMeter == 0 &&
            msg.mSequenceMeter == 0 && mLastEditionHint[dancer] != kNoText) {
            UnshowElement(kEditionHint, dancer);
        }
        mLastEditionHint[dancer] = hint;
    });
}
