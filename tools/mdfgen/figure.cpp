/*
 * Parses a figure's text line by line into parts, then builds each part's boxes into vertices,
 * matrices and display lists. One map of bone names serves the whole figure, so a bone may hang
 * from a bone of an earlier part. Meshes are built only after all the text is read, and in a fixed
 * order for each part: boxes give the vertices, geo-morph targets are derived from those, and the
 * change of axes comes last because it turns both. Failures are written through the error pointer,
 * which must not be null.
 */
#include "figure.h"

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

namespace mdfgen {

namespace {

constexpr float kPositionScale = 128.0f;  // vertex format 1: 7 fraction bits
constexpr uint8_t kTriangleStrip = 0x98;
constexpr uint8_t kVertexFormat = 1;
// GX holds ten position matrices at a time, so the strips of a group can address slots 0 to 9.
constexpr size_t kGroupMatrices = 10;

// Where a named bone was put: its part's id, its index in that part, and its bind position as the
// sum of the offsets from the root down.
struct BoneRef {
    int part = -1;
    int bone = -1;
    std::array<float, 3> world{0.0f, 0.0f, 0.0f};
};

// A box that waits until the text is read; the bone is an index into its own part, the size is
// width, height and depth.
struct BoxRequest {
    int bone = 0;
    std::array<float, 3> size{0.0f, 0.0f, 0.0f};
    bool blend = false;
};

struct PartState {
    FigurePart figurePart;
    std::vector<BoxRequest> boxes;
    bool geoMorph = false;
};

// Clamps after rounding, so a position too far out sticks to the edge of the range instead of
// wrapping to the other side: 1.5 gives 192, while 256 gives 32768 and is cut to 32767.
int16_t Quantise(float value) {
    const float scaled = std::round(value * kPositionScale);
    if (scaled > 32767.0f) {
        return 32767;
    }
    if (scaled < -32768.0f) {
        return -32768;
    }
    return static_cast<int16_t>(scaled);
}

void Put16(std::vector<uint8_t>& bytes, uint32_t value) {
    bytes.push_back(static_cast<uint8_t>(value >> 8));
    bytes.push_back(static_cast<uint8_t>(value));
}

// The classic one-strip cube: 14 corner indices (bit 0 x, bit 1 y, bit 2 z).
constexpr int kCubeStrip[14] = {3, 2, 7, 6, 4, 2, 0, 3, 1, 7, 5, 4, 1, 0};

// One box per requested bone, grouped ten matrices at a time.
bool BuildMeshes(PartState& state, const std::map<std::string, BoneRef>& bones, int partId,
                 std::string* error) {
    Part& part = state.figurePart.part;
    MeshGroup group;
    std::vector<uint8_t> list;
    int listVertices = 0;
    // Closes the current group with its one display list and starts an empty one. It does nothing
    // without vertices, so a part without boxes gets no group from the final call.
    auto flush = [&]() {
        if (listVertices == 0) {
            return;
        }
        DisplayList display;
        display.bytes = list;
        display.material = 0;
        // A box takes 101 bytes, 3 for the command and 7 for each of 14 corners, so a lone box is
        // padded to 128.
        while (display.bytes.size() % 32 != 0) {
            display.bytes.push_back(0);  // GX no-operations pad the list
        }
        group.lists.push_back(display);
        part.groups.push_back(group);
        group = MeshGroup{};
        list.clear();
        listVertices = 0;
    };
    auto slotOf = [&](int blended) {
        for (size_t k = 0; k < group.matrices.size(); ++k) {
            if (group.matrices[k] == blended) {
                return static_cast<int>(k);
            }
        }
        group.matrices.push_back(blended);
        return static_cast<int>(group.matrices.size() - 1);
    };
    for (const BoxRequest& box : state.boxes) {
        const Bone& bone = part.bones[static_cast<size_t>(box.bone)];
        const BoneRef& at = bones.at(bone.name);
        const size_t needed = box.blend ? 2 : 1;
        // Both matrices of a blending box must be in the same group, so room is checked for the
        // pair before either gets a slot: with nine in use a plain box still fits, but a blending
        // one starts a new group.
        if (group.matrices.size() + needed > kGroupMatrices) {
            flush();
        }
        // A group lists indices into the part's blended matrices, so even a box that follows one
        // bone needs an entry there, with a single influence of 100.
        const auto rigid = static_cast<int32_t>(part.blendedMatrices.size());
        part.blendedMatrices.push_back(
            {Influence{100, static_cast<uint8_t>(box.bone), static_cast<uint8_t>(partId)}});
        int32_t shared = -1;
        if (box.blend) {
            if (bone.parentBone < 0) {
                *error = "bone " + bone.name + " blends with a parent it does not have";
                return false;
            }
            // The parent may belong to another part, so each influence carries a part id beside
            // the bone's index.
            shared = static_cast<int32_t>(part.blendedMatrices.size());
            part.blendedMatrices.push_back(
                {Influence{50, static_cast<uint8_t>(bone.parentBone),
                           static_cast<uint8_t>(bone.parentPart)},
                 Influence{50, static_cast<uint8_t>(box.bone), static_cast<uint8_t>(partId)}});
        }
        const int rigidSlot = slotOf(rigid);
        const int sharedSlot = shared >= 0 ? slotOf(shared) : rigidSlot;
        if (listVertices == 0) {
            list = {static_cast<uint8_t>(kTriangleStrip | kVertexFormat), 0, 0};
        } else {
            // Each box is its own strip command.
            list.push_back(static_cast<uint8_t>(kTriangleStrip | kVertexFormat));
            list.push_back(0);
            list.push_back(0);
        }
        // The two count bytes behind the command are filled in after the corners. Their place is
        // kept as an index because the list may move as it grows.
        const size_t countAt = list.size() - 2;
        const auto first = static_cast<uint32_t>(part.vertices.size());
        // Positions are those of the bind pose in the whole figure, not relative to the bone. The
        // top lies at the bone's origin: a bone at height 10 with a box 4 high gives y 10 and 6,
        // stored as 1280 and 768.
        for (int corner = 0; corner < 8; ++corner) {
            const float sx = (corner & 1) != 0 ? 0.5f : -0.5f;
            const float sz = (corner & 4) != 0 ? 0.5f : -0.5f;
            const bool top = (corner & 2) != 0;
            Vertex vertex;
            vertex.position = {Quantise(at.world[0] + sx * box.size[0]),
                               Quantise(at.world[1] - (top ? 0.0f : box.size[1])),
                               Quantise(at.world[2] + sz * box.size[2])};
            // The normal follows a cube's diagonal whatever the box's proportions, with 16384 as
            // length one. Every component comes out as 9459 or -9459, never zero, and the
            // geo-morph targets rely on that sign.
            const float n[3] = {sx, top ? 0.5f : -0.5f, sz};
            const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            for (int c = 0; c < 3; ++c) {
                vertex.normal[static_cast<size_t>(c)] =
                    static_cast<int16_t>(std::lround(16384.0f * n[c] / length));
            }
            vertex.u = (corner & 1) != 0 ? 65535 : 0;
            vertex.v = top ? 0 : 65535;
            part.vertices.push_back(vertex);
        }
        if (part.vertices.size() > 65535) {
            *error = "too many vertices in part " + state.figurePart.geometry;
            return false;
        }
        for (int index : kCubeStrip) {
            const bool top = (index & 2) != 0;
            // Matrix memory is addressed by rows and a matrix takes three, so slot 9 is written as
            // 27. The top corners of a blending box follow the shared matrix, the bottom ones the
            // bone alone.
            list.push_back(static_cast<uint8_t>(3 * (top && box.blend ? sharedSlot : rigidSlot)));
            const uint32_t vertex = first + static_cast<uint32_t>(index);
            Put16(list, vertex);  // position
            Put16(list, vertex);  // normal
            Put16(list, vertex);  // texture coordinate
        }
        listVertices += 14;
        list[countAt] = 0;
        list[countAt + 1] = 14;
    }
    flush();
    return true;
}

// Widens (big) or narrows (small) every vertex across x and z by two units
// about its box's axis, and nudges the texture rows.
void AddGeoMorphTargets(Part& part) {
    GeoMorphTarget small{"body_small", {}};
    GeoMorphTarget big{"body_big", {}};
    for (size_t v = 0; v < part.vertices.size(); ++v) {
        const Vertex& vertex = part.vertices[v];
        GeoMorphDelta delta;
        delta.vertex = static_cast<uint16_t>(v);
        // The normal's sign tells which side of the box a vertex is on. A step of 256 is two
        // units, so a box 4 wide becomes 8 wide in the big target; its height stays.
        const int16_t dx = vertex.normal[0] > 0 ? 256 : -256;
        const int16_t dz = vertex.normal[2] > 0 ? 256 : -256;
        delta.position = {dx, 0, dz};
        delta.normal = {static_cast<int16_t>(dx * 8), 0, static_cast<int16_t>(dz * 8)};
        big.deltas.push_back(delta);
        // The small target goes the other way by half the step, 128 or one unit a side, and leaves
        // the normals alone.
        delta.position = {static_cast<int16_t>(-dx / 2), 0, static_cast<int16_t>(-dz / 2)};
        delta.normal = {0, 0, 0};
        small.deltas.push_back(delta);
    }
    part.geoMorphTargets = {small, big};
}

// Turns a built part from the text's axes into the model's.
void ToModelAxes(Part& part) {
    // The exchange of axes is cyclic, so it turns without mirroring and the strips keep their
    // winding. No sign changes either, so a box's minimum stays its minimum. A second pass would
    // turn the part again.
    for (Bone& bone : part.bones) {
        bone.bindTranslation = FigureToModelAxes(bone.bindTranslation);
        bone.boxMin = FigureToModelAxes(bone.boxMin);
        bone.boxMax = FigureToModelAxes(bone.boxMax);
    }
    for (Vertex& vertex : part.vertices) {
        vertex.position = FigureToModelAxes(vertex.position);
        vertex.normal = FigureToModelAxes(vertex.normal);
    }
    for (GeoMorphTarget& target : part.geoMorphTargets) {
        for (GeoMorphDelta& delta : target.deltas) {
            delta.position = FigureToModelAxes(delta.position);
            delta.normal = FigureToModelAxes(delta.normal);
        }
    }
}

}  // namespace

bool BuildFigure(const std::string& text, Figure& figure, std::string* error) {
    // After a failure the figure may hold a name or some parts, so it is usable only when the
    // result is true.
    figure = Figure{};
    std::map<std::string, BoneRef> bones;
    std::vector<PartState> parts;
    std::set<std::string> translated;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        // A hash starts a comment. Lines left empty are skipped but still counted, so reported
        // numbers match the text.
        if (const size_t hash = line.find('#'); hash != std::string::npos) {
            line.resize(hash);
        }
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword)) {
            continue;
        }
        if (keyword == "figure") {
            if (!(words >> figure.name)) {
                return fail("figure needs a name");
            }
        } else if (keyword == "part") {
            int id = -1;
            std::string geometry, material, option;
            if (!(words >> id >> geometry >> material) || id < 0 || id > 127 ||
                material.size() > 4) {
                return fail("part needs an id 0-127, a geometry and a material tag");
            }
            if (!parts.empty() && id <= parts.back().figurePart.part.partId) {
                return fail("parts come in increasing id order");
            }
            PartState state;
            state.figurePart.geometry = geometry;
            state.figurePart.part.partId = static_cast<int8_t>(id);
            Material tags{{material, "", "", "", ""}, 1.0f};
            while (words >> option) {
                if (option == "geomorph") {
                    state.geoMorph = true;
                } else if (option == "glitter" && (words >> option) && option.size() <= 4) {
                    tags.tags[4] = option;
                } else {
                    return fail("a part's options are geomorph and glitter TAG");
                }
            }
            state.figurePart.part.materials.push_back(tags);
            parts.push_back(std::move(state));
        } else if (keyword == "bone") {
            if (parts.empty()) {
                return fail("bone before any part");
            }
            PartState& state = parts.back();
            Part& part = state.figurePart.part;
            std::string name, parent;
            std::array<float, 3> offset{};
            // Fifteen characters leave room for the closing zero in the sixteen-byte name field of
            // a bone record.
            if (!(words >> name >> parent >> offset[0] >> offset[1] >> offset[2]) ||
                name.size() > 15) {
                return fail("bone needs a name (at most 15 characters), a parent and an offset");
            }
            // Names are unique across the whole figure, since parents, boxes and the translate
            // list look bones up by name alone.
            if (bones.count(name) != 0) {
                return fail("bone " + name + " named twice");
            }
            if (part.bones.size() >= 92) {
                return fail("too many bones in one part");
            }
            Bone bone;
            bone.name = name;
            bone.bindTranslation = offset;
            BoneRef ref;
            ref.part = part.partId;
            ref.bone = static_cast<int>(part.bones.size());
            ref.world = offset;
            // A parent has to be read before its children, which also rules out cycles. The bind
            // translation stays relative to the parent while the world position adds up: an offset
            // of -12 from a parent at 40 gives 28.
            if (parent != "-") {
                const auto found = bones.find(parent);
                if (found == bones.end()) {
                    return fail("bone " + name + " names an unknown parent " + parent);
                }
                bone.parentPart = static_cast<int16_t>(found->second.part);
                bone.parentBone = static_cast<int16_t>(found->second.bone);
                for (int c = 0; c < 3; ++c) {
                    ref.world[static_cast<size_t>(c)] +=
                        found->second.world[static_cast<size_t>(c)];
                }
            }
            BoxRequest box;
            box.bone = ref.bone;
            if (words >> box.size[0]) {
                std::string blend;
                if (!(words >> box.size[1] >> box.size[2])) {
                    return fail("a box needs a width, a height and a depth");
                }
                box.blend = (words >> blend) && blend == "blend";
                // The bounds are relative to the bone: a box 4 wide, 10 high and 2 deep runs from
                // (-2, -10, -1) to (2, 0, 1).
                bone.boxMin = {-box.size[0] / 2, -box.size[1], -box.size[2] / 2};
                bone.boxMax = {box.size[0] / 2, 0.0f, box.size[2] / 2};
                state.boxes.push_back(box);
            }
            bones[name] = ref;
            part.bones.push_back(bone);
        } else if (keyword == "translate") {
            std::string name;
            // Names are only collected here and checked after the loop, because the line may come
            // before the bones it lists.
            while (words >> name) {
                translated.insert(name);
            }
        } else {
            return fail("unknown keyword " + keyword);
        }
    }
    // With a translate list the animation channels follow it: the listed
    // bones move and turn, every other bone only turns.
    for (const std::string& name : translated) {
        if (bones.count(name) == 0) {
            *error = "translate names an unknown bone " + name;
            return false;
        }
    }
    if (!translated.empty()) {
        for (PartState& state : parts) {
            for (Bone& bone : state.figurePart.part.bones) {
                // The value 3 moves and turns, 2 only turns; without a translate list the bones
                // keep their default.
                bone.channels = translated.count(bone.name) != 0 ? 3 : 2;
            }
        }
    }
    // This concerns the whole text, so the reason carries no line number.
    if (figure.name.empty() || parts.empty()) {
        *error = "a figure needs a name and at least one part";
        return false;
    }
    for (PartState& state : parts) {
        if (!BuildMeshes(state, bones, state.figurePart.part.partId, error)) {
            return false;
        }
        if (state.geoMorph) {
            AddGeoMorphTargets(state.figurePart.part);
        }
        ToModelAxes(state.figurePart.part);
        figure.parts.push_back(std::move(state.figurePart));
    }
    return true;
}

}  // namespace mdfgen
