#pragma once

// Loads one texture of the shell's screens: a shape file whose first entry is
// the picture.

namespace qz::core {
class Big;
}

// Loads `file` with FileLoad_Uncompress (from `archive` when given, else
// through the file system and its registered archives), adds the first entry
// of the shape file as the texture `name` (taking texel memory of `memType`
// when it is not 0) and frees the file. -1 when the file is missing or empty,
// or its first entry holds no texture: the screens then draw without it.
int LoadShapeTexture(const char* file, const char* name, const qz::core::Big* archive,
                     int loadFlags, int memType = 0);
