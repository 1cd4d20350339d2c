// The demo disc's figure: built from its text, written, read back through
// the archive and assembled into one skinned model as the game does.

#include <gtest/gtest.h>

#include <string>

#include "characters/model/AnimModel.h"
#include "figure.h"
#include "figure_archives.h"
#include "host/host_file.h"

namespace {

// The steps run in one chain: the text becomes a Figure, the Figure becomes four archive members,
// each member yields one part, and the parts compile into one model. ASSERT guards the links of
// that chain because a later step would read what an earlier one failed to make.
TEST(Figure, KitBuildsTheGirlSkeletonAndSkinsAsBoundAtTheBindPose) {
    std::string text;
    ASSERT_TRUE(
        host::ReadHostFile(std::string(ENCORE_SOURCE_DIR) + "/content/char/kit/figure.txt", text));
    mdfgen::Figure figure;
    std::string error;
    ASSERT_TRUE(mdfgen::BuildFigure(text, figure, &error)) << error;
    EXPECT_EQ(figure.name, "kit");
    const std::vector<bigtool::Member> members = mdfgen::FigureMembers(figure);
    ASSERT_EQ(members.size(), 4u);
    EXPECT_EQ(members[0].name, "kit_body.mnf");
    EXPECT_EQ(members[3].name, "kit_feet.mnf");

    // The model keeps pointers to the headers of these parts, so the vector is declared before it
    // and outlives it.
    std::vector<std::unique_ptr<tMdfPart>> parts;
    for (const bigtool::Member& member : members) {
        cMdfArchive archive;
        ASSERT_TRUE(archive.linkArchive(member.data.data(), member.data.size()));
        parts.push_back(archive.getModelPartByIndex(0));
        ASSERT_NE(parts.back(), nullptr) << member.name;
        // The resolver returns null on success and a failure text otherwise. It has to run before
        // addModelPart, which refuses a header that is still unresolved.
        ASSERT_EQ(cAnimModel::plat_resolveModelPointers(*parts.back()), nullptr) << member.name;
        const tMdfModelHeader& h = parts.back()->header;
        for (int g = 0; g < h.meshGroupCount; ++g) {
            EXPECT_LE(h.meshGroups[g].matrixCount, 10);
        }
    }
    EXPECT_EQ(parts[0]->header.geoMorphCount, 2);

    // The order of these keys matters: the slot check below expects part p's first list to hold
    // slot p.
    const int32_t keys[4] = {static_cast<int32_t>(mdfgen::TagCode("body")),
                             static_cast<int32_t>(mdfgen::TagCode("head")),
                             static_cast<int32_t>(mdfgen::TagCode("legs")),
                             static_cast<int32_t>(mdfgen::TagCode("shoe"))};
    cAnimModel model;
    // The capacity counts parts, not bones; five leaves one place free beyond the four added.
    model.init(5);
    for (auto& part : parts) {
        ASSERT_TRUE(model.addModelPart(0, &part->header, 0.25f, 0));
    }
    ASSERT_TRUE(model.compile(keys, nullptr, true));
    EXPECT_EQ(model.totalBones(), 85);
    // Bones are numbered part after part: 45 in part 0 take 0-44 and 30 in part 1 take 45-74. So
    // girl_head at 45 is the first bone of part 1, lips10 at 64 is its bone 19, and the other two
    // parts share 75-84, with girl_l_toe last.
    EXPECT_EQ(model.getTotalBones(0), 45);
    EXPECT_EQ(model.getTotalBones(1), 30);
    EXPECT_EQ(model.getBoneSkelIndex(0, "master"), 0);
    EXPECT_EQ(model.getBoneSkelIndex(1, "girl_head"), 45);
    EXPECT_EQ(model.getBoneSkelIndex(1, "lips10"), 64);
    EXPECT_EQ(model.getBoneSkelIndex(3, "girl_l_toe"), 84);
    EXPECT_EQ(model.parentSkelIndex(model.getBoneSkelIndex(1, "girl_head")),
              model.getBoneSkelIndex(0, "girl_neck"));
    // The body is reshaped through a private copy; each list found its
    // material's texture.
    EXPECT_EQ(model.part(0).levels[0]->ownsCopy, 1);
    for (int p = 0; p < 4; ++p) {
        const tMdfModelHeader& h = model.part(p).levels[0]->header;
        EXPECT_EQ(h.displayLists[0].slots[0], p);
    }
    // Elbows and knees blend two bones.
    int twoBone = 0;
    const cAnimModel::tBlendedMatrixTable& table = model.blendedMatrixTable(0);
    for (int k = 0; k < table.count; ++k) {
        twoBone += table.entries[k].count == 2 ? 1 : 0;
    }
    EXPECT_EQ(twoBone, 5);  // two elbows, two knees, the ponytail

    // Posed as bound: every skinning matrix is the identity and the figure
    // stands 170 units tall.
    for (const int part : {0, 1, 2, 3}) {
        const cAnimModel::tModelPart& entry = model.part(part);
        for (int j = 0; j < entry.boneCount; ++j) {
            const tMdfBone& bone = entry.bones[j];
            // The bone records are indexed within their part, while the model's pose arrays run
            // over the whole skeleton, hence firstBone + j.
            model.mLocalTranslations[static_cast<size_t>(entry.firstBone + j)] = t4Vector(
                bone.bindTranslation[0], bone.bindTranslation[1], bone.bindTranslation[2], 1.0f);
            model.mLocalRotations[static_cast<size_t>(entry.firstBone + j)] =
                model.mBindRotations[static_cast<size_t>(entry.firstBone + j)];
        }
    }
    const tPose root = tPose::Identity;
    // The three calls depend on each other: transform makes world poses from the local ones,
    // buildSkelMatrices turns those into matrices and boxes, and the render list is built from the
    // result. With every mask bit set, bones numbered 64 and up are posed too, since they share
    // bits with the low ones.
    model.transform(&root, 1, ~uint64_t{0});
    model.buildSkelMatrices();
    tAnimModelRenderPart records[cAnimModel::kMaxRenderParts];
    ASSERT_EQ(model.buildRenderPartList(0, records, 32, nullptr, 0, 0), 4);
    for (int b = 0; b < model.totalBones(); ++b) {
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                // A skinning matrix is the inverse bind times the current pose, so the two cancel
                // when the pose is the bind pose.
                EXPECT_NEAR(SkinningMatrices()[b].m[r][c], r == c ? 1.0f : 0.0f, 1e-4f) << b;
            }
        }
    }
    // The model stands along Z, the game's up, and faces +X (the text's +z).
    EXPECT_NEAR(model.mBoundBox.max.z, 170.0f, 0.01f);
    // The lowest point at 0 makes the upper bound of 170 the figure's full height.
    EXPECT_NEAR(model.mBoundBox.min.z, 0.0f, 0.01f);
    EXPECT_GT(model.mBoundBox.max.y - model.mBoundBox.min.y,
              model.mBoundBox.max.x - model.mBoundBox.min.x)
        << "her shoulders lie across Y, her depth along X";
}

}  // namespace
