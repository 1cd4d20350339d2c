#pragma once

// Writer of MDF model parts and archives, for mkdisc, encore-tool's "mdf"
// command and the tests' fixtures. A part is described field by field in
// host form; the writer lays out the body (materials first, the geo-morph
// block last), fills the 128-byte header and packs bodies with the game's
// Zindle encoder.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mdfgen {

struct Bone {
    std::string name;
    int16_t parentPart = -1;
    int16_t parentBone = -1;
    uint16_t channels = 3;    // 1 translation, 2 rotation
    int16_t mirrorBone = -1;  // -1: the bone itself
    std::array<uint8_t, 4> mirrorMap{0, 1, 2, 3};
    std::array<float, 3> boxMin{-1.0f, -1.0f, -1.0f};
    std::array<float, 3> boxMax{1.0f, 1.0f, 1.0f};
    std::array<float, 3> bindTranslation{0.0f, 0.0f, 0.0f};
    std::array<float, 4> bindRotation{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 4> mirrorScale{1.0f, 1.0f, 1.0f, 1.0f};
};

struct Influence {
    int16_t weight = 100;
    uint8_t bone = 0;
    uint8_t partId = 0;
};

struct Material {
    std::array<std::string, 5> tags{"", "", "", "", ""};  // up to four characters each
    float value = 1.0f;
};

struct DisplayList {
    std::vector<uint8_t> bytes;
    int16_t material = 0;
    uint32_t flags = 0;
};

struct MeshGroup {
    std::vector<int32_t> matrices;  // indices into the part's blended matrices
    std::vector<DisplayList> lists;
};

struct Vertex {
    std::array<int16_t, 3> position{0, 0, 0};
    std::array<int16_t, 3> normal{0, 0, 16384};
    uint16_t u = 0;
    uint16_t v = 0;
};

struct MorphTarget {
    bool narrow = false;  // 3 × int8 deltas instead of 3 × int16
    std::vector<std::array<int16_t, 3>> deltas;
    std::vector<uint16_t> vertices;
    int32_t mirrorChannel = -1;  // -1: the target itself
};

struct GeoMorphDelta {
    std::array<int16_t, 3> position{0, 0, 0};
    int16_t du = 0;
    int16_t dv = 0;
    std::array<int16_t, 3> normal{0, 0, 0};
    uint16_t vertex = 0;
};

struct GeoMorphTarget {
    std::string name;
    std::vector<GeoMorphDelta> deltas;
};

struct Part {
    int8_t partId = 0;
    uint8_t flags = 0;  // 1: alternate level
    std::vector<Material> materials;
    std::vector<Bone> bones;
    std::vector<std::vector<Influence>> blendedMatrices;
    std::vector<MeshGroup> groups;
    std::vector<Vertex> vertices;
    std::vector<MorphTarget> morphTargets;
    std::vector<GeoMorphTarget> geoMorphTargets;
};

// Body offsets of the tables of a written part, for tests that corrupt one.
struct BodyLayout {
    uint32_t bones = 0;
    uint32_t channels = 0;
    uint32_t targets = 0;
    uint32_t blended = 0;
    uint32_t groups = 0;
    uint32_t vertices = 0;
    uint32_t geoMorph = 0;
    uint32_t size = 0;
};

struct PartImage {
    std::array<uint8_t, 128> header{};
    std::vector<uint8_t> body;
    BodyLayout layout;
};

// The header (body offset 0) and uncompressed body of one part.
PartImage WritePart(const Part& part);

// An archive of the given parts, each body packed with Zindle.
std::vector<uint8_t> WriteArchive(const std::vector<PartImage>& parts);

// The four-character code of a tag, zero-padded.
uint32_t TagCode(const std::string& tag);

}  // namespace mdfgen
