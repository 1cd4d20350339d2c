#pragma once

// The streamed world records as native structures, one checked decoder per
// type over the record's bytes (the data after its 8-byte header). Ids stay
// ids here; turning them into records is the world's resolution. Bytes the
// world only passes on (display lists, vertex arrays, owners' records) stay
// the stream's big-endian bytes, reached through checked views.

#include <cstdint>
#include <string>
#include <vector>

#include "core/math/BoundBox.h"
#include "core/math/Matrix4.h"
#include "world/nash.h"
#include "world/world_format.h"

// A checked window on a record's bytes.
struct tRecordBytes {
    const uint8_t* data = nullptr;
    uint32_t size = 0;

    bool has(uint64_t offset, uint64_t length) const {
        return offset <= size && length <= size - offset;
    }
};

constexpr uint32_t kNoOffset = 0xFFFFFFFFu;

// Instance flags.
constexpr uint32_t kInstanceLoading = 0x400;

struct tInstanceRecord {
    nash::Node m_node;
    uint32_t m_flags = 0;  // initial flags in bits 16-31, live flags in 0-15
    tResourceID m_id = kNoResourceID;
    t4Matrix m_matrix = t4mat{};  // row 3 is the position
    t4Vector m_sphere;
    tBoundBox m_box;
    tResourceID m_modelId = kNoResourceID;
    float m_scale = 1.0f;
    void* m_objectNode = nullptr;
    const struct tMaterialBlockRecord* m_materialBlock = nullptr;  // set at resolve
    const struct tModelRecord* m_model = nullptr;                  // set at resolve
    // The light level, which is also the instance's fade when it is drawn:
    // 0 or less hides it, below 1 draws every group blended.
    float m_visibility = 0.0f;
    uint32_t m_patternState = 0;  // the light groups' pattern state
    uint8_t m_enabled = 0;
    float m_stageValueA = 0.0f;  // stage-object fields
    float m_stageValueB = 0.0f;
    uint8_t m_stageFlags = 0;
    tResourceID m_collisionId = kNoResourceID;
    int32_t m_beatStep = 0;  // beats stepped of a beat-stepped animation; not streamed
};
constexpr uint32_t kInstanceRecordSize = 176;

struct tMaterialRecord {
    int16_t m_textureIds[3] = {-1, -1, -1};
    uint32_t m_flags = 0;
    bool m_hasFlipList = false;
    float m_values[6] = {};
    std::vector<int16_t> m_flipList;  // texture ids, when present
};
constexpr uint32_t kMaterialRecordSize = 44;

// Material flags.
constexpr uint32_t kMaterialCutOut = 0x20000;       // alpha-tested
constexpr uint32_t kMaterialBlended = 0x40000;      // alpha blended
constexpr uint32_t kMaterialReflective = 0x600000;  // either bit: environment-mapped
constexpr uint32_t kMaterialAdditive = 0x1000000;
constexpr uint32_t kMaterialIncidence = 0x2000000;  // facing ratio in the vertex alpha
constexpr uint32_t kMaterialAnimated = 0x4000000;   // scrolling texture coordinates

// A mesh group's display list is drawn in vertex format 3 with the
// renderer's descriptor list 9: per vertex a u16 position index, a u8 index
// into the 252-normal table and u16 indices into texture-coordinate sets 0
// and 1, all big-endian.
constexpr uint8_t kWorldListVertexFormat = 3;
constexpr uint8_t kWorldQuadOpcode = 0x80 | kWorldListVertexFormat;
constexpr uint32_t kWorldListVertexBytes = 7;

// Model flags.
constexpr uint32_t kModelUnfogged = 0x8;  // drawn without fog handling
// Lit by the dancers' flourishes: the on-fire light, or the top star's
// light (without the on-fire bit); animated instances start unlit.
constexpr uint32_t kModelOnFireLit = 0x10;
constexpr uint32_t kModelLuminaroLit = 0x20;

struct tMaterialBlockRecord {
    std::vector<tResourceID> m_materials;
    // The resolved records, one per id (null where the material is not
    // loaded); filled when the model is resolved.
    std::vector<const tMaterialRecord*> m_records;
};

struct tMeshGroup {
    int16_t m_material = 0;            // index into the model's material block
    int16_t m_flags = 0;               // 0x8 force blending, 0x10 both faces
    uint32_t m_displayListOffset = 0;  // into the model's display-data block
    uint32_t m_displayListSize = 0;    // 0: the group draws nothing
};

struct tMeshRecord {
    std::vector<tMeshGroup> m_groups;
};

// One piece of a channel's curve: within [m_start, m_end) the value at the
// absolute time t is ((a t + b) t + c) t + d.
struct tAnimSegment {
    float m_a = 0.0f;
    float m_b = 0.0f;
    float m_c = 0.0f;
    float m_d = 0.0f;
    float m_start = 0.0f;
    float m_end = 0.0f;
};
constexpr uint32_t kAnimSegmentSize = 24;

// One animated channel: its segments in ascending time, never none (the
// decoder refuses an empty channel).
struct cAnimChannel {
    // The segment for time t, trying the one after `index` first and else
    // searching from the start; times before the first segment take the
    // first, times after the last extend the last. `index` is left on the
    // segment returned.
    const tAnimSegment& nextSegment(int32_t& index, float t) const;

    std::vector<tAnimSegment> m_segments;
};

// Channels 0-2 translate, 3-5 turn (degrees), 6-8 scale; 9-15 are carried
// but drawn by nothing.
constexpr int kAnimChannelCount = 16;

struct tAnimRecord {
    float m_defaults[6] = {};  // values of channels 0-5 when not animated
    uint32_t m_mask = 0;       // bit c: channel c is animated (bits 0-15)
    // One per mask bit 0-15, in ascending channel order.
    std::vector<cAnimChannel> m_channels;
};
constexpr uint32_t kAnimRecordSize = 36;

struct tModelPart {
    int32_t m_parent = -1;
    int32_t m_mesh = -1;       // index into tModelRecord::m_meshes, -1 none
    uint32_t m_animation = 0;  // model-relative offset, 0 none
    int32_t m_anim = -1;       // index into tModelRecord::m_animations, -1 none
    bool m_identity = true;
    float m_matrix[4][4] = {};
};

struct tModelRecord {
    std::vector<tModelPart> m_parts;
    std::vector<tMeshRecord> m_meshes;
    std::vector<tAnimRecord> m_animations;  // the parts' animations, shared by offset
    tMaterialBlockRecord m_materialBlock;
    uint32_t m_flags = 0;
    float m_animationLength = 0.0f;
    uint32_t m_startStopped = 0;
    // Word 0: the beats one pass of the animation is stepped over by the
    // song's beats (0 or less: not beat-stepped).
    int32_t m_beatSteps = 0;
    std::vector<uint32_t> m_interactions;  // one word per part, when present
    // Pass-through blocks, stream bytes.
    tRecordBytes m_displayData;
    tRecordBytes m_positions;  // three s16 per vertex
    tRecordBytes m_texCoords;  // two floats per vertex
    uint32_t m_vertexCount = 0;
    uint32_t m_texCoordCount = 0;
};

struct tLightRecord {
    nash::Node m_node;
    uint32_t m_kind = kSpaceLight;
    tResourceID m_id = kNoResourceID;
    int32_t m_type = 0;
    float m_range = 0.0f;
    float m_colour[3] = {};
    float m_vector[3] = {};
    tBoundBox m_box;
    uint32_t m_flags = 0;  // 0x100: not filed
};
constexpr uint32_t kLightRecordSize = 96;

struct tHaloRecord {
    nash::Node m_node;
    uint32_t m_kind = kSpaceHalo;
    tResourceID m_id = kNoResourceID;
    float m_brightness = 0.0f;  // kept in 0-1 by the light groups
    tBoundBox m_box;
    uint32_t m_word84 = 0;
    uint32_t m_patternState = 0;
    struct tLensFxNode* m_lensEffect = nullptr;  // the visual effects' lens link
};
constexpr uint32_t kHaloRecordSize = 96;

struct tSplineSegment {
    nash::Node m_node;
    uint32_t m_kind = kSpaceSplineSegment;
    tResourceID m_id = kNoResourceID;  // the spline's, set when the hull files it
    uint32_t m_previous = kNoOffset;   // neighbour indices, all ones none
    uint32_t m_next = kNoOffset;
    const struct tSplineRecord* m_spline = nullptr;
    tBoundBox m_box;
};

struct tSplineRecord {
    uint32_t m_flags = 0;  // 0x40: 144-byte segments
    std::vector<tSplineSegment> m_segments;
};

struct tPatchRecord {
    nash::Node m_node;
    tBoundBox m_box;
    tResourceID m_id = kNoResourceID;
    int16_t m_lightPage = 0;
};
constexpr uint32_t kPatchRecordSize = 432;

struct tParticleModelPart {
    uint32_t m_subRecord = 0;
    uint32_t m_animation = 0;
    bool m_identity = true;
};
struct tParticleModelRecord {
    std::vector<tParticleModelPart> m_parts;
};

struct tParticleInstanceRecord {
    nash::Node m_node;
    uint32_t m_kind = kSpaceParticleInstance;
    tResourceID m_id = kNoResourceID;
    tResourceID m_modelId = kNoResourceID;
    tBoundBox m_box;
};
constexpr uint32_t kParticleInstanceRecordSize = 136;

struct tCollisionMesh {
    uint16_t m_elementCount = 0;
    uint32_t m_elements = 0;  // offset of the 16-byte elements, record-relative
};
struct tCollisionModelRecord {
    uint16_t m_kind = 0;
    std::vector<tCollisionMesh> m_meshes;  // walked when the kind is 1
};

struct tParticleRecord {
    uint32_t m_word204 = 0;
};
constexpr uint32_t kParticleRecordSize = 208;

// Each decoder: false with a reason when a field, table or offset lies
// outside the record.
bool DecodeInstance(tRecordBytes bytes, tInstanceRecord& out, std::string* error);
bool DecodeMaterial(tRecordBytes bytes, tMaterialRecord& out, std::string* error);
bool DecodeModel(tRecordBytes bytes, tModelRecord& out, std::string* error);
// An animation record inside its model's bytes: its channel table, the
// channels and their segments must all lie inside the model record, the
// table must hold an entry for every mask bit and every channel a segment.
// DecodeModel reports a part whose animation does not decode and leaves
// that part still.
bool DecodeAnimation(tRecordBytes model, uint32_t offset, tAnimRecord& out, std::string* error);
bool DecodeLight(tRecordBytes bytes, tLightRecord& out, std::string* error);
bool DecodeHalo(tRecordBytes bytes, tHaloRecord& out, std::string* error);
bool DecodeSpline(tRecordBytes bytes, tSplineRecord& out, std::string* error);
bool DecodePatch(tRecordBytes bytes, tPatchRecord& out, std::string* error);
bool DecodeParticleModel(tRecordBytes bytes, tParticleModelRecord& out, std::string* error);
bool DecodeParticleInstance(tRecordBytes bytes, tParticleInstanceRecord& out, std::string* error);
bool DecodeCollisionModel(tRecordBytes bytes, tCollisionModelRecord& out, std::string* error);
bool DecodeParticle(tRecordBytes bytes, tParticleRecord& out, std::string* error);
