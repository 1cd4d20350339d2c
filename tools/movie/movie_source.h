#pragma once

// The text source of a demo-disc movie: its size, rate and length, picture
// layers drawn in order with keyframed position and opacity, its sound as a
// song source, and subtitles by frame range under locale keys.
//
//   size 640 480                 width and height, multiples of 16
//   rate 15                      frames a second (1 to 60)
//   frames 120                   length in frames (1 to 18000)
//   sound intro.song.txt         a song source beside this file (optional)
//   layer NAME flat RRGGBB
//   layer NAME gradient RRGGBB RRGGBB       top colour, bottom colour
//   layer NAME bands WIDTH RRGGBB RRGGBB... upright bands WIDTH pixels wide,
//                                           the colours in turn, repeating
//   layer NAME box WIDTH HEIGHT RRGGBB
//   layer NAME text PIXELS RRGGBB TEXT...   one line of TrueType text
//   key NAME FRAME X Y OPACITY   the layer's offset and opacity (0 to 255)
//                                at FRAME; straight between keys, held
//                                before the first and after the last
//   subtitle FIRST LAST KEY RRGGBBAA L|C|R T|C|B X Y
//                                frames FIRST to LAST (both shown), in
//                                order, not overlapping; the text is KEY's
//                                in each language's locale source
//
// '#' starts a comment. A layer without keys sits at (0, 0), opaque.

#include <cstdint>
#include <string>
#include <vector>

#include "vp6_encoder.h"

namespace movietool {

struct LayerKey {
    int frame = 0;
    double x = 0.0;
    double y = 0.0;
    double opacity = 255.0;
};

struct MovieLayer {
    enum class Kind { kFlat, kGradient, kBands, kBox, kText };
    std::string name;
    Kind kind = Kind::kFlat;
    std::vector<uint32_t> colours;  // 0xRRGGBB
    int width = 0;                  // bands: band width; box: width
    int height = 0;                 // box: height; text: pixel size
    std::string text;
    std::vector<LayerKey> keys;  // in frame order
};

struct MovieSubtitleLine {
    int first = 0;
    int last = 0;
    std::string key;
    uint8_t colour[4] = {255, 255, 255, 255};
    char horizontal = 'C';
    char vertical = 'B';
    int x = 0;
    int y = 0;
    std::string where;  // "NAME line N: ", for messages about its key
};

struct MovieSource {
    int width = 0;
    int height = 0;
    int rate = 0;
    int frames = 0;
    std::string sound;  // as written, relative to the source
    std::vector<MovieLayer> layers;
    std::vector<MovieSubtitleLine> subtitles;
};

// False, with "NAME line N: reason", for a source it cannot use: an unknown
// line, a bad number or colour, a size that is not a multiple of 16, a key
// for an unknown layer, a missing size, rate or length.
bool ParseMovieSource(const std::string& text, const std::string& name, MovieSource* source,
                      std::string* error);

// Draws frame `frame` of the source as an upright 4:2:0 picture. Text layers
// need `fontFile`; false, with the reason, when it cannot be read.
bool RenderMovieFrame(const MovieSource& source, int frame, const std::string& fontFile,
                      vp6enc::Picture* picture, std::string* error);

}  // namespace movietool
