#pragma once

// A screen rectangle: corner and size, in pixels of the screen it is used on.
struct tRect {
    float x;
    float y;
    float w;
    float h;

    // Leaves the fields unset, as the engine's value types do.
    tRect() {}
    constexpr tRect(float left, float top, float width, float height)
        : x(left), y(top), w(width), h(height) {}
};
