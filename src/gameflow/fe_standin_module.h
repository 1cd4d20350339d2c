#pragma once

// Stand-in for the front-end module until the front end is built: the second
// module of the program, which the start-up screen queues.

#include <cstdint>

#include "core/app/app_module.h"

class cFEStandInModule final : public cAppModule {
public:
    void load() override;
    bool loseFocus() override { return true; }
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
