#pragma once

// Stand-in for the front-end module until the front end is built: the second
// module of the program, which the start-up screen queues. Like the front end
// it is a cross-fade screen: a load-screen transition readied while it shows
// plays over its last frame when it is left.

#include <cstdint>

#include "gameflow/loadscreen/LoadScreens.h"

class cFEStandInModule final : public cCrossFadeScreen {
public:
    void load() override;
    void update() override;
    void purge() override;
    bool render() override;

    int updates() const { return mUpdates; }
    bool loaded() const { return mLoaded; }

    // The song the stand-in previews, and for how long.
    static constexpr int kPreviewSongId = 30;
    static constexpr int kPreviewSeconds = 15;

private:
    enum class ePreview { kWaiting, kPlaying, kEnded };

    int mUpdates = 0;
    bool mLoaded = false;
    int64_t mEnteredAt = 0;
    ePreview mPreview = ePreview::kWaiting;
};
