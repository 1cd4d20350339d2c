#pragma once

// DXT1 blocks as the console's texture unit reads them: two big-endian 565
// endpoints, then four index rows with texel 0 in the top two bits. Levels
// are cut into 8 x 8 tiles of four blocks (top-left, top-right, bottom-left,
// bottom-right). Colours here are 8888 words stored big-endian (A R G B), as
// in a type-22 element.

#include <cstdint>

namespace KilnShape {

// A 565 value widened to an opaque 8888 word by bit replication.
unsigned int Repeat565to8888(unsigned int c);

// Decodes one 8-byte block into a 4 x 4 area of 8888 words; pitch in bytes.
void decodeRGB(unsigned char* dst, int pitch, const unsigned char* block);

// A block palette entry's colour: each channel with its top bits repeated
// below, and a flag byte (bit 7: transparent).
struct Colour25 {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t flags;
};

// A block palette: up to 16 distinct colours in first-appearance order.
struct Palette {
    struct Entry {
        Colour25 colour;
        uint8_t count;
    };
    Entry entries[16];
};

// The palette's spread, used only to cut the endpoint search short below
// quality 100.
unsigned int GetVariation(Palette* palette, unsigned char count);
// The squared error of representing each opaque-coded entry by its chosen
// colour, weighted by the entry's texel count.
unsigned int GetNoise(Palette* palette, Colour25* chosen, int count);

}  // namespace KilnShape
