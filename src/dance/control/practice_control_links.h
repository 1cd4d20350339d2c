#pragma once

// What the practice control asks of the game beyond its character and the
// controls' game seam: the first input's pad (pad left and right turn the
// dancer), the current event's skip, turning the character and the
// classifier labels forbidden on the dancer's remote. The stand-in turns
// the character and changes its remote's labels itself, reads no pad and
// skips nothing; the game flow installs the rest.

#include <cstdint>

class cRider;

class iPracticeControlLinks {
public:
    virtual ~iPracticeControlLinks() = default;

    // The held flag of raw value `value` of the application's first input's
    // pad; false when the pad delivered no more than `value` values.
    virtual bool firstPadHeld(int32_t /*value*/) const { return false; }
    // Asks the current game event to skip (the timelines are nearly full).
    virtual void skipCurrentEvent() {}
    // Turns the character by `radians` about the vertical axis.
    virtual void rotate(cRider* rider, float radians);
    // Forbids or allows a classifier label on the character's remote (only
    // a local human's brain has one).
    virtual void forbidLabel(cRider* rider, int32_t label, bool forbidden);
};

iPracticeControlLinks& PracticeControlLinks();
// Installs `links` (borrowed); null puts the stand-in back.
void SetPracticeControlLinks(iPracticeControlLinks* links);
