// The unplugged and microphone-needed screens of the unplug monitor.

#include <string_view>

#include "core/string/UString.h"
#include "dance/pad/PadCache.h"
#include "gamedata/backend/GameDataServices.h"
#include "render/c2DRender.h"
#include "render/cFont.h"
#include "render/ngc_graphics_man.h"
#include "shell/cUnplug.h"
#include "shell/screen_setup.h"

namespace {

constexpr uint32_t kBlendField = 5;
constexpr uint32_t kScreenLayer = 24;
constexpr int32_t kTextUnits = 512;

// The texts shown when the localisation has none for a key; "\n" breaks a
// line, as the localised texts' double backslash does.
const char* FallbackText(const char* key) {
    // These texts serve as format strings in formatMessage, so a percent sign added to one would
    // be read as a conversion.
    const std::string_view k(key);
    if (k == "UNPLUG_REMOTE") {
        return "UNPLUG_REMOTE Communications with the Wii Remote\nhave been interrupted.";
    }
    if (k == "UNPLUG_RESUME") {
        return "UNPLUG_RESUME READY\nPress the + Button to resume.";
    }
    if (k == "UNPLUG_NUNCHUK") {
        return "UNPLUG_NUNCHUK Connect the Nunchuk to the Wii Remote.";
    }
    return "UNPLUG_MICROPHONE\\\\Communications with the Wii Microphone\\\\have been "
           "interrupted.";
}

// A localised message is a format that takes the remote number: anything
// but integer conversions would read an argument that is not there, so such
// a text is shown as it stands.
bool TakesOnlyAnInteger(const char16_t* text) {
    for (const char16_t* at = text; *at != 0; ++at) {
        if (*at != u'%') {
            continue;
        }
        // Digits of a width are skipped, so "%d", "%02d" and "%%" pass while "%s" and "%ld" do
        // not. A lone percent sign at the end meets the terminator and fails, which returns before
        // the loop can step past the end.
        ++at;
        while (*at >= u'0' && *at <= u'9') {
            ++at;
        }
        if (*at != u'd' && *at != u'i' && *at != u'u' && *at != u'%') {
            return false;
        }
    }
    return true;
}

bool IsLineBreak(const char16_t* at) {
    // A single backslash is ordinary text. Reading at[1] stays in bounds because at[0] is then not
    // the terminator.
    return at[0] == u'\n' || (at[0] == u'\\' && at[1] == u'\\');
}

}  // namespace

void SetShellScreenDrawState(cNGCGraphicsMan& man, uint32_t blend, uint32_t layer) {
    sDrawState& state = *man.CurrentDrawState();
    // The whole current state is replaced, so the caller must have pushed it first, and the blend
    // and layer have to be set after this line or they would be wiped.
    state = sDrawState::s_defaultDrawState;
    man.SetPixelTest(GM_ZTEST_ALWAYS, GM_ATEST_OFF, 20);
    DS_SET(state, 1, ABLEND, blend);
    DS_SET(state, 2, LAYER, layer);
}

void cUnplug::beginScreen() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.PushDrawState();
    man.PushViewport();
    man.PushView();
    SetShellScreenDrawState(man, kBlendField, kScreenLayer);
    man.IdentityView();
    man.SetViewportWindow(0.0f, 0.0f, static_cast<float>(man.GetScreenWidth()),
                          static_cast<float>(man.GetScreenHeight()), true);
    // Drawing uses 640 x 480 coordinates whatever the real screen size, so 320, 240 is the centre
    // for the panel and the text.
    man.SetViewportOrthographicFE(0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f, false, false);
}

void cUnplug::endScreen() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    // Popped in the reverse order of beginScreen; each call there needs exactly one here.
    man.PopView();
    man.PopViewport();
    man.PopDrawState();
}

bool cUnplug::render() {
    // The count rises once per call while a slot is lost: calls 1 to 11 take it from 0 to 11 and
    // call 12 is the first to draw. A short dropout thus shows nothing, since the count returns to
    // 0 as soon as no slot is unplugged.
    if (mFramesUnplugged > kFramesBeforeScreen) {
        if (PadCache != nullptr) {
            PadCache->clearAllVibrations();
        }
        if (TheGraphicsMan != nullptr) {
            beginScreen();
            drawTexture();
            drawText();
            endScreen();
        }
    } else {
        ++mFramesUnplugged;
    }
    const bool unplugged = isControllerUnplugged();
    if (!unplugged) {
        mFramesUnplugged = 0;
    }
    return unplugged;
}

void cUnplug::renderMicrophoneNeeded() {
    if (TheGraphicsMan == nullptr) {
        return;
    }
    beginScreen();
    drawTexture();
    drawMicrophoneText();
    endScreen();
}

void cUnplug::drawTexture() {
    // The panel is left out without a font too, so no empty box appears when there is nothing to
    // write with.
    if (mFont == nullptr || mMessageTexture == -1) {
        return;
    }
    TheGraphicsMan->SetTexture(mMessageTexture, 0);
    // With the half sizes of 256 and 128 this is a 512 x 256 panel whose corner is at 64, 112.
    const tRect panel{320.0f - kBitmapDimX, 240.0f - kBitmapDimY, 2.0f * kBitmapDimX,
                      2.0f * kBitmapDimY};
    const tRect whole{0.0f, 0.0f, 1.0f, 1.0f};
    c2DRender().drawRect(panel, whole, tARGB(1.0f, 1.0f, 1.0f, 1.0f), 0.0f, 0.0f, 0);
}

void cUnplug::setUpFont() {
    mFont->m_ShadowColour = kShadowColor;
    mFont->m_ShadowOffset = t2Vector(1.0f, 1.0f);
    mFont->m_Colour = kTextColor;
    // Worked out from the base scale each time, so repeated calls do not shrink the text further.
    // Callers check mFont first.
    mFont->m_Scale = t2Vector(mFont->m_BaseScale.x * kTextScale, mFont->m_BaseScale.y * kTextScale);
}

void cUnplug::formatMessage(const char* key, const char16_t* localised, int32_t remoteNumber,
                            char16_t* out, int32_t units) {
    const bool takesTheRemote = std::string_view(key) != "UNPLUG_MICROPHONE";
    if (localised != nullptr && takesTheRemote && TakesOnlyAnInteger(localised)) {
        USTR_sprintf(out, static_cast<size_t>(units), localised, remoteNumber);
    } else if (localised != nullptr) {
        // Passing the text as an argument keeps its percent signs from being read as conversions.
        USTR_sprintf(out, static_cast<size_t>(units), u"%s", localised);
    } else {
        USTR_sprintf(out, static_cast<size_t>(units), FallbackText(key), remoteNumber);
    }
}

void cUnplug::drawText() {
    if (mFont == nullptr) {
        return;
    }
    setUpFont();
    int32_t remote = 0;
    const char* key = messageKey(&remote);
    char16_t text[kTextUnits];
    formatMessage(key, GameDataServices().GetStringByName(key, true), remote, text, kTextUnits);
    // The centre line is raised by one line height at the base scale, without kTextScale.
    drawTextCenter(320.0f, 240.0f - static_cast<float>(mFont->m_LineHeight) * mFont->m_BaseScale.y,
                   text);
}

void cUnplug::drawMicrophoneText() {
    if (mFont == nullptr) {
        return;
    }
    setUpFont();
    constexpr const char* kKey = "UNPLUG_MICROPHONE";
    char16_t text[kTextUnits];
    // The remote number of 0 is never printed, as neither path for this key has a conversion that
    // takes it.
    formatMessage(kKey, GameDataServices().GetStringByName(kKey, true), 0, text, kTextUnits);
    drawTextCenter(320.0f, 240.0f - static_cast<float>(mFont->m_LineHeight) * mFont->m_BaseScale.y,
                   text);
}

void cUnplug::drawTextCenter(float x, float y, const char16_t* text) {
    if (mFont == nullptr || text == nullptr) {
        return;
    }
    int32_t lines = 1;
    for (const char16_t* at = text; *at != 0; ++at) {
        if (IsLineBreak(at)) {
            ++lines;
            // Steps over the second backslash so that the pair counts as one break. This count
            // must agree with the splitting below, which uses the same test.
            at += at[0] == u'\\' ? 1 : 0;
        }
    }
    const float step = kTextScale * static_cast<float>(mFont->m_LineHeight) * mFont->m_BaseScale.y;
    // The block is centred with plain steps, but the lines are drawn 1.1 steps apart. Three lines
    // with a step of 20 start at y - 20 and follow at y + 2 and y + 24.
    const float top = y - 0.5f * static_cast<float>(lines - 1) * step;
    const char16_t* at = text;
    for (int32_t k = 0; k < lines; ++k) {
        // A line longer than the buffer is cut at its end.
        char16_t line[kLineBufferUnits];
        int32_t length = 0;
        while (*at != 0 && !IsLineBreak(at)) {
            if (length < kLineBufferUnits - 1) {
                line[length++] = *at;
            }
            // Advances even when the buffer is full, so the cut-off rest is skipped and the next
            // line still starts after its own break. One unit is kept for the terminator.
            ++at;
        }
        line[length] = 0;
        if (*at != 0) {
            at += at[0] == u'\\' ? 2 : 1;
        }
        // Measured per line at the scale set by setUpFont, which has to run first; half the width
        // then centres each line on x by itself.
        const float width =
            mFont->textExtent(mFont->m_Scale.x, mFont->m_Scale.y, line, nullptr, false);
        t4Vector pen(x - 0.5f * width, top + 1.1f * static_cast<float>(k) * step, 0.0f, 1.0f);
        mFont->text(pen, line);
    }
}
