#pragma once

// The project's VP6 encoder, a content tool (mkdisc, encore-tool, tests and
// benchmarks link it; the game never does). It writes intra frames only:
// every frame a key frame at one fixed quantiser, no loop filter, no
// probability updates, every 8 x 8 block's coefficients as boolean-coded
// tokens in a second partition, the DC predicted from the neighbouring
// blocks. Rows are coded bottom-up, as the console's movies are, so a
// decoder that keeps coded order hands the picture back upside down.
// The same picture always gives the same bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace vp6enc {

// An upright 4:2:0 picture: width and height multiples of 16 (at most 4080),
// the chroma planes half as wide and half as tall, rows packed.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> y;
    std::vector<uint8_t> u;
    std::vector<uint8_t> v;
};

// A picture of that size with every plane at the given value.
Picture MakePicture(int width, int height, uint8_t y, uint8_t u, uint8_t v);

// Fills `frame` with one key frame's payload. False, with the reason, for a
// picture whose size or planes do not fit.
bool EncodeKeyFrame(const Picture& picture, std::vector<uint8_t>* frame, std::string* error);

// Full-range conversion of one RGB colour to Y, U, V, the inverse of the
// movie drawer's stages.
void RgbToYuv(uint8_t red, uint8_t green, uint8_t blue, uint8_t* y, uint8_t* u, uint8_t* v);

}  // namespace vp6enc
