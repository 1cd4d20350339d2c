// Skeleton work of every frame: world poses, offset, matrices, boxes,
// mirroring and the render records.

#include <gtest/gtest.h>

#include <cmath>

#include "characters/model/AnimModel.h"
#include "core/math/skeleton_math.h"
#include "mdf_writer.h"
#include "model_fixture.h"

namespace {

using model_test::Chain;
using model_test::Compile;
using model_test::Load;
using model_test::SimplePart;

// Reports each differing element with its row and column instead of stopping at the first. A
// tolerance of 0 asks for equal values.
void ExpectMatrixNear(const t4mat& a, const t4mat& b, float tolerance) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << r << "," << c;
        }
    }
}

TEST(AnimModelSkeleton, WorldPosesFollowTheRootPosesInSkeletonOrder) {
    // Part 0: root "a" with child "b"; part 1: a second root "c".
    auto first = Load(SimplePart(0, Chain({"a", "b"})));
    auto second = Load(SimplePart(1, Chain({"c"})));
    // The parts go in reversed, but sorting by id makes the skeleton a 0, b 1, c 2, and the pose
    // arrays below rely on that order.
    auto model = Compile({second.get(), first.get()});
    const float s = std::sqrt(0.5f);
    // Local poses: b sits 2 units along x of a.
    model->mLocalTranslations = {t4Vector(0, 0, 0, 1), t4Vector(2, 0, 0, 1), t4Vector(1, 1, 1, 1)};
    model->mLocalRotations = {tQuaternion(0, 0, 0, 1), tQuaternion(0, 0, 0, 1),
                              tQuaternion(0, 0, 0, 1)};
    // Root pose 0 turns a quarter about z; root pose 1 moves "c" to (10, 0, 0).
    const tPose roots[2] = {tPose(t4Vector(5, 0, 0, 1), tQuaternion(0, 0, s, s)),
                            tPose(t4Vector(10, 0, 0, 1), tQuaternion(0, 0, 0, 1))};
    // Parentless bones take the root poses in skeleton order, so a gets the first and c the
    // second, whatever parts they belong to.
    model->transform(roots, 2, ~uint64_t{0});
    EXPECT_NEAR(model->mWorldPoses[0].position.x, 5.0f, 1e-6f);
    // A quarter turn about z takes x to y.
    EXPECT_NEAR(model->mWorldPoses[1].position.x, 5.0f, 1e-5f);
    // b's offset (2, 0, 0) turns into (0, 2, 0), and a's position adds (5, 0, 0).
    EXPECT_NEAR(model->mWorldPoses[1].position.y, 2.0f, 1e-5f);
    // b has no rotation of its own; the quarter turn comes from its parent.
    EXPECT_NEAR(model->mWorldPoses[1].rotation.z, s, 1e-6f);
    EXPECT_NEAR(model->mWorldPoses[2].position.x, 11.0f, 1e-6f);
    EXPECT_NEAR(model->mWorldPoses[2].position.z, 1.0f, 1e-6f);

    // Roots past the caller's count take the identity pose.
    model->transform(roots, 1, ~uint64_t{0});
    // c falls back to its local position (1, 1, 1), so x drops from 11 to 1.
    EXPECT_NEAR(model->mWorldPoses[2].position.x, 1.0f, 1e-6f);

    model->buildSkelMatrices();
    // The point one unit along b's x axis turns to (0, 1, 0) and lands at (5, 3, 0).
    const t4Vector p = skeleton::TransformPoint(model->mSkelMatrices[1], 1, 0, 0);
    EXPECT_NEAR(p.x, 5.0f, 1e-5f);
    EXPECT_NEAR(p.y, 3.0f, 1e-5f);

    // The offset reaches the world poses and the matrices already built, so neither has to be made
    // again. Its w of 0 keeps the corner element at 1.
    model->applyOffset(t4Vector(0, 0, 7, 0));
    EXPECT_NEAR(model->mWorldPoses[1].position.z, 7.0f, 1e-6f);
    // Row 3 holds the translation, because points are multiplied as row vectors.
    EXPECT_NEAR(model->mSkelMatrices[1].m[3][2], 7.0f, 1e-6f);
    EXPECT_NEAR(model->mSkelMatrices[1].m[3][3], 1.0f, 1e-6f);
}

TEST(AnimModelSkeleton, BoxesSkipMasterBonesAndMirroringTwiceRestoresTheMatrices) {
    std::vector<mdfgen::Bone> bones = Chain({"master", "spine"});
    // The box is given in the spine's own space. With the bone at y = 10, the range -2 to 2
    // becomes 8 to 12 in the model box.
    bones[1].boxMin = {-1.0f, -2.0f, -3.0f};
    bones[1].boxMax = {1.0f, 2.0f, 3.0f};
    auto part = Load(SimplePart(0, bones));
    auto model = Compile({part.get()});
    model->mLocalTranslations = {t4Vector(0, 0, 0, 1), t4Vector(0, 10, 0, 1)};
    model->mLocalRotations = {tQuaternion(0, 0, 0, 1), tQuaternion(0, 0, 0, 1)};
    const tPose root = tPose::Identity;
    model->transform(&root, 1, ~uint64_t{0});
    model->buildSkelMatrices();
    // Had the master bone at the origin counted, the lower bound would have reached down toward 0.
    EXPECT_FLOAT_EQ(model->mBoundBox.min.y, 8.0f);
    EXPECT_FLOAT_EQ(model->mBoundBox.max.y, 12.0f);
    EXPECT_FLOAT_EQ(model->mBoundBox.min.z, -3.0f);
    EXPECT_FLOAT_EQ(model->mBoneBoxes[1].max.x, 1.0f);

    const std::vector<t4Matrix> before = model->mSkelMatrices;
    model->mirrorSkelMatrices();
    EXPECT_FLOAT_EQ(model->mSkelMatrices[1].m[3][1], before[1].m[3][1]);
    model->mSkelMatrices[1].m[3][2] = 0.0f;  // z of the translation mirrored from 0
    model->mirrorSkelMatrices();
    for (size_t b = 0; b < before.size(); ++b) {
        // Mirroring twice must give back equal values, so no tolerance is allowed.
        ExpectMatrixNear(model->mSkelMatrices[b], before[b], 0.0f);
    }

    // Every bone a master: the model box stays empty.
    auto masters = Load(SimplePart(0, Chain({"master", "submaster"})));
    auto onlyMasters = Compile({masters.get()});
    onlyMasters->buildSkelMatrices();
    // An empty box has its minimum far above its maximum, so the first real point would replace
    // both bounds.
    EXPECT_FLOAT_EQ(onlyMasters->mBoundBox.min.x, 1e7f);
    EXPECT_FLOAT_EQ(onlyMasters->mBoundBox.max.z, -1e7f);
}

TEST(AnimModelSkeleton, RenderRecordsCarryTheLevelKindValuesAndSkinningMatrices) {
    mdfgen::Part body = SimplePart(0, Chain({"root", "arm"}));
    mdfgen::Part face = SimplePart(1, Chain({"head"}));
    face.bones[0].parentPart = 0;
    face.bones[0].parentBone = 0;
    mdfgen::Part eyes = SimplePart(2, Chain({"eye"}));
    // The eye hangs on the head of part 1, which hangs on the body's root. The skeleton is then
    // root 0, arm 1, head 2, eye 3.
    eyes.bones[0].parentPart = 1;
    eyes.bones[0].parentBone = 0;
    eyes.bones[0].bindTranslation = {0.0f, 3.0f, 0.0f};
    auto bodyPart = Load(body);
    auto facePart = Load(face);
    auto eyesPart = Load(eyes);
    int32_t textures[4] = {11, 12, 13, 14};
    cAnimModel model;
    model.init(4);
    // The last argument is the part's kind, here 0, 1 and 2; it decides which texture offset and
    // which value the render record receives.
    ASSERT_TRUE(model.addModelPart(0, &bodyPart->header, 0.0f, 0));
    ASSERT_TRUE(model.addModelPart(0, &facePart->header, 0.0f, 1));
    ASSERT_TRUE(model.addModelPart(0, &eyesPart->header, 0.0f, 2));
    // The same body also serves as level 1, which gives that level a single part.
    ASSERT_TRUE(model.addModelPart(1, &bodyPart->header, 0.0f, 0));
    ASSERT_TRUE(model.compile({}, textures, false));
    // These repeat the bind translations, so what remains in the skinning matrices is the root's
    // move alone.
    model.mLocalTranslations = {t4Vector(0, 0, 0, 1), t4Vector(0, 1, 0, 1), t4Vector(0, 0, 0, 1),
                                t4Vector(0, 3, 0, 1)};
    model.mLocalRotations.assign(4, tQuaternion(0, 0, 0, 1));
    const tPose root(t4Vector(4, 0, 0, 1), tQuaternion(0, 0, 0, 1));
    model.transform(&root, 1, ~uint64_t{0});
    model.buildSkelMatrices();

    tAnimModelRenderPart records[cAnimModel::kMaxRenderParts];
    // Each kind takes its own pair: 0.1 and 0.2 for kind 0, 0.3 and 0.4 for kind 1, 0.5 and 0.6
    // for kind 2.
    const float offsets[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    // The 7 goes to the record of kind 1 and the 9 to kind 2, while kind 0 gets 0.
    ASSERT_EQ(model.buildRenderPartList(0, records, 32, offsets, 7, 9), 3);
    EXPECT_EQ(records[0].header, &model.part(0).levels[0]->header);
    // Without geo-morph targets no copy was made, so the record points into the loaded part's own
    // body.
    EXPECT_EQ(records[0].data, bodyPart->header.body);
    EXPECT_EQ(records[0].textureTable, textures);
    EXPECT_EQ(records[0].matrixIndexList, model.part(0).levels[0]->matrixIndexList.data());
    EXPECT_EQ(records[0].kindValue, 0);
    EXPECT_FLOAT_EQ(records[0].textureOffset[1], 0.2f);
    EXPECT_EQ(records[1].kindValue, 7);
    EXPECT_FLOAT_EQ(records[1].textureOffset[0], 0.3f);
    EXPECT_EQ(records[2].kindValue, 9);
    EXPECT_FLOAT_EQ(records[2].textureOffset[1], 0.6f);
    // Posed as bound, moved 4 along x: the skinning matrix is that move.
    t4Matrix moved = t4Matrix(t4mat::Identity);
    moved.m[3][0] = 4.0f;
    for (int b = 0; b < 4; ++b) {
        // The eye, bound 3 units up, gets the same matrix as the root, because its inverse bind
        // removes its place in the skeleton.
        ExpectMatrixNear(SkinningMatrices()[b], moved, 1e-5f);
    }

    ASSERT_EQ(model.buildRenderPartList(1, records, 32, nullptr, 7, 9), 1);
    EXPECT_FLOAT_EQ(records[0].textureOffset[0], 0.0f);
    // Level 0 has three parts, but the list stops at the caller's capacity of 2.
    EXPECT_EQ(model.buildRenderPartList(0, records, 2, nullptr, 0, 0), 2);

    // No enabled part at the level: nothing written.
    const_cast<cAnimModel::tModelPart&>(model.part(0)).levels[1]->enabled = 0;
    EXPECT_EQ(model.buildRenderPartList(1, records, 32, nullptr, 0, 0), 0);
    // No part was added at level 5, which gives the same empty result as a disabled level.
    EXPECT_EQ(model.buildRenderPartList(5, records, 32, nullptr, 0, 0), 0);
}

}  // namespace
