/*
 * Declares the values that place and colour the HUD's items, as shared globals with external
 * linkage: placements come in arrays of three, colours as single values. HUD code reads them
 * directly, so a value changed here changes for every reader at once. The start-up order matters,
 * because C++ does not fix the order of dynamic initialisation between source files: a static
 * object elsewhere that copies one of these in its constructor may run before the tuned value has
 * arrived. Reading them when a HUD object is built or drawn avoids that.
 */
#pragma once

// The HUD's placements and colours: module constants that take the tuning
// table's entries of their names (with the group prefix) at static
// initialisation, before any HUD object exists; nothing writes them later.
// Also the HUD sine of the animated pulses.

#include "core/math/ARGBColour.h"
#include "core/tuning/HudItemPosition.h"

// The bound of three is part of each declaration, so valid indices are 0 to 2 and the definition
// must have the same length. A constant's name is also its key in the tuning table, apart from the
// group prefix, so renaming one here means renaming its table entry too. None is const, so the
// compiler will not stop an accidental write.
extern HudItemPosition kDMProgressBarPlacement[3];
extern HudItemPosition kDMProgressTextPlacement[3];
extern HudItemPosition kFlourishBigStarPlacement[3];
// The digit count is in the name and not in the index: one and two digits have separate arrays of
// three, and no array is declared for three digits.
extern HudItemPosition kFlourishBigStarTextPlacement1Digit[3];
extern HudItemPosition kFlourishBigStarTextPlacement2Digits[3];
extern HudItemPosition kFlourishMeterPlacement[3];
extern HudItemPosition kGroovyNamePlacement[3];
// A second full set of three, not a continuation of the array above, so index 3 of the first does
// not lead here.
extern HudItemPosition kGroovyNamePlacement2[3];
extern HudItemPosition kKaraokeBubblePlacement[3];
extern HudItemPosition kKaraokeMsgPlacement[3];
extern HudItemPosition kLowBatteryPlacement[3];
extern HudItemPosition kMicVolumePlacement[3];
extern HudItemPosition kPlayerNamesIconPlacement[3];
extern HudItemPosition kPlayerNamesPlacement[3];
extern HudItemPosition kPlayerNamesPlacementDance[3];
extern HudItemPosition kPlayerTagPlacement[3];
extern HudItemPosition kSabotageIconEndPlacement[3];
extern HudItemPosition kSabotageIconPlacement[3];
extern HudItemPosition kStartCountDownGoPlacement[3];
// These two lack the Placement suffix but have the same type and length as the arrays above.
extern HudItemPosition kTrainerLeftAlone[3];
extern HudItemPosition kTrainerRightAlone[3];

// The colours are sorted by name in ASCII order, capitals before small letters. Neighbours are
// therefore not always a pair, and the order carries no meaning.
extern tARGB COMBO_MOVE_NAME_TEXT_COLOR;
extern tARGB COMBO_MOVE_NAME_TEXT_OUTLINE_COLOR;
// The 25 outline colours from here match the 25 text colours after them, suffix for suffix and in
// the same order. A new kind of feedback needs an entry in both runs.
extern tARGB DANCE_FEEDBACK_OUTLINE_COLOR_COMBO_FEEDBACK_FAILED;
extern tARGB DANCE_FEEDBACK_OUTLINE_COLOR_COMBO_FEEDBACK_OK;
extern tARGB DANCE_FEEDBACK_OUTLINE_COLOR_COMBO_FEEDBACK_PERFECT;
// Numbered from 1 to 5 as separate variables, so code that picks one by a number has to map it
// explicitly; they cannot be indexed like the placements.
extern tARGB DANCE_FEEDBACK_OUTLINE_COLOR_COMBO_NAME_1;
extern tARGB DANCE_FEEDBACK_OUTLINE_COLOR_COMBO_NAME_2;
extern tARGB DANCE_FEEDBACK_OUTLINE_COLOR_COMBO_NAME_3;
extern tARGB DANCE_FEEDBACK_OUTLINE_COLOR_COMBO_NAME_4;
extern tARGB DANCE_FEEDBACK_OUTLINE_COLOR_COMBO_NAME_5;
extern tARGB DANCE_FEEDBACK_OUTLINE_COLOR_EDITION_HINT_CHANGE;
extern tARGB DANCE_FEEDBACK_OUTLINE_COLOR_EDITION_HINT_COMBO;
extern tARGB DANCE_FEEDBACK_OUTLINE_COLOR_EDITION_HINT_MOVE;
extern tARGB DANCE_FEEDBACK_OUTLINE_COLOR_FLOURISH_LEVEL_CHILLIN;
extern tARGB DANCE_FEEDBACK_OUTLINE_COLOR_FLOURISH_LEVEL_LUMINARO;
extern tARGB DANCE_FEEDBACK_OUTLINE_COLOR_FLOURISH_LEVEL_ON_FIRE;
extern tARGB DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_FEEDBACK_AWESOME;
extern tARGB DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_FEEDBACK_BAD;
extern tARGB DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_FEEDBACK_NICE;
extern tARGB DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_FEEDBACK_OK;
extern tARGB DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_NAME;
extern tARGB DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_PRACTICE_BAD;
extern tARGB DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_PRACTICE_FAST;
extern tARGB DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_PRACTICE_GOOD;
extern tARGB DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_PRACTICE_NONE;
extern tARGB DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_PRACTICE_OFFBEAT;
extern tARGB DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_PRACTICE_SLOW;
extern tARGB DANCE_FEEDBACK_TEXT_COLOR_COMBO_FEEDBACK_FAILED;
extern tARGB DANCE_FEEDBACK_TEXT_COLOR_COMBO_FEEDBACK_OK;
extern tARGB DANCE_FEEDBACK_TEXT_COLOR_COMBO_FEEDBACK_PERFECT;
extern tARGB DANCE_FEEDBACK_TEXT_COLOR_COMBO_NAME_1;
extern tARGB DANCE_FEEDBACK_TEXT_COLOR_COMBO_NAME_2;
extern tARGB DANCE_FEEDBACK_TEXT_COLOR_COMBO_NAME_3;
extern tARGB DANCE_FEEDBACK_TEXT_COLOR_COMBO_NAME_4;
extern tARGB DANCE_FEEDBACK_TEXT_COLOR_COMBO_NAME_5;
extern tARGB DANCE_FEEDBACK_TEXT_COLOR_EDITION_HINT_CHANGE;
extern tARGB DANCE_FEEDBACK_TEXT_COLOR_EDITION_HINT_COMBO;
extern tARGB DANCE_FEEDBACK_TEXT_COLOR_EDITION_HINT_MOVE;
extern tARGB DANCE_FEEDBACK_TEXT_COLOR_FLOURISH_LEVEL_CHILLIN;
extern tARGB DANCE_FEEDBACK_TEXT_COLOR_FLOURISH_LEVEL_LUMINARO;
extern tARGB DANCE_FEEDBACK_TEXT_COLOR_FLOURISH_LEVEL_ON_FIRE;
extern tARGB DANCE_FEEDBACK_TEXT_COLOR_GROOVY_FEEDBACK_AWESOME;
extern tARGB DANCE_FEEDBACK_TEXT_COLOR_GROOVY_FEEDBACK_BAD;
extern tARGB DANCE_FEEDBACK_TEXT_COLOR_GROOVY_FEEDBACK_NICE;
extern tARGB DANCE_FEEDBACK_TEXT_COLOR_GROOVY_FEEDBACK_OK;
extern tARGB DANCE_FEEDBACK_TEXT_COLOR_GROOVY_NAME;
extern tARGB DANCE_FEEDBACK_TEXT_COLOR_GROOVY_PRACTICE_BAD;
extern tARGB DANCE_FEEDBACK_TEXT_COLOR_GROOVY_PRACTICE_FAST;
extern tARGB DANCE_FEEDBACK_TEXT_COLOR_GROOVY_PRACTICE_GOOD;
extern tARGB DANCE_FEEDBACK_TEXT_COLOR_GROOVY_PRACTICE_NONE;
extern tARGB DANCE_FEEDBACK_TEXT_COLOR_GROOVY_PRACTICE_OFFBEAT;
extern tARGB DANCE_FEEDBACK_TEXT_COLOR_GROOVY_PRACTICE_SLOW;
extern tARGB FLOURISH_BIG_STAR_TEXT_COLOR_PLAYER_1;
extern tARGB FLOURISH_BIG_STAR_TEXT_COLOR_PLAYER_2;
// Each tint fade has two ends, and sorting puts END before START. Take care not to swap them when
// passing a pair by position.
extern tARGB FLOURISH_GROW_STAR_TINT_END;
extern tARGB FLOURISH_GROW_STAR_TINT_START;
extern tARGB FLOURISH_GROW_TEXT_TINT_END;
extern tARGB FLOURISH_GROW_TEXT_TINT_START;
extern tARGB FLOURISH_SHRINK_STAR_TINT_END;
extern tARGB FLOURISH_SHRINK_STAR_TINT_START;
extern tARGB FLOURISH_SHRINK_TEXT_TINT_END;
extern tARGB FLOURISH_SHRINK_TEXT_TINT_START;
extern tARGB PLAYER_NAMES_OUTLINE_COLOR;
extern tARGB PLAYER_NAMES_TEXT_COLOR;
// Bad and Good each have a text colour here and an outline colour two lines below.
extern tARGB kDMProgressTextColorBad;
extern tARGB kDMProgressTextColorGood;
extern tARGB kDMProgressTextOutlineColorBad;
extern tARGB kDMProgressTextOutlineColorGood;
extern tARGB kHUD_KaraokeLyrics_CurLineColor;
extern tARGB kKFXColorLUBar;
extern tARGB kKFXColorLUTex;
extern tARGB kKFXColorOFBar;
extern tARGB kKFXColorOFTex;
extern tARGB kKaraokeChunkAvgColor;
extern tARGB kKaraokeChunkBadolor;
// The Chunk colours for duet, P1 and P2 are separate from the kKaraoke colours of the same endings
// below, so tuning one set leaves the other as it was.
extern tARGB kKaraokeChunkDuetColor;
extern tARGB kKaraokeChunkGoodColor;
extern tARGB kKaraokeChunkP1Color;
extern tARGB kKaraokeChunkP2Color;
extern tARGB kKaraokeChunksBackground;
extern tARGB kKaraokeChunksLines;
extern tARGB kKaraokeDuetColor;
extern tARGB kKaraokeLyricsBackground;
extern tARGB kKaraokeP1Color;
extern tARGB kKaraokeP2Color;
extern tARGB kStartCountDownGoColor;
extern tARGB kStartCountDownGoOutlineColor;

// x − 0.16605x³ + 0.00761x⁵ on [−π/2, π/2], folded into the other quadrants
// after reduction by the single-precision 2π (the renderer's fast sine).
float HUDSin(float x);
