#pragma once

// The timing mode of adfgen: a bank that holds every game-animation name of
// one group with a frame count by clip kind and no channels (one part of
// class 0, one empty chunk), so that clip clocks, loops and ends run before
// any character can be drawn. Its text source, one directive a line ('#'
// starts a comment):
//   bank data/char/girl.afb    the bank's member name in the archive
//   names GIRL_                every name that starts with this, in list order
//   tempo 120                  beats per minute for lengths given in beats
//   length PATTERN LENGTH      the first pattern that matches a name gives
//                              its length: "2s" seconds or "4b" beats;
//                              '*' matches any run, '?' one character
// A name that no pattern matches is refused.
//
// Its motion mode (motion_recipe.h) adds:
//   skeleton PATH              the figure whose bones the clips drive,
//                              relative to the content folder
//   folded PATH                another figure the clips drive, whose parts
//                              carry the bones of the skeleton's parts of
//                              their ids and then bones of later ones (its
//                              legs and feet in its head part); any number
//   motion PATTERN MOVE...     the first pattern that matches a name gives
//                              its motion, each MOVE four words: KIND
//                              (sway, step, arms, bounce, bob), amplitude,
//                              beats a cycle and phase (a share of a cycle)
// Names without a motion rule stay timing-only.

#include <string>
#include <vector>

#include "adf_writer.h"

namespace adfgen {

struct LengthRule {
    std::string pattern;
    double seconds = 0.0;
};

struct Move {
    std::string kind;
    double amplitude = 0.0;
    double beats = 1.0;
    double phase = 0.0;
};

struct MotionRule {
    std::string pattern;
    std::vector<Move> moves;
};

struct TimingRecipe {
    std::string member;
    std::string prefix;
    double tempo = 120.0;
    std::vector<LengthRule> lengths;
    std::string skeleton;
    std::vector<std::string> folded;
    std::vector<MotionRule> motions;
};

bool ParseTimingRecipe(const std::string& text, TimingRecipe& recipe, std::string* error);

bool GlobMatches(const std::string& pattern, const std::string& name);

// The frame count of a name: its length at 30 frames a second, rounded to
// the nearest frame, plus the first frame. 0 when no rule matches.
int TimingFrames(const TimingRecipe& recipe, const std::string& name);

// The bank of the recipe: every name of its group, in list order.
bool BuildTimingBank(const TimingRecipe& recipe, Bank& bank, std::string* error);

}  // namespace adfgen
