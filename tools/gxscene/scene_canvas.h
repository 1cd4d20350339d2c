#pragma once

// The frame a scene draws into: a fresh graphics pipe on a FIFO of its own,
// the scene's corner of the embedded frame buffer, and the memory the scene's
// textures and palettes live in, kept until the picture has been read back
// (the graphics processor reads them when it executes the commands, not when
// they are issued).

#include <cstdint>
#include <vector>

#include "host/video.h"
#include "rvl/gx.h"

namespace gxscene {

// Small pictures keep the committed golden images lean.
constexpr int kSceneWidth = 320;
constexpr int kSceneHeight = 240;

class SceneCanvas {
public:
    // GXInit on a new FIFO with the viewport and scissor on the scene's
    // rectangle and culling off.
    SceneCanvas();
    SceneCanvas(const SceneCanvas&) = delete;
    SceneCanvas& operator=(const SceneCanvas&) = delete;

    // Clears the scene's rectangle (colour and depth): the frame buffer keeps
    // its contents across GXInit, like the hardware's.
    void Clear(GXColor colour);

    // Keeps `bytes` alive until the picture has been read; returns where they
    // are for the texture and palette objects.
    const uint8_t* Keep(std::vector<uint8_t> bytes);

    // Pixel coordinates (origin top left), depth 0 (near) to -1 (far).
    void UsePixelProjection();
    // A perspective camera at the origin looking down -z.
    void UsePerspective(float fovYDegrees, float nearZ, float farZ);

    // An external frame buffer (YUV 4:2:2) of the scene's size that the
    // scene copies into: the picture is then read from it, as the video
    // output would show it, instead of from the embedded frame buffer.
    uint8_t* UseXfbPicture();

    // Finishes the drawing and reads the scene's rectangle as RGB rows.
    host::video::Picture ReadPicture();

private:
    std::vector<uint8_t> fifo_;
    std::vector<std::vector<uint8_t>> kept_;
    std::vector<uint8_t> clearCopy_;  // where Clear's display copy goes
    std::vector<uint8_t> xfb_;        // the picture, when UseXfbPicture was called
};

// Loads one matrix into position/normal slot `slot`: the translation as the
// position matrix and the identity as the normal matrix.
void LoadTranslation(float x, float y, float z, uint32_t slot);

// Vertices of f32 positions and RGBA8 colours (and f32 texture coordinates
// through texture coordinate 0 when `texCoord`) in format 0, the colour
// channel passing the vertex colour through.
void UseVertexColours(bool texCoord);

// TEV stage 0 alone: the rasterised colour, or the texture of map 0 (through
// texture coordinate 0) modulated by it.
void UseColourStage();
void UseModulateStage();

// Sine and cosine from plain arithmetic (a fixed polynomial), so the
// scenes' geometry does not depend on the host's maths library.
float Sine(float radians);
float Cosine(float radians);

}  // namespace gxscene
