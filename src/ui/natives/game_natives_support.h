#pragma once

// Small helpers shared by the "Game" natives' files: argument reading by
// position, index checks of values from movies and show records, and the
// texts of the dancers' feedback.

#include <cstdint>

#include "core/math/Vector2.h"
#include "gamedata/backend/CommonBE.h"
#include "ui/natives/cVexBaseCmdTranslator.h"
#include "ui/vex/VexObject.h"

namespace gamenatives {

inline VexValue* Undefined() {
    return VexExtObject::GetUndefinedValue();
}

inline int32_t IntArgument(int32_t index) {
    return cVexBaseCmdTranslator::GetVexInt(cVexBaseCmdTranslator::GetVexValue(index), nullptr);
}

inline bool BoolArgument(int32_t index) {
    return cVexBaseCmdTranslator::GetVexBool(cVexBaseCmdTranslator::GetVexValue(index), nullptr);
}

inline float FloatArgument(int32_t index) {
    return cVexBaseCmdTranslator::GetVexFloat(cVexBaseCmdTranslator::GetVexValue(index), nullptr);
}

inline bool IsDancer(int32_t dancer) {
    return dancer == 0 || dancer == 1;
}

// "forward", "right", "backward" or "left" for the four unit steps, exactly;
// "none" for anything else.
const char* HeadingName(const t2Vector& direction);
// The feedback word of a groovy status; `validTarget` decides status 0.
const char* GroovyFeedbackName(int32_t status, bool validTarget);
// The level of profile `slot` in dance style `style` (0..2); the starting
// level for a slot or style outside the tables.
int32_t ProfileStyleLevel(int32_t slot, int32_t style);

}  // namespace gamenatives
