#pragma once

// The text source of a world, one directive a line ('#' starts a comment):
//   location NAME X Y Z DX DY DZ      a stage location
//   image NAME W H R G B              a flat picture of one colour (0-255)
//   material NAME IMAGE|-             a material drawing the picture (or none)
//   model NAME MATERIAL SX SY SZ [on-fire|luminaro]
//                                     a box SX x SY wide, SZ high, from z = 0
//                                     up; a flourish light shows as the
//                                     dancers are on fire or hold the top star
//   animation MODEL LENGTH playing|stopped [beats N]
//                                     the model animates over LENGTH seconds
//                                     (above 0), in a cycle from the start
//                                     unless it waits stopped; with beats, one
//                                     N-th of it on each beat of the song
//   channel MODEL CHANNEL linear|eased T0 V0 T1 V1 ...
//                                     keys of one channel (0-15: translation
//                                     x, y, z, rotation about x, y, z in
//                                     degrees, scale x, y, z, then unused ones)
//                                     of an animated model, at ascending times;
//                                     the value moves straight between keys or
//                                     eased (slow out of a key, slow into the
//                                     next); at least two keys
//   instance NAME MODEL X Y Z [hidden] an instance; hidden ones have visibility 0
//   tiles PREFIX MODEL X0 Y0 Z NX NY STEP   a grid of unnamed instances
//   light NAME TYPE X Y Z RANGE R G B a real-time light (colour 0-1)
//   halo NAME X Y Z BRIGHTNESS        a halo light
//   control NAME PATTERN SPEED INSTANCE...  a light-group control over instances
//   painter TYPE SCALE X0 Y0          the painter layer of a region type (its
//                                     slot is the type's number): a quadtree of
//                                     32,768 cells a side from (X0, Y0), SCALE
//                                     cells a world unit
//   region NAME TYPE BLEND X0 Y0 X1 Y1  a region of that layer over the ground
//                                     rectangle, holding the type's defaults and
//                                     the blend value; where regions overlap the
//                                     one listed first wins
//   param REGION NAME VALUE           a float or integer parameter of a region
//                                     by its getter name

#include <cstdint>
#include <string>
#include <vector>

namespace worldgen {

struct SourceLocation {
    std::string name;
    float position[3] = {};
    float direction[3] = {};
};
struct SourceImage {
    std::string name;
    int width = 0;
    int height = 0;
    int rgb[3] = {};
};
struct SourceMaterial {
    std::string name;
    int image = -1;
};
struct SourceKey {
    float time = 0.0f;
    float value = 0.0f;
};
struct SourceChannel {
    int channel = 0;
    bool eased = false;
    std::vector<SourceKey> keys;
};
struct SourceModel {
    std::string name;
    int material = 0;
    float size[3] = {};
    uint32_t flags = 0;            // the model record's flags
    float animationLength = 0.0f;  // 0: still
    int beatSteps = 0;             // 0: not stepped by the beats
    bool startStopped = false;
    std::vector<SourceChannel> channels;  // in ascending channel order
};
struct SourceInstance {
    std::string name;
    int model = 0;
    float position[3] = {};
    bool hidden = false;
    bool named = true;  // listed in the name map
};
struct SourceLight {
    std::string name;
    int type = 1;
    float position[3] = {};
    float range = 0.0f;
    float colour[3] = {};
};
struct SourceHalo {
    std::string name;
    float position[3] = {};
    float brightness = 0.0f;
};
struct SourceControl {
    std::string name;
    int pattern = 0;
    float speed = 0.0f;
    std::vector<int> instances;
};

struct SourcePainterLayer {
    uint32_t type = 0;
    float scale = 1.0f;
    float origin[2] = {};
};
struct SourceRegion {
    std::string name;
    uint32_t type = 0;
    float lo[2] = {};
    float hi[2] = {};
    std::vector<uint8_t> payload;  // big-endian, blend value first
};

struct WorldSource {
    std::vector<SourceLocation> locations;
    std::vector<SourceImage> images;
    std::vector<SourceMaterial> materials;
    std::vector<SourceModel> models;
    std::vector<SourceInstance> instances;
    std::vector<SourceLight> lights;
    std::vector<SourceHalo> halos;
    std::vector<SourceControl> controls;
    std::vector<SourcePainterLayer> painterLayers;
    std::vector<SourceRegion> regions;
};

// False with "line N: reason" for a line that does not parse or names
// something not defined above it.
bool ParseWorldSource(const std::string& text, WorldSource& out, std::string* error);

}  // namespace worldgen
