#pragma once

// Free play: a song picked in the song list, danced or sung by one player
// (game types 1 and 2) or by two together (5 and 6) on the chosen stage,
// with the results splash after it and the way back to the main menu. The
// front end's "StartGame" builds the event here before the load screen is
// queued, so a set-up that cannot be played never leaves the front end.

#include <cstdint>

#include "core/string/VKString.h"
#include "ui/natives/fe_game_links.h"

class iGameEvent;

class cFreePlayMan {
public:
    // The results splash shown as the outro, and the screen the front end
    // opens on afterwards.
    static constexpr int32_t kSplashScreen = 6;
    static constexpr int32_t kMainMenuScreen = 12;

    // Whether a song has an in-game track in the playlist.
    using tSongHasTrack = bool (*)(int32_t songId);
    static bool SongHasInGameTrack(int32_t songId);

    // Builds the event and makes it the only one of a new running sequence
    // on the set-up's stage. False (nothing queued, the front-end records
    // untouched) for a type other than 1, 2, 5 and 6, a player the type
    // needs without a profile, or a song the item database lacks or that
    // has no track, or a user-made choreography chosen that is not the
    // index's loaded one; `refusal` then says which. A user-made choice is
    // danced as it is loaded (its level and slot), else the level's first
    // prebuilt choreography, else the song is danced improvised.
    static bool setupFreePlayEvent(const tFEFreePlaySetup& setup, cVKString& refusal,
                                   tSongHasTrack hasTrack = &SongHasInGameTrack);

    // The event just played, when it is a free-play song: each human's
    // result (the game records' per-player percent) merged into its
    // profile's score record, and its song count and favourite song.
    static void MergeEventResults(const iGameEvent& event);
};
