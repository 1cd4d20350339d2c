/*
 * Turns dance state into the words and levels that the game natives work with: a step direction, a
 * groovy status and a profile's style level, each with a fixed answer for input outside its table.
 */
#include "ui/natives/game_natives_support.h"

namespace gamenatives {

const char* HeadingName(const t2Vector& direction) {
    struct Heading {
        float x;
        float y;
        const char* name;
    };
    static constexpr Heading kHeadings[] = {
        {0.0f, 1.0f, "forward"},
        {1.0f, 0.0f, "right"},
        {0.0f, -1.0f, "backward"},
        {-1.0f, 0.0f, "left"},
    };
    for (const Heading& heading : kHeadings) {
        // The floats are compared exactly: (0, 1) gives "forward", but (0, 0.99) or a diagonal
        // matches no row and ends as "none".
        if (direction.x == heading.x && direction.y == heading.y) {
            return heading.name;
        }
    }
    return "none";
}

const char* GroovyFeedbackName(int32_t status, bool validTarget) {
    switch (status) {
        case 0:
            // No groovy of the player's own: wrong when one is expected.
            return validTarget ? "wrong" : "none";
        case 1:
            return "ok";
        case 2:
            return "wrong";
        case 3:
            return "toofast";
        case 4:
            return "tooslow";
        case 5:
            return "offbeat";
        case 6:
            return "none";
        // This takes in -1, which iFEGameLinks::GetGroovyStatus gives for a dancer without a move
        // manager.
        default:
            return "";
    }
}

int32_t ProfileStyleLevel(int32_t slot, int32_t style) {
    // Both indices are checked before they reach the stats array.
    if (slot < 0 || slot >= kProfileSlotCount || style < 0 || style >= kBEDanceStyleCount) {
        return kSkillLevelStart;
    }
    return static_cast<int32_t>(cCommonBE::Data.persist.stats[slot].styleLevel[style]);
}

}  // namespace gamenatives
