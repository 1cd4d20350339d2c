#include "gameflow/loadscreen/cTipsTransitionBar.h"

#include <cstdio>

#include "core/files/VKFileSystem.h"
#include "core/files/big/Big.h"
#include "dance/input/InputPad.h"
#include "gamedata/backend/CommonBE.h"
#include "gameflow/kvt_app.h"
#include "gameflow/loadscreen/cLoadIndicator.h"
#include "gameflow/loadscreen/cLoadScreenTransMan.h"
#include "render/DeferMan.h"
#include "render/RenderElements.h"
#include "render/Shader.h"
#include "render/cFont.h"
#include "render/cPictoText.h"
#include "render/cPictoTextMan.h"
#include "rvl/gx.h"
#include "shell/shape_texture.h"
#include "ui/frontend/Localization.h"
#include "ui/host/cVexFontInterface.h"

const tARGB FE_Transition_Bar_kTBarTextColour{1.0f, 1.0f, 1.0f, 1.0f};
tARGB kTBarTextColour = FE_Transition_Bar_kTBarTextColour;

namespace {

constexpr char kFallback[] = "TIPS_xxx not found";
constexpr const char* kContinueMember = "aplusb.gsh";
constexpr uint32_t kProgressBlend = 7;
// Source alpha over the inverse source alpha.
constexpr uint32_t kTextBlend = 5;
constexpr uint32_t kAlphaSortClass = 3;
// Raw pad values of the remote's A and B buttons.
constexpr int kButtonA = 0;
constexpr int kButtonB = 1;
// Position and one texture coordinate: the vertex format of texture-only
// elements.
constexpr int kTextureOnlyFormat = 16;

cPictoTextMan* PictoTextMan() {
    return KVTApp != nullptr ? KVTApp->getPictoTextMan() : nullptr;
}

const char16_t* LocalisedText(const char* key) {
    const cLocalization* locale = Zetl::Singleton<cLocalization>::mSingleton;
    return locale != nullptr ? locale->GetStringByName(key, true) : nullptr;
}

bool HoldsAandB(const cInputPad* pad) {
    return pad != nullptr && pad->mCount >= 1 && pad->mButtons[kButtonA].held != 0 &&
           pad->mCount >= 2 && pad->mButtons[kButtonB].held != 0;
}

void NextSortKey(sDrawState& state) {
    DS_SET(state, 1, ASORT, kAlphaSortClass);
    DS_SET(state, 2, ALPHASORTKEY, static_cast<uint32_t>(cLoadScreenTransMan::GetCurrentSortKey()));
}

}  // namespace

cTipsTransitionBar::cTipsTransitionBar(bool withContinue) : mWithContinue(withContinue) {
    for (size_t i = 0; i + 1 < sizeof kFallback; ++i) {
        mFallbackText[i] = static_cast<char16_t>(kFallback[i]);
    }
}

cTipsTransitionBar::~cTipsTransitionBar() {
    // A bar deleted without its purge (the manager going away mid-way) must
    // not leave a read aimed at it, nor its font and pictures behind.
    cLoadScreenTransMan::CancelAsyncLoads(this);
    if (mReady || mFont != nullptr) {
        Purge();
    }
}

void cTipsTransitionBar::Load() {
    LoadTexture();
    LoadText();
}

void cTipsTransitionBar::LoadTexture() {
    cLoadScreenTransMan::AsyncLoadTextureFile(kArchive, 0, this);
}

void cTipsTransitionBar::LoadText() {
    mFont = cVexFontInterface::GlobalLoadFont(kFontMapText);
    mLoadingText = LocalisedText("TIPS_Loading");
    if (mLoadingText == nullptr) {
        mLoadingText = mFallbackText;
    }
}

void cTipsTransitionBar::ResolveLoad(tLoadScreenBuffer buffer, uint32_t size, int /*value*/) {
    if (buffer != nullptr) {
        const qz::core::Big archive(buffer.get(), size);
        char name[32];
        for (int i = 0; i < kPictures; ++i) {
            std::snprintf(name, sizeof name, "loadingscreen%d.gsh", i + 1);
            mPictures[i] = LoadShapeTexture(name, name, &archive, cVKFileSystem::kFlagTemporary);
        }
        if (mWithContinue) {
            mContinuePicture = LoadShapeTexture(kContinueMember, kContinueMember, &archive,
                                                cVKFileSystem::kFlagTemporary);
        }
    }
    if (mWithContinue) {
        cPictoTextMan* pictos = PictoTextMan();
        if (pictos != nullptr && mContinuePicture != -1) {
            pictos->RegisterPicto(kContinuePicto, mContinuePicture, -1, -1);
        }
        mContinueText = LocalisedText("TIPS_CONTINUE");
        if (mContinueText == nullptr) {
            mContinueText = mFallbackText;
        }
        delete mContinuePrompt;
        // Without the registry or the picture the prompt's words still show;
        // the picture's place is then empty.
        const t2Vector scale(1.0f, 1.0f);
        mContinuePrompt = pictos != nullptr ? pictos->CreatePictoText(mContinueText, mFont, scale)
                                            : new cPictoText(nullptr, mContinueText, mFont, scale);
    }
    mReady = true;
}

void cTipsTransitionBar::Purge() {
    for (int& picture : mPictures) {
        if (picture != -1) {
            cLoadScreenTransMan::FreeLoadScreenTexture(picture);
        }
        picture = -1;
    }
    if (mFont != nullptr) {
        cLoadScreenTransMan::FreeLoadScreenFont(mFont);
        mFont = nullptr;
    }
    if (mWithContinue) {
        delete mContinuePrompt;
        mContinuePrompt = nullptr;
        mContinueText = nullptr;
        if (mContinuePicture != -1) {
            if (cPictoTextMan* pictos = PictoTextMan(); pictos != nullptr) {
                pictos->UnregisterPicto(mContinuePicture);
            }
            cLoadScreenTransMan::FreeLoadScreenTexture(mContinuePicture);
        }
        mContinuePicture = -1;
    }
    mReady = false;
}

bool cTipsTransitionBar::LoadComplete() {
    mPromptState = mWithContinue ? kWaitingForPlayer : kAnswered;
    return true;
}

void cTipsTransitionBar::Update(float /*progress*/) {
    mFrameTimer += kFrameStep;
    if (mFrameTimer > 1.0f) {
        mFrameTimer -= 1.0f;
        mFrame = mFrame + 1 >= kPictures ? 0 : mFrame + 1;
    }
    if (mPromptState != kWaitingForPlayer || KVTApp == nullptr) {
        return;
    }
    const int32_t count = cCommonBE::Data.activePlayerCount;
    for (int32_t i = 0; i < count && i < kBEPlayerCount; ++i) {
        const int32_t pad = cCommonBE::Data.players[i].controllerIndex;
        if (pad < 0 || pad >= cKVTApp::kNumPads) {
            continue;
        }
        if (HoldsAandB(KVTApp->getInputPad(pad))) {
            mPromptState = kAnswered;
            break;
        }
    }
}

void cTipsTransitionBar::Render(float alpha) {
    RenderProgress(alpha);
    RenderText(alpha);
}

float cTipsTransitionBar::animationWidth() const {
    cNGCGraphicsMan* man = TheGraphicsMan;
    if (man == nullptr || mPictures[0] == -1) {
        return 0.0f;
    }
    const float width = static_cast<float>(man->GetTextureWidth(mPictures[0]));
    return man->GetTVDisplayFormat()->format == 1 ? width * kWideScale : width;
}

void cTipsTransitionBar::RenderProgress(float /*alpha*/) {
    // The animation stays opaque while the rest fades.
    cNGCGraphicsMan* man = TheGraphicsMan;
    if (man == nullptr || mPictures[0] == -1) {
        return;
    }
    man->PushDrawState();
    sDrawState& state = *man->CurrentDrawState();
    NextSortKey(state);
    DS_SET(state, 1, ABLEND, kProgressBlend);
    man->SetPixelTest(GM_ZTEST_ALWAYS, GM_ATEST_OFF, 20);
    renderLoadingTexure(mFrameTimer);
    man->PopDrawState();
}

void cTipsTransitionBar::renderLoadingTexure(float weight) {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    const float screenW = static_cast<float>(man.GetScreenWidth());
    const float screenH = static_cast<float>(man.GetScreenHeight());
    man.PushViewport();
    man.PushView();
    man.SetViewportWindow(0.0f, 0.0f, screenW, screenH, true);
    man.SetViewportOrthographic(0.0f, 0.0f, screenW, screenH, 0.0f, 1.0f, false, false);
    man.IdentityView();
    const float w = animationWidth();
    const float h = static_cast<float>(man.GetTextureHeight(mPictures[0]));
    const float x0 = screenW - w;
    const float y0 = screenH - h;
    // The loading shader mixes the two pictures under the alpha of its
    // constant colour: k of 255 is all of the next picture.
    const int k = static_cast<int>(255.0f * weight);
    man.SetTexture(mPictures[mFrame], 0);
    man.SetTexture(mPictures[(mFrame + 1) % kPictures], 1);
    auto* element = tDeferredElement::New<tTEXElement>();
    if (element != nullptr) {
        gDeferMan.FillHeader(*element, gShaderMan.mLoading, -1);
        element->SetConstantColour(0, 0, 0, k);
        if (element->BeginList()) {
            tDeferredElement::SetVertexDesc(kTextureOnlyFormat);
            GXBegin(GX_QUADS, GX_VTXFMT0, 4);
            const float xs[4] = {x0, screenW, screenW, x0};
            const float ys[4] = {y0, y0, screenH, screenH};
            const float us[4] = {0.0f, 1.0f, 1.0f, 0.0f};
            const float vs[4] = {0.0f, 0.0f, 1.0f, 1.0f};
            for (int i = 0; i < 4; ++i) {
                GXPosition3f32(xs[i], ys[i], 0.0f);
                GXTexCoord2f32(us[i], vs[i]);
            }
            GXEnd();
            if (element->EndList()) {
                gDeferMan.Queue(*element);
            }
        }
    }
    man.PopView();
    man.PopViewport();
}

const char16_t* cTipsTransitionBar::shownText() const {
    if (mWithContinue && mPromptState == kWaitingForPlayer) {
        return mContinueText;
    }
    if (!mWithContinue || mPromptState == kLoading) {
        return mLoadingText;
    }
    return nullptr;
}

void cTipsTransitionBar::RenderText(float alpha) {
    cNGCGraphicsMan* man = TheGraphicsMan;
    if (man == nullptr || mFont == nullptr) {
        return;
    }
    const char16_t* text = shownText();
    if (text == nullptr) {
        return;
    }
    tARGB colour = kTBarTextColour;
    colour.a = alpha;
    // The glyph sheet is white everywhere and carries the letters in its
    // alpha: without the alpha blend of its own the text would take the
    // blend left by whatever drew last (the game's opaque one after a
    // round) and every letter would show as its solid box.
    man->PushDrawState();
    sDrawState& state = *man->CurrentDrawState();
    NextSortKey(state);
    DS_SET(state, 1, ABLEND, kTextBlend);
    if (mWithContinue && mPromptState == kWaitingForPlayer && mContinuePrompt != nullptr) {
        mContinuePrompt->DrawText(t2Vector(kTextX, kTextY), colour, 0.0f, cPictoText::kHorzRight,
                                  cPictoText::kVertTop);
    } else {
        mFont->m_Colour = colour;
        mFont->m_Angle = 0.0f;
        mFont->righttext(kTextX, kTextY, text);
    }
    man->PopDrawState();
}

// ---------------------------------------------------------------------------

void cGenericTransition::Load() {
    if (cLoadIndicator* indicator = KVTApp != nullptr ? KVTApp->getLoadIndicator() : nullptr) {
        indicator->activate(kLoadIndicatorLoading);
        indicator->setIconColour(tARGB{1.0f, 1.0f, 1.0f, 1.0f});
    }
}

void cGenericTransition::Purge() {
    if (cLoadIndicator* indicator = KVTApp != nullptr ? KVTApp->getLoadIndicator() : nullptr) {
        indicator->deactivate(kLoadIndicatorLoading);
    }
}

void cGenericTransition::Render(float /*alpha*/) {
    if (cLoadIndicator* indicator = KVTApp != nullptr ? KVTApp->getLoadIndicator() : nullptr) {
        indicator->render();
    }
}

ILoadScreenTransBase* LoadScreenTransitions::TransitionFactory(int32_t type) {
    switch (type) {
        case kTransGeneric:
            return new cGenericTransition();
        case kTransTipsBar:
            return new cTipsTransitionBar(false);
        case kTransTipsBarContinue:
            return new cTipsTransitionBar(true);
        default:
            return nullptr;
    }
}
