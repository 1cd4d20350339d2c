// What the show's in-process runs (the cut scenes' and the outro's) share.
#pragma once

#include <string>

#include "gamedata/igcdb/IGCDB.h"
#include "host/gx.h"
#include "host/video.h"

namespace show_run {

// A picture a run takes once, at a moment it chooses, for its golden.
struct tShot {
    const char* name;
    bool taken = false;
    host::video::Picture picture;
};

// Frames nobody looks at are not drawn (their commands still cost their
// time, so the run is the same): the host draws the few frames before each
// picture, which are enough for the pictures to be the ones a fully drawn
// run shows. Under the sanitizers nothing is drawn.
inline void DrawFrames(bool on) {
#ifdef ENCORE_SANITIZE
    on = false;
#endif
    host::gx::SetDrawing(on);
}

// A dialogue line as plain text (anything beyond ASCII as '?').
inline std::string Narrow(const char16_t* text) {
    std::string out;
    for (int i = 0; text != nullptr && text[i] != u'\0' && i < IGCDB::kDialogueTextSize; ++i) {
        out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    }
    return out;
}

}  // namespace show_run
