#include "movieplayer/vex_movie_source.h"

#include "movieplayer/MoviePlayer.h"
#include "ui/frontend/cVexMoviePlayer.h"

namespace {

class GameMovieSource final : public iVexMovieSource {
public:
    explicit GameMovieSource(bool useTags) : mPlayer(useTags) {}
    void QueueFile(const char* video, const char* subtitles) override {
        mPlayer.QueueFile(video, subtitles);
    }
    void Pause() override { mPlayer.Pause(); }
    void Resume() override { mPlayer.Resume(); }
    bool IsFinished() const override { return mPlayer.IsFinished(); }
    bool IsPlaying() const override { return mPlayer.IsPlaying(); }
    bool IsPaused() const override { return mPlayer.IsPaused(); }
    int32_t GetCurrentFrameNumber() override { return mPlayer.GetCurrentFrameNumber(); }
    MoviePlayer* GetMoviePlayer() override { return &mPlayer; }

private:
    MoviePlayer mPlayer;
};

}  // namespace

namespace movie_links {

void InstallVexMovieSource() {
    cVexMoviePlayer::sSourceFactory = [](bool useTags) -> iVexMovieSource* {
        return new GameMovieSource(useTags);
    };
}

}  // namespace movie_links
