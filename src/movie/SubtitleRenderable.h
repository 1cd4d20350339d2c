#pragma once

// The subtitle the player shows now: written by the subtitle decoder once per
// presented frame and read right after by the subtitle renderer.

#include <cstdint>

namespace qz::movie {

enum SUBTITLE_JUSTIFICATION : uint32_t {
    SUBTITLE_JUSTIFICATION_LEFT = 0,
    SUBTITLE_JUSTIFICATION_CENTER = 1,
    SUBTITLE_JUSTIFICATION_RIGHT = 2,
    SUBTITLE_JUSTIFICATION_TOP = 3,
    SUBTITLE_JUSTIFICATION_BOTTOM = 4,
};

struct SubtitleRenderable {
    // Both texts point into the decoder's buffers and stay valid until the
    // next subtitle is decoded.
    char* mpNarrowText = nullptr;
    char16_t* mpWideText = nullptr;
    uint32_t mTextSize = 0;  // bytes of the wide text with its terminator
    int32_t mStartFrame = -1;
    int32_t mEndFrame = -1;
    uint32_t mUser0 = 0;
    uint32_t mUser1 = 0;
    uint8_t mColour[4] = {0, 0, 0, 0};
    float mPositionX = 0.0f;
    float mPositionY = 0.0f;
    SUBTITLE_JUSTIFICATION mXJustification = SUBTITLE_JUSTIFICATION_LEFT;
    SUBTITLE_JUSTIFICATION mYJustification = SUBTITLE_JUSTIFICATION_CENTER;
    uint8_t mVisible = 0;
};

}  // namespace qz::movie
