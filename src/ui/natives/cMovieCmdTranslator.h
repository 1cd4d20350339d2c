#pragma once

// "MovieCommand": full-screen movies through the UI host's movie player.
// The player is reached through iFEMovieControls, which the host installs
// while it lives; without it no movie plays and none is reported.

#include <cstdint>

#include "ui/natives/cVexBaseCmdTranslator.h"

class iFEMovieControls {
public:
    virtual ~iFEMovieControls() = default;
    // Starts the named movie; false when refused or one is active.
    virtual bool Init(const char* /*name*/) { return false; }
    virtual void Stop() {}
    // A player exists.
    virtual bool IsActive() const { return false; }
    virtual bool IsPlaying() const { return false; }
    virtual int32_t GetCurrentFrameNumber() const { return 0; }
};

// The movie player in use; the quiet stand-in when none was installed.
iFEMovieControls& FEMovieControls();
// Installs an implementation (null restores the stand-in). The object must
// outlive its use.
void SetFEMovieControls(iFEMovieControls* controls);

class cMovieCmdTranslator final : public cVexBaseCmdTranslator {
public:
    cMovieCmdTranslator();
    void Initialize() override;

    static VexValue* sMethod_QueryMovie(VexValue*, int);
    static VexValue* sMethod_PlayMovie(VexValue*, int);
    static VexValue* sMethod_StopMovie(VexValue*, int);
    static VexValue* sMethod_GetCurrentFrameNumber(VexValue*, int);
    static VexValue* sMethod_IsPlayingMovie(VexValue*, int);
};
