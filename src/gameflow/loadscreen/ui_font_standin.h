#pragma once

// Stand-in for the front end's GlobalLoadFont with font 0, until the UI
// runtime's font interface exists: a new instance of the game's text font
// from the disc, owned by the caller. Null when the font file is missing.

class cFont;

cFont* LoadUIFont();
