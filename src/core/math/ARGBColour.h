#pragma once

// Colour of four floats in the order alpha, red, green, blue, each normally 0-1.
struct tARGB {
    float a;
    float r;
    float g;
    float b;

    // Leaves the components unset, as the engine's value types do.
    tARGB() {}
    constexpr tARGB(float alpha, float red, float green, float blue)
        : a(alpha), r(red), g(green), b(blue) {}
};
