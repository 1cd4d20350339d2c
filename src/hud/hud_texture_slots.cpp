// The HUD texture slots of hud.big: containers in load order, each with its
// textures in registration order (which decides the ids the renderer hands
// out).

#include "hud/HUDMan.h"

namespace {

// A decimal digit is its own slot number, so 7 is drawn with slot 7; the comma, dot and star
// follow at 10 to 12. Moving these slots would break any digit lookup built on that.
constexpr tHUDTextureSlot kComboPoints[] = {
    {0, "Combo0"},      {1, "Combo1"},    {2, "Combo2"},     {3, "Combo3"}, {4, "Combo4"},
    {5, "Combo5"},      {6, "Combo6"},    {7, "Combo7"},     {8, "Combo8"}, {9, "Combo9"},
    {10, "ComboComma"}, {11, "ComboDot"}, {12, "ComboStar"},
};
// The frame comes first, then the full and the empty picture, in slots 13 to 15.
constexpr tHUDTextureSlot kMicVolume[] = {
    {13, "frame"},
    {14, "full"},
    {15, "empty"},
};
constexpr tHUDTextureSlot kMicVolumeIcon[] = {
    {16, "MicVolumeIcon"},
};
// Slots are not in rising order here: 37 and 38 come before 36, and 20 and 21 close the list. Keep
// the rows in place, since sorting them would change the registration order. The PlayerPie names
// count down while slots count up, so PlayerPie0n is slot 32 - n: PlayerPie02 is 30.
constexpr tHUDTextureSlot kKaraoke[] = {
    {17, "PitchIndicator"},
    {18, "ProgressBar"},
    {19, "WhiteBar"},
    {22, "Player1"},
    {23, "Player2"},
    {24, "PlayerBoth"},
    {25, "PlayerPie07"},
    {26, "PlayerPie06"},
    {27, "PlayerPie05"},
    {28, "PlayerPie04"},
    {29, "PlayerPie03"},
    {30, "PlayerPie02"},
    {31, "PlayerPie01"},
    {32, "PlayerPie00"},
    {33, "LyricsBackground"},
    {34, "Circle"},
    {35, "Border"},
    {37, "momentum_onfire"},
    {38, "momentum_luminaro"},
    {36, "border_sabotage"},
    {39, "border_momentum"},
    {20, "Player1_top"},
    {21, "Player2_top"},
};
// These slots match kStar1 and kStar2 in the karaoke drawing header, so change both together.
constexpr tHUDTextureSlot kKaraokestars[] = {
    {40, "star_1"},
    {41, "star_2"},
};
// The pie pictures are numbered from 1, so Pie n is slot 43 + n: Pie01 is 44 and Pie16 is 59.
constexpr tHUDTextureSlot kKaraokecombos[] = {
    {42, "KaraokeBubble_Combo1"}, {43, "KaraokeBubble_Combo3"}, {44, "KaraokeBubble_Pie01"},
    {45, "KaraokeBubble_Pie02"},  {46, "KaraokeBubble_Pie03"},  {47, "KaraokeBubble_Pie04"},
    {48, "KaraokeBubble_Pie05"},  {49, "KaraokeBubble_Pie06"},  {50, "KaraokeBubble_Pie07"},
    {51, "KaraokeBubble_Pie08"},  {52, "KaraokeBubble_Pie09"},  {53, "KaraokeBubble_Pie10"},
    {54, "KaraokeBubble_Pie11"},  {55, "KaraokeBubble_Pie12"},  {56, "KaraokeBubble_Pie13"},
    {57, "KaraokeBubble_Pie14"},  {58, "KaraokeBubble_Pie15"},  {59, "KaraokeBubble_Pie16"},
};
// The names meter_empty and meter_progress occur again in the next table with other slots, so a
// name identifies a texture only within its container.
constexpr tHUDTextureSlot kChargeMeter[] = {
    {60, "meter_empty"},
    {61, "meter_progress"},
    {62, "meter_full"},
};
// Apart from the star, each picture has a _p2 partner in the slot right after it, such as 64 and
// 65 for the segment.
constexpr tHUDTextureSlot kChargeMeter03[] = {
    {63, "meter_star"},      {64, "meter_segment"},     {65, "meter_segment_p2"},
    {66, "meter_progress"},  {67, "meter_progress_p2"}, {68, "meter_locked"},
    {69, "meter_locked_p2"}, {70, "meter_empty"},       {71, "meter_empty_p2"},
    {72, "meter_rim"},       {73, "meter_rim_p2"},
};
constexpr tHUDTextureSlot kFlourishMeter[] = {
    {74, "gauge_rim"},     {75, "gauge_full"},  {76, "gauge_luminaro"}, {77, "gauge_onfire"},
    {78, "gauge_chillin"}, {79, "bg_luminaro"}, {80, "bg_onfire"},      {81, "bg_chillin"},
};
// Slot 82 is kSabotageGiver. The icons start at 83, so kind k is slot 83 + k: kind 3 is 86, the
// itching powder, and the last kind, 12, is 95.
constexpr tHUDTextureSlot kSabotageicons[] = {
    {82, "sabotage_marisa"},    {83, "sabotage_SugarRush"},     {84, "sabotage_CameraShake"},
    {85, "sabotage_StopMusic"}, {86, "sabotage_ItchingPowder"}, {87, "sabotage_PhotoFlash"},
    {88, "sabotage_Glue"},      {89, "sabotage_InkSpill"},      {90, "sabotage_BlankPage"},
    {91, "sabotage_Mute"},      {92, "sabotage_PitchShift"},    {93, "sabotage_ACapella"},
    {94, "sabotage_Echo"},      {95, "sabotage_Flash"},
};
constexpr tHUDTextureSlot kFlourishElements[] = {
    {96, "star_now"},
};
// The six ball pictures are registered in a different order from their slots, 101 first and 97
// last; the base pictures then run in order from 103.
constexpr tHUDTextureSlot kMetronome[] = {
    {101, "metronome_ball_normal"},  {100, "metronome_ball_bad"},
    {99, "metronome_ball_minus"},    {98, "metronome_ball_plus"},
    {102, "metronome_ball_average"}, {97, "metronome_ball_good"},
    {103, "metronome_base"},         {104, "metronome_base_p2"},
    {105, "metronome_base_pulse"},   {106, "metronome_base_pulse_p2"},
    {107, "metronome_base_ring"},    {108, "metronome_base_ring_p2"},
    {109, "metronome_base_demi"},
};
// The pie steps run from 124, so combo_pie_n is slot 124 + n and step 16 is 140. The name
// combo_pie_00 is listed twice, which gives the same picture name slots 124 and 145.
constexpr tHUDTextureSlot kComboElements[] = {
    {110, "combo_icon_bad"},      {111, "combo_icon_good"},        {112, "combo_icon_dot"},
    {113, "combo_icon_spin"},     {114, "combo_icon_jump"},        {115, "combo_icon_clap"},
    {116, "combo_icon_up"},       {117, "combo_icon_down"},        {118, "combo_icon_away"},
    {119, "combo_icon_star_1"},   {120, "combo_icon_star_2"},      {121, "combo_icon_star_3"},
    {122, "combo_icon_star_4"},   {123, "combo_icon_star_5"},      {124, "combo_pie_00"},
    {125, "combo_pie_01"},        {126, "combo_pie_02"},           {127, "combo_pie_03"},
    {128, "combo_pie_04"},        {129, "combo_pie_05"},           {130, "combo_pie_06"},
    {131, "combo_pie_07"},        {132, "combo_pie_08"},           {133, "combo_pie_09"},
    {134, "combo_pie_10"},        {135, "combo_pie_11"},           {136, "combo_pie_12"},
    {137, "combo_pie_13"},        {138, "combo_pie_14"},           {139, "combo_pie_15"},
    {140, "combo_pie_16"},        {141, "combo_circle_bad"},       {142, "combo_circle_good"},
    {143, "combo_circle_normal"}, {144, "combo_circle_normal_p2"}, {145, "combo_pie_00"},
};
// Bad comes before good for both the meter and its progress, so each good slot is the bad one plus
// 1.
constexpr tHUDTextureSlot kEditorMeter[] = {
    {146, "meter_bad"},
    {147, "meter_good"},
    {148, "progress_bad"},
    {149, "progress_good"},
};

// Each count is written by hand and must equal the rows of its table; adding a texture means
// raising it too. The counts add up to 150, which covers slots 0 to 149 once each.
constexpr tHUDTextureContainer kContainers[] = {
    {"ComboPoints.gsh", kComboPoints, 13},          {"MicVolume.gsh", kMicVolume, 3},
    {"MicVolumeIcon.gsh", kMicVolumeIcon, 1},       {"Karaoke.gsh", kKaraoke, 23},
    {"karaoke_stars.gsh", kKaraokestars, 2},        {"karaoke_combos.gsh", kKaraokecombos, 18},
    {"ChargeMeter.gsh", kChargeMeter, 3},           {"ChargeMeter03.gsh", kChargeMeter03, 11},
    {"FlourishMeter.gsh", kFlourishMeter, 8},       {"sabotage_icons.gsh", kSabotageicons, 14},
    {"FlourishElements.gsh", kFlourishElements, 1}, {"metronome.gsh", kMetronome, 13},
    {"ComboElements.gsh", kComboElements, 36},      {"EditorMeter.gsh", kEditorMeter, 4},
};

}  // namespace

// The count follows the table by itself, 14 at present, so a new container needs no change here.
int HUDTextureContainerCount() {
    return static_cast<int>(sizeof kContainers / sizeof kContainers[0]);
}

// The index goes straight into the table, so callers keep it from 0 to HUDTextureContainerCount()
// - 1. The reference is to constant data that lasts for the run.
const tHUDTextureContainer& HUDTextureContainer(int index) {
    return kContainers[index];
}
