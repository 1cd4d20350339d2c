// The on-stage character: its pose, bounds, spine aim, visibility, drawing
// and animation events.

#include <gtest/gtest.h>

#include <cmath>

#include "characters/anim/AnimSequence.h"
#include "characters/rider/Rider.h"
#include "characters/rider/RiderAnimModel.h"
#include "characters/rider/RiderFX.h"
#include "core/message/MsgBus.h"
#include "effects/painted_regions.h"
#include "gamedata/backend/CommonBE.h"
#include "rider_fixture.h"
#include "world/cObjectInterface.h"

namespace {

using rider_test::cRecordingGame;
using rider_test::cRecordingRenderer;
using rider_test::GirlModel;
using rider_test::tGameScope;
using rider_test::tRendererScope;

constexpr float kPi = 3.14159265f;

// A character with a bound girl model and a brain of the given type, built
// by hand (no handler).
struct tPosedRider {
    explicit tPosedRider(eBrainType type = kBrainLocalDancer, bool local = true)
        : built(GirlModel()), brain(type, local) {
        rider.m_character = kCharacterKit;
        rider.m_brain = &brain;
        brain.linkToRider(&rider);
        rider.m_model = &model;
        // Tests below look for this index again: as the render-state record that gets refreshed
        // and as the dancer number in the climax message.
        rider.m_peepIndex = 3;
        model.setWiiIPAnimModel(built.model.get(), kCharacterKit);
        model.m_flags[2] = 1;
        built.model->buildSkelMatrices();
        // The box is built around the character's turned frame, so the orientation is brought up
        // to date first.
        rider.updateOrientationImplicit();
        rider.updateBoundBox(nullptr);
    }
    // The pointers are cleared without being followed. In the spine tests the cRiderAnim is
    // declared after the tPosedRider, so it is already gone when this runs.
    ~tPosedRider() {
        rider.m_model = nullptr;
        rider.m_anim = nullptr;
    }

    // Order matters here: the rider comes last so that it is destroyed first, while the brain and
    // the models it points to still exist.
    rider_test::tBuiltModel built;
    cBaseBrain brain;
    cRiderAnimModel model;
    cRider rider;
};

// Sets the global game type for one scope and puts the old value back, so a test that stops early
// on an ASSERT does not leak its type into the next.
struct tGameTypeScope {
    explicit tGameTypeScope(int32_t type) : saved(cCommonBE::Data.gameType) {
        cCommonBE::Data.gameType = static_cast<tBEGameType>(type);
    }
    ~tGameTypeScope() { cCommonBE::Data.gameType = saved; }
    tBEGameType saved;
};

TEST(Rider, ConstructionValues) {
    cRider rider;
    EXPECT_EQ(rider.getViewIndex(), -1);
    EXPECT_EQ(rider.m_character, kCharacterNone);
    EXPECT_EQ(rider.m_orientation.w, 1.0f);
    EXPECT_TRUE(rider.m_shadowEnabled);
    EXPECT_EQ(rider.m_playerNumber, -1);
    EXPECT_EQ(rider.m_level, 0);
    EXPECT_EQ(rider.m_facialState.m_cell, 9);
    EXPECT_EQ(rider.getControlState(), kControlVoid);
    EXPECT_EQ(rider.getHeightOffset().z, 0.0f);
    rider.m_character = kCharacterCody;
    EXPECT_EQ(rider.getHeightOffset().z, 70.0f);
    EXPECT_TRUE(rider.isGuy());
    rider.m_character = kCharacterKit;
    EXPECT_FALSE(rider.isGuy());
}

TEST(Rider, RotatingAFullTurnKeepsTheFrameAndHalfATurnReversesTwoAxes) {
    cRider rider;
    rider.m_position = t4Vector(5.0f, 6.0f, 7.0f, 1.0f);
    rider.rotateOrientation(t4Vector(0.0f, 0.0f, 1.0f, 0.0f), 0.3f);
    const t4Matrix start = rider.m_transform;
    // A full turn can leave the quaternion negated, which is still the same rotation, so the test
    // compares matrices and not quaternions. The first turn of 0.3 makes sure the frame is not
    // simply the identity.
    rider.rotateOrientation(t4Vector(0.0f, 0.0f, 1.0f, 0.0f), 2.0f * kPi);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(rider.m_transform.m[r][c], start.m[r][c], 1e-5f) << r << c;
        }
    }

    cRider turned;
    turned.rotateOrientation(t4Vector(0.0f, 0.0f, 1.0f, 0.0f), kPi);
    // The engine's polynomial cosine leaves a few ten-thousandths.
    EXPECT_NEAR(turned.m_transform.m[0][0], -1.0f, 1e-3f);
    EXPECT_NEAR(turned.m_transform.m[1][1], -1.0f, 1e-3f);
    EXPECT_NEAR(turned.m_transform.m[2][2], 1.0f, 1e-6f);
    EXPECT_NEAR(turned.m_transform.m[3][3], 1.0f, 0.0f);
    // A turn about z leaves the quaternion's x and y at zero, so z and w alone give its length.
    const float length = std::sqrt(turned.m_orientation.z * turned.m_orientation.z +
                                   turned.m_orientation.w * turned.m_orientation.w);
    EXPECT_NEAR(length, 1.0f, 1e-6f);  // renormalised exactly
}

TEST(Rider, AQuaternionTooShortBecomesTheIdentity) {
    cRider rider;
    rider.m_position = t4Vector(1.0f, 2.0f, 3.0f, 1.0f);
    // The length is about 0.007, too short to normalise into a meaningful rotation. Only the
    // rotation falls back to the identity; the position still lands in row 3 of the matrix.
    rider.m_orientation = tQuaternion(0.005f, 0.0f, 0.0f, 0.005f);
    rider.updateOrientationImplicit();
    EXPECT_EQ(rider.m_orientation.w, 1.0f);
    EXPECT_EQ(rider.m_orientation.x, 0.0f);
    EXPECT_EQ(rider.m_transform.m[0][0], 1.0f);
    EXPECT_EQ(rider.m_transform.m[3][2], 3.0f);
}

TEST(Rider, TheBoundBoxSpansTheCharactersFrameAboutItsCentre) {
    cRider rider;
    rider.m_position = t4Vector(10.0f, 20.0f, 30.0f, 1.0f);
    rider.updateOrientationImplicit();
    // A null centre means the character's own position. From (10, 20, 30) the box reaches 100
    // either way in x, 150 either way in y, and from 50 below to 250 above in z, so x runs from
    // -90 to 110 and z from -20 to 280.
    rider.updateBoundBox(nullptr);
    EXPECT_EQ(rider.m_bound.min.x, -90.0f);
    EXPECT_EQ(rider.m_bound.min.y, -130.0f);
    EXPECT_EQ(rider.m_bound.min.z, -20.0f);
    EXPECT_EQ(rider.m_bound.max.x, 110.0f);
    EXPECT_EQ(rider.m_bound.max.y, 170.0f);
    EXPECT_EQ(rider.m_bound.max.z, 280.0f);

    // Turned a quarter about z, the x and y extents trade places.
    rider.m_orientation = tQuaternion(0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f));
    rider.updateOrientationImplicit();
    const t4Vector centre(0.0f, 0.0f, 0.0f, 1.0f);
    // The explicit centre replaces m_position, which still holds (10, 20, 30), so the expected
    // values are the bare extents: 150 along x and 100 along y.
    rider.updateBoundBox(&centre);
    EXPECT_NEAR(rider.m_bound.min.x, -150.0f, 1e-3f);
    EXPECT_NEAR(rider.m_bound.max.y, 100.0f, 1e-3f);
    EXPECT_EQ(rider.m_bound.min.w, 1.0f);
}

TEST(Rider, ViewInfoComesAndGoes) {
    cRider rider;
    rider.setViewIndex(1);
    ASSERT_NE(rider.m_viewInfo, nullptr);
    EXPECT_EQ(rider.getViewIndex(), 1);
    rider.setViewIndex(-1);
    EXPECT_EQ(rider.m_viewInfo, nullptr);
    // Clearing a view that is already cleared must do no harm.
    rider.setViewIndex(-1);
    EXPECT_EQ(rider.getViewIndex(), -1);
}

TEST(Rider, BrainKinds) {
    struct tCase {
        eBrainType type;
        bool local;
        bool isLocal, isLocalHuman, isHuman, isNPC;
    };
    // The local flag counts only for the dancer type: the other three report local even though it
    // is false. A singer is human but not a local human, which needs both a dancer and the flag.
    const tCase cases[] = {
        {kBrainLocalDancer, true, true, true, true, false},
        {kBrainLocalDancer, false, false, false, true, false},
        {kBrainSinger, false, true, false, true, false},
        {kBrainCPU, false, true, false, false, false},
        {kBrainNPC, false, true, false, false, true},
    };
    for (const tCase& c : cases) {
        cBaseBrain brain(c.type, c.local);
        cRider rider;
        rider.m_brain = &brain;
        EXPECT_EQ(rider.isLocal(), c.isLocal) << c.type;
        EXPECT_EQ(rider.isLocalHuman(), c.isLocalHuman) << c.type;
        EXPECT_EQ(rider.isHuman(), c.isHuman) << c.type;
        EXPECT_EQ(rider.isNPC(), c.isNPC) << c.type;
    }
}

TEST(Rider, ForcedSpineWithNoBitsLetsEveryWeightDecay) {
    tPosedRider posed;
    cRiderAnim anim;
    posed.rider.m_anim = &anim;
    // Any value but kAIAnimNone on layer 3 lets updateSpine run; zero counts as an animation here.
    anim.m_current[3] = 0;
    for (float& weight : posed.rider.m_spineWeight) {
        weight = 1.0f;
    }
    posed.rider.m_spineForce = true;
    posed.rider.m_spineForceBits = 0;
    // Each call multiplies a weight whose bit is clear by 0.88, so two calls take it from 1 to
    // 0.7744.
    posed.rider.updateSpine();
    for (float weight : posed.rider.m_spineWeight) {
        EXPECT_FLOAT_EQ(weight, 0.88f);
    }
    posed.rider.updateSpine();
    EXPECT_FLOAT_EQ(posed.rider.m_spineWeight[3], 0.88f * 0.88f);

    // Bits 0 and 2 pull spine 1 and the neck up by 6 % of what is left.
    posed.rider.m_spineForceBits = 5;
    posed.rider.updateSpine();
    // Spine 1 goes from 0.7744 to about 0.7879, since 6 % of the remaining 0.2256 is added. Index
    // 1 has its bit clear in 5 and decays once more, to about 0.6815.
    EXPECT_FLOAT_EQ(posed.rider.m_spineWeight[0], 0.7744f + 0.06f * (1.0f - 0.7744f));
    EXPECT_FLOAT_EQ(posed.rider.m_spineWeight[1], 0.7744f * 0.88f);

    // Nothing on layer 3: nothing changes.
    anim.m_current[3] = kAIAnimNone;
    const float before = posed.rider.m_spineWeight[0];
    posed.rider.updateSpine();
    EXPECT_EQ(posed.rider.m_spineWeight[0], before);
}

TEST(Rider, TheSpineAimLeavesBonesAloneWhileTheLookInputsAreZero) {
    tPosedRider posed;
    cRiderAnim anim;
    posed.rider.m_anim = &anim;
    anim.m_current[3] = 0;
    posed.rider.m_spineForce = true;
    // All four bits are set so that the weights rise. An unchanged neck then comes from the zero
    // look inputs and not from weights of zero.
    posed.rider.m_spineForceBits = 15;
    const eBoneID neck = cRiderAnimModel::getModelBoneIDFromName(kCommonBoneNeck, kCharacterKit);
    // Already of unit length (0.36 + 0.64 = 1), so normalising it on the way in or out would not
    // alter the values read back.
    const tQuaternion rotation(0.0f, 0.6f, 0.0f, 0.8f);
    ASSERT_TRUE(posed.model.setBoneQuaternion(neck, rotation));
    posed.rider.updateSpine();
    const tQuaternion after = posed.model.getBoneQuaternion(neck);
    EXPECT_NEAR(after.y, 0.6f, 1e-5f);
    EXPECT_NEAR(after.w, 0.8f, 1e-5f);
}

TEST(Rider, CutScenesDrawEveryCharacterUnlessHidden) {
    // The stage lights its characters with a painted Character region.
    tWPImageSource painted = effectstest::EmptySource();
    painted.slots[18] = effectstest::EverywhereLayer(18, {{"IrradianceR", 0.5},
                                                          {"IrradianceG", 0.6},
                                                          {"IrradianceB", 0.7},
                                                          {"CelShadingContribution", 0.25}});
    effectstest::tPaintedStage stage(painted);
    cRecordingRenderer renderer;
    tRendererScope scope(&renderer);
    cRecordingGame game;
    tGameScope gameScope(&game);
    renderer.clipResult = 1;  // behind the camera
    tPosedRider posed;

    {
        // The inner scope ends the dance type before the cut scene starts. With the same clip
        // result of 1 the dance hides the character and the cut scene shows it, so the game type
        // alone makes the difference.
        tGameTypeScope type(kGameTypeDance);
        posed.rider.renderClip();
        EXPECT_FALSE(posed.rider.m_visible);
        posed.rider.renderBody();
        EXPECT_TRUE(renderer.draws.empty());
    }
    tGameTypeScope type(kGameTypeCutScene);
    posed.rider.renderClip();
    EXPECT_TRUE(posed.rider.m_visible);
    EXPECT_GT(posed.model.m_normalCount, 0);
    posed.rider.renderBody();
    ASSERT_FALSE(renderer.draws.empty());
    EXPECT_EQ(renderer.draws[0].layer, 6);
    EXPECT_TRUE(renderer.draws[0].culling);
    EXPECT_EQ(renderer.draws[0].alphaBlend, 5);
    // The recording renderer answers ShaderIndex with 100 plus the shader's number, which lets a
    // test tell a looked-up index from the raw enum value.
    EXPECT_EQ(renderer.draws[0].shader, 100 + kRiderShaderPlayer);
    // The tint carries the painted irradiance in x, y and z and the cel shading contribution in w.
    EXPECT_FLOAT_EQ(renderer.draws[0].tint.x, 0.5f);
    EXPECT_FLOAT_EQ(renderer.draws[0].tint.y, 0.6f);
    EXPECT_FLOAT_EQ(renderer.draws[0].tint.z, 0.7f);
    EXPECT_FLOAT_EQ(renderer.draws[0].tint.w, 0.25f);
    // Only the character's own record (its peep index) was refreshed.
    EXPECT_FLOAT_EQ(cRenderStateMan::IrradianceR(static_cast<eRenderStateQueryId>(3)), 0.5f);
    // The neighbouring record keeps 1.0, which shows that the painted 0.5 went to index 3 alone.
    EXPECT_FLOAT_EQ(cRenderStateMan::IrradianceR(static_cast<eRenderStateQueryId>(4)), 1.0f);

    // The hidden flag wins even in a cut scene, where the camera clip is ignored.
    posed.rider.m_hidden = true;
    posed.rider.renderClip();
    EXPECT_FALSE(posed.rider.m_visible);
}

TEST(Rider, OccludersHideACharacterWhoseWholeSphereIsBehindOne) {
    struct cCurtains final : iActiveCurtains {
        uint32_t activeMask() const override { return mask; }
        int32_t curtainCount() const override { return 1; }
        const tVisCurtain& curtain(int32_t) const override { return wall; }
        uint32_t mask = 1;
        tVisCurtain wall;
    } curtains;
    // Planes facing +x at x = 0: a point is past each when x > 250.
    curtains.wall.m_front = t4Vector(1.0f, 0.0f, 0.0f, 0.0f);
    // Every side shares the front plane, so the wall is one half space and only the character's x
    // decides the outcome.
    for (t4Vector& side : curtains.wall.m_sides) {
        side = t4Vector(1.0f, 0.0f, 0.0f, 0.0f);
    }
    cRecordingRenderer renderer;
    tRendererScope scope(&renderer);
    // The dance type is needed because a cut scene shows its characters regardless, and the
    // renderer's default clip result of 0 leaves the curtain as the only thing that can hide this
    // one.
    tGameTypeScope type(kGameTypeDance);
    ObjectServices().m_curtains = &curtains;
    tPosedRider posed;
    // The sphere reaches 250 around the character. At x = 300 its nearest point is x = 50, wholly
    // past the planes; at x = 200 it reaches back to -50 and the character stays visible.
    posed.rider.m_position = t4Vector(300.0f, 0.0f, 0.0f, 1.0f);
    posed.rider.renderClip();
    EXPECT_FALSE(posed.rider.m_visible);
    posed.rider.m_position = t4Vector(200.0f, 0.0f, 0.0f, 1.0f);
    posed.rider.renderClip();
    EXPECT_TRUE(posed.rider.m_visible);
    // Back at the position that was hidden before, so that only the mask differs.
    posed.rider.m_position = t4Vector(300.0f, 0.0f, 0.0f, 1.0f);
    curtains.mask = 0;  // an inactive curtain hides nothing
    posed.rider.renderClip();
    EXPECT_TRUE(posed.rider.m_visible);
    // The curtains are a local of this test, so the shared services must not keep their address.
    ObjectServices().m_curtains = nullptr;
}

TEST(Rider, AnUnboundModelKeepsTheCharacterInvisible) {
    cRecordingRenderer renderer;
    tRendererScope scope(&renderer);
    // A cut scene is the most lenient case for visibility, so a character that stays invisible
    // here does so for want of a model. First there is no cRiderAnimModel at all, then one with no
    // model bound to it.
    tGameTypeScope type(kGameTypeCutScene);
    cRider rider;
    rider.renderClip();
    EXPECT_FALSE(rider.m_visible);
    cRiderAnimModel unbound;
    rider.m_model = &unbound;
    rider.renderClip();
    EXPECT_FALSE(rider.m_visible);
    rider.renderBody();
    EXPECT_TRUE(renderer.draws.empty());
    // The unbound model is declared after the rider and destroyed before it, so the pointer is
    // dropped while it is still valid.
    rider.m_model = nullptr;
}

TEST(Rider, ReflectionsFollowTheirFlagTheToggleAndTheTint) {
    cRecordingRenderer renderer;
    tRendererScope scope(&renderer);
    tGameTypeScope type(kGameTypeDance);
    tPosedRider posed;
    posed.rider.renderClip();
    ASSERT_TRUE(posed.rider.m_visible);
    // Read after renderClip, which settles the parts to draw. Each reflected case must add exactly
    // this many draws again.
    const size_t bodyParts = static_cast<size_t>(posed.model.m_normalCount);

    struct tCase {
        float tint[3];
        uint8_t flag;
        bool disabled;
        bool reflected;
    };
    // The third tint has a negative red and adds up to -0.8 yet still reflects, so neither red
    // alone above zero nor a positive sum is the condition. The last two cases keep a white tint
    // and switch off the model's flag and then the global toggle.
    const tCase cases[] = {
        {{1.0f, 1.0f, 1.0f}, 1, false, true},  {{0.0f, 0.0f, 0.0f}, 1, false, false},
        {{-1.0f, 0.0f, 0.2f}, 1, false, true}, {{1.0f, 1.0f, 1.0f}, 0, false, false},
        {{1.0f, 1.0f, 1.0f}, 1, true, false},
    };
    for (const tCase& c : cases) {
        renderer.draws.clear();
        for (int k = 0; k < 3; ++k) {
            renderer.reflectionTint[k] = c.tint[k];
        }
        renderer.reflectionsDisabled = c.disabled;
        posed.model.m_flags[2] = c.flag;
        // renderClip is not run again between cases: the tint, the flag and the toggle take effect
        // at draw time.
        posed.rider.renderBody();
        const size_t expected = bodyParts * (c.reflected ? 2 : 1);
        ASSERT_EQ(renderer.draws.size(), expected) << c.tint[0] << " " << int(c.flag);
        if (c.reflected) {
            // The reflection is drawn after the body, so the last record belongs to it.
            const rider_test::tDraw& mirror = renderer.draws.back();
            EXPECT_EQ(mirror.layer, 3);
            EXPECT_FALSE(mirror.culling);
            EXPECT_EQ(mirror.shader, 100 + kRiderShaderReflection);
        }
    }
    // Every pushed draw state was popped again, in the reflected cases as well as the plain ones.
    EXPECT_TRUE(renderer.states.empty());
}

TEST(Rider, TheTrainerIsDrawnWithItsOwnShaderAndNoBlendChange) {
    cRecordingRenderer renderer;
    tRendererScope scope(&renderer);
    tGameTypeScope type(kGameTypeDance);
    tPosedRider posed;
    // Only the character id changes; the model is still the girl's, so the shader is chosen by the
    // character and not by the model.
    posed.rider.m_character = kCharacterTGirl;
    posed.model.m_flags[2] = 0;
    posed.rider.renderClip();
    posed.rider.renderBody();
    ASSERT_FALSE(renderer.draws.empty());
    EXPECT_EQ(renderer.draws[0].shader, 100 + kRiderShaderTrainer);
    // The player characters get blend 5 in the cut scene test, while the trainer leaves the field
    // at -1.
    EXPECT_EQ(renderer.draws[0].alphaBlend, -1);
}

TEST(Rider, OnlyTheLocalHumansTriggersBecomeEvents) {
    cMsgBus bus;
    bus.Init();
    cMsgBus* saved = cMsgBus::ms_instance;
    // The global bus is swapped for a local one, so the write count starts at zero and holds this
    // test's messages alone. The saved pointer has to go back before the local bus is destroyed.
    cMsgBus::ms_instance = &bus;
    cAnimSequence seq(0);
    // Bit 24 starts the combo strike and bit 25 posts the climax message. The fired mask holds
    // both throughout, so what happens depends on the new mask.
    const uint64_t both = (uint64_t{1} << 24) | (uint64_t{1} << 25);
    seq.m_firedMask = both;
    seq.m_newMask = both;

    cComboStrikeFX strike;
    {
        // A singer that is not a local human, so neither the message nor the strike may follow
        // from the same two bits.
        tPosedRider cpu(kBrainSinger, false);
        strike.linkToRider(&cpu.rider);
        cpu.rider.checkForAnimEvents(&seq);
        EXPECT_EQ(bus.writeCount(), 0);
        EXPECT_EQ(strike.m_strikePending, 0);
    }
    tPosedRider human;
    // The one strike effect is linked again, this time to the human, after the first rider has
    // gone.
    strike.linkToRider(&human.rider);
    seq.m_newMask = uint64_t{1} << 25;  // 24 fired before: not new
    human.rider.checkForAnimEvents(&seq);
    EXPECT_EQ(strike.m_strikePending, 0);
    // Bit 25 alone posts exactly one message and leaves the strike waiting for bit 24.
    ASSERT_EQ(bus.writeCount(), 1);
    seq.m_newMask = both;
    human.rider.checkForAnimEvents(&seq);
    EXPECT_EQ(strike.m_strikePending, 1);
    // Update comes between posting and reading, so that the message is there for ReadFrameMsg.
    bus.Update();
    const ExpressionClimaxMsg* msg = bus.ReadFrameMsg<ExpressionClimaxMsg>();
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->mDancer, 3);
    cMsgBus::ms_instance = saved;
}

}  // namespace
