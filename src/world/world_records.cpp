/*
 * Turns the big-endian bytes of streamed world records into native structures. Each public decoder
 * wraps its bytes in a FieldReader whose failure sticks: after the first read outside the record,
 * later reads give zeros, so a decoder can read on and let finish() settle the result. A model
 * also pulls in its parts' meshes and animations, each shared by offset. Its display, position and
 * texture-coordinate views point into the caller's bytes, which must therefore outlive the record.
 */
#include "world/world_records.h"

#include <bit>

#include "core/files/ByteOrder.h"
#include "world/world_log.h"

namespace {

// Reads fields of one record; the first field out of bounds sets `bad` and
// names itself, later reads give zeros.
class FieldReader {
public:
    FieldReader(tRecordBytes bytes, const char* what) : m_bytes(bytes), m_what(what) {}

    // Offsets are 64-bit, so a 32-bit stream offset plus a displacement cannot wrap back into
    // range: 0xFFFFFFFF + 8 stays past the end of a record, whose size is itself only 32 bits.
    uint32_t u32(uint64_t offset) { return need(offset, 4) ? get(offset, 4) : 0; }
    uint16_t u16(uint64_t offset) {
        return need(offset, 2) ? static_cast<uint16_t>(get(offset, 2)) : 0;
    }
    uint8_t u8(uint64_t offset) { return need(offset, 1) ? m_bytes.data[offset] : 0; }
    int32_t s32(uint64_t offset) { return static_cast<int32_t>(u32(offset)); }
    int16_t s16(uint64_t offset) { return static_cast<int16_t>(u16(offset)); }
    float f32(uint64_t offset) { return std::bit_cast<float>(u32(offset)); }
    void vector3(uint64_t offset, t4Vector& v) {
        v = t4Vector(f32(offset), f32(offset + 4), f32(offset + 8), 1.0f);
    }
    void box(uint64_t minOffset, uint64_t maxOffset, tBoundBox& b) {
        vector3(minOffset, b.min);
        vector3(maxOffset, b.max);
    }
    void matrix(uint64_t offset, float (&m)[4][4]) {
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                m[row][column] = f32(offset + 16 * row + 4 * column);
            }
        }
    }
    // A block of `length` bytes at `offset`, or an empty view after a failure.
    tRecordBytes view(uint64_t offset, uint64_t length) {
        if (!need(offset, length)) {
            return {};
        }
        // need() has shown that length is at most the 32-bit size, so the cast loses nothing.
        return {m_bytes.data + offset, static_cast<uint32_t>(length)};
    }
    // Once bad, this refuses even ranges that would fit, and the first failing offset is kept for
    // the message. A zero length at exactly the end passes, which lets an empty table sit there.
    bool need(uint64_t offset, uint64_t length) {
        if (m_bad) {
            return false;
        }
        if (!m_bytes.has(offset, length)) {
            m_bad = true;
            m_where = offset;
        }
        return !m_bad;
    }
    bool finish(std::string* error) const {
        if (m_bad && error != nullptr) {
            *error = std::string(m_what) + " record: field at " + std::to_string(m_where) +
                     " lies outside its " + std::to_string(m_bytes.size) + " bytes";
        }
        return !m_bad;
    }
    // Gives a reason in words instead of an offset. It leaves m_where alone, so callers return its
    // false directly; a later finish() would replace the reason with one about an offset.
    bool fail(std::string* error, const std::string& reason) {
        m_bad = true;
        if (error != nullptr) {
            *error = std::string(m_what) + " record: " + reason;
        }
        return false;
    }
    bool bad() const { return m_bad; }

private:
    uint32_t get(uint64_t offset, long width) const {
        return JX::Endian::big_get(m_bytes.data + offset, width);
    }

    tRecordBytes m_bytes;
    const char* m_what;
    bool m_bad = false;
    uint64_t m_where = 0;
};

// A part's animation, shared with earlier parts of the same offset. One
// that does not decode is reported and the part stays still: the model
// itself is sound and still draws.
void decodePartAnimation(tRecordBytes bytes, int32_t index, tModelPart& part, tModelRecord& model,
                         std::vector<uint32_t>& refused) {
    // An offset refused once is neither decoded nor reported again, so ten parts that share a
    // broken animation give one report.
    for (uint32_t offset : refused) {
        if (offset == part.m_animation) {
            part.m_animation = 0;
            return;
        }
    }
    // Only parts before this one have been filled in. Refused ones had their offset cleared to 0,
    // and the caller passes no part with offset 0, so a match always has a decoded animation
    // behind it.
    for (size_t p = 0; p < static_cast<size_t>(index); ++p) {
        if (model.m_parts[p].m_animation == part.m_animation) {
            part.m_anim = model.m_parts[p].m_anim;
            return;
        }
    }
    tAnimRecord animation;
    std::string error;
    // DecodeAnimation uses a reader of its own over the same bytes, so a failure there does not
    // mark the model's reader bad.
    if (!DecodeAnimation(bytes, part.m_animation, animation, &error)) {
        WorldReport("world: model part %d's animation is refused (%s); the part stays still\n",
                    index, error.c_str());
        refused.push_back(part.m_animation);
        part.m_animation = 0;
        part.m_anim = -1;
        return;
    }
    part.m_anim = static_cast<int32_t>(model.m_animations.size());
    model.m_animations.push_back(std::move(animation));
}

// The mesh holds a count at 24 and, at 28, the offset of a table whose entries each lead to a
// 12-byte group. A negative count returns false with the reader still good, which is how
// DecodeModel knows to write a reason of its own.
bool DecodeMesh(FieldReader& r, uint32_t offset, tMeshRecord& out) {
    const int32_t count = r.s32(uint64_t{offset} + 24);
    const uint32_t table = r.u32(uint64_t{offset} + 28);
    // The sign is tested before the cast, which would turn -1 into a huge length. The table check
    // also bounds the resize below to a quarter of the record's size.
    if (r.bad() || count < 0 || !r.need(table, uint64_t(count) * 4)) {
        return false;
    }
    out.m_groups.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t group = r.u32(uint64_t{table} + 4 * i);
        tMeshGroup& g = out.m_groups[static_cast<size_t>(i)];
        g.m_material = r.s16(group);
        g.m_flags = r.s16(uint64_t{group} + 2);
        g.m_displayListOffset = r.u32(uint64_t{group} + 4);
        g.m_displayListSize = r.u32(uint64_t{group} + 8);
    }
    return !r.bad();
}

}  // namespace

bool DecodeInstance(tRecordBytes bytes, tInstanceRecord& out, std::string* error) {
    FieldReader r(bytes, "instance");
    // A short record returns here with `out` untouched. Past this check the reads cannot fail,
    // since the last, at 172, ends at 176.
    if (!r.need(0, kInstanceRecordSize)) {
        return r.finish(error);
    }
    out = tInstanceRecord{};
    out.m_flags = r.u32(8);
    out.m_id = r.u32(12);
    r.matrix(16, out.m_matrix.m);
    r.vector3(80, out.m_sphere);
    out.m_sphere.w = r.f32(92);
    r.box(96, 108, out.m_box);
    out.m_modelId = r.u32(120);
    out.m_scale = r.f32(124);
    out.m_visibility = r.f32(148);
    out.m_patternState = r.u32(152);
    out.m_enabled = r.u8(156);
    out.m_stageValueA = r.f32(160);
    out.m_stageValueB = r.f32(164);
    out.m_stageFlags = r.u8(168);
    out.m_collisionId = r.u32(172);
    return r.finish(error);
}

// The fixed part ends at 44. A flip list, if there is one, follows it with a count at 44 and
// 16-bit ids from 48; the word at 16 serves only as a yes or no.
bool DecodeMaterial(tRecordBytes bytes, tMaterialRecord& out, std::string* error) {
    FieldReader r(bytes, "material");
    if (!r.need(0, kMaterialRecordSize)) {
        return r.finish(error);
    }
    out = tMaterialRecord{};
    for (int i = 0; i < 3; ++i) {
        out.m_textureIds[i] = r.s16(2 * i);
    }
    out.m_flags = r.u32(8);
    out.m_hasFlipList = r.u32(16) != kNoOffset;
    for (int i = 0; i < 6; ++i) {
        out.m_values[i] = r.f32(20 + 4 * i);
    }
    if (out.m_hasFlipList) {
        const int32_t count = r.s32(44);
        if (count < 0 || !r.need(48, uint64_t(count) * 2)) {
            // An out-of-bounds read gives its offset through finish(); a negative count is no
            // failed read, so it needs its own reason.
            return r.bad() ? r.finish(error) : r.fail(error, "texture-flip list runs out");
        }
        out.m_flipList.resize(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            out.m_flipList[static_cast<size_t>(i)] = r.s16(48 + 2 * uint64_t(i));
        }
    }
    return r.finish(error);
}

// Works from the 52-byte header to the part table, material block and pass-through views, then
// part by part with the meshes and animations they name, and last the checks that need everything
// in place. `out` may be partly filled when this returns false.
bool DecodeModel(tRecordBytes bytes, tModelRecord& out, std::string* error) {
    FieldReader r(bytes, "model");
    if (!r.need(0, 52)) {
        return r.finish(error);
    }
    out = tModelRecord{};
    const int32_t partCount = r.s32(4);
    const uint32_t partTable = r.u32(8);
    const uint32_t blockOffset = r.u32(12);
    out.m_beatSteps = r.s32(0);
    out.m_flags = r.u32(16);
    out.m_animationLength = r.f32(20);
    // Tested below with a length of 0, which proves it is at most the record's size before the
    // subtraction that gives the block's length: offset 600 in 1000 bytes leaves 400.
    const uint32_t displayOffset = r.u32(24);
    const uint32_t interactionOffset = r.u32(28);
    const uint32_t positionOffset = r.u32(32);
    const uint32_t texCoordOffset = r.u32(36);
    out.m_startStopped = r.u32(40);
    out.m_vertexCount = r.u32(44);
    out.m_texCoordCount = r.u32(48);
    if (partCount < 0 || !r.need(partTable, uint64_t(partCount) * 16)) {
        return r.bad() ? r.finish(error) : r.fail(error, "part table runs out of the record");
    }
    // Material block.
    const int32_t materials = r.s32(blockOffset);
    if (materials < 0 || !r.need(uint64_t{blockOffset} + 4, uint64_t(materials) * 4)) {
        return r.bad() ? r.finish(error) : r.fail(error, "material block runs out");
    }
    for (int32_t i = 0; i < materials; ++i) {
        out.m_materialBlock.m_materials.push_back(r.u32(uint64_t{blockOffset} + 4 + 4 * i));
    }
    // Display data: from its offset to the end of the record.
    out.m_displayData =
        r.view(displayOffset, r.need(displayOffset, 0) ? bytes.size - displayOffset : 0);
    // Multiplied in 64 bits, so a huge vertex count fails the check instead of wrapping to a small
    // length.
    out.m_positions = r.view(positionOffset, uint64_t{out.m_vertexCount} * 6);
    out.m_texCoords = r.view(texCoordOffset, uint64_t{out.m_texCoordCount} * 8);
    std::vector<uint32_t> meshOffsets;
    std::vector<uint32_t> refusedAnimations;
    out.m_parts.resize(static_cast<size_t>(partCount));
    for (int32_t i = 0; i < partCount && !r.bad(); ++i) {
        const uint64_t p = uint64_t{partTable} + 16 * uint64_t(i);
        tModelPart& part = out.m_parts[static_cast<size_t>(i)];
        part.m_parent = r.s32(p);
        const uint32_t mesh = r.u32(p + 4);
        part.m_animation = r.u32(p + 8);
        const uint32_t matrix = r.u32(p + 12);
        if (part.m_parent < -1 || part.m_parent >= partCount) {
            return r.fail(error, "part " + std::to_string(i) + " names a missing parent");
        }
        if (part.m_animation != 0) {
            decodePartAnimation(bytes, i, part, out, refusedAnimations);
        }
        part.m_identity = matrix == kNoOffset;
        if (!part.m_identity) {
            r.matrix(matrix, part.m_matrix);
        } else {
            // Spelled out, so that whoever chains the parts needs no test.
            for (int axis = 0; axis < 4; ++axis) {
                part.m_matrix[axis][axis] = 1.0f;
            }
        }
        if (mesh != 0) {
            // Parts with the same mesh offset share one decoded mesh. meshOffsets and m_meshes
            // grow together, so a position in one is the index in the other: offsets 400, 900, 400
            // give meshes 0, 1, 0.
            size_t index = 0;
            while (index < meshOffsets.size() && meshOffsets[index] != mesh) {
                ++index;
            }
            if (index == meshOffsets.size()) {
                meshOffsets.push_back(mesh);
                out.m_meshes.emplace_back();
                if (!DecodeMesh(r, mesh, out.m_meshes.back())) {
                    return r.bad() ? r.finish(error) : r.fail(error, "mesh group table runs out");
                }
            }
            part.m_mesh = static_cast<int32_t>(index);
        }
    }
    if (!r.bad() && interactionOffset != 0) {
        if (r.need(interactionOffset, uint64_t(partCount) * 4)) {
            for (int32_t i = 0; i < partCount; ++i) {
                out.m_interactions.push_back(r.u32(uint64_t{interactionOffset} + 4 * i));
            }
        }
    }
    // Each group's display list lies inside the display-data block.
    for (const tMeshRecord& mesh : out.m_meshes) {
        for (const tMeshGroup& group : mesh.m_groups) {
            // A group of size 0 draws nothing, so its offset is not judged. After a failed read
            // the test is skipped, because the view may be empty and would give a misleading
            // reason in place of the first one.
            if (!r.bad() && group.m_displayListSize != 0 &&
                !out.m_displayData.has(group.m_displayListOffset, group.m_displayListSize)) {
                return r.fail(error, "a group's display list lies outside the display data");
            }
        }
    }
    return r.finish(error);
}

// The table, channels and segment arrays are all offsets from the model's start, hence the whole
// model's bytes. `out` is cleared before the first check.
bool DecodeAnimation(tRecordBytes model, uint32_t offset, tAnimRecord& out, std::string* error) {
    FieldReader r(model, "animation");
    out = tAnimRecord{};
    if (!r.need(offset, kAnimRecordSize)) {
        return r.finish(error);
    }
    for (int i = 0; i < 6; ++i) {
        out.m_defaults[i] = r.f32(uint64_t{offset} + 4 * uint64_t(i));
    }
    out.m_mask = r.u32(uint64_t{offset} + 24);
    const int32_t count = r.s32(uint64_t{offset} + 28);
    const uint32_t table = r.u32(uint64_t{offset} + 32);
    // Only channels 0-15 exist; each set bit takes the next table entry.
    const int animated = std::popcount(out.m_mask & 0xFFFFu);
    if (count < 0 || !r.need(table, uint64_t(count) * 4)) {
        return r.bad() ? r.finish(error) : r.fail(error, "channel table runs out of the model");
    }
    // More entries than animated channels are accepted and the surplus is not read. Mask 0x5
    // animates channels 0 and 2, so it needs two entries: the first for channel 0, the second for
    // channel 2.
    if (count < animated) {
        return r.fail(error, "channel table holds " + std::to_string(count) + " entries for " +
                                 std::to_string(animated) + " animated channels");
    }
    out.m_channels.resize(static_cast<size_t>(animated));
    for (int k = 0; k < animated; ++k) {
        // k counts set mask bits, here and in the error texts; it is not the channel number.
        const uint32_t channel = r.u32(uint64_t{table} + 4 * uint64_t(k));
        const int32_t segments = r.s32(channel);
        const uint32_t array = r.u32(uint64_t{channel} + 4);
        // Must come before the segment test: a failed read gives 0 segments, which would be
        // reported as an empty channel.
        if (r.bad()) {
            return r.finish(error);
        }
        if (segments < 1) {
            return r.fail(error, "channel " + std::to_string(k) + " has no segments");
        }
        if (!r.need(array, uint64_t(segments) * kAnimSegmentSize)) {
            return r.fail(error,
                          "segments of channel " + std::to_string(k) + " run out of the model");
        }
        std::vector<tAnimSegment>& list = out.m_channels[static_cast<size_t>(k)].m_segments;
        list.resize(static_cast<size_t>(segments));
        for (int32_t i = 0; i < segments; ++i) {
            const uint64_t at = uint64_t{array} + uint64_t(i) * kAnimSegmentSize;
            tAnimSegment& segment = list[static_cast<size_t>(i)];
            segment.m_a = r.f32(at);
            segment.m_b = r.f32(at + 4);
            segment.m_c = r.f32(at + 8);
            segment.m_d = r.f32(at + 12);
            segment.m_start = r.f32(at + 16);
            segment.m_end = r.f32(at + 20);
        }
    }
    return r.finish(error);
}

bool DecodeLight(tRecordBytes bytes, tLightRecord& out, std::string* error) {
    FieldReader r(bytes, "light");
    if (!r.need(0, kLightRecordSize)) {
        return r.finish(error);
    }
    out = tLightRecord{};
    out.m_id = r.u32(12);
    out.m_type = r.s32(16);
    out.m_range = r.f32(28);
    for (int i = 0; i < 3; ++i) {
        out.m_colour[i] = r.f32(32 + 4 * i);
        out.m_vector[i] = r.f32(56 + 4 * i);
    }
    r.box(68, 80, out.m_box);
    out.m_flags = r.u32(92);
    return r.finish(error);
}

bool DecodeHalo(tRecordBytes bytes, tHaloRecord& out, std::string* error) {
    FieldReader r(bytes, "halo");
    if (!r.need(0, kHaloRecordSize)) {
        return r.finish(error);
    }
    out = tHaloRecord{};
    out.m_id = r.u32(12);
    out.m_brightness = r.f32(28);
    r.box(44, 56, out.m_box);
    out.m_word84 = r.u32(84);
    out.m_patternState = r.u32(92);
    return r.finish(error);
}

bool DecodeSpline(tRecordBytes bytes, tSplineRecord& out, std::string* error) {
    FieldReader r(bytes, "spline");
    if (!r.need(0, 48)) {
        return r.finish(error);
    }
    out = tSplineRecord{};
    out.m_flags = r.u32(28);
    const int32_t count = r.s32(32);
    // Only the stride differs: the fields read end 116 bytes into a segment, inside both sizes.
    // With flag 0x40 the second segment starts at 48 + 144 = 192, otherwise at 176.
    const uint32_t segmentSize = (out.m_flags & 0x40) != 0 ? 144 : 128;
    if (count < 0 || !r.need(48, uint64_t(count) * segmentSize)) {
        return r.bad() ? r.finish(error) : r.fail(error, "segments run out of the record");
    }
    out.m_segments.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const uint64_t s = 48 + uint64_t(i) * segmentSize;
        tSplineSegment& segment = out.m_segments[static_cast<size_t>(i)];
        segment.m_previous = r.u32(s + 80);
        segment.m_next = r.u32(s + 84);
        for (uint32_t neighbour : {segment.m_previous, segment.m_next}) {
            if (neighbour != kNoOffset && neighbour >= static_cast<uint32_t>(count)) {
                return r.fail(error, "segment " + std::to_string(i) + " names a missing neighbour");
            }
        }
        r.box(s + 92, s + 104, segment.m_box);
    }
    return r.finish(error);
}

bool DecodePatch(tRecordBytes bytes, tPatchRecord& out, std::string* error) {
    FieldReader r(bytes, "patch");
    if (!r.need(0, kPatchRecordSize)) {
        return r.finish(error);
    }
    out = tPatchRecord{};
    r.box(384, 396, out.m_box);
    out.m_id = r.u32(408);
    out.m_lightPage = r.s16(414);
    return r.finish(error);
}

// No size is demanded up front, as the two header reads check themselves; 12 bytes with a count of
// 0 and a table offset of at most 12 make a valid empty model.
bool DecodeParticleModel(tRecordBytes bytes, tParticleModelRecord& out, std::string* error) {
    FieldReader r(bytes, "particle model");
    out = tParticleModelRecord{};
    const int32_t count = r.s32(4);
    const uint32_t table = r.u32(8);
    if (r.bad() || count < 0 || !r.need(table, uint64_t(count) * 16)) {
        return r.bad() ? r.finish(error) : r.fail(error, "part table runs out of the record");
    }
    out.m_parts.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count && !r.bad(); ++i) {
        const uint64_t p = uint64_t{table} + 16 * uint64_t(i);
        tParticleModelPart& part = out.m_parts[static_cast<size_t>(i)];
        part.m_subRecord = r.u32(p + 4);
        part.m_animation = r.u32(p + 8);
        const uint32_t matrix = r.u32(p + 12);
        part.m_identity = matrix == kNoOffset;
        if (part.m_subRecord != 0) {
            // Called for its effect on the reader: the answer is dropped, but a miss sticks, ends
            // the loop and fails finish(). The same goes for the 64-byte matrix below, whose
            // values are not kept.
            r.need(uint64_t{part.m_subRecord} + 32, 4);
        }
        if (!part.m_identity) {
            r.need(matrix, 64);
        }
    }
    return r.finish(error);
}

bool DecodeParticleInstance(tRecordBytes bytes, tParticleInstanceRecord& out, std::string* error) {
    FieldReader r(bytes, "particle instance");
    if (!r.need(0, kParticleInstanceRecordSize)) {
        return r.finish(error);
    }
    out = tParticleInstanceRecord{};
    out.m_id = r.u32(12);
    out.m_modelId = r.u32(96);
    r.box(100, 112, out.m_box);
    return r.finish(error);
}

// Only kind 1 with a first mesh is walked; anything else succeeds with an empty list. Each mesh
// starts where the elements of the one before end, so its position is known only once the earlier
// ones have been checked.
bool DecodeCollisionModel(tRecordBytes bytes, tCollisionModelRecord& out, std::string* error) {
    FieldReader r(bytes, "collision model");
    if (!r.need(0, 16)) {
        return r.finish(error);
    }
    out = tCollisionModelRecord{};
    out.m_kind = r.u16(0);
    const uint16_t meshCount = r.u16(2);
    const uint32_t firstMesh = r.u32(4);
    const uint32_t header = r.u32(8);
    const uint32_t pointers = r.u32(12);
    if (out.m_kind != 1 || firstMesh == kNoOffset) {
        return r.finish(error);
    }
    // The header and pointer table are only checked to be present and in bounds; the walk below
    // does not use them.
    if (header == kNoOffset || pointers == kNoOffset || !r.need(header, 8) ||
        !r.need(pointers, uint64_t{meshCount} * 4)) {
        return r.bad() ? r.finish(error) : r.fail(error, "kind 1 without header or pointer table");
    }
    uint64_t mesh = firstMesh;
    for (uint16_t i = 0; i < meshCount; ++i) {
        if (!r.need(mesh, 20)) {
            break;
        }
        tCollisionMesh entry;
        entry.m_elementCount = r.u16(mesh);
        // The words at 4, 8 and 12 are offsets from the mesh's own start and may point as far as
        // the record's end. A miss is not tested here, since it makes the element check below fail
        // too.
        for (uint64_t word = 4; word <= 12; word += 4) {
            r.need(mesh + r.u32(mesh + word), 0);
        }
        const uint64_t elements = mesh + r.u32(mesh + 16);
        if (!r.need(elements, uint64_t{entry.m_elementCount} * 16)) {
            break;
        }
        entry.m_elements = static_cast<uint32_t>(elements);
        out.m_meshes.push_back(entry);
        // A mesh at 16 whose word at 16 is 20 has its elements at 36; with three of them the next
        // mesh starts at 36 + 48 = 84.
        mesh = elements + uint64_t{entry.m_elementCount} * 16;
    }
    return r.finish(error);
}

bool DecodeParticle(tRecordBytes bytes, tParticleRecord& out, std::string* error) {
    FieldReader r(bytes, "particle");
    if (!r.need(0, kParticleRecordSize)) {
        return r.finish(error);
    }
    out.m_word204 = r.u32(204);
    return r.finish(error);
}
