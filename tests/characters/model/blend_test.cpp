// Skeleton blending: group weights by priority and coverage, the decoding of
// rotation channels, mirroring, the root offset, the bind pose for bones no
// frame reaches, morph weights, and facial animation over the mouth bones.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "adf_writer.h"
#include "characters/anim/AdfDataSource.h"
#include "characters/anim/AnimDataBase.h"
#include "characters/model/rotation_channels.h"
#include "model_fixture.h"
#include "support/engine/engine_machine.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// One part of a constant clip: its class and (output index, value) pairs.
struct ClipPart {
    int partClass;
    std::vector<std::pair<int, float>> values;
};

adfgen::Clip ConstantClip(uint32_t hash, const std::vector<ClipPart>& parts) {
    adfgen::Clip clip;
    clip.nameHash = hash;
    clip.frames = 2;
    clip.framesPerChunk = 2;
    clip.parts = static_cast<int>(parts.size());
    clip.chunksPerPart = 1;
    for (const ClipPart& part : parts) {
        adfgen::Chunk chunk;
        chunk.partClass = part.partClass;
        chunk.frames = 2;
        for (const auto& [index, value] : part.values) {
            adfgen::Channel channel;
            channel.group = 1;
            channel.outputIndex = index;
            channel.constants = {value};
            chunk.channels.push_back(channel);
        }
        clip.chunks.push_back(chunk);
    }
    return clip;
}

// Translation (x, 0.5, 0.25) and rotation channels (1, 1, c2) for `bones`
// bones from output index 0; bone j's x is base + j.
std::vector<std::pair<int, float>> BoneValues(int bones, float base, float c2) {
    std::vector<std::pair<int, float>> values;
    for (int j = 0; j < bones; ++j) {
        values.push_back({6 * j + 0, base + static_cast<float>(j)});
        values.push_back({6 * j + 1, 0.5f});
        values.push_back({6 * j + 2, 0.25f});
        values.push_back({6 * j + 3, 1.0f});
        values.push_back({6 * j + 4, 1.0f});
        values.push_back({6 * j + 5, c2});
    }
    return values;
}

tQuaternion Turn(float c2) {
    const float c[3] = {1.0f, 1.0f, c2};
    return rotchan::Decode(c);
}

// Runs `body` with `clips` as bank 0, clip k being MakeAnimID(0, k).
void WithBank(const std::vector<adfgen::Clip>& clips, const std::function<void()>& body) {
    EXPECT_EQ(
        support::RunWithEngineHeap([&] {
            cAnimDataBase database;
            adfgen::Bank bank;
            bank.clips = clips;
            std::vector<uint8_t> image;
            std::string error;
            ASSERT_TRUE(adfgen::WriteBank(bank, image, &error)) << error;
            cAdfDataSource source;
            ASSERT_TRUE(source.populateFromData(image.data(), static_cast<uint32_t>(image.size())));
            database.m_sources[0] = &source;
            body();
            cAnimDataBase::flushChanCache();
            database.m_sources[0] = nullptr;
        }),
        0);
}

tAnimBlendFrame Frame(int clip, int priority, float weight) {
    tAnimBlendFrame frame;
    frame.source.id = MakeAnimID(0, clip);
    frame.source.time = 0.0f;
    frame.priority = priority;
    frame.weight = weight;
    frame.boneMask = ~uint64_t{0};
    frame.pose = tPose::Identity;
    frame.mirror = false;
    return frame;
}

void ExpectQuat(const tquat& got, const tquat& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
    EXPECT_NEAR(got.w, want.w, 1e-5f) << what;
}

tQuaternion NLerp(const tquat& r, const tquat& q, float fw) {
    tQuaternion out(r.x + fw * (q.x - r.x), r.y + fw * (q.y - r.y), r.z + fw * (q.z - r.z),
                    r.w + fw * (q.w - r.w));
    const float len = std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z + out.w * out.w);
    return tQuaternion(out.x / len, out.y / len, out.z / len, out.w / len);
}

// A body part (id 0) of a root and two mirrored arms and a head part (id 1),
// skeleton indices 0-2 and 3. Every bone has both channels; the bind poses
// differ from anything the clips hold.
struct BlendModel {
    std::unique_ptr<tMdfPart> body;
    std::unique_ptr<tMdfPart> head;
    std::unique_ptr<cAnimModel> model;

    BlendModel() {
        std::vector<mdfgen::Bone> bones(3);
        bones[0].name = "root";
        bones[0].mirrorScale = {-1.0f, 1.0f, 1.0f, 0.0f};
        bones[1].name = "l_arm";
        bones[2].name = "r_arm";
        for (int j = 1; j < 3; ++j) {
            bones[j].parentBone = 0;
            bones[j].mirrorBone = static_cast<int16_t>(3 - j);
            bones[j].mirrorScale = {-1.0f, 1.0f, 1.0f, 1.0f};
            bones[j].mirrorMap = {0, 5, 6, 3};  // x, -y, -z, w
        }
        bones[1].bindTranslation = {1.0f, 0.0f, 0.0f};
        bones[2].bindTranslation = {-1.0f, 0.0f, 0.0f};
        body = model_test::Load(model_test::SimplePart(0, bones));
        mdfgen::Bone h;
        h.name = "head";
        h.parentPart = 0;
        h.parentBone = 0;
        h.bindTranslation = {0.0f, 5.0f, 0.0f};
        h.bindRotation = {0.0f, 0.0f, 0.6f, 0.8f};
        head = model_test::Load(model_test::SimplePart(1, {h}));
        model = model_test::Compile({body.get(), head.get()});
    }

    const tMdfBone& record(int b) const {
        return b < 3 ? model->part(0).bones[b] : model->part(1).bones[b - 3];
    }

    void expectBind(int b) const {
        const tMdfBone& bone = record(b);
        const t4Vector& t = model->mLocalTranslations[static_cast<size_t>(b)];
        EXPECT_EQ(t.x, bone.bindTranslation[0]) << "bone " << b;
        EXPECT_EQ(t.y, bone.bindTranslation[1]) << "bone " << b;
        EXPECT_EQ(t.z, bone.bindTranslation[2]) << "bone " << b;
        EXPECT_EQ(t.w, bone.bindTranslation[3]) << "bone " << b;
        const tquat& r = model->mLocalRotations[static_cast<size_t>(b)];
        EXPECT_EQ(r.x, bone.bindRotation[0]) << "bone " << b;
        EXPECT_EQ(r.w, bone.bindRotation[3]) << "bone " << b;
        EXPECT_EQ(r.z, bone.bindRotation[2]) << "bone " << b;
    }

    // The translation x of every bone and the rotation of every bone.
    void expectPose(const float x[4], const tquat& q) const {
        for (int b = 0; b < 4; ++b) {
            const t4Vector& t = model->mLocalTranslations[static_cast<size_t>(b)];
            EXPECT_NEAR(t.x, x[b], 1e-4f) << "bone " << b;
            EXPECT_EQ(t.y, 0.5f) << "bone " << b;
            EXPECT_EQ(t.z, 0.25f) << "bone " << b;
            ExpectQuat(model->mLocalRotations[static_cast<size_t>(b)], q, "rotation");
        }
    }
};

// Clip 0: every bone at base 10, a quarter-ish turn about y. Clip 1: base
// 20, no turn. Clip 2: the head alone at 30. Clip 3: both parts, no
// channels (a timing-only clip).
std::vector<adfgen::Clip> BlendClips() {
    return {ConstantClip(1, {{0, BoneValues(3, 10.0f, 0.5f)}, {1, BoneValues(1, 13.0f, 0.5f)}}),
            ConstantClip(2, {{0, BoneValues(3, 20.0f, 1.0f)}, {1, BoneValues(1, 23.0f, 1.0f)}}),
            ConstantClip(3, {{1, BoneValues(1, 30.0f, 0.5f)}}),
            ConstantClip(4, {{0, {}}, {1, {}}})};
}

TEST(RotationChannels, QuarterTurnsFollowTheCircleInEveryQuadrant) {
    // The parabolic sine stays within 0.06 of the true one, s^2 + k^2 = 1,
    // and both keep the true signs, for angles around the whole circle and
    // below zero.
    for (float c = -6.0f; c <= 6.0f; c += 0.125f) {
        float s = 0.0f;
        float k = 0.0f;
        rotchan::QuarterTurnSinCos(c, s, k);
        const float angle = c * kPi / 2.0f;
        EXPECT_NEAR(s, std::sin(angle), 0.06f) << c;
        EXPECT_NEAR(k, std::cos(angle), 0.06f) << c;
        EXPECT_NEAR(s * s + k * k, 1.0f, 1e-5f) << c;
    }
    struct Case {
        float c;
        float s;
        float k;
    };
    const float k34 = std::sqrt(1.0f - 0.75f * 0.75f);
    for (const Case& e :
         {Case{0.5f, 0.75f, k34}, Case{1.5f, 0.75f, -k34}, Case{2.5f, -0.75f, -k34},
          Case{3.5f, -0.75f, k34}, Case{-0.5f, -0.75f, k34}, Case{-1.5f, -0.75f, -k34},
          Case{2.0f, 0.0f, -1.0f}, Case{4.0f, 0.0f, 1.0f}}) {
        float s = 0.0f;
        float k = 0.0f;
        rotchan::QuarterTurnSinCos(e.c, s, k);
        EXPECT_FLOAT_EQ(s, e.s) << e.c;
        EXPECT_FLOAT_EQ(k, e.k) << e.c;
    }
    // Damaged values clamp instead of overflowing the integer.
    for (float c : {NAN, INFINITY, -INFINITY, 3e9f}) {
        float s = 5.0f;
        float k = 5.0f;
        rotchan::QuarterTurnSinCos(c, s, k);
        EXPECT_LE(std::fabs(s), 1.0f);
        EXPECT_NEAR(s * s + k * k, 1.0f, 1e-5f);
    }
}

TEST(RotationChannels, ThreeAnglesBuildTheQuaternionAsHypersphericalCoordinates) {
    const float k34 = std::sqrt(1.0f - 0.75f * 0.75f);
    struct Case {
        float c[3];
        tQuaternion q;
    };
    for (const Case& e : {Case{{1.0f, 1.0f, 1.0f}, tQuaternion(0, 0, 0, 1)},
                          Case{{0.5f, 1.0f, 1.0f}, tQuaternion(k34, 0, 0, 0.75f)},
                          Case{{1.0f, 0.5f, 1.0f}, tQuaternion(0, 0, k34, 0.75f)},
                          Case{{1.0f, 1.0f, 0.5f}, tQuaternion(0, k34, 0, 0.75f)},
                          Case{{0.0f, 1.0f, 1.0f}, tQuaternion(1, 0, 0, 0)}}) {
        ExpectQuat(rotchan::Decode(e.c), e.q, "decode");
    }
}

TEST(Blend, WeightsFollowPrioritiesAndAccumulation) {
    WithBank(BlendClips(), [] {
        BlendModel m;
        const float a[4] = {10, 11, 12, 13};
        const float b[4] = {20, 21, 22, 23};
        const auto mix = [](const float* from, const float* to, float fw, float* out) {
            for (int k = 0; k < 4; ++k) {
                out[k] = from[k] + (to[k] - from[k]) * fw;
            }
        };
        struct Case {
            const char* what;
            std::vector<tAnimBlendFrame> frames;
            float fw;  // how much of clip 1 lies over clip 0
        };
        const std::vector<Case> cases = {
            {"one frame at half weight poses fully", {Frame(0, 3, 0.5f)}, 0.0f},
            {"equal weights at one priority average", {Frame(0, 3, 1.0f), Frame(1, 3, 1.0f)}, 0.5f},
            {"a full frame above leaves nothing below",
             {Frame(0, 3, 1.0f), Frame(1, 0, 1.0f)},
             0.0f},
            {"the lower priority fills what is left", {Frame(0, 3, 0.6f), Frame(1, 0, 1.0f)}, 0.4f},
            {"a frame below 0.03 is ignored", {Frame(0, 3, 1.0f), Frame(1, 3, 0.02f)}, 0.0f},
            {"a share of 0.97 becomes whole", {Frame(0, 3, 0.03f), Frame(1, 0, 1.0f)}, 1.0f},
            {"a share of 0.96 stays a share", {Frame(0, 3, 0.04f), Frame(1, 0, 1.0f)}, 0.96f},
            {"a higher priority later counts as the current one",
             {Frame(0, 0, 1.0f), Frame(1, 3, 1.0f)},
             0.5f},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            m.model->blend(static_cast<int>(c.frames.size()), c.frames.data(), ~uint64_t{0});
            float x[4];
            mix(a, b, c.fw, x);
            const tQuaternion q = c.fw == 0.0f   ? Turn(0.5f)
                                  : c.fw == 1.0f ? Turn(1.0f)
                                                 : NLerp(Turn(0.5f), Turn(1.0f), c.fw);
            m.expectPose(x, q);
        }
    });
}

// A rotation stored in the other hemisphere from the one it is blended with
// (their quaternions' dot product below zero) is the same turn as its
// negation: the blend goes the short way, toward the negation.
TEST(Blend, RotationsInOppositeHemispheresBlendTheShortWay) {
    // Clip 0 turns every bone by about 83 degrees about y; clip 1 by a
    // wider turn about y, stored with w below zero.
    const float c2 = 2.25f;
    const tQuaternion from = Turn(0.5f);
    const tQuaternion to = Turn(c2);
    const auto dot = [](const tquat& a, const tquat& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    };
    ASSERT_LT(dot(from, to), -0.5f);
    const tQuaternion nearTo(-to.x, -to.y, -to.z, -to.w);
    WithBank({ConstantClip(1, {{0, BoneValues(3, 10.0f, 0.5f)}, {1, BoneValues(1, 13.0f, 0.5f)}}),
              ConstantClip(2, {{0, BoneValues(3, 20.0f, c2)}, {1, BoneValues(1, 23.0f, c2)}})},
             [&] {
                 BlendModel m;
                 struct Case {
                     const char* what;
                     std::vector<tAnimBlendFrame> frames;
                     float fw;  // how much of clip 1 lies over clip 0
                 };
                 const std::vector<Case> cases = {
                     {"equal weights", {Frame(0, 3, 1.0f), Frame(1, 3, 1.0f)}, 0.5f},
                     {"the lower priority fills what is left",
                      {Frame(0, 3, 0.6f), Frame(1, 0, 1.0f)},
                      0.4f},
                 };
                 for (const Case& c : cases) {
                     SCOPED_TRACE(c.what);
                     m.model->blend(static_cast<int>(c.frames.size()), c.frames.data(),
                                    ~uint64_t{0});
                     const tQuaternion want = NLerp(from, nearTo, c.fw);
                     for (int b = 0; b < 4; ++b) {
                         SCOPED_TRACE(testing::Message() << "bone " << b);
                         const tquat& got = m.model->mLocalRotations[static_cast<size_t>(b)];
                         ExpectQuat(got, want, "rotation");
                         // Whatever its sign, the turn lies between the two
                         // on the short arc: nearer each end than the ends
                         // are to each other.
                         EXPECT_GT(std::fabs(dot(got, from)), std::fabs(dot(from, to)));
                         EXPECT_GT(std::fabs(dot(got, to)), std::fabs(dot(from, to)));
                     }
                 }
             });
}

TEST(Blend, UncoveredBonesTakeTheBindPose) {
    WithBank(BlendClips(), [] {
        BlendModel m;
        // The head-only clip splits the skeleton: the body keeps its bind pose.
        const tAnimBlendFrame head = Frame(2, 3, 1.0f);
        m.model->blend(1, &head, ~uint64_t{0});
        for (int b = 0; b < 3; ++b) {
            m.expectBind(b);
        }
        EXPECT_EQ(m.model->mLocalTranslations[3].x, 30.0f);
        ExpectQuat(m.model->mLocalRotations[3], Turn(0.5f), "head");
        // Below it a full-body clip reaches the body whole and the head not
        // at all.
        const tAnimBlendFrame both[2] = {Frame(2, 3, 1.0f), Frame(1, 0, 1.0f)};
        m.model->blend(2, both, ~uint64_t{0});
        EXPECT_EQ(m.model->mLocalTranslations[0].x, 20.0f);
        EXPECT_EQ(m.model->mLocalTranslations[2].x, 22.0f);
        EXPECT_EQ(m.model->mLocalTranslations[3].x, 30.0f);
        // The frame's mask, the call's mask and the clip's coverage all limit it.
        tAnimBlendFrame masked = Frame(0, 3, 1.0f);
        masked.boneMask = 0b0010;
        m.model->blend(1, &masked, ~uint64_t{0});
        EXPECT_EQ(m.model->mLocalTranslations[1].x, 11.0f);
        m.expectBind(0);
        m.expectBind(2);
        m.expectBind(3);
        const tAnimBlendFrame full = Frame(0, 3, 1.0f);
        m.model->blend(1, &full, 0b1000);
        EXPECT_EQ(m.model->mLocalTranslations[3].x, 13.0f);
        m.expectBind(1);
        // A timing-only clip writes no channel: everything stays bound, and
        // every bone's box is its record's.
        m.model->mBoneBoxes[2].min = t4Vector(9, 9, 9, 9);
        const tAnimBlendFrame timing = Frame(3, 3, 1.0f);
        m.model->blend(1, &timing, ~uint64_t{0});
        for (int b = 0; b < 4; ++b) {
            m.expectBind(b);
        }
        EXPECT_EQ(m.model->mBoneBoxes[2].min.x, m.record(2).boxMin[0]);
        EXPECT_EQ(m.model->mBoneBoxes[2].min.w, 1.0f);
        // No frames at all: the bind pose.
        m.model->blend(0, nullptr, ~uint64_t{0});
        m.expectBind(1);
    });
}

TEST(Blend, MirroringReadsTheMirrorBoneScalesAndRemaps) {
    WithBank(BlendClips(), [] {
        BlendModel m;
        tAnimBlendFrame frame = Frame(0, 3, 1.0f);
        frame.mirror = true;
        m.model->blend(1, &frame, ~uint64_t{0});
        const tQuaternion q = Turn(0.5f);
        const tQuaternion mirrored(q.x, -q.y, -q.z, q.w);
        // The left arm plays the right arm's channels and the other way round.
        EXPECT_EQ(m.model->mLocalTranslations[1].x, -12.0f);
        EXPECT_EQ(m.model->mLocalTranslations[2].x, -11.0f);
        EXPECT_EQ(m.model->mLocalTranslations[1].y, 0.5f);
        ExpectQuat(m.model->mLocalRotations[1], mirrored, "left arm");
        ExpectQuat(m.model->mLocalRotations[2], mirrored, "right arm");
    });
}

TEST(Blend, RootsTakeTheFramesPose) {
    WithBank(BlendClips(), [] {
        BlendModel m;
        // A quarter turn about y and a shift along x.
        const float h = std::sqrt(0.5f);
        tAnimBlendFrame frame = Frame(0, 3, 1.0f);
        frame.pose = tPose(t4Vector(100.0f, 0.0f, 0.0f, 1.0f), tQuaternion(0.0f, h, 0.0f, h));
        m.model->blend(1, &frame, ~uint64_t{0});
        // (10, 0.5, 0.25) turned: (0.25, 0.5, -10), then moved.
        const t4Vector& root = m.model->mLocalTranslations[0];
        EXPECT_NEAR(root.x, 100.25f, 1e-4f);
        EXPECT_NEAR(root.y, 0.5f, 1e-5f);
        EXPECT_NEAR(root.z, -10.0f, 1e-4f);
        EXPECT_NEAR(root.w, 1.0f, 1e-6f);
        ExpectQuat(m.model->mLocalRotations[0], frame.pose.rotation * Turn(0.5f), "root");
        // Children are untouched by the root offset.
        EXPECT_EQ(m.model->mLocalTranslations[1].x, 11.0f);
        ExpectQuat(m.model->mLocalRotations[1], Turn(0.5f), "child");
        // Mirrored, the root's scale has w = 0: it is turned but not moved.
        frame.mirror = true;
        m.model->blend(1, &frame, ~uint64_t{0});
        EXPECT_NEAR(root.x, 0.25f, 1e-4f);
        EXPECT_NEAR(root.z, 10.0f, 1e-4f);
        EXPECT_EQ(root.w, 0.0f);
    });
}

TEST(Blend, MorphWeightsAreSampledMirroredAndReset) {
    WithBank({ConstantClip(1, {{2, {{0, 0.25f}, {1, 0.75f}}}}),
              ConstantClip(2, {{0, BoneValues(1, 10.0f, 1.0f)}})},
             [] {
                 auto body =
                     model_test::Load(model_test::SimplePart(0, model_test::Chain({"root"})));
                 std::vector<mdfgen::Bone> faceBones = model_test::Chain({"face"});
                 faceBones[0].channels = 0;
                 faceBones[0].parentPart = 0;
                 faceBones[0].parentBone = 0;
                 mdfgen::Part face = model_test::SimplePart(2, faceBones);
                 face.morphTargets.push_back(mdfgen::MorphTarget{false, {{1, 0, 0}}, {0}, 1});
                 face.morphTargets.push_back(mdfgen::MorphTarget{false, {{0, 1, 0}}, {1}, 0});
                 auto facePart = model_test::Load(face);
                 auto model = model_test::Compile({body.get(), facePart.get()});
                 ASSERT_EQ(model->mMorphWeights.size(), 2u);
                 tAnimBlendFrame frame = Frame(0, 3, 1.0f);
                 model->blend(1, &frame, ~uint64_t{0});
                 EXPECT_EQ(model->mMorphWeights[0], 0.25f);
                 EXPECT_EQ(model->mMorphWeights[1], 0.75f);
                 frame.mirror = true;
                 model->blend(1, &frame, ~uint64_t{0});
                 EXPECT_EQ(model->mMorphWeights[0], 0.75f);
                 EXPECT_EQ(model->mMorphWeights[1], 0.25f);
                 // A clip without morph channels leaves the weights at 0.
                 const tAnimBlendFrame other = Frame(1, 3, 1.0f);
                 model->blend(1, &other, ~uint64_t{0});
                 EXPECT_EQ(model->mMorphWeights[0], 0.0f);
                 EXPECT_EQ(model->mMorphWeights[1], 0.0f);
             });
}

TEST(FacialAnim, OnlyTheCharactersMouthBonesFollowByWeight) {
    // Skeleton indices 0-51 in the body, 52 (tongue), 53 (teeth) and 54
    // (eyelid, not a mouth bone) in the head.
    std::vector<std::string> names;
    for (int j = 0; j < 52; ++j) {
        names.push_back("b" + std::to_string(j));
    }
    std::vector<adfgen::Clip> clips = {ConstantClip(1, {{0, {}}, {1, BoneValues(3, 40.0f, 0.5f)}})};
    WithBank(clips, [&names] {
        std::vector<mdfgen::Bone> bodyBones = model_test::Chain(names);
        for (mdfgen::Bone& bone : bodyBones) {
            bone.channels = 0;
        }
        auto body = model_test::Load(model_test::SimplePart(0, bodyBones));
        std::vector<mdfgen::Bone> headBones(3);
        const char* headNames[3] = {"tongue", "toothb", "l_eyelid"};
        for (int j = 0; j < 3; ++j) {
            headBones[j].name = headNames[j];
            headBones[j].parentPart = 0;
            headBones[j].parentBone = 51;
        }
        auto head = model_test::Load(model_test::SimplePart(1, headBones));
        auto model = model_test::Compile({body.get(), head.get()});
        ASSERT_EQ(model->totalBones(), 55);
        const auto start = [&model] {
            for (int b = 52; b < 55; ++b) {
                model->mLocalTranslations[static_cast<size_t>(b)] = t4Vector(1, 2, 3, 1);
                model->mLocalRotations[static_cast<size_t>(b)] = tQuaternion(0, 0, 0, 2);
            }
        };
        tAnimBlendFrame frame = Frame(0, 1, 1.0f);
        frame.mirror = true;  // mouth bones are their own mirrors: no effect
        start();
        model->applyFacialAnim(1, &frame, kCharacterKit);
        EXPECT_EQ(model->mLocalTranslations[52].x, 40.0f);
        EXPECT_EQ(model->mLocalTranslations[53].x, 41.0f);
        ExpectQuat(model->mLocalRotations[53], Turn(0.5f), "teeth");
        EXPECT_EQ(model->mLocalTranslations[54].x, 1.0f);
        EXPECT_EQ(model->mLocalRotations[54].w, 2.0f);

        // Weight 0: translations stay, rotations are only renormalised.
        frame.weight = 0.0f;
        start();
        model->applyFacialAnim(1, &frame, kCharacterKit);
        EXPECT_EQ(model->mLocalTranslations[52].x, 1.0f);
        ExpectQuat(model->mLocalRotations[52], tQuaternion(0, 0, 0, 1), "renormalised");

        frame.weight = 0.5f;
        start();
        model->applyFacialAnim(1, &frame, kCharacterKit);
        EXPECT_EQ(model->mLocalTranslations[52].x, 20.5f);
        ExpectQuat(model->mLocalRotations[52], NLerp(tQuaternion(0, 0, 0, 2), Turn(0.5f), 0.5f),
                   "half");

        // Characters without facial animation, and the guys' indices.
        frame.weight = 1.0f;
        for (eCharacter c : {kCharacterTGirl, kCharacterCody}) {
            start();
            model->applyFacialAnim(1, &frame, c);
            EXPECT_EQ(model->mLocalTranslations[52].x, 1.0f) << c;
        }
    });
}

}  // namespace
