#pragma once

// Actions between their source form and their three words: word 0 the
// track, project and voice mask (set by the caller), word 1 the operation
// and operand kinds, word 2 the operands.

#include <cstdint>
#include <string>
#include <vector>

#include "music_source.h"

namespace musicmap {

// False with a reason when the words name no action or a value does not fit
// its field. A goto's node name is left in `action->node`.
bool EncodeAction(const std::vector<std::string>& words, ActionSource* action, std::string* reason);

// The source form of an action's words 1 and 2 (node numbers as "n<index>").
std::string DecodeAction(uint32_t word1, uint32_t word2);

}  // namespace musicmap
