/*
 * Shows a single word or phrase for a dancer, with its size, outline and place chosen by the kind
 * given at display. The display message looks up text and colours by text id and starts an empty
 * ring of position samples. Flourish and groovy words are drawn at the average of recent samples,
 * which steadies them as the dancer moves, while the other kinds work out their place afresh at
 * each draw. Every draw goes through SetFont first, because the font is shared and must carry this
 * element's settings.
 */
#include "hud/HUDElement_DanceFeedback.h"

#include "gamedata/backend/GameDataServices.h"
#include "hud/DanceFeedbackHud.h"
#include "hud/FontFx.h"
#include "hud/HUDMan.h"
#include "hud/hud_dance_draw.h"
#include "hud/hud_dance_services.h"
#include "hud/hud_tuning.h"

using huddance::Clamp;

namespace {

using Kind = DanceFeedbackHud::DanceFeedbackElement;

// Below the follower's target: the combo name and the edition hint.
constexpr float kComboNameDrop = 54.051563f;
constexpr float kComboNameRise = 119.7171f;
constexpr float kEditionHintDrop = 115.0774f;
constexpr float kEditionHintSize = 0.90083647f;
constexpr float kPageSize = 0.9f;

float OutlineWidth(int32_t kind) {
    switch (kind) {
        case Kind::kFlourishLevel:
            return 1.7543845f;
        case Kind::kComboName:
            return 1.4996191f;
        case Kind::kEditionHint:
            return 1.0f;
        case Kind::kPageFeedback:
            return 1.0022147f;
        default:
            return 1.7518733f;
    }
}

}  // namespace

// Each kind has its own range of text ids: 0 to 2 combo feedback, 3 to 7 combo names, 8 to 17
// groovy words, 18 to 20 flourish levels. An id outside the kind's range gives 0.
float cHUDElement_DanceFeedback::BaseSize(int32_t kind, int32_t textId) {
    switch (kind) {
        case Kind::kFlourishLevel:
            return textId == 18 ? 0.9f : textId == 19 ? 1.0f : textId == 20 ? 1.11f : 0.0f;
        case Kind::kGroovyFeedback: {
            static const float kGroovy[10] = {1.0f,       0.95f, 0.9f,       0.85f,     1.0f,
                                              0.8503905f, 0.9f,  0.8996701f, 0.903776f, 0.9f};
            // The range test guards the table: id 10 reads entry 2, which is 0.9.
            return textId >= 8 && textId <= 17 ? kGroovy[textId - 8] : 0.0f;
        }
        case Kind::kComboFeedback:
            return textId == 0 ? 0.95f : textId == 1 ? 0.9f : textId == 2 ? 0.85f : 0.0f;
        case Kind::kComboName:
            return textId == 3 ? 0.9512489f : (textId >= 4 && textId <= 7 ? 0.95f : 0.0f);
        default:
            return 0.0f;
    }
}

float cHUDElement_DanceFeedback::WordScale() const {
    const float s = Clamp(mFollower.getSmoothedScale(), kMinScale, kMaxScale);
    switch (mKind) {
        case Kind::kFlourishLevel:
        case Kind::kGroovyFeedback:
        case Kind::kComboFeedback: {
            // s is at most 1, so the base bounds the size from above.
            const float scale = BaseSize(mKind, mTextId) * s;
            // Only these three kinds have a floor, so a word shrunk by a small follower scale
            // stops at kMinWordScale. A combo name goes on shrinking with s.
            return scale < kMinWordScale ? kMinWordScale : scale;
        }
        case Kind::kComboName:
            return BaseSize(mKind, mTextId) * s;
        case Kind::kEditionHint:
            return kEditionHintSize * s;
        case Kind::kPageFeedback:
            return kPageSize;
        default:
            return 0.0f;
    }
}

void cHUDElement_DanceFeedback::ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) {
    if (message != HUDMSG_DISPLAY) {
        cHUDElement::ProcessMsg(message, a, b);
        return;
    }
    mDancer = cHUDMan::CurrentPlayer();
    mKind = a.i;
    // Assigning the new buffer frees the one from an earlier display, and the start and count go
    // back to 0 with it so that no old position enters the average.
    mSamples = std::make_unique<t2Vector[]>(kSampleCapacity);
    mSampleCapacity = kSampleCapacity;
    mSampleStart = 0;
    mSampleCount = 0;
    mTextId = b.i;
    mTextColour = DanceFeedbackHud::GetTextColorId(mTextId);
    mOutlineColour = DanceFeedbackHud::GetOutlineColorId(mTextId);
    mText = GameDataServices().GetStringByName(DanceFeedbackHud::GetTextStringId(mTextId), true);
    mPosition = t2Vector(0.0f, 0.0f);
    CheckForLoweringText();
    mFollower = cMovingHud(mDancer, cMovingHud::kViewHud);
    mFollower.jumpToCurrent();
    // These calls come last because they take the first sample, which reads the follower, the
    // lowered flag and the text settings made above.
    if (mKind == Kind::kFlourishLevel) {
        SetFontForFlourishLevel();
    } else if (mKind == Kind::kGroovyFeedback) {
        SetFontForGroovyFeedback();
    }
}

void cHUDElement_DanceFeedback::Update() {
    mFollower.updateSmoothing(huddance::kPositionRate, huddance::kScaleRate);
    // Repeated at every update, so the word moves if the number of dancers on stage changes while
    // it is up.
    CheckForLoweringText();
}

void cHUDElement_DanceFeedback::CheckForLoweringText() {
    mLowered = 0;
    if (HudDance().StageHasTwoDancers()) {
        // Only dancer 1 is lowered, and only while two dancers share the stage.
        mLowered = mDancer == 1 ? 1 : 0;
    }
}

// A true result means the font exists; TakeSample and Draw use it without testing again, so they
// must follow a successful call. On failure the scale is left as it was.
bool cHUDElement_DanceFeedback::SetFont(float& scale) const {
    cFontFx* font = cHUDMan::mFontVandelHud;
    if (font == nullptr) {
        return false;
    }
    scale = WordScale();
    font->m_Scale = t2Vector(font->m_BaseScale.x * scale, font->m_BaseScale.y * scale);
    font->m_Colour = mTextColour;
    font->mOutlineColour = mOutlineColour;
    font->mOutlineWidth = OutlineWidth(mKind);
    font->mCharSize = 2;
    return true;
}

void cHUDElement_DanceFeedback::SetFontForFlourishLevel() {
    float scale = 0.0f;
    if (SetFont(scale)) {
        TakeSample(scale);
    }
}

void cHUDElement_DanceFeedback::SetFontForGroovyFeedback() {
    SetFontForFlourishLevel();
}

t2Vector cHUDElement_DanceFeedback::GetBracketedFeedbackPosition(float textHeight) const {
    const cMovingHud::tRect rect = cMovingHud::getDancerRect(mDancer, cMovingHud::kViewScreen);
    const t2Vector target = mFollower.getSmoothedTarget();
    // Places the word one text height above the dancer's rectangle. With the target at 240, a
    // rectangle 200 high and text 30 high, y is 240 - 130 = 110.
    t2Vector p(target.x, target.y - (rect.height * 0.5f + textHeight));
    // If half the text height above y would pass the top margin, y is pushed down until that edge
    // sits on the margin.
    if (p.y - textHeight * 0.5f < kTopMargin) {
        p.y = textHeight * 0.5f + kTopMargin;
    }
    return p;
}

void cHUDElement_DanceFeedback::TakeSample(float scale) {
    const float h = cHUDMan::mFontVandelHud->mAvgHeight * scale;
    t2Vector p;
    if (mLowered != 0) {
        // The second dancer's word sits below the first's, unclamped.
        const cMovingHud::tRect rect = cMovingHud::getDancerRect(mDancer, cMovingHud::kViewScreen);
        const t2Vector target = mFollower.getSmoothedTarget();
        // With a target of 240, a rectangle of 200 and text of 30 this gives 170, two text heights
        // below the 110 of the raised word.
        p = t2Vector(target.x, target.y - rect.height * 0.5f + h);
    } else {
        p = GetBracketedFeedbackPosition(h);
    }
    // A zero capacity would make the modulo below divide by zero.
    if (mSampleCapacity == 0) {
        return;
    }
    if (mSampleCount < mSampleCapacity) {
        mSamples[(mSampleStart + mSampleCount) % mSampleCapacity] = p;
        mSampleCount += 1;
    } else {
        // A full ring overwrites its oldest sample and moves the start on: with 4 slots and start
        // 0, slot 0 gets the new sample and slot 1 becomes the oldest.
        mSamples[mSampleStart] = p;
        mSampleStart = (mSampleStart + 1) % mSampleCapacity;
    }
    UpdateCurrentPosition();
    // While the song loops the height is pinned to the top margin. It is applied after averaging
    // and leaves the samples alone, so x stays smoothed and y returns to the average once looping
    // ends.
    if (HudDance().IsSongLooping()) {
        mPosition.y = h * 0.5f + kTopMargin;
    }
}

// A plain mean in which each stored sample weighs the same, summed again on each call.
void cHUDElement_DanceFeedback::UpdateCurrentPosition() {
    if (mSampleCount == 0) {
        return;
    }
    t2Vector sum(0.0f, 0.0f);
    for (uint32_t i = 0; i < mSampleCount; ++i) {
        const t2Vector& sample = mSamples[(mSampleStart + i) % mSampleCapacity];
        sum.x += sample.x;
        sum.y += sample.y;
    }
    const float n = static_cast<float>(mSampleCount);
    mPosition = t2Vector(sum.x / n, sum.y / n);
}

void cHUDElement_DanceFeedback::Draw(t2Vector position) const {
    if (mText == nullptr) {
        return;
    }
    huddance::SortKey(0);
    cFontFx::tStyle style;
    style.mFlags = cFontFx::kOutline;
    style.mHAlign = 1;
    style.mVAlign = 5;
    cHUDMan::mFontVandelHud->drawString2D(position, reinterpret_cast<const char*>(mText), style,
                                          0.0f);
}

void cHUDElement_DanceFeedback::Render() {
    float scale = 0.0f;
    switch (mKind) {
        case Kind::kFlourishLevel:
        case Kind::kGroovyFeedback:
            if (SetFont(scale)) {
                // One sample is added per draw, so the smoothing spans a number of draws, not a
                // length of time.
                TakeSample(scale);
                Draw(mPosition);
            }
            return;
        case Kind::kComboFeedback:
            if (SetFont(scale)) {
                // The unscaled average height is passed, so the gap above the dancer does not vary
                // with the word's own scale.
                Draw(GetBracketedFeedbackPosition(cHUDMan::mFontVandelHud->mAvgHeight));
            }
            return;
        case Kind::kComboName:
            if (SetFont(scale)) {
                const float s = Clamp(mFollower.getSmoothedScale(), kMinScale, kMaxScale);
                const t2Vector t = mFollower.getSmoothedTarget();
                // At s = 1 the name sits 119.7 - 54.1 = 65.7 above the target, and it comes closer
                // as s falls.
                Draw(t2Vector(t.x, t.y + kComboNameDrop - kComboNameRise * s));
            }
            return;
        case Kind::kEditionHint:
            if (SetFont(scale)) {
                const float s = Clamp(mFollower.getSmoothedScale(), kMinScale, kMaxScale);
                const t2Vector t = mFollower.getSmoothedTarget();
                Draw(t2Vector(t.x, t.y + kEditionHintDrop * s));
            }
            return;
        case Kind::kPageFeedback:
            if (SetFont(scale)) {
                // This kind uses a fixed layout placement and ignores the follower.
                Draw(cHUDMan::Placement(kKaraokeMsgPlacement));
            }
            return;
        default:
            // Kinds 4 and 5 are reserved and draw nothing.
            return;
    }
}
