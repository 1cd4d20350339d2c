#pragma once

// A character figure described as text, built into MDF parts: boxes around
// the bones, rigidly skinned, with two-bone blended matrices where a bone
// says "blend" (elbows and knees), and a "small" and a "big" body-shape
// target on the parts that ask for them.
//
//   figure NAME                      the character (names the disc archive)
//   part ID GEOMETRY MATERIAL [geomorph] [glitter TAG]
//                                    starts a part: its id, its geometry name
//                                    (the archive member GEOMETRY.mnf) and the
//                                    texture tag of its material; "glitter"
//                                    gives the material's glitter-texture tag
//                                    ("env" and a digit: that texture slot)
//   bone NAME PARENT X Y Z [W H D [blend]]
//                                    a bone of the current part, PARENT a bone
//                                    of this or an earlier part ("-" for a
//                                    root), X Y Z its bind offset from the
//                                    parent; W H D give it a box of that size
//                                    hanging below its origin (down y), and
//                                    "blend" shares the box's top corners with
//                                    the parent 50/50
//   translate NAME ...              the bones whose animation moves them as
//                                    well as turning them; with this line
//                                    every other bone only turns (without
//                                    it, every bone does both)
// Positions are in the figure's units; vertices are stored in 1/128 units.
//
// The text is written as a modeller sees a figure standing up: y up, her
// left along +x, facing +z. The game's characters live in a Z-up world and
// the reset turns a character's Y axis toward the stage direction, so the
// built parts hold every position, normal and box in the game's model axes:
// the text's z becomes X (she faces +X, the audience once the stage has
// turned her), x becomes Y and y becomes Z. The turn is a pure exchange of
// axes, so quantised values stay exact.

#include <array>
#include <string>
#include <vector>

#include "mdf_writer.h"

namespace mdfgen {

struct FigurePart {
    Part part;
    std::string geometry;
};

struct Figure {
    std::string name;
    std::vector<FigurePart> parts;
};

// A vector of the text's axes in the model's: (x, y, z) -> (z, x, y).
template <typename T>
std::array<T, 3> FigureToModelAxes(const std::array<T, 3>& v) {
    return {v[2], v[0], v[1]};
}

// False with a reason (and the line number) for text it cannot build.
bool BuildFigure(const std::string& text, Figure& figure, std::string* error);

}  // namespace mdfgen
