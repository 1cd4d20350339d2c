#pragma once

// A character's figure posed by one of her logical animations from a bank
// the way mkdisc builds it, as the game poses her model every frame.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "characters/anim/AIAnimEventMap.h"
#include "characters/model/AnimModel.h"
#include "figure.h"
#include "gamedata/characters/CharacterTypes.h"

namespace motion_test {

// The bank that mkdisc writes as `member` ("data/char/girl.afb") from the
// content folder's anims/; empty, with a test failure, when it is missing.
std::vector<uint8_t> BuiltAnimBank(const std::string& content, const std::string& member);

// Plays `anim` on a model of `figure`, with the bank `image` (read in
// place) as the database's first source and `character`'s animation
// filter, for `frames` updates of one frame each, and hands the posed model
// to `posed` after each. Runs on a machine with the engine's heap; returns its exit code.
int PlayOnFigure(const mdfgen::Figure& figure, std::vector<uint8_t>& image, eCharacter character,
                 tAIAnimID anim, int frames, const std::function<void(const cAnimModel&)>& posed);

// The angle in degrees between two rotations.
double TurnBetween(const tquat& a, const tquat& b);

// How far (degrees) the bone turned furthest from its bind pose is turned.
double FurthestTurn(const cAnimModel& model);

}  // namespace motion_test
