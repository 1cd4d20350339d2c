// Model archives: extraction, validation of every record and the material
// resolution that gives display lists their texture slots and draw flags.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "characters/model/AnimModel.h"
#include "characters/model/MdfArchive.h"
#include "core/files/ByteOrder.h"
#include "mdf_writer.h"
#include "model_fixture.h"

namespace {

using JX::Endian::big_put;
using model_test::Chain;
using model_test::SimplePart;

// Round trip of two parts through one archive: index 0 has a body, index 1 is a header with no
// body. Each is extracted first and has its pointers resolved afterwards, as two separate steps.
TEST(MdfArchive, ExtractsEveryPartAndAnEmptyBodyAsItsHeaderAlone) {
    mdfgen::Part first = SimplePart(0, Chain({"master", "spine"}));
    mdfgen::Part empty;
    empty.partId = 5;
    mdfgen::PartImage images[2] = {mdfgen::WritePart(first), mdfgen::WritePart(empty)};
    // Empty tables of a bodiless part may name any offset.
    big_put(images[1].header.data() + mdf::kBoneTable, 0x40, 4);
    big_put(images[1].header.data() + mdf::kVertexTable, 0x80, 4);
    const std::vector<uint8_t> archive = mdfgen::WriteArchive({images[0], images[1]});

    cMdfArchive view;
    ASSERT_TRUE(view.linkArchive(archive.data(), archive.size()));
    auto part = view.getModelPartByIndex(0);
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(part->header.bodySize, images[0].body.size());
    // The bytes are compared as extraction left them, before pointer resolution gets to work on
    // the part.
    EXPECT_EQ(std::memcmp(part->body.get(), images[0].body.data(), images[0].body.size()), 0);
    // Null means success here; a refused part gives a non-null result, as the corruption cases
    // below expect.
    EXPECT_EQ(cAnimModel::plat_resolveModelPointers(*part), nullptr);
    EXPECT_EQ(part->header.boneCount, 2);
    EXPECT_STREQ(part->header.bones[1].name, "spine");
    EXPECT_NE(part->header.flags & mdf::kFlagPointersResolved, 0);

    auto bare = view.getModelPartByIndex(1);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->header.bodySize, 0u);
    // A body size of 0 leaves the body pointer null, so code that takes a part can't assume there
    // is a body to read.
    EXPECT_EQ(bare->body, nullptr);
    EXPECT_EQ(bare->header.partId, 5);
    EXPECT_EQ(cAnimModel::plat_resolveModelPointers(*bare), nullptr);
}

// Damage shows at two stages. linkArchive refuses an image that is too short or whose packed data
// offset lies outside it, while a damaged stream or a wrong body size links and only fails in
// getModelPartByIndex. A caller has to check both results.
TEST(MdfArchive, RefusesImagesAndStreamsOutsideTheFile) {
    const mdfgen::PartImage image = mdfgen::WritePart(SimplePart(0, Chain({"a"})));
    std::vector<uint8_t> archive = mdfgen::WriteArchive({image});
    cMdfArchive view;
    // Eight bytes end just before the packed data offset, which is the field at byte 8 changed
    // below.
    EXPECT_FALSE(view.linkArchive(archive.data(), 8));

    // The packed data past the end of the image.
    std::vector<uint8_t> bad = archive;
    big_put(bad.data() + 8, bad.size() + 1, 4);
    EXPECT_FALSE(view.linkArchive(bad.data(), bad.size()));

    // A header beyond the image, a truncated stream, a body size the stream
    // does not give.
    ASSERT_TRUE(view.linkArchive(archive.data(), archive.size()));
    // The archive holds one part, so index 1 is the first one past the end.
    EXPECT_EQ(view.getModelPartByIndex(1), nullptr);
    EXPECT_EQ(view.getModelPartByIndex(-1), nullptr);
    ASSERT_TRUE(view.linkArchive(archive.data(), archive.size() - 12));
    EXPECT_EQ(view.getModelPartByIndex(0), nullptr);
    bad = archive;
    // The first part header starts at byte 16. Its body size now claims 64 bytes more than the
    // stream unpacks to.
    big_put(bad.data() + 16 + mdf::kBodySize, image.body.size() + 64, 4);
    ASSERT_TRUE(view.linkArchive(bad.data(), bad.size()));
    EXPECT_EQ(view.getModelPartByIndex(0), nullptr);
}

// Each case corrupts one field of a valid part; validation must refuse it.
TEST(MdfArchive, ValidationRefusesEveryCorruptedRecord) {
    // The part needs at least one record of each kind the cases corrupt, hence two bones, a morph
    // target and a geo-morph target. Its id is 1, which makes 2 a later part in the parent case.
    mdfgen::Part part = SimplePart(1, Chain({"root", "child"}));
    part.morphTargets.push_back(mdfgen::MorphTarget{false, {{1, 2, 3}}, {3}, -1});
    part.geoMorphTargets.push_back(mdfgen::GeoMorphTarget{"big", {mdfgen::GeoMorphDelta{}}});
    const mdfgen::PartImage good = mdfgen::WritePart(part);
    const mdfgen::BodyLayout& at = good.layout;
    // The untouched image has to load, or the refusals below would prove nothing about the
    // corrupted field.
    ASSERT_NE(model_test::Load(good), nullptr);

    using Mutate = std::function<void(mdfgen::PartImage&)>;
    // Gives a mutation that overwrites one big-endian header field. It captures by value because
    // it runs after this call has returned. The width matters for the sign: 0xFFFF in two bytes
    // reads as -1, and 0x80 in one byte as -128.
    auto header = [](uint32_t field, uint32_t value, int width) {
        return Mutate(
            [=](mdfgen::PartImage& i) { big_put(i.header.data() + field, value, width); });
    };
    auto body = [](uint32_t offset, uint32_t value, int width) {
        return Mutate([=](mdfgen::PartImage& i) { big_put(i.body.data() + offset, value, width); });
    };
    const uint32_t size = at.size;
    // These offsets are read from the valid body, so that a case can corrupt the entry an offset
    // leads to and leave the offset itself intact.
    const uint32_t groupMatrices = JX::Endian::big_get(good.body.data() + at.groups + 8, 4);
    const uint32_t morphIndices = JX::Endian::big_get(good.body.data() + at.targets + 12, 4);
    const uint32_t groupLists = JX::Endian::big_get(good.body.data() + at.groups + 12, 4);
    // Many values sit close to a limit. A table at size - 8 starts inside the body but runs out of
    // it, and mirror bone 2 is one past a two-bone part. Offset 0xFFFFFFF0 is for 32-bit sums:
    // adding 0x20 wraps to 0x10, which would look in range. Bone records are 112 bytes apart, so
    // at.bones + 112 is the second bone.
    const struct {
        const char* what;
        Mutate mutate;
    } cases[] = {
        {"bone table past the body", header(mdf::kBoneTable, size - 8, 4)},
        {"vertex table past the body", header(mdf::kVertexTable, size, 4)},
        {"vertices inside the geo-morph block", header(mdf::kVertexTable, at.geoMorph - 16, 4)},
        {"group table offset wraps", header(mdf::kMeshGroupTable, 0xFFFFFFF0u, 4)},
        {"negative group count", header(mdf::kMeshGroupCount, 0xFFFF, 2)},
        {"too many bones", header(mdf::kBoneCount, 93, 2)},
        {"negative part id", header(mdf::kPartId, 0x80, 1)},
        {"geo-morph block larger than the body", header(mdf::kGeoMorphBlockSize, size + 1, 4)},
        {"eleven matrices in a group", body(at.groups, 11, 4)},
        {"group matrix index past the table",
         [&](mdfgen::PartImage& i) { big_put(i.body.data() + groupMatrices, 2, 4); }},
        {"list past the body",
         [&](mdfgen::PartImage& i) { big_put(i.body.data() + groupLists, size - 2, 4); }},
        {"blended matrix of four influences", body(at.blended, 4, 4)},
        {"blended matrix of no influence", body(at.blended, 0, 4)},
        {"influences past the body", body(at.blended + 4, size - 2, 4)},
        {"parent after its child", body(at.bones + 0x12, 1, 2)},
        {"parent in a later part", body(at.bones + 112 + 0x10, 2, 2)},
        {"mirror bone outside the part", body(at.bones + 0x16, 2, 2)},
        {"mirror map entry above 7", body(at.bones + 0x18, 8, 1)},
        {"morph vertex past the vertices",
         [&](mdfgen::PartImage& i) { big_put(i.body.data() + morphIndices, 4, 2); }},
        {"morph deltas past the body", body(at.targets + 8, size - 4, 4)},
        {"mirror morph channel outside", body(at.channels + 0x1C, 1, 4)},
        {"geo-morph deltas before the block", body(at.geoMorph + 0x20, 0xFFFFFF00u, 4)},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case keeps the corruptions from adding up, so a refusal can only
        // come from the field named in the case.
        mdfgen::PartImage image = good;
        c.mutate(image);
        auto extracted = model_test::Extract(image);
        // Extraction doesn't look at these fields and must still succeed; the refusal has to come
        // from pointer resolution.
        ASSERT_NE(extracted, nullptr) << c.what;
        EXPECT_NE(cAnimModel::plat_resolveModelPointers(*extracted), nullptr) << c.what;
        // A refused part must not carry the resolved flag, or later code could take its offsets
        // for pointers.
        EXPECT_EQ(extracted->header.flags & mdf::kFlagPointersResolved, 0) << c.what;
    }
}

TEST(MdfArchive, MaterialsGiveTextureSlotsAndDrawFlags) {
    const int32_t alph = static_cast<int32_t>(mdfgen::TagCode("alph"));
    const int32_t hats = static_cast<int32_t>(mdfgen::TagCode("hats"));
    const int32_t bord = static_cast<int32_t>(mdfgen::TagCode("bord"));
    // A tag found in keys gives its position there as the slot, and -1 means no texture. With keys
    // {hats, alph}, alp2 gets slot 1. env3 gives 3 with no keys at all. The pass number sits in
    // the flags from bit 11 up, so pass 6 is 6 << 11 = 0x3000. The last two cases fix the limit
    // for 0x200: it is set at 0.49 and clear at 0.5.
    const struct {
        const char* what;
        mdfgen::Material material;
        std::vector<int32_t> keys;
        int16_t slots[5];
        uint32_t flags;
    } cases[] = {
        {"alp2 takes alph's slot and pass 6",
         {{"alp2", "", "", "", ""}, 1.0f},
         {hats, alph},
         {1, -1, -1, -1, -1},
         6u << 11},
        {"alp2 without alph: no slot, no pass",
         {{"alp2", "", "", "", ""}, 1.0f},
         {hats},
         {-1, -1, -1, -1, -1},
         0},
        {"hat1 takes hats' slot and pass 2",
         {{"hat1", "", "", "", ""}, 1.0f},
         {hats},
         {0, -1, -1, -1, -1},
         2u << 11},
        {"env3 in slot 4 without a key",
         {{"", "", "", "", "env3"}, 1.0f},
         {},
         {-1, -1, -1, -1, 3},
         0},
        {"enva in slot 4 stays unresolved",
         {{"", "", "", "", "enva"}, 1.0f},
         {},
         {-1, -1, -1, -1, -1},
         0},
        {"bord sets 0x400 and has no pass",
         {{"", "bord", "", "", ""}, 1.0f},
         {bord},
         {-1, 0, -1, -1, -1},
         0x400},
        {"material value 0.49 is dull",
         {{"", "", "", "", ""}, 0.49f},
         {},
         {-1, -1, -1, -1, -1},
         0x200},
        {"material value 0.5 is not", {{"", "", "", "", ""}, 0.5f}, {}, {-1, -1, -1, -1, -1}, 0},
    };
    for (const auto& c : cases) {
        mdfgen::Part part = SimplePart(0, Chain({"a"}));
        part.materials = {c.material};
        part.groups[0].lists[0].flags = 0x1;  // file bits are kept
        auto loaded = model_test::Load(part);
        // Compiling the model with these keys resolves the materials. The results are written into
        // the loaded part's own display lists, which is why the checks read them from there and
        // not from the model.
        auto model = model_test::Compile({loaded.get()}, c.keys);
        const tMdfDisplayList& list = loaded->header.displayLists[0];
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(list.slots[k], c.slots[k]) << c.what << " slot " << k;
        }
        // The expected value is the union of the derived bits and the file's bit, so pass 6 gives
        // 0x3000 | 0x1 = 0x3001.
        EXPECT_EQ(list.flags, c.flags | 0x1) << c.what;
        EXPECT_NE(loaded->header.flags & mdf::kFlagResolved, 0) << c.what;
    }
}

// One loaded part serves as both levels of a model, and then as a part of a second model. What
// belongs to the source (resolved display lists, saved base positions) is made once and shared,
// while each level gets its own matrix table and index list.
TEST(MdfArchive, TwoLevelsOfOneSourceResolveListsOnceAndMergePerLevel) {
    mdfgen::Part part = SimplePart(0, Chain({"a", "b", "c"}));
    part.blendedMatrices.push_back({mdfgen::Influence{50, 0, 0}, mdfgen::Influence{50, 1, 0}});
    // Index 3 is the blended matrix just added, the last of four. Listing it before 2 lets the
    // checks below see whether the group's order survives.
    part.groups[0].matrices = {3, 2};
    part.morphTargets.push_back(mdfgen::MorphTarget{false, {{1, 0, 0}}, {0}, -1});
    auto loaded = model_test::Load(part);

    cAnimModel model;
    model.init(2);
    ASSERT_TRUE(model.addModelPart(0, &loaded->header, 0.0f, 0));
    ASSERT_TRUE(model.addModelPart(1, &loaded->header, 0.0f, 0));
    const int32_t key = static_cast<int32_t>(mdfgen::TagCode("body"));
    ASSERT_TRUE(model.compile(std::span<const int32_t>(&key, 1), nullptr, false));
    // "body" is the only key, so its slot is position 0.
    EXPECT_EQ(loaded->header.displayLists[0].slots[0], 0);
    for (int level = 0; level < 2; ++level) {
        const cAnimModel::tModelPartData& data = *model.part(0).levels[level];
        EXPECT_EQ(model.blendedMatrixTable(level).count, 4) << level;
        ASSERT_EQ(data.matrixIndexList.size(), 2u);
        EXPECT_EQ(data.matrixIndexList[0], 3);
        EXPECT_EQ(data.matrixIndexList[1], 2);
        EXPECT_NE(data.header.flags & mdf::kFlagResolved, 0);
        // Both levels share the saved base positions of their source.
        EXPECT_EQ(data.header.basePositions, loaded->header.basePositions);
    }
    // Without this check, the equality in the loop would also hold if both pointers were null.
    EXPECT_NE(loaded->header.basePositions, nullptr);
    // The model was set up with two levels, 0 and 1; asking for level 2 gives an empty table.
    EXPECT_EQ(model.blendedMatrixTable(2).count, 0);

    // The lists are resolved once per loaded part: a later model with another
    // dictionary keeps the first resolution.
    cAnimModel other;
    other.init(1);
    ASSERT_TRUE(other.addModelPart(0, &loaded->header, 0.0f, 0));
    // The same tag now sits at position 1, so resolving again would change the slot from 0 to 1.
    // Models that share a loaded part therefore need the same key order, or the slots point at the
    // wrong entries for the later one.
    const int32_t keys[2] = {0, key};
    ASSERT_TRUE(other.compile(keys, nullptr, false));
    EXPECT_EQ(loaded->header.displayLists[0].slots[0], 0);
}

}  // namespace
