#pragma once

// One full-screen movie with subtitles inside the front end (the intro and
// the other UI movies), over the game's movie player. The host draws the
// movie instead of the UI while it plays, and the scripts hear of its end
// through "_level0._root.gblMovieComplete" with the movie's video path.

#include <cstdint>

#include "core/string/VKString.h"
#include "ui/natives/cMovieCmdTranslator.h"

class MoviePlayer;

// What the UI's movie player asks of the player under it: the game's
// MoviePlayer once the game installs it (vex_movie_source.h), or a test's.
class iVexMovieSource {
public:
    virtual ~iVexMovieSource() = default;
    virtual void QueueFile(const char* video, const char* subtitles) = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual bool IsFinished() const = 0;
    virtual bool IsPlaying() const = 0;
    virtual bool IsPaused() const = 0;
    virtual int32_t GetCurrentFrameNumber() = 0;
    // The game's player that a movie element draws; null when there is none.
    virtual MoviePlayer* GetMoviePlayer() = 0;
};

class cVexMoviePlayer final : public iFEMovieControls {
public:
    static constexpr uint32_t kMovieLayer = 15;
    // The player under the UI's movies: `useTags` lets subtitles replace
    // their tags. Null plays nothing.
    using SourceFactory = iVexMovieSource* (*)(bool useTags);

    cVexMoviePlayer();
    ~cVexMoviePlayer() override;
    cVexMoviePlayer(const cVexMoviePlayer&) = delete;
    cVexMoviePlayer& operator=(const cVexMoviePlayer&) = delete;

    // Starts a movie: false for a null or refused name, a language without
    // subtitles, or while a movie is active. A name is letters, digits, "_"
    // and "-" only, since it becomes part of a disc path.
    bool Init(const char* name) override;
    // Ends the movie and tells the scripts.
    void Stop() override;
    // Once per frame: Home pauses, the next frame without it resumes; a
    // finished movie stops.
    void Update();
    // Queues the movie's picture over the whole screen while it plays.
    void Render();
    bool IsPlaying() const override;
    bool IsActive() const override { return mPlayer != nullptr; }
    int32_t GetCurrentFrameNumber() const override;

    bool assembleFileName(const char* name);
    // Subtitle tags are replaced in every movie but the intro.
    static bool NeedTags(const char* name);
    static bool IsSafeMovieName(const char* name);

    const cVKString& GetVideoPath() const { return mVideoPath; }
    const cVKString& GetSubtitlePath() const { return mSubtitlePath; }

    static inline SourceFactory sSourceFactory = nullptr;
    // The Home button's state for this frame (the shell's by default).
    static inline bool (*sHomePressed)() = nullptr;
    // Tells the scripts a movie ended (the root movie's "gblMovieComplete"
    // by default).
    static inline void (*sMovieComplete)(const char* videoPath) = nullptr;

private:
    iVexMovieSource* mPlayer = nullptr;
    cVKString mVideoPath;
    cVKString mSubtitlePath;
};
