// Binding a character's named bones, mouth bones, cloth bones and render
// levels to its model, and the three lists it is drawn through.

#include <gtest/gtest.h>

#include "characters/rider/RiderAnimModel.h"
#include "rider_fixture.h"

namespace {

using rider_test::BuildModel;
using rider_test::cRecordingRenderer;
using rider_test::tRendererScope;

bool SameMatrix(const t4Matrix& a, const t4Matrix& b) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (a.m[r][c] != b.m[r][c]) {
                return false;
            }
        }
    }
    return true;
}

TEST(RiderAnimModel, LandmarksAnswerPerLayoutAndNoneWhereALayoutLacksOne) {
    struct tCase {
        CommonBoneName name;
        eCharacter character;
        int32_t id;
    };
    const tCase cases[] = {
        {kCommonBoneHead, kCharacterDorian, 269},
        {kCommonBoneHead, kCharacterKit, 116},
        {kCommonBoneHead, kCharacterCody, 41},
        {kCommonBoneHead, kCharacterLucian, 197},
        {kCommonBoneHead, kCharacterTGirl, 323},
        {kCommonBoneLeftClavicle, kCharacterTGirl, 360},
        {kCommonBoneRightClavicle, kCharacterTGirl, 360},
        {kCommonBoneRoot, kCharacterMarisa, 72},
        {kCommonBonePelvis, kCharacterLucian, 216},
        {kCommonBoneRightToe, kCharacterTGirl, 318},
        {static_cast<CommonBoneName>(22), kCharacterKit, 360},
        {kCommonBoneHead, kCharacterNone, 360},
        {kCommonBoneHead, kCharacterCount, 360},
    };
    for (const tCase& c : cases) {
        EXPECT_EQ(cRiderAnimModel::getModelBoneIDFromName(c.name, c.character), c.id)
            << "landmark " << c.name << " of character " << c.character;
    }
}

TEST(RiderAnimModel, FacialBonesAreTheMouthOfTheTwoHeadSkeletons) {
    for (int character = 0; character <= 3; ++character) {
        const auto who = static_cast<eCharacter>(character);
        EXPECT_TRUE(cRiderAnimModel::isBonePartOfFacialAnimation(who, 52));
        EXPECT_TRUE(cRiderAnimModel::isBonePartOfFacialAnimation(who, 53));
        EXPECT_FALSE(cRiderAnimModel::isBonePartOfFacialAnimation(who, 54));  // an eyelid
        EXPECT_TRUE(cRiderAnimModel::isBonePartOfFacialAnimation(who, 64));
        EXPECT_FALSE(cRiderAnimModel::isBonePartOfFacialAnimation(who, 65));
    }
    EXPECT_TRUE(cRiderAnimModel::isBonePartOfFacialAnimation(kCharacterTavi, 42));
    EXPECT_TRUE(cRiderAnimModel::isBonePartOfFacialAnimation(kCharacterCody, 51));
    EXPECT_FALSE(cRiderAnimModel::isBonePartOfFacialAnimation(kCharacterCody, 52));
    for (int character = 6; character <= 10; ++character) {
        for (int bone = 0; bone < 92; ++bone) {
            EXPECT_FALSE(cRiderAnimModel::isBonePartOfFacialAnimation(
                static_cast<eCharacter>(character), bone))
                << character << " " << bone;
        }
    }
}

TEST(RiderAnimModel, BindingFillsTheBoneTableOfTheCharactersLayout) {
    // Character 8 looks every name after its body up in part 1.
    auto built = BuildModel({{0, {"master", "guy_spine1"}}, {1, {"guy_pelvis", "guy_head"}}});
    cRiderAnimModel model;
    EXPECT_EQ(model.m_firstBoneID, -1);
    EXPECT_EQ(model.m_currentLODSlot, 3);
    model.setWiiIPAnimModel(built.model.get(), kCharacterDorian);
    ASSERT_TRUE(model.isBound());
    const int head = built.model->getBoneSkelIndex(1, "guy_head");
    ASSERT_GE(head, 0);
    const eBoneID headId =
        cRiderAnimModel::getModelBoneIDFromName(kCommonBoneHead, kCharacterDorian);
    EXPECT_EQ(model.m_currentLOD->boneTable[headId], head);
    EXPECT_EQ(model.m_currentLOD->boneTable[288], built.model->getBoneSkelIndex(1, "guy_pelvis"));
    EXPECT_EQ(model.m_currentLOD->boneTable[228], built.model->getBoneSkelIndex(0, "master"));
    EXPECT_EQ(model.m_currentLOD->boneTable[270], cRiderAnimModel::kNoBone);  // "thong" is absent
    EXPECT_EQ(model.m_currentLOD->boneTable[0], 0);  // another layout's id stays unbound
    EXPECT_EQ(model.m_firstBoneID, 228);
    EXPECT_EQ(model.m_lastBoneID, 298);
    EXPECT_EQ(model.m_currentLODSlot, 0);
    EXPECT_EQ(model.m_desiredLODSlot, 0);
    for (int32_t slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(model.m_lodSlotRecord[slot], slot == 0 ? 0 : 1) << slot;
    }
    for (int32_t index : model.m_currentLOD->boneIndices) {
        EXPECT_EQ(index, -1);
    }
    EXPECT_EQ(model.currentBoneMask(), ~uint64_t{0});

    // Bone queries: the skeleton's own matrix, the identity for what the
    // model lacks and for ids outside the table.
    built.model->buildSkelMatrices();
    EXPECT_TRUE(SameMatrix(model.getBoneMatrix(headId),
                           built.model->mSkelMatrices[static_cast<size_t>(head)]));
    EXPECT_TRUE(SameMatrix(model.getBoneMatrix(static_cast<eBoneID>(270)), t4mat::Identity));
    EXPECT_TRUE(SameMatrix(model.getBoneMatrixScaled(static_cast<eBoneID>(400)), t4mat::Identity));
    const tQuaternion missing = model.getBoneQuaternion(static_cast<eBoneID>(-3));
    EXPECT_EQ(missing.w, 1.0f);
    EXPECT_FALSE(model.setBoneQuaternion(static_cast<eBoneID>(270), tquat::Identity));
}

TEST(RiderAnimModel, AModelWithoutBodyPartsStaysUnboundAndDrawsNothing) {
    auto built = BuildModel({{5, {"prop"}}});
    cRiderAnimModel model;
    model.setWiiIPAnimModel(built.model.get(), kCharacterKit);
    EXPECT_FALSE(model.isBound());
    EXPECT_EQ(model.lodRecord(0), nullptr);
    EXPECT_EQ(model.skin(0, cRiderFacialState{}), 0);
    EXPECT_EQ(model.skinShadow(0), 0);
    EXPECT_TRUE(SameMatrix(model.getBoneMatrix(static_cast<eBoneID>(116)), t4mat::Identity));

    // Only the head part: one record, bound, with no names and no levels.
    auto headOnly = BuildModel({{1, {"girl_head"}}});
    model.setWiiIPAnimModel(headOnly.model.get(), kCharacterKit);
    ASSERT_TRUE(model.isBound());
    EXPECT_EQ(model.m_lodRecordCount, 1);
    EXPECT_EQ(model.m_currentLOD->boneTable[116], 0);
}

TEST(RiderAnimModel, RenderLevelsRepeatTheCoarsestAndSetTheAlternateLevelAside) {
    auto built = BuildModel({{0, {"master"}, 0}, {0, {"master"}, 1}, {0, {"master"}, 3}});
    cRiderAnimModel model;
    model.setWiiIPAnimModel(built.model.get(), kCharacterKit);
    const int32_t expected[6] = {0, 1, 3, 3, 3, 3};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(model.m_currentLOD->renderLevels[i], expected[i]) << i;
    }
    EXPECT_EQ(model.m_currentLOD->alternateLevel, -1);

    auto flagged = BuildModel(
        {{0, {"master"}, 0}, {0, {"master"}, 1}, {0, {"master"}, 2, 0, true}, {0, {"master"}, 3}});
    model.setWiiIPAnimModel(flagged.model.get(), kCharacterKit);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(model.m_currentLOD->renderLevels[i], expected[i]) << i;
    }
    EXPECT_EQ(model.m_currentLOD->alternateLevel, 2);

    // Aligned to the end the coarsest levels fill the far slots.
    model.populateRenderLODs(built.model.get(), 0, true);
    const int32_t aligned[6] = {0, 0, 0, 0, 1, 3};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(model.m_currentLOD->renderLevels[i], aligned[i]) << i;
    }
}

TEST(RiderAnimModel, ClothBonesTakeTheirEntryOrDefaultLimits) {
    auto built =
        BuildModel({{0, {"master"}}, {27, {"skirt_a", "skirt_b"}}, {28, {"tail"}}, {29, {"flap"}}});
    const int32_t values28[7] = {0, 0, 10, 20, 30, 40, 50};
    const int32_t shortValues[3] = {0, 0, 10};
    const tRiderClothEntry entries[2] = {{28, values28, 7}, {29, shortValues, 3}};
    const tRiderClothData cloth{2, entries};
    cRiderAnimModel model;
    model.setWiiIPAnimModel(built.model.get(), kCharacterKit);
    model.setClothData(&cloth);
    const auto& record = *model.m_currentLOD;
    ASSERT_EQ(record.clothCount, 4);
    for (int j = 0; j < 2; ++j) {
        const tAIClothBone& bone = record.clothBones[static_cast<size_t>(j)];
        EXPECT_EQ(bone.skelIndex, built.model->getBoneSkelIndex(27, j));
        EXPECT_EQ(bone.parentSkelIndex, built.model->getBoneParentSkelIndex(27, j));
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(bone.minAngles[axis], -100.0f);
            EXPECT_EQ(bone.maxAngles[axis], 100.0f);
            EXPECT_EQ(bone.stiffness[axis], 0.0f);
        }
        EXPECT_EQ(bone.noise[0].m_count, 2);
        EXPECT_EQ(bone.noise[1].m_third, 1);
    }
    const tAIClothBone& tail = record.clothBones[2];
    EXPECT_EQ(tail.minAngles[0], 0.0f);
    EXPECT_EQ(tail.minAngles[1], -10.0f);
    EXPECT_EQ(tail.minAngles[2], -30.0f);
    EXPECT_EQ(tail.maxAngles[1], 20.0f);
    EXPECT_EQ(tail.maxAngles[2], 40.0f);
    EXPECT_FLOAT_EQ(tail.stiffness[2], 0.5f);
    // An entry too short for its limits counts as none.
    EXPECT_EQ(record.clothBones[3].maxAngles[1], 100.0f);

    model.setClothData(nullptr);
    EXPECT_EQ(model.m_currentLOD->clothCount, 4);
    EXPECT_EQ(model.m_currentLOD->clothBones[2].stiffness[0], 0.0f);
}

TEST(RiderAnimModel, SkinningExchangesTheFirstTwoEyeStatesForKindOneParts) {
    auto built = BuildModel({{0, {"master"}, 0, 0}, {5, {"eyes"}, 0, 1}, {6, {"mouth"}, 0, 2}});
    cRiderAnimModel model;
    model.setWiiIPAnimModel(built.model.get(), kCharacterKit);
    built.model->buildSkelMatrices();
    struct tCase {
        int32_t eye;
        int32_t kind1;
        int32_t kind2;
    };
    for (const tCase& c : {tCase{1, 2, 1}, tCase{2, 1, 2}, tCase{0, 0, 0}, tCase{3, 3, 3}}) {
        cRiderFacialState face;
        face.m_eyeState = c.eye;
        face.m_cellX = 3;
        face.m_cell = 7;
        ASSERT_EQ(model.skin(0, face), 3);
        EXPECT_EQ(model.m_normalParts[0].kindValue, 0);
        EXPECT_EQ(model.m_normalParts[1].kindValue, c.kind1) << c.eye;
        EXPECT_EQ(model.m_normalParts[2].kindValue, c.kind2) << c.eye;
        EXPECT_FLOAT_EQ(model.m_normalParts[1].textureOffset[0], 0.6f);
        EXPECT_FLOAT_EQ(model.m_normalParts[0].textureOffset[0], 0.0f);
    }
    EXPECT_EQ(model.skinShadow(0), 3);
    EXPECT_EQ(model.m_shadowParts[1].kindValue, 0);
}

TEST(RiderAnimModel, FacialOffsetsCutTheMouthSheetIntoFifthsAndQuarters) {
    cRiderFacialState face;  // (0, 2, 2, 9)
    float out[8];
    face.GenerateUVOffsets(out);
    const float expected[8] = {0.0f, 0.0f, 0.4f, 0.4f, 0.4f, 0.4f, 0.8f, 0.25f};
    for (int k = 0; k < 8; ++k) {
        EXPECT_FLOAT_EQ(out[k], expected[k]) << k;
    }
}

TEST(RiderAnimModel, DrawingUsesFadeAndTintAndSkipsShadowsWithoutASecondLevel) {
    cRecordingRenderer renderer;
    tRendererScope scope(&renderer);
    // Part 0 has only an alternate level: render level 1 stays -1.
    auto built = BuildModel({{0, {"master"}, 0, 0, true}, {1, {"girl_head"}}});
    cRiderAnimModel model;
    model.setWiiIPAnimModel(built.model.get(), kCharacterKit);
    built.model->buildSkelMatrices();
    EXPECT_EQ(model.m_currentLOD->renderLevels[1], -1);
    ASSERT_GT(model.skinShadow(0), 0);
    model.renderShadow(0.5f);
    EXPECT_TRUE(renderer.draws.empty());

    auto plain = BuildModel({{0, {"master"}}});
    model.setWiiIPAnimModel(plain.model.get(), kCharacterKit);
    plain.model->buildSkelMatrices();
    ASSERT_EQ(model.skinShadow(0), 1);
    model.renderShadow(0.5f);
    ASSERT_EQ(renderer.draws.size(), 1u);
    EXPECT_TRUE(renderer.draws[0].shadow);
    EXPECT_EQ(renderer.draws[0].intensity, 0.5f);

    renderer.draws.clear();
    model.m_fade = 0.25f;
    model.m_tint = t4Vector(0.1f, 0.2f, 0.3f, 0.4f);
    ASSERT_EQ(model.skin(0, cRiderFacialState{}), 1);
    model.renderNormal(7);
    model.skinReflection(0, cRiderFacialState{});
    model.renderReflection(9);
    ASSERT_EQ(renderer.draws.size(), 2u);
    EXPECT_EQ(renderer.draws[0].shader, 7);
    EXPECT_EQ(renderer.draws[0].intensity, 0.75f);
    EXPECT_EQ(renderer.draws[0].tint.z, 0.3f);
    EXPECT_EQ(renderer.draws[1].shader, 9);
    EXPECT_EQ(renderer.draws[1].intensity, 1.0f);
    EXPECT_EQ(renderer.draws[1].tint.x, 1.0f);
}

TEST(RiderAnimModel, TheReflectionMirrorsOnlyWhileItIsSkinned) {
    auto built = BuildModel({{0, {"master", "girl_submaster"}}});
    cRiderAnimModel model;
    model.setWiiIPAnimModel(built.model.get(), kCharacterKit);
    built.model->buildSkelMatrices();
    const t4Matrix before = built.model->mSkelMatrices[1];
    model.skinReflection(0, cRiderFacialState{});
    EXPECT_EQ(model.m_reflectionCount, 1);
    EXPECT_TRUE(SameMatrix(built.model->mSkelMatrices[1], before));
}

TEST(PerlinNoiseOscillator, ResetDrawsAtMostSixPairsInsideHalfARange) {
    cPerlinNoiseOscillator noise;
    noise.m_phase = 3.0f;
    noise.reset(4, 9, 5);
    EXPECT_EQ(noise.m_first, 4);
    EXPECT_EQ(noise.m_count, 6);
    EXPECT_EQ(noise.m_third, 5);
    EXPECT_EQ(noise.m_phase, 0.0f);
    bool anyDiffers = false;
    for (int i = 0; i < 6; ++i) {
        for (float value : {noise.m_values0[i], noise.m_values1[i]}) {
            EXPECT_GT(value, -0.5f);
            EXPECT_LE(value, 0.5f);
            // Steps of 1/1024.
            EXPECT_EQ(value * 1024.0f, static_cast<float>(static_cast<int>(value * 1024.0f)));
        }
        anyDiffers = anyDiffers || noise.m_values0[i] != noise.m_values1[i];
    }
    EXPECT_TRUE(anyDiffers);
}

}  // namespace
