#include "ui/frontend/cVexMoviePlayer.h"

#include <cstring>

#include "audio/game/audio_stand_ins.h"
#include "render/DeferMan.h"
#include "render/DrawState.h"
#include "render/RenderElements.h"
#include "render/ngc_graphics_man.h"
#include "rvl/hostreport.h"
#include "rvl/vi.h"
#include "shell/cHomeButton.h"
#include "ui/frontend/Localization.h"
#include "ui/frontend/Singleton.h"
#include "ui/natives/action_script_calls.h"
#include "ui/vex/VexRuntime.h"

namespace {

// The longest movie name taken: the paths stay well inside their buffers.
constexpr size_t kMaxNameLength = 48;

iVexMovieSource* MakeSource(bool useTags) {
    // The game's player is installed with the game's links; without it no
    // movie plays.
    if (cVexMoviePlayer::sSourceFactory != nullptr) {
        return cVexMoviePlayer::sSourceFactory(useTags);
    }
    return nullptr;
}

bool HomePressed() {
    if (cVexMoviePlayer::sHomePressed != nullptr) {
        return cVexMoviePlayer::sHomePressed();
    }
    return HomeButton != nullptr && HomeButton->isHomeButtonPressed();
}

cVexMoviePlayer* gLive = nullptr;

// The audio root asks whether the UI's movie plays (its music waits).
bool MovieActive() {
    return gLive != nullptr && gLive->IsActive();
}

void SetDisplayForMovie(bool movie) {
    VIEnableDimming(movie ? FALSE : TRUE);
    if (TheGraphicsMan != nullptr) {
        TheGraphicsMan->EnableAA(!movie);
    }
}

}  // namespace

cVexMoviePlayer::cVexMoviePlayer() {
    gLive = this;
    Audio::SetMovieActiveQuery(&MovieActive);
    SetFEMovieControls(this);
}

cVexMoviePlayer::~cVexMoviePlayer() {
    delete mPlayer;
    mPlayer = nullptr;
    if (gLive == this) {
        gLive = nullptr;
        Audio::SetMovieActiveQuery(nullptr);
        SetFEMovieControls(nullptr);
    }
}

bool cVexMoviePlayer::IsSafeMovieName(const char* name) {
    if (name == nullptr || name[0] == '\0') {
        return false;
    }
    size_t length = 0;
    for (const char* at = name; *at != '\0'; ++at, ++length) {
        const char c = *at;
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!allowed || length >= kMaxNameLength) {
            return false;
        }
    }
    return true;
}

bool cVexMoviePlayer::NeedTags(const char* name) {
    return name == nullptr || std::strcmp(name, "intro") != 0;
}

bool cVexMoviePlayer::assembleFileName(const char* name) {
    static const char* const kLanguageSuffix[6] = {"en", "fr", "ge", "es", "it", "du"};
    if (!IsSafeMovieName(name)) {
        HOSTReportProblem("movie name \"%.64s\" refused; no movie plays",
                          name != nullptr ? name : "");
        return false;
    }
    cLocalization* localization = Zetl::Singleton<cLocalization>::mSingleton;
    const int32_t language =
        localization != nullptr ? static_cast<int32_t>(localization->GetLanguage()) : 0;
    if (language < 0 || language > 5) {
        return false;
    }
    mVideoPath = "data/movies/";
    mVideoPath += name;
    mVideoPath += VIGetTvFormat() == VI_PAL ? "eu" : "na";
    mVideoPath += ".vp6";
    mSubtitlePath = "data/movies/";
    mSubtitlePath += name;
    mSubtitlePath += kLanguageSuffix[language];
    mSubtitlePath += ".sub";
    return true;
}

bool cVexMoviePlayer::Init(const char* name) {
    if (name == nullptr || mPlayer != nullptr) {
        return false;
    }
    // The names first: a refused name must not leave a player behind that
    // never plays and blocks every later movie.
    if (!assembleFileName(name)) {
        return false;
    }
    mPlayer = MakeSource(NeedTags(name));
    if (mPlayer == nullptr) {
        return false;
    }
    SetDisplayForMovie(true);
    mPlayer->QueueFile(mVideoPath.c_str(), mSubtitlePath.c_str());
    return true;
}

void cVexMoviePlayer::Stop() {
    if (mPlayer == nullptr) {
        return;
    }
    delete mPlayer;
    mPlayer = nullptr;
    SetDisplayForMovie(false);
    if (sMovieComplete != nullptr) {
        sMovieComplete(mVideoPath.c_str());
        return;
    }
    VexCallFunction(ActionScriptCall(kCallMovieComplete), nullptr, 0, nullptr, 1,
                    mVideoPath.c_str());
}

void cVexMoviePlayer::Update() {
    if (mPlayer == nullptr) {
        return;
    }
    if (!HomePressed()) {
        if (mPlayer->IsPaused()) {
            mPlayer->Resume();
        }
    } else if (mPlayer->IsPlaying()) {
        mPlayer->Pause();
    }
    if (mPlayer->IsFinished()) {
        Stop();
    }
}

bool cVexMoviePlayer::IsPlaying() const {
    return mPlayer != nullptr && mPlayer->IsPlaying();
}

int32_t cVexMoviePlayer::GetCurrentFrameNumber() const {
    return IsPlaying() ? mPlayer->GetCurrentFrameNumber() : 0;
}

void cVexMoviePlayer::Render() {
    if (!IsPlaying() || TheGraphicsMan == nullptr ||
        TheGraphicsMan->CurrentDrawState() == nullptr) {
        return;
    }
    MoviePlayer* player = mPlayer->GetMoviePlayer();
    if (player == nullptr) {
        return;
    }
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.PushViewport();
    man.PushView();
    man.PushDrawState();
    *man.CurrentDrawState() = sDrawState::s_defaultDrawState;
    DS_SET(*man.CurrentDrawState(), 2, LAYER, kMovieLayer);
    const float width = static_cast<float>(man.GetScreenWidth());
    const float height = static_cast<float>(man.GetScreenHeight());
    man.SetViewportWindow(0.0f, 0.0f, width, height, false);
    man.SetViewportOrthographic(0.0f, 0.0f, width, height, 0.0f, 1.0f, false, false);
    man.IdentityView();
    auto* element = tDeferredElement::New<MovieElement>();
    if (element != nullptr) {
        element->SetMoviePlayer(player);
        gDeferMan.Queue(*element);
    }
    man.PopDrawState();
    man.PopView();
    man.PopViewport();
}
