#include "ui/natives/cMovieCmdTranslator.h"

#include "ui/frontend/Singleton.h"
#include "ui/vex/VexObject.h"
#include "ui/vex/VexValueFactory.h"

namespace {

iFEMovieControls gQuiet;
iFEMovieControls* gControls = &gQuiet;

}  // namespace

iFEMovieControls& FEMovieControls() {
    return *gControls;
}

void SetFEMovieControls(iFEMovieControls* controls) {
    gControls = controls != nullptr ? controls : &gQuiet;
}

cMovieCmdTranslator::cMovieCmdTranslator() : cVexBaseCmdTranslator("MovieCommand") {
    Zetl::Singleton<cMovieCmdTranslator>::mSingleton = this;
}

void cMovieCmdTranslator::Initialize() {
    RegisterNative("QueryMovie", &sMethod_QueryMovie);
    RegisterNative("PlayMovie", &sMethod_PlayMovie);
    RegisterNative("StopMovie", &sMethod_StopMovie);
    RegisterNative("GetCurrentFrameNumber", &sMethod_GetCurrentFrameNumber);
    RegisterNative("IsPlayingMovie", &sMethod_IsPlayingMovie);
}

VexValue* cMovieCmdTranslator::sMethod_QueryMovie(VexValue*, int) {
    // The UI host's movie player is there for the host's whole life, so a
    // movie that has ended answers true: the scripts wait on this for it.
    const iFEMovieControls& movie = FEMovieControls();
    return VexValueFactory::CreateBoolean(&movie != &gQuiet && !movie.IsPlaying());
}

VexValue* cMovieCmdTranslator::sMethod_PlayMovie(VexValue*, int) {
    const cVKString name = GetVexString(0);
    FEMovieControls().Init(name.c_str());
    return VexExtObject::GetUndefinedValue();
}

VexValue* cMovieCmdTranslator::sMethod_StopMovie(VexValue*, int) {
    iFEMovieControls& movie = FEMovieControls();
    if (movie.IsPlaying()) {
        movie.Stop();
    }
    return VexExtObject::GetUndefinedValue();
}

VexValue* cMovieCmdTranslator::sMethod_GetCurrentFrameNumber(VexValue*, int) {
    const iFEMovieControls& movie = FEMovieControls();
    VexValue* result = VexExtObject::CreateNewVexObject(1);
    AddReturnParam(result, "frameNumber", movie.IsPlaying() ? movie.GetCurrentFrameNumber() : -1);
    return result;
}

VexValue* cMovieCmdTranslator::sMethod_IsPlayingMovie(VexValue*, int) {
    return VexValueFactory::CreateBoolean(FEMovieControls().IsPlaying());
}
