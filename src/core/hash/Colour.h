#pragma once

// Colour types of the character recolouring and the named colours.

struct tRGB {
    float r;
    float g;
    float b;

    static const tRGB kRed;
    static const tRGB kGreen;
    static const tRGB kBlue;
    static const tRGB kYellow;
    static const tRGB kPurple;
    static const tRGB kOrange;
    static const tRGB kBlack;
    static const tRGB kWhite;
    static const tRGB kGray;
};

// An HSL colour or offset: hue in degrees, saturation, lightness.
struct tHSL {
    float h;
    float s;
    float l;

    // One RGB channel of an HSL colour, t being the channel's hue in turns.
    static float HueToRgb(float p, float q, float t);
};
