/*
 * Defines the HUD's placements and colours as writable globals, plus a sine helper. Each global
 * starts from the cfm_sav constant that has the same name behind a group prefix, so
 * kLowBatteryPlacement starts from Render_HUD_kLowBatteryPlacement. Values flow one way: a later
 * write to a global is seen by its readers but is not carried back to the constant. Nothing here
 * picks an entry or draws; that is up to the code that reads the globals.
 */
#include "hud/hud_tuning.h"

#include "core/tuning/TuningConstants.h"
#include "render/ImmediateTypes.h"

// The three entries are written out one by one because C++ cannot initialise an array from another
// array. If the size grows, add initialisers as well, or the new entries start out
// value-initialised instead of tuned.
HudItemPosition kDMProgressBarPlacement[3] = {
    cfm_sav::Render_HUD_EditionMode_kDMProgressBarPlacement[0],
    cfm_sav::Render_HUD_EditionMode_kDMProgressBarPlacement[1],
    cfm_sav::Render_HUD_EditionMode_kDMProgressBarPlacement[2]};
// The text has placements of its own beside the bar's, so moving the bar does not carry the text
// along; tune both.
HudItemPosition kDMProgressTextPlacement[3] = {
    cfm_sav::Render_HUD_EditionMode_kDMProgressTextPlacement[0],
    cfm_sav::Render_HUD_EditionMode_kDMProgressTextPlacement[1],
    cfm_sav::Render_HUD_EditionMode_kDMProgressTextPlacement[2]};
// The star and the number on it are placed separately, by this array and the two that follow.
HudItemPosition kFlourishBigStarPlacement[3] = {cfm_sav::Render_HUD_kFlourishBigStarPlacement[0],
                                                cfm_sav::Render_HUD_kFlourishBigStarPlacement[1],
                                                cfm_sav::Render_HUD_kFlourishBigStarPlacement[2]};
// One-digit and two-digit numbers have their own placements, so a number going from 9 to 10
// changes arrays. The reader makes that choice from the digit count.
HudItemPosition kFlourishBigStarTextPlacement1Digit[3] = {
    cfm_sav::Render_HUD_kFlourishBigStarTextPlacement1Digit[0],
    cfm_sav::Render_HUD_kFlourishBigStarTextPlacement1Digit[1],
    cfm_sav::Render_HUD_kFlourishBigStarTextPlacement1Digit[2]};
// There is no array for three digits, so a reader showing 100 or more has to settle on one of
// these two.
HudItemPosition kFlourishBigStarTextPlacement2Digits[3] = {
    cfm_sav::Render_HUD_kFlourishBigStarTextPlacement2Digits[0],
    cfm_sav::Render_HUD_kFlourishBigStarTextPlacement2Digits[1],
    cfm_sav::Render_HUD_kFlourishBigStarTextPlacement2Digits[2]};
HudItemPosition kFlourishMeterPlacement[3] = {cfm_sav::Render_HUD_kFlourishMeterPlacement[0],
                                              cfm_sav::Render_HUD_kFlourishMeterPlacement[1],
                                              cfm_sav::Render_HUD_kFlourishMeterPlacement[2]};
// Independent of kGroovyNamePlacement2 below: they are two arrays of three, not one run of six, so
// an index past 2 must not be used to reach the second.
HudItemPosition kGroovyNamePlacement[3] = {cfm_sav::Render_HUD_kGroovyNamePlacement[0],
                                           cfm_sav::Render_HUD_kGroovyNamePlacement[1],
                                           cfm_sav::Render_HUD_kGroovyNamePlacement[2]};
HudItemPosition kGroovyNamePlacement2[3] = {cfm_sav::Render_HUD_kGroovyNamePlacement2[0],
                                            cfm_sav::Render_HUD_kGroovyNamePlacement2[1],
                                            cfm_sav::Render_HUD_kGroovyNamePlacement2[2]};
// Placement only; the bubble's pictures are the slots from 42 in the texture table.
HudItemPosition kKaraokeBubblePlacement[3] = {cfm_sav::Render_HUD_kKaraokeBubblePlacement[0],
                                              cfm_sav::Render_HUD_kKaraokeBubblePlacement[1],
                                              cfm_sav::Render_HUD_kKaraokeBubblePlacement[2]};
// The matching message colours are kKaraokeDuetColor, kKaraokeP1Color and kKaraokeP2Color further
// down.
HudItemPosition kKaraokeMsgPlacement[3] = {cfm_sav::Render_HUD_kKaraokeMsgPlacement[0],
                                           cfm_sav::Render_HUD_kKaraokeMsgPlacement[1],
                                           cfm_sav::Render_HUD_kKaraokeMsgPlacement[2]};
HudItemPosition kLowBatteryPlacement[3] = {cfm_sav::Render_HUD_kLowBatteryPlacement[0],
                                           cfm_sav::Render_HUD_kLowBatteryPlacement[1],
                                           cfm_sav::Render_HUD_kLowBatteryPlacement[2]};
// One placement array serves the whole volume display, whose frame, full and empty pictures are
// separate textures.
HudItemPosition kMicVolumePlacement[3] = {cfm_sav::Render_HUD_kMicVolumePlacement[0],
                                          cfm_sav::Render_HUD_kMicVolumePlacement[1],
                                          cfm_sav::Render_HUD_kMicVolumePlacement[2]};
// Icons and names are placed apart, so a shift of the names needs the same shift here to keep them
// lined up.
HudItemPosition kPlayerNamesIconPlacement[3] = {cfm_sav::Render_HUD_kPlayerNamesIconPlacement[0],
                                                cfm_sav::Render_HUD_kPlayerNamesIconPlacement[1],
                                                cfm_sav::Render_HUD_kPlayerNamesIconPlacement[2]};
HudItemPosition kPlayerNamesPlacement[3] = {cfm_sav::Render_HUD_kPlayerNamesPlacement[0],
                                            cfm_sav::Render_HUD_kPlayerNamesPlacement[1],
                                            cfm_sav::Render_HUD_kPlayerNamesPlacement[2]};
// A second set for the names alone; the icon array has no such counterpart, so check the icons
// when changing this one.
HudItemPosition kPlayerNamesPlacementDance[3] = {cfm_sav::Render_HUD_kPlayerNamesPlacementDance[0],
                                                 cfm_sav::Render_HUD_kPlayerNamesPlacementDance[1],
                                                 cfm_sav::Render_HUD_kPlayerNamesPlacementDance[2]};
HudItemPosition kPlayerTagPlacement[3] = {cfm_sav::Render_HUD_kPlayerTagPlacement[0],
                                          cfm_sav::Render_HUD_kPlayerTagPlacement[1],
                                          cfm_sav::Render_HUD_kPlayerTagPlacement[2]};
// The End set is defined before the plain one because the list is alphabetical; the order says
// nothing about which is used first.
HudItemPosition kSabotageIconEndPlacement[3] = {cfm_sav::Render_HUD_kSabotageIconEndPlacement[0],
                                                cfm_sav::Render_HUD_kSabotageIconEndPlacement[1],
                                                cfm_sav::Render_HUD_kSabotageIconEndPlacement[2]};
HudItemPosition kSabotageIconPlacement[3] = {cfm_sav::Render_HUD_kSabotageIconPlacement[0],
                                             cfm_sav::Render_HUD_kSabotageIconPlacement[1],
                                             cfm_sav::Render_HUD_kSabotageIconPlacement[2]};
// The colours that go with this placement are kStartCountDownGoColor and
// kStartCountDownGoOutlineColor, the last ones in the file.
HudItemPosition kStartCountDownGoPlacement[3] = {cfm_sav::Render_HUD_kStartCountDownGoPlacement[0],
                                                 cfm_sav::Render_HUD_kStartCountDownGoPlacement[1],
                                                 cfm_sav::Render_HUD_kStartCountDownGoPlacement[2]};
// Left and right are tuned separately and neither is mirrored from the other, so a symmetrical
// change has to be made in both.
HudItemPosition kTrainerLeftAlone[3] = {cfm_sav::Render_HUD_kTrainerLeftAlone[0],
                                        cfm_sav::Render_HUD_kTrainerLeftAlone[1],
                                        cfm_sav::Render_HUD_kTrainerLeftAlone[2]};
HudItemPosition kTrainerRightAlone[3] = {cfm_sav::Render_HUD_kTrainerRightAlone[0],
                                         cfm_sav::Render_HUD_kTrainerRightAlone[1],
                                         cfm_sav::Render_HUD_kTrainerRightAlone[2]};

// The colours from here on are single writable objects, each copied from one constant. Code that
// runs during the static initialisation of another source file should not rely on them, as C++
// sets no order between files for dynamic initialisation.
tARGB COMBO_MOVE_NAME_TEXT_COLOR = cfm_sav::FE_HUD_COMBO_MOVE_NAME_TEXT_COLOR;
tARGB COMBO_MOVE_NAME_TEXT_OUTLINE_COLOR = cfm_sav::FE_HUD_COMBO_MOVE_NAME_TEXT_OUTLINE_COLOR;
// The feedback colours come as two parallel lists of 25: an outline here and a text colour of the
// same suffix further down. A new kind of feedback needs an entry in both, or its text and outline
// cannot be tuned together.
tARGB DANCE_FEEDBACK_OUTLINE_COLOR_COMBO_FEEDBACK_FAILED =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_OUTLINE_COLOR_COMBO_FEEDBACK_FAILED;
tARGB DANCE_FEEDBACK_OUTLINE_COLOR_COMBO_FEEDBACK_OK =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_OUTLINE_COLOR_COMBO_FEEDBACK_OK;
tARGB DANCE_FEEDBACK_OUTLINE_COLOR_COMBO_FEEDBACK_PERFECT =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_OUTLINE_COLOR_COMBO_FEEDBACK_PERFECT;
// The five combo name colours are separate variables, not an array. Picking one by number takes a
// switch or a table in the reader, and stepping a pointer from the first to the second is not
// valid.
tARGB DANCE_FEEDBACK_OUTLINE_COLOR_COMBO_NAME_1 =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_OUTLINE_COLOR_COMBO_NAME_1;
tARGB DANCE_FEEDBACK_OUTLINE_COLOR_COMBO_NAME_2 =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_OUTLINE_COLOR_COMBO_NAME_2;
tARGB DANCE_FEEDBACK_OUTLINE_COLOR_COMBO_NAME_3 =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_OUTLINE_COLOR_COMBO_NAME_3;
tARGB DANCE_FEEDBACK_OUTLINE_COLOR_COMBO_NAME_4 =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_OUTLINE_COLOR_COMBO_NAME_4;
tARGB DANCE_FEEDBACK_OUTLINE_COLOR_COMBO_NAME_5 =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_OUTLINE_COLOR_COMBO_NAME_5;
// The hints for change, combo and move each have a colour, independent of the combo and groovy
// colours even where the words match.
tARGB DANCE_FEEDBACK_OUTLINE_COLOR_EDITION_HINT_CHANGE =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_OUTLINE_COLOR_EDITION_HINT_CHANGE;
tARGB DANCE_FEEDBACK_OUTLINE_COLOR_EDITION_HINT_COMBO =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_OUTLINE_COLOR_EDITION_HINT_COMBO;
tARGB DANCE_FEEDBACK_OUTLINE_COLOR_EDITION_HINT_MOVE =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_OUTLINE_COLOR_EDITION_HINT_MOVE;
// The three flourish levels are listed by name, not by rank, so do not read a scale from their
// order.
tARGB DANCE_FEEDBACK_OUTLINE_COLOR_FLOURISH_LEVEL_CHILLIN =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_OUTLINE_COLOR_FLOURISH_LEVEL_CHILLIN;
tARGB DANCE_FEEDBACK_OUTLINE_COLOR_FLOURISH_LEVEL_LUMINARO =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_OUTLINE_COLOR_FLOURISH_LEVEL_LUMINARO;
tARGB DANCE_FEEDBACK_OUTLINE_COLOR_FLOURISH_LEVEL_ON_FIRE =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_OUTLINE_COLOR_FLOURISH_LEVEL_ON_FIRE;
// Also alphabetical: awesome, bad, nice, OK. A reader that grades a result must name the colour it
// wants and not count along this list.
tARGB DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_FEEDBACK_AWESOME =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_FEEDBACK_AWESOME;
tARGB DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_FEEDBACK_BAD =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_FEEDBACK_BAD;
tARGB DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_FEEDBACK_NICE =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_FEEDBACK_NICE;
tARGB DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_FEEDBACK_OK =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_FEEDBACK_OK;
// One colour covers the groovy name itself, whatever the result, while the results have the four
// colours above.
tARGB DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_NAME =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_NAME;
// Practice has its own six results, among them fast, slow and offbeat, which the normal feedback
// lacks. BAD exists in both sets, so changing one leaves the other as it was.
tARGB DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_PRACTICE_BAD =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_PRACTICE_BAD;
tARGB DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_PRACTICE_FAST =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_PRACTICE_FAST;
tARGB DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_PRACTICE_GOOD =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_PRACTICE_GOOD;
// NONE is a colour like the rest and not a marker for missing text.
tARGB DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_PRACTICE_NONE =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_PRACTICE_NONE;
tARGB DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_PRACTICE_OFFBEAT =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_PRACTICE_OFFBEAT;
tARGB DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_PRACTICE_SLOW =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_OUTLINE_COLOR_GROOVY_PRACTICE_SLOW;
// Start of the text half of the feedback colours, in the same order as the outlines: this one
// pairs with the outline whose suffix is COMBO_FEEDBACK_FAILED.
tARGB DANCE_FEEDBACK_TEXT_COLOR_COMBO_FEEDBACK_FAILED =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_TEXT_COLOR_COMBO_FEEDBACK_FAILED;
tARGB DANCE_FEEDBACK_TEXT_COLOR_COMBO_FEEDBACK_OK =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_TEXT_COLOR_COMBO_FEEDBACK_OK;
tARGB DANCE_FEEDBACK_TEXT_COLOR_COMBO_FEEDBACK_PERFECT =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_TEXT_COLOR_COMBO_FEEDBACK_PERFECT;
// Keep the number in step with the outline list, so that name 3 is drawn with text colour 3 and
// outline colour 3.
tARGB DANCE_FEEDBACK_TEXT_COLOR_COMBO_NAME_1 =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_TEXT_COLOR_COMBO_NAME_1;
tARGB DANCE_FEEDBACK_TEXT_COLOR_COMBO_NAME_2 =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_TEXT_COLOR_COMBO_NAME_2;
tARGB DANCE_FEEDBACK_TEXT_COLOR_COMBO_NAME_3 =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_TEXT_COLOR_COMBO_NAME_3;
tARGB DANCE_FEEDBACK_TEXT_COLOR_COMBO_NAME_4 =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_TEXT_COLOR_COMBO_NAME_4;
tARGB DANCE_FEEDBACK_TEXT_COLOR_COMBO_NAME_5 =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_TEXT_COLOR_COMBO_NAME_5;
tARGB DANCE_FEEDBACK_TEXT_COLOR_EDITION_HINT_CHANGE =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_TEXT_COLOR_EDITION_HINT_CHANGE;
tARGB DANCE_FEEDBACK_TEXT_COLOR_EDITION_HINT_COMBO =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_TEXT_COLOR_EDITION_HINT_COMBO;
tARGB DANCE_FEEDBACK_TEXT_COLOR_EDITION_HINT_MOVE =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_TEXT_COLOR_EDITION_HINT_MOVE;
tARGB DANCE_FEEDBACK_TEXT_COLOR_FLOURISH_LEVEL_CHILLIN =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_TEXT_COLOR_FLOURISH_LEVEL_CHILLIN;
tARGB DANCE_FEEDBACK_TEXT_COLOR_FLOURISH_LEVEL_LUMINARO =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_TEXT_COLOR_FLOURISH_LEVEL_LUMINARO;
tARGB DANCE_FEEDBACK_TEXT_COLOR_FLOURISH_LEVEL_ON_FIRE =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_TEXT_COLOR_FLOURISH_LEVEL_ON_FIRE;
// To keep the text readable, change these four together with their outlines, which are tuned
// separately.
tARGB DANCE_FEEDBACK_TEXT_COLOR_GROOVY_FEEDBACK_AWESOME =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_TEXT_COLOR_GROOVY_FEEDBACK_AWESOME;
tARGB DANCE_FEEDBACK_TEXT_COLOR_GROOVY_FEEDBACK_BAD =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_TEXT_COLOR_GROOVY_FEEDBACK_BAD;
tARGB DANCE_FEEDBACK_TEXT_COLOR_GROOVY_FEEDBACK_NICE =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_TEXT_COLOR_GROOVY_FEEDBACK_NICE;
tARGB DANCE_FEEDBACK_TEXT_COLOR_GROOVY_FEEDBACK_OK =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_TEXT_COLOR_GROOVY_FEEDBACK_OK;
tARGB DANCE_FEEDBACK_TEXT_COLOR_GROOVY_NAME =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_TEXT_COLOR_GROOVY_NAME;
tARGB DANCE_FEEDBACK_TEXT_COLOR_GROOVY_PRACTICE_BAD =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_TEXT_COLOR_GROOVY_PRACTICE_BAD;
tARGB DANCE_FEEDBACK_TEXT_COLOR_GROOVY_PRACTICE_FAST =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_TEXT_COLOR_GROOVY_PRACTICE_FAST;
tARGB DANCE_FEEDBACK_TEXT_COLOR_GROOVY_PRACTICE_GOOD =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_TEXT_COLOR_GROOVY_PRACTICE_GOOD;
tARGB DANCE_FEEDBACK_TEXT_COLOR_GROOVY_PRACTICE_NONE =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_TEXT_COLOR_GROOVY_PRACTICE_NONE;
tARGB DANCE_FEEDBACK_TEXT_COLOR_GROOVY_PRACTICE_OFFBEAT =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_TEXT_COLOR_GROOVY_PRACTICE_OFFBEAT;
tARGB DANCE_FEEDBACK_TEXT_COLOR_GROOVY_PRACTICE_SLOW =
    cfm_sav::FE_HUD_DanceFeedback_DANCE_FEEDBACK_TEXT_COLOR_GROOVY_PRACTICE_SLOW;
// The number on the big star has one colour per player, while its placements are split by digit
// count; the two choices are independent.
tARGB FLOURISH_BIG_STAR_TEXT_COLOR_PLAYER_1 =
    cfm_sav::FE_HUD_Flourish_FLOURISH_BIG_STAR_TEXT_COLOR_PLAYER_1;
tARGB FLOURISH_BIG_STAR_TEXT_COLOR_PLAYER_2 =
    cfm_sav::FE_HUD_Flourish_FLOURISH_BIG_STAR_TEXT_COLOR_PLAYER_2;
// Grow and shrink each have a start and an end tint, for the star and for the text. END is listed
// before START throughout, so take care not to swap them when editing.
tARGB FLOURISH_GROW_STAR_TINT_END = cfm_sav::FE_HUD_Flourish_FLOURISH_GROW_STAR_TINT_END;
tARGB FLOURISH_GROW_STAR_TINT_START = cfm_sav::FE_HUD_Flourish_FLOURISH_GROW_STAR_TINT_START;
tARGB FLOURISH_GROW_TEXT_TINT_END = cfm_sav::FE_HUD_Flourish_FLOURISH_GROW_TEXT_TINT_END;
tARGB FLOURISH_GROW_TEXT_TINT_START = cfm_sav::FE_HUD_Flourish_FLOURISH_GROW_TEXT_TINT_START;
// Shrinking has its own pair and does not reuse the grow tints reversed. For the tint to carry on
// without a jump, the end of growing and the start of shrinking must hold the same colour.
tARGB FLOURISH_SHRINK_STAR_TINT_END = cfm_sav::FE_HUD_Flourish_FLOURISH_SHRINK_STAR_TINT_END;
tARGB FLOURISH_SHRINK_STAR_TINT_START = cfm_sav::FE_HUD_Flourish_FLOURISH_SHRINK_STAR_TINT_START;
tARGB FLOURISH_SHRINK_TEXT_TINT_END = cfm_sav::FE_HUD_Flourish_FLOURISH_SHRINK_TEXT_TINT_END;
tARGB FLOURISH_SHRINK_TEXT_TINT_START = cfm_sav::FE_HUD_Flourish_FLOURISH_SHRINK_TEXT_TINT_START;
// The name colours come from the FE_HUD group, whereas the name placements above come from
// Render_HUD, so the two are found in different places among the constants.
tARGB PLAYER_NAMES_OUTLINE_COLOR = cfm_sav::FE_HUD_PLAYER_NAMES_OUTLINE_COLOR;
tARGB PLAYER_NAMES_TEXT_COLOR = cfm_sav::FE_HUD_PLAYER_NAMES_TEXT_COLOR;
// Good and bad differ in both text and outline, so a state needs its two colours switched
// together.
tARGB kDMProgressTextColorBad = cfm_sav::Render_HUD_EditionMode_kDMProgressTextColorBad;
tARGB kDMProgressTextColorGood = cfm_sav::Render_HUD_EditionMode_kDMProgressTextColorGood;
tARGB kDMProgressTextOutlineColorBad =
    cfm_sav::Render_HUD_EditionMode_kDMProgressTextOutlineColorBad;
tARGB kDMProgressTextOutlineColorGood =
    cfm_sav::Render_HUD_EditionMode_kDMProgressTextOutlineColorGood;
// This constant repeats its group name, so the source reads KaraokeLyrics twice; that is the full
// name and not a slip.
tARGB kHUD_KaraokeLyrics_CurLineColor =
    cfm_sav::Render_HUD_KaraokeLyrics_kHUD_KaraokeLyrics_CurLineColor;
// Two families, LU and OF, each with a Bar and a Tex colour. They are told apart by two letters
// only, so check the pair when copying a line.
tARGB kKFXColorLUBar = cfm_sav::Render_HUD_KaraokeMomentumFX_kKFXColorLUBar;
tARGB kKFXColorLUTex = cfm_sav::Render_HUD_KaraokeMomentumFX_kKFXColorLUTex;
tARGB kKFXColorOFBar = cfm_sav::Render_HUD_KaraokeMomentumFX_kKFXColorOFBar;
tARGB kKFXColorOFTex = cfm_sav::Render_HUD_KaraokeMomentumFX_kKFXColorOFTex;
// The chunk colours cover two separate matters, the result (average, bad, good) and the singer
// (duet, first, second player).
tARGB kKaraokeChunkAvgColor = cfm_sav::Render_HUD_KaraokeChunks_kKaraokeChunkAvgColor;
// The spelling Badolor is shared by the global and its constant, so renaming one means changing
// the other and every user.
tARGB kKaraokeChunkBadolor = cfm_sav::Render_HUD_KaraokeChunks_kKaraokeChunkBadolor;
tARGB kKaraokeChunkDuetColor = cfm_sav::Render_HUD_KaraokeChunks_kKaraokeChunkDuetColor;
tARGB kKaraokeChunkGoodColor = cfm_sav::Render_HUD_KaraokeChunks_kKaraokeChunkGoodColor;
// Not the same as kKaraokeP1Color below, which comes from the KaraokeMsg group; recolouring a
// player everywhere means changing both.
tARGB kKaraokeChunkP1Color = cfm_sav::Render_HUD_KaraokeChunks_kKaraokeChunkP1Color;
tARGB kKaraokeChunkP2Color = cfm_sav::Render_HUD_KaraokeChunks_kKaraokeChunkP2Color;
tARGB kKaraokeChunksBackground = cfm_sav::Render_HUD_KaraokeChunks_kKaraokeChunksBackground;
tARGB kKaraokeChunksLines = cfm_sav::Render_HUD_KaraokeChunks_kKaraokeChunksLines;
// With the two player colours below, this makes a set of three in the shape SingerColour takes:
// first, second, both.
tARGB kKaraokeDuetColor = cfm_sav::Render_HUD_KaraokeMsg_kKaraokeDuetColor;
tARGB kKaraokeLyricsBackground = cfm_sav::Render_HUD_KaraokeLyrics_kKaraokeLyricsBackground;
tARGB kKaraokeP1Color = cfm_sav::Render_HUD_KaraokeMsg_kKaraokeP1Color;
tARGB kKaraokeP2Color = cfm_sav::Render_HUD_KaraokeMsg_kKaraokeP2Color;
tARGB kStartCountDownGoColor = cfm_sav::Render_HUD_StartCountDownGo_kStartCountDownGoColor;
tARGB kStartCountDownGoOutlineColor =
    cfm_sav::Render_HUD_StartCountDownGo_kStartCountDownGoOutlineColor;

// Passes straight through to FastSin, so the angle's unit, its range and the accuracy are those of
// FastSin. HUD code that calls this follows along if the sine is ever exchanged here.
float HUDSin(float x) {
    return FastSin(x);
}
