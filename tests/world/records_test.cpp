// The record decoders: the writer's records decode to the fields the game
// reads, and records whose tables or offsets leave their bytes are refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "render/RenderElements.h"
#include "render/shape/Shape.h"
#include "render/shape/TextureElement.h"
#include "world/world_records.h"
#include "world_bytes.h"
#include "world_source.h"
#include "world_writer.h"

namespace {

using worldtest::Bytes;

// The demo-style records of a small world, by type, from the writer's run.
std::map<uint32_t, std::vector<std::vector<uint8_t>>> WrittenRecords() {
    // The expected numbers in the tests below come from these lines, and records of one type are
    // looked up by their order here: ball is instance 0 and glue_1 is instance 1.
    const char source[] =
        "image pic 4 4 10 20 30\n"
        "material plain pic\n"
        "model box plain 100 60 40\n"
        "instance ball box 10 20 900\n"
        "instance glue_1 box -200 0 0 hidden\n"
        "light _light_cell 2 0 -600 1200 3000 1 0.5 0.25\n"
        "halo glow 0 0 945 0.8\n";
    const worldgen::WorldFiles files = worldtest::BuildFromSource(source);
    std::string error;
    tStreamHullDatabase db;
    // EXPECT is used because the ASSERT macros can only return from a void function. After a
    // failure the map may be incomplete, so the tests check the counts they depend on.
    EXPECT_TRUE(ReadHullDatabase(files.gdb.data(), files.gdb.size(), db, &error)) << error;
    std::map<uint32_t, std::vector<std::vector<uint8_t>>> records;
    // Hull 2 holds the placed things. The database gives the start of its run and the number of
    // records in it, and the walk needs both.
    EXPECT_TRUE(WalkHullRun(
        files.gsb.data(), files.gsb.size(), db.hulls[2].runOffset, db.hulls[2].recordCount, true,
        [&](const tStreamRecord& r) {
            // Copies the bytes, because the file buffers are gone when this function returns.
            // Appending keeps the order of the run within each type.
            records[r.header.type].emplace_back(r.data, r.data + r.header.size);
        },
        &error))
        << error;
    return records;
}

tRecordBytes View(const std::vector<uint8_t>& bytes) {
    return {bytes.data(), static_cast<uint32_t>(bytes.size())};
}

TEST(Records, TheWritersRecordsDecodeToTheirFields) {
    auto records = WrittenRecords();
    ASSERT_EQ(records[kStreamInstance].size(), 2u);
    tInstanceRecord ball;
    std::string error;
    ASSERT_TRUE(DecodeInstance(View(records[kStreamInstance][0]), ball, &error)) << error;
    // An id joins a hull and an index. The instance belongs to hull 2, while the model it names is
    // number 0 of hull 0.
    EXPECT_EQ(ball.m_id, MakeResourceID(2, 0));
    EXPECT_EQ(ball.m_modelId, MakeResourceID(0, 0));
    // The translation lies in row 3 of the matrix, and the upper 3 x 3 part stays the identity for
    // an instance without rotation.
    EXPECT_EQ(ball.m_matrix.m[3][0], 10.0f);
    EXPECT_EQ(ball.m_matrix.m[3][2], 900.0f);
    EXPECT_EQ(ball.m_matrix.m[0][0], 1.0f);
    // The box is in world space: x starts at 10 - 100/2 = -40, y ends at 20 + 60/2 = 50 and z ends
    // at 900 + 40 = 940. The model is thus centred in x and y but stands on its origin in z.
    EXPECT_EQ(ball.m_box.min.x, -40.0f);
    EXPECT_EQ(ball.m_box.max.y, 50.0f);
    EXPECT_EQ(ball.m_box.max.z, 940.0f);
    EXPECT_EQ(ball.m_visibility, 1.0f);
    EXPECT_EQ(ball.m_scale, 1.0f);
    EXPECT_EQ(ball.m_collisionId, kNoResourceID);
    EXPECT_EQ(ball.m_flags >> 16, ball.m_flags & 0xFFFF);  // initial and live halves
    tInstanceRecord glue;
    ASSERT_TRUE(DecodeInstance(View(records[kStreamInstance][1]), glue, &error));
    // The word hidden in the source becomes visibility 0. The record is still written and decoded
    // like the others.
    EXPECT_EQ(glue.m_visibility, 0.0f);

    tModelRecord model;
    ASSERT_TRUE(DecodeModel(View(records[kStreamModel][0]), model, &error)) << error;
    ASSERT_EQ(model.m_parts.size(), 1u);
    // A parent of -1 marks the root of a part chain.
    EXPECT_EQ(model.m_parts[0].m_parent, -1);
    EXPECT_TRUE(model.m_parts[0].m_identity);
    // An identity part's matrix is spelled out for the part chains.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(model.m_parts[0].m_matrix[r][c], r == c ? 1.0f : 0.0f) << r << "," << c;
        }
    }
    ASSERT_EQ(model.m_meshes.size(), 1u);
    ASSERT_EQ(model.m_meshes[0].m_groups.size(), 1u);
    const tMeshGroup& group = model.m_meshes[0].m_groups[0];
    EXPECT_EQ(group.m_material, 0);
    EXPECT_GT(group.m_displayListSize, 0u);
    EXPECT_EQ(group.m_displayListSize % 32, 0u);
    // The group's list opens with an indexed quad draw of the 24 corners.
    ASSERT_TRUE(model.m_displayData.has(group.m_displayListOffset, 3));
    EXPECT_EQ(model.m_displayData.data[group.m_displayListOffset], kWorldQuadOpcode);
    // The count follows the opcode in two bytes, and this is the low one: 6 faces of 4 corners
    // make 24. The corners themselves start at byte 3.
    EXPECT_EQ(model.m_displayData.data[group.m_displayListOffset + 2], 24);
    // Each face's four corners carry the table normal that points out of
    // it: the cross product of two of its edges, from the positions.
    ASSERT_TRUE(model.m_displayData.has(group.m_displayListOffset, 3 + 24 * kWorldListVertexBytes));
    const uint8_t* vertex = model.m_displayData.data + group.m_displayListOffset + 3;
    // Reads one coordinate of a corner. The first two bytes of a corner are a big-endian index
    // into the positions, and its third byte is the index of a normal.
    auto position = [&](const uint8_t* v, int axis) {
        const uint32_t index = uint32_t{v[0]} << 8 | v[1];
        EXPECT_LT(index, model.m_vertexCount);
        // A position is three 16-bit values, 6 bytes. Index 5 and axis 1 lead to byte 6 x 5 + 2 x
        // 1 = 32.
        const uint8_t* at = model.m_positions.data + 6 * index + 2 * axis;
        // The cast to int16_t brings back the sign: bytes FF CE read as -50, where the bare
        // combination would give 65486.
        return static_cast<float>(static_cast<int16_t>(at[0] << 8 | at[1]));
    };
    for (int face = 0; face < 6; ++face) {
        // The corners come in runs of four per face, so face 2 starts at corner 8.
        const uint8_t* corner = vertex + 4 * face * kWorldListVertexBytes;
        float e1[3];
        float e2[3];
        for (int a = 0; a < 3; ++a) {
            // Both vectors start at the face's first corner, one to the second corner and one to
            // the third. Three corners of a rectangle never lie in a line, so the cross product
            // has a length.
            e1[a] = position(corner + kWorldListVertexBytes, a) - position(corner, a);
            e2[a] = position(corner + 2 * kWorldListVertexBytes, a) - position(corner, a);
        }
        const float cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                e1[0] * e2[1] - e1[1] * e2[0]};
        const float length =
            std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
        // Has to come before the division by length below, which a collapsed face would turn into
        // NaN.
        ASSERT_GT(length, 0.0f) << "face " << face;
        float normal[3];
        NormalSphereEntry(corner[2], normal);
        // The cosine of the angle between the table normal and the face's perpendicular. Only the
        // cross product is divided by its length, so the table entry must be close to unit length
        // itself.
        const float facing =
            (normal[0] * cross[0] + normal[1] * cross[1] + normal[2] * cross[2]) / length;
        // Allows about 18 degrees, as a table entry can only approximate a direction. The sign is
        // ignored here because it depends on the winding of the corners, and the outward sum below
        // settles it.
        EXPECT_GT(std::fabs(facing), 0.95f) << "face " << face;
        // And out of the box: towards the face's middle from the box's.
        float outward = 0.0f;
        for (int a = 0; a < 3; ++a) {
            float middle = 0.0f;
            for (int k = 0; k < 4; ++k) {
                middle += position(corner + k * kWorldListVertexBytes, a) / 4.0f;
            }
            // Each of the box's 8 positions appears in three faces, so the mean of the 24 corners
            // is the centre of the box.
            float centre = 0.0f;
            for (int k = 0; k < 24; ++k) {
                centre += position(vertex + k * kWorldListVertexBytes, a) / 24.0f;
            }
            // Adds up the dot product of the normal with the way from the box's centre to the
            // face's middle. It is negative for a normal that points inwards.
            outward += normal[a] * (middle - centre);
        }
        EXPECT_GT(outward, 0.0f) << "face " << face;
        // All four corners share one normal index, which makes the face flat shaded.
        for (int k = 1; k < 4; ++k) {
            EXPECT_EQ(corner[k * kWorldListVertexBytes + 2], corner[2]) << "face " << face;
        }
    }
    ASSERT_EQ(model.m_materialBlock.m_materials.size(), 1u);
    EXPECT_EQ(model.m_materialBlock.m_materials[0], MakeResourceID(0, 0));
    // The 24 corners share 8 positions through their indices, and 8 positions of 6 bytes give the
    // 48 below.
    EXPECT_EQ(model.m_vertexCount, 8u);
    EXPECT_EQ(model.m_positions.size, 48u);
    EXPECT_EQ(model.m_animationLength, 0.0f);

    tMaterialRecord material;
    ASSERT_TRUE(DecodeMaterial(View(records[kStreamMaterial][0]), material, &error)) << error;
    EXPECT_FALSE(material.m_hasFlipList);
    // Every material names the shared light map too (the model shader
    // always reads one).
    EXPECT_NE(material.m_textureIds[1], -1);
    EXPECT_NE(material.m_textureIds[1], material.m_textureIds[0]);

    tLightRecord light;
    ASSERT_TRUE(DecodeLight(View(records[kStreamLight][0]), light, &error)) << error;
    EXPECT_EQ(light.m_type, 2);
    EXPECT_EQ(light.m_range, 3000.0f);
    EXPECT_EQ(light.m_colour[1], 0.5f);
    // The same id as the ball's: indices are counted separately for each record type, so an id
    // only identifies a record together with its type.
    EXPECT_EQ(light.m_id, MakeResourceID(2, 0));

    tHaloRecord halo;
    ASSERT_TRUE(DecodeHalo(View(records[kStreamHalo][0]), halo, &error)) << error;
    EXPECT_FLOAT_EQ(halo.m_brightness, 0.8f);
    // The source line names no lens effect, and the decoder reports that as null.
    EXPECT_EQ(halo.m_lensEffect, nullptr);
}

TEST(Records, PicturesAreShapesTheMaterialsName) {
    worldgen::SetPictureEncoder([](const worldgen::SourceImage& image) {
        return std::vector<uint8_t>(static_cast<size_t>(image.width * image.height),
                                    static_cast<uint8_t>(image.rgb[0]));
    });
    auto records = WrittenRecords();
    // Puts the default encoder back. Without this the second half of the test, and later tests in
    // the same process, would go on getting the plain bytes.
    worldgen::SetPictureEncoder(nullptr);
    // The source's picture, then the shared light map (mid grey, 8 x 8).
    ASSERT_EQ(records[kStreamImage].size(), 2u);
    EXPECT_EQ(records[kStreamImage][0], std::vector<uint8_t>(16, 10));
    EXPECT_EQ(records[kStreamImage][1], std::vector<uint8_t>(64, 128));
    tMaterialRecord material;
    // A decoder accepts null for the error text when the caller does not want the reason.
    ASSERT_TRUE(DecodeMaterial(View(records[kStreamMaterial][0]), material, nullptr));
    EXPECT_EQ(material.m_textureIds[0], 0);  // the picture's index in hull 0's table
    EXPECT_EQ(material.m_textureIds[1], 1);
    // By default the picture is a shape of the texture library: one texture
    // of the source's size, which the materials name.
    records = WrittenRecords();
    ASSERT_EQ(records[kStreamImage].size(), 2u);
    const std::vector<uint8_t>& picture = records[kStreamImage][0];
    const KilnShape::Shape shape =
        KilnShape::Shape::InImage(picture.data(), static_cast<int>(picture.size()));
    const KilnShape::TextureElement texture = shape.GetTexture();
    // Stops here when the picture holds no texture, before its width and height are asked for.
    ASSERT_TRUE(static_cast<bool>(texture));
    EXPECT_EQ(texture.GetWidth(), 4);
    EXPECT_EQ(texture.GetHeight(), 4);
    ASSERT_TRUE(DecodeMaterial(View(records[kStreamMaterial][0]), material, nullptr));
    EXPECT_EQ(material.m_textureIds[0], 0);
}

TEST(Records, EveryDecoderRefusesARecordCutShort) {
    using Decoder = std::function<bool(tRecordBytes, std::string*)>;
    struct Case {
        // Also the text looked for in the refusal, so each decoder's message has to contain its
        // record's name.
        const char* what;
        // The smallest size the decoder accepts: just the fixed fields, with every count in them
        // zero.
        uint32_t size;
        Decoder decode;
    };
    const Case cases[] = {
        {"instance", kInstanceRecordSize,
         [](tRecordBytes b, std::string* e) {
             tInstanceRecord r;
             return DecodeInstance(b, r, e);
         }},
        {"material", kMaterialRecordSize,
         [](tRecordBytes b, std::string* e) {
             tMaterialRecord r;
             return DecodeMaterial(b, r, e);
         }},
        {"light", kLightRecordSize,
         [](tRecordBytes b, std::string* e) {
             tLightRecord r;
             return DecodeLight(b, r, e);
         }},
        {"halo", kHaloRecordSize,
         [](tRecordBytes b, std::string* e) {
             tHaloRecord r;
             return DecodeHalo(b, r, e);
         }},
        {"patch", kPatchRecordSize,
         [](tRecordBytes b, std::string* e) {
             tPatchRecord r;
             return DecodePatch(b, r, e);
         }},
        {"particle instance", kParticleInstanceRecordSize,
         [](tRecordBytes b, std::string* e) {
             tParticleInstanceRecord r;
             return DecodeParticleInstance(b, r, e);
         }},
        {"particle", kParticleRecordSize,
         [](tRecordBytes b, std::string* e) {
             tParticleRecord r;
             return DecodeParticle(b, r, e);
         }},
        {"spline", 48,
         [](tRecordBytes b, std::string* e) {
             tSplineRecord r;
             return DecodeSpline(b, r, e);
         }},
        {"collision model", 16,
         [](tRecordBytes b, std::string* e) {
             tCollisionModelRecord r;
             return DecodeCollisionModel(b, r, e);
         }},
    };
    for (const Case& c : cases) {
        // Zeros of the full size decode; one byte less is refused with a
        // reason.
        std::vector<uint8_t> bytes(c.size, 0);
        // A zero in the word at 16 would announce a flip list, and its count would have to be read
        // beyond the fixed fields.
        if (std::string(c.what) == "material") {
            // All ones at 16: no texture-flip list follows.
            bytes[16] = bytes[17] = bytes[18] = bytes[19] = 0xFF;
        }
        std::string error;
        EXPECT_TRUE(c.decode(View(bytes), &error)) << c.what << ": " << error;
        bytes.pop_back();
        // pop_back keeps the old allocation. The copy is allocated for the shorter size, so a read
        // of the missing byte leaves the buffer and does not quietly hit the spare one.
        const std::vector<uint8_t> exact(bytes);
        error.clear();
        EXPECT_FALSE(c.decode(View(exact), &error)) << c.what;
        EXPECT_NE(error.find(c.what), std::string::npos) << error;
    }
}

// A model record by hand: header, one part table, a material block, a mesh.
struct ModelFixture {
    Bytes bytes;
    // Writes 212 bytes whose offsets are literals counted from the start of the record. Adding or
    // removing a field means moving every offset after it, here and in the tests that patch words
    // by position. The arguments go in unchecked, so a case can plant a count or an offset that
    // does not fit.
    ModelFixture(int32_t parts, uint32_t partTable, uint32_t groupCount, uint32_t listSize) {
        bytes.u32(0).u32(static_cast<uint32_t>(parts)).u32(partTable).u32(64);  // 0-15
        bytes.u32(0).f32(0.0f).u32(96).u32(0);                                  // 16-31
        bytes.u32(0).u32(0).u32(0).u32(0).u32(0).zeros(12);                     // 32-63
        bytes.u32(1).u32(0);  // 64: material block, one id
        bytes.zeros(24);      // 72-95
        bytes.zeros(32);      // 96: display data, 32 bytes
        // A part takes 16 bytes: the parent, the offset of its mesh, the offset of its animation,
        // where 0 means none, and a last word.
        bytes.u32(static_cast<uint32_t>(-1)).u32(144).u32(0).u32(0xFFFFFFFFu);     // 128: part
        bytes.u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).u32(groupCount).u32(192);  // 144: mesh
        bytes.zeros(16);                                                           // 176
        // The one entry of the group table points at the group right after it. An entry is 8
        // bytes, so a count of 1000 runs far past the end.
        bytes.u32(200).zeros(4);                   // 192: group table
        bytes.u16(0).u16(0).u32(0).u32(listSize);  // 200: group
    }
};

TEST(Records, ModelTablesMustLieInsideTheirRecord) {
    struct Case {
        const char* what;
        int32_t parts;
        uint32_t partTable;
        uint32_t groups;
        uint32_t listSize;
        bool good;
    };
    // The limits follow from the 212 bytes. Seven parts of 16 bytes from 128 would end at 240. The
    // offset 0xFFFFFFF0 plus 16 wraps to 0 in 32 bits, so the range check must not add the two
    // that way. Display data runs from 96 to the end, 116 bytes, so a list of 117 is one too long.
    const Case cases[] = {
        {"one part, one group", 1, 128, 1, 32, true},
        {"part table runs out", 7, 128, 1, 32, false},
        {"negative part count", -1, 128, 1, 32, false},
        {"part table offset past the end", 1, 0xFFFFFFF0u, 1, 32, false},
        {"group table runs out", 1, 128, 1000, 32, false},
        {"display list past its block", 1, 128, 1, 117, false},
    };
    for (const Case& c : cases) {
        ModelFixture fixture(c.parts, c.partTable, c.groups, c.listSize);
        const std::vector<uint8_t> exact = fixture.bytes.data();
        tModelRecord model;
        std::string error;
        EXPECT_EQ(DecodeModel(View(exact), model, &error), c.good) << c.what << ": " << error;
        if (c.good) {
            EXPECT_EQ(model.m_meshes.size(), 1u);
            // The display data is taken from its offset up to the end of the record, not just the
            // 32 bytes the fixture sets aside for it.
            EXPECT_EQ(model.m_displayData.size, exact.size() - 96);
        }
    }
    // A part naming a parent outside the model is refused.
    ModelFixture orphan(1, 128, 1, 32);
    // Word 128 is the part's parent. The model has a single part, so index 3 names nothing.
    orphan.bytes.set32(128, 3);
    const std::vector<uint8_t> exact = orphan.bytes.data();
    tModelRecord model;
    EXPECT_FALSE(DecodeModel(View(exact), model, nullptr));
}

// The model fixture with an animation on its part: channels 1 and 5, the
// first of one segment, the second of two.
struct AnimatedModelFixture : ModelFixture {
    // Starts from a valid model and appends at 212, the first byte after it, so the offsets of the
    // base class still hold.
    AnimatedModelFixture() : ModelFixture(1, 128, 1, 32) {
        // Word 136 is the part's animation offset, which the base fixture leaves at 0.
        bytes.set32(136, 212);  // the part's animation
        for (int i = 0; i < 6; ++i) {
            bytes.f32(static_cast<float>(10 * (i + 1)));  // 212: defaults
        }
        // The mask 0x22 has bits 1 and 5 set, one for each animated channel, and the table needs
        // an entry for each set bit in the same order.
        bytes.u32(0x22).u32(2).u32(248);  // 236: mask, count, table
        bytes.u32(256).u32(264);          // 248: table
        bytes.u32(1).u32(272);            // 256: channel 1
        bytes.u32(2).u32(296);            // 264: channel 5
        // A segment is six floats, 24 bytes: four coefficients, a start and an end. Channel 1 owns
        // the one at 272 and channel 5 the two from 296, which run from time 1 to 2 and from 2 to
        // 3.
        for (int segment = 0; segment < 3; ++segment) {
            const float start = static_cast<float>(segment);
            bytes.f32(1.0f).f32(2.0f).f32(3.0f).f32(4.0f).f32(start).f32(start + 1.0f);
        }
    }
};

TEST(Records, AnimationsDecodeWithTheirChannelsAndSegments) {
    AnimatedModelFixture fixture;
    const std::vector<uint8_t> exact = fixture.bytes.data();
    // 272 + 3 x 24 = 344. Checks the hand-counted offsets of the fixture before anything is
    // decoded through them.
    ASSERT_EQ(exact.size(), 344u);
    tModelRecord model;
    std::string error;
    ASSERT_TRUE(DecodeModel(View(exact), model, &error)) << error;
    // m_anim is an index into the model's m_animations, not an offset in the record.
    ASSERT_EQ(model.m_parts[0].m_anim, 0);
    ASSERT_EQ(model.m_animations.size(), 1u);
    const tAnimRecord& animation = model.m_animations[0];
    EXPECT_EQ(animation.m_defaults[0], 10.0f);
    EXPECT_EQ(animation.m_defaults[5], 60.0f);
    EXPECT_EQ(animation.m_mask, 0x22u);
    ASSERT_EQ(animation.m_channels.size(), 2u);
    EXPECT_EQ(animation.m_channels[0].m_segments.size(), 1u);
    ASSERT_EQ(animation.m_channels[1].m_segments.size(), 2u);
    const tAnimSegment& last = animation.m_channels[1].m_segments[1];
    EXPECT_EQ(last.m_a, 1.0f);
    EXPECT_EQ(last.m_d, 4.0f);
    EXPECT_EQ(last.m_start, 2.0f);
    EXPECT_EQ(last.m_end, 3.0f);
}

TEST(Records, AnAnimationLeavingItsModelLeavesThePartStill) {
    struct Case {
        const char* what;
        // The byte offset of the one word that each case overwrites in the valid fixture.
        size_t at;
        uint32_t value;
    };
    // The record ends at 344. An animation at 340 has 4 bytes left, 30 table entries of 4 bytes
    // from 248 would reach 368, and two segments of 24 bytes from 330 would reach 378. A count of
    // 1 fails because the mask has two bits set.
    const Case cases[] = {
        {"record past the end", 136, 340},
        {"table past the end", 244, 0xFFFFFF00u},
        {"table runs out", 240, 30},
        {"negative count", 240, 0xFFFFFFFFu},
        {"fewer entries than animated channels", 240, 1},
        {"channel past the end", 252, 10000},
        {"channel without segments", 264, 0},
        {"negative segment count", 264, 0x80000000u},
        {"segments run out", 268, 330},
        {"segment count runs out", 264, 100000},
    };
    for (const Case& c : cases) {
        AnimatedModelFixture fixture;
        fixture.bytes.set32(c.at, c.value);
        const std::vector<uint8_t> exact = fixture.bytes.data();
        tAnimRecord animation;
        std::string error;
        // The first case spoils the offset in the part, so that offset is passed on directly. The
        // others spoil the animation itself, which stays at 212.
        const uint32_t offset = c.at == 136 ? c.value : 212u;
        EXPECT_FALSE(DecodeAnimation(View(exact), offset, animation, &error)) << c.what;
        EXPECT_NE(error.find("animation"), std::string::npos) << c.what << ": " << error;
        // The model itself streams, with the part still.
        tModelRecord model;
        // The capture has to be closed by GetCapturedStderr before the next case opens another
        // one.
        testing::internal::CaptureStderr();
        // A broken animation does not refuse the model, unlike a broken part or group table: the
        // decoder drops the animation and succeeds.
        EXPECT_TRUE(DecodeModel(View(exact), model, &error)) << c.what << ": " << error;
        const std::string report = testing::internal::GetCapturedStderr();
        // Both traces of the animation are cleared, the index to -1 and the offset to 0, so later
        // code sees a part that never had one.
        EXPECT_EQ(model.m_parts[0].m_anim, -1) << c.what;
        EXPECT_EQ(model.m_parts[0].m_animation, 0u) << c.what;
        EXPECT_TRUE(model.m_animations.empty()) << c.what;
        // One line break means one line of report for the model, not one per failed check.
        EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << c.what << ": " << report;
        EXPECT_NE(report.find("stays still"), std::string::npos) << report;
    }
}

TEST(Records, MaterialFlipListsSplinesAndCollisionMeshesAreChecked) {
    // Material: a flip list of two texture ids after the fixed fields.
    Bytes material;
    // The fixed fields end at 44. The word at 16 is 0 here, not all ones, which tells the decoder
    // that a list follows them.
    material.u16(7).u16(0xFFFF).u16(0xFFFF).u16(0).u32(0x20000).zeros(4).u32(0).zeros(24);
    material.u32(2).u16(11).u16(12);
    tMaterialRecord m;
    std::string error;
    ASSERT_TRUE(DecodeMaterial(View(material.data()), m, &error)) << error;
    EXPECT_TRUE(m.m_hasFlipList);
    EXPECT_EQ(m.m_flipList, (std::vector<int16_t>{11, 12}));
    EXPECT_EQ(m.m_flags, 0x20000u);
    // The word at 44 is the list's count. Three ids of 2 bytes from 48 would end at 54, and the
    // record has 52.
    material.set32(44, 3);  // one id more than the record holds
    EXPECT_FALSE(DecodeMaterial(View(material.data()), m, &error));

    // Spline: two 128-byte segments linked to each other; a neighbour index
    // outside the spline or a segment count beyond its bytes is refused.
    Bytes spline;
    // The header is 48 bytes, with the flags at 28 and the segment count at 32.
    spline.zeros(28).u32(0).u32(2).zeros(12);
    for (uint32_t i = 0; i < 2; ++i) {
        // Bytes 80 and 84 of a segment link it to its neighbours, and 0xFFFFFFFF marks an open
        // end, which the range check has to let through.
        spline.zeros(80).u32(i == 0 ? 0xFFFFFFFFu : 0).u32(i == 0 ? 1 : 0xFFFFFFFFu).zeros(40);
    }
    tSplineRecord s;
    ASSERT_TRUE(DecodeSpline(View(spline.data()), s, &error)) << error;
    ASSERT_EQ(s.m_segments.size(), 2u);
    EXPECT_EQ(s.m_segments[0].m_next, 1u);
    // Word 84 of segment 0 is its next link. With two segments only 0, 1 and the open end are
    // valid.
    spline.set32(48 + 84, 5);
    EXPECT_FALSE(DecodeSpline(View(spline.data()), s, &error));
    // Restores the link first, so that the next refusal can only come from the segment size.
    spline.set32(48 + 84, 1);
    // Flag 0x40 makes each segment 16 bytes longer: 48 + 2 x 144 = 336, while the record has 48 +
    // 2 x 128 = 304.
    spline.set32(28, 0x40);  // 144-byte segments no longer fit
    EXPECT_FALSE(DecodeSpline(View(spline.data()), s, &error));

    // Collision model of kind 1: two meshes of 16-byte elements back to back.
    Bytes collision;
    collision.u16(1).u16(2).u32(32).u32(16).u32(24).zeros(16);  // 0-31 (header at 16, table at 24)
    // A mesh has a 20-byte header, then its elements. One element makes 20 + 16 = 36, which puts
    // the next mesh at 68.
    collision.u16(1).u16(0).u32(0).u32(0).u32(0).u32(20).zeros(16);  // mesh at 32, one element
    collision.u16(2).u16(0).u32(0).u32(0).u32(0).u32(20).zeros(32);  // mesh at 68, two elements
    tCollisionModelRecord cm;
    ASSERT_TRUE(DecodeCollisionModel(View(collision.data()), cm, &error)) << error;
    ASSERT_EQ(cm.m_meshes.size(), 2u);
    // A count of 2 shows that the second mesh was found at 68, right behind the first one's
    // elements.
    EXPECT_EQ(cm.m_meshes[1].m_elementCount, 2u);
    std::vector<uint8_t> cut = collision.data();
    // Takes away exactly the last element of the second mesh. Both headers remain whole, so only
    // the check of the element count against the bytes can refuse the record.
    cut.resize(cut.size() - 16);
    EXPECT_FALSE(DecodeCollisionModel(View(cut), cm, &error));
}

}  // namespace
