// The demo disc's procedural dance motion: rotation encoding as the inverse
// of the game's decoding, channel fitting, the girl and guy banks re-sampled
// through the game's decoder against their recipes, and Kit and Cody dancing
// their idles, the front end's breakers and its reaction.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "adf_writer.h"
#include "characters/anim/AdfDataSource.h"
#include "characters/anim/AnimDataBase.h"
#include "characters/anim/GameAnimMap.h"
#include "characters/model/AnimModel.h"
#include "characters/model/rotation_channels.h"
#include "core/hash/HashName.h"
#include "figure.h"
#include "figure_archives.h"
#include "host/host_file.h"
#include "motion_play.h"
#include "motion_recipe.h"
#include "support/engine/engine_machine.h"

namespace {

const std::string kContent = std::string(ENCORE_SOURCE_DIR) + "/content";

// The angle in degrees between two rotations given as quaternions.
double AngleBetween(const std::array<double, 4>& a, const tquat& b) {
    const double d = std::fabs(a[0] * b.x + a[1] * b.y + a[2] * b.z + a[3] * b.w);
    return 2.0 * std::acos(std::min(1.0, d)) * 180.0 / 3.14159265358979;
}

TEST(MotionEncoding, RotationsRoundTripThroughTheGamesDecoder) {
    const double h = std::sqrt(0.5);
    const std::vector<std::array<double, 4>> rotations = {
        {0, 0, 0, 1},           {h, 0, 0, h},
        {0, h, 0, h},           {0, 0, h, h},
        {0, 0, 0, -1},          {0.5, 0.5, 0.5, 0.5},
        {-0.5, 0.5, -0.5, 0.5}, {0.1, -0.2, 0.3, -0.927},
        {0.9, 0.1, -0.3, 0.3},  {1, 0, 0, 0},
        {0, 1, 0, 0},           {0, 0, 0.6, -0.8}};
    for (const auto& raw : rotations) {
        const double n =
            std::sqrt(raw[0] * raw[0] + raw[1] * raw[1] + raw[2] * raw[2] + raw[3] * raw[3]);
        const std::array<double, 4> q = {raw[0] / n, raw[1] / n, raw[2] / n, raw[3] / n};
        for (double near : {1.0, 9.0, -7.0}) {
            const std::array<double, 3> c = adfgen::EncodeRotation(q, near);
            EXPECT_GE(c[0], 0.0);
            EXPECT_LE(c[0], 2.0);
            EXPECT_LE(std::fabs(c[2] - near), 2.0);
            const float values[3] = {static_cast<float>(c[0]), static_cast<float>(c[1]),
                                     static_cast<float>(c[2])};
            const tQuaternion back = rotchan::Decode(values);
            EXPECT_LT(AngleBetween(q, back), 0.05)
                << q[0] << " " << q[1] << " " << q[2] << " " << q[3];
        }
    }
}

TEST(MotionEncoding, ChannelsTakeTheCheapestGroupWithinTolerance) {
    struct Case {
        const char* what;
        std::vector<double> samples;
        int group;
    };
    std::vector<double> wave;
    for (int t = 0; t < 16; ++t) {
        wave.push_back(20.0 * std::sin(t * 0.9));
    }
    const std::vector<Case> cases = {
        {"constant", {3, 3, 3, 3}, 1},
        {"line", {1, 3, 5, 7, 9}, 2},
        {"parabola", {0, 1, 4, 9, 16, 25}, 3},
        {"cubic", {0, 1, 8, 27, 64, 125, 216}, 4},
        {"nearly constant", {1.0, 1.2, 0.9, 1.1}, 1},
        {"a fast wave", wave, 8},
    };
    for (const Case& c : cases) {
        const adfgen::Channel channel = adfgen::FitChannel(c.samples, 7, 0.5);
        EXPECT_EQ(channel.group, c.group) << c.what;
        EXPECT_EQ(channel.outputIndex, 7);
    }
}

TEST(MotionRecipe, MotionLinesParseOrAreRefused) {
    const std::string head = "bank data/char/x.afb\nnames GIRL_\nskeleton char/kit/figure.txt\n";
    adfgen::TimingRecipe recipe;
    std::string error;
    ASSERT_TRUE(
        adfgen::ParseTimingRecipe(head + "motion *_POP sway 3 2 0.25 bob -4 1 0\n", recipe, &error))
        << error;
    EXPECT_EQ(recipe.skeleton, "char/kit/figure.txt");
    EXPECT_TRUE(recipe.folded.empty());
    ASSERT_EQ(recipe.motions.size(), 1u);
    ASSERT_EQ(recipe.motions[0].moves.size(), 2u);
    EXPECT_EQ(recipe.motions[0].moves[1].kind, "bob");
    EXPECT_EQ(recipe.motions[0].moves[1].amplitude, -4.0);
    EXPECT_EQ(recipe.motions[0].moves[0].phase, 0.25);
    EXPECT_NE(adfgen::FindMotion(recipe, "GIRL_IDLE_POP"), nullptr);
    EXPECT_EQ(adfgen::FindMotion(recipe, "GIRL_IDLE_HIP"), nullptr);
    for (const char* bad : {"motion *", "motion * wiggle 1 1 0", "motion * sway 1 0 0",
                            "motion * sway 1 1", "motion * sway x 1 0", "motion * sway 1 1 nan"}) {
        error.clear();
        EXPECT_FALSE(adfgen::ParseTimingRecipe(head + bad + "\n", recipe, &error)) << bad;
        EXPECT_NE(error.find("line 4"), std::string::npos) << error;
    }
}

// The moves are written in the figure text's axes (y up, her left +x); the
// poses come out in the model's (Z up, her left +Y): a bounce lowers her
// along Z, a sway shifts her along Y, and an arm's pitch about the text's x
// turns about the model's Y.
TEST(MotionRecipe, MovesComeOutInTheModelsAxes) {
    std::string error;
    mdfgen::Figure figure;
    ASSERT_TRUE(mdfgen::ReadFigure(kContent + "/char/kit/figure.txt", figure, &error)) << error;
    const auto poseOf = [&figure](const std::vector<adfgen::BonePose>& poses,
                                  const std::string& name) {
        size_t index = 0;
        for (const mdfgen::FigurePart& part : figure.parts) {
            for (const mdfgen::Bone& bone : part.part.bones) {
                if (bone.name == name) {
                    return std::make_pair(poses[index], bone);
                }
                ++index;
            }
        }
        ADD_FAILURE() << "no bone " << name;
        return std::make_pair(adfgen::BonePose{}, mdfgen::Bone{});
    };
    // Half of a one-beat cycle at 120 beats a minute: the deepest dip, and
    // the sway of a quarter-phase at its side.
    const std::vector<adfgen::BonePose> dip =
        adfgen::EvaluateMotion(figure, {{"bounce", 2.0, 1.0, 0.0}}, 120.0, 0.25);
    const auto [lowered, submaster] = poseOf(dip, "girl_submaster");
    EXPECT_NEAR(submaster.bindTranslation[2], 95.0f, 1e-4f) << "the hips' height lies along Z";
    EXPECT_NEAR(lowered.translation[0], submaster.bindTranslation[0], 1e-9);
    EXPECT_NEAR(lowered.translation[1], submaster.bindTranslation[1], 1e-9);
    EXPECT_NEAR(lowered.translation[2], submaster.bindTranslation[2] - 2.0, 1e-9);

    const std::vector<adfgen::BonePose> side = adfgen::EvaluateMotion(
        figure, {{"sway", 3.0, 1.0, 0.25}, {"arms", 30.0, 1.0, 0.25}}, 120.0, 0.0);
    const adfgen::BonePose swayed = poseOf(side, "girl_submaster").first;
    EXPECT_NEAR(swayed.translation[0], 0.0, 1e-9);
    EXPECT_NEAR(swayed.translation[1], 3.0, 1e-9);
    const adfgen::BonePose arm = poseOf(side, "girl_l_uparm").first;
    const double half = 30.0 * 3.14159265358979323846 / 360.0;  // 30 degrees
    EXPECT_NEAR(arm.rotation[0], 0.0, 1e-9);
    EXPECT_NEAR(arm.rotation[1], std::sin(half), 1e-9);
    EXPECT_NEAR(arm.rotation[2], 0.0, 1e-9);
    EXPECT_NEAR(arm.rotation[3], std::cos(half), 1e-9);
}

// A skeleton of three parts and a figure that carries the third part's
// bones in its second, as Lucian and Dorian carry their legs in their head.
constexpr const char* kSkeletonText =
    "figure sk\n"
    "part 0 sk_body body\n"
    "bone master - 0 0 0\n"
    "bone guy_spine1 master 0 10 0 4 8 4\n"
    "part 1 sk_head head\n"
    "bone guy_head guy_spine1 0 5 0 3 3 3\n"
    "part 2 sk_legs legs\n"
    "bone guy_pelvis master 0 8 0\n"
    "bone guy_l_thigh guy_pelvis 1 0 0 2 6 2\n";
constexpr const char* kFoldedText =
    "figure fo\n"
    "part 0 fo_body body\n"
    "bone master - 0 0 0\n"
    "bone guy_spine1 master 0 10 0 4 8 4\n"
    "part 1 fo_head head\n"
    "bone guy_head guy_spine1 0 5 0 3 3 3\n"
    "bone guy_pelvis master 0 7 0\n"
    "bone guy_l_thigh guy_pelvis 1 0 0 2 6 2\n"
    "bone s_mic guy_head 0 1 0\n";

// The channels of bone `bone` (six each: no translate line) in a chunk.
std::vector<adfgen::Channel> BoneChannels(const adfgen::Chunk& chunk, int bone) {
    std::vector<adfgen::Channel> channels;
    for (const adfgen::Channel& c : chunk.channels) {
        if (c.outputIndex / 6 == bone) {
            channels.push_back(c);
        }
    }
    return channels;
}

TEST(MotionRecipe, AFoldedFiguresPartCarriesItsFurtherBonesAfterTheSkeletons) {
    std::string error;
    mdfgen::Figure skeleton;
    mdfgen::Figure folded;
    ASSERT_TRUE(mdfgen::BuildFigure(kSkeletonText, skeleton, &error)) << error;
    ASSERT_TRUE(mdfgen::BuildFigure(kFoldedText, folded, &error)) << error;
    const std::vector<adfgen::Move> moves = {{"bounce", 3.0, 1.0, 0.0}, {"bob", 8.0, 1.0, 0.0}};
    adfgen::Clip clip;
    ASSERT_TRUE(adfgen::BuildMotionClip(1, 10, skeleton, {folded}, moves, 120.0, clip, &error))
        << error;
    // One chunk a part, in the skeleton's part order.
    ASSERT_EQ(clip.parts, 3);
    ASSERT_EQ(clip.chunks.size(), 3u);
    const adfgen::Chunk& body = clip.chunks[0];
    const adfgen::Chunk& head = clip.chunks[1];
    const adfgen::Chunk& legs = clip.chunks[2];
    EXPECT_EQ(body.channels.size(), 12u);
    EXPECT_EQ(legs.channels.size(), 12u);
    // The head's clip part: the skeleton's head, then the folded figure's
    // pelvis, thigh and microphone.
    ASSERT_EQ(head.channels.size(), 24u);
    // The pelvis and thigh come out as the skeleton's own (its pelvis
    // height, 8, not the folded figure's 7); the thigh bends with the
    // bounce, so the check compares moving channels.
    for (int bone = 0; bone < 2; ++bone) {
        const std::vector<adfgen::Channel> folded = BoneChannels(head, 1 + bone);
        const std::vector<adfgen::Channel> own = BoneChannels(legs, bone);
        ASSERT_EQ(folded.size(), 6u);
        ASSERT_EQ(own.size(), 6u);
        for (size_t c = 0; c < 6; ++c) {
            EXPECT_EQ(folded[c].group, own[c].group) << bone << "/" << c;
            EXPECT_EQ(folded[c].constants, own[c].constants) << bone << "/" << c;
            EXPECT_EQ(folded[c].samples, own[c].samples) << bone << "/" << c;
        }
    }
    const std::vector<adfgen::Channel> thigh = BoneChannels(legs, 1);
    EXPECT_TRUE(thigh[3].group > 1 || thigh[4].group > 1 || thigh[5].group > 1)
        << "the thigh turns";

    // A folded figure whose part does not begin with the skeleton's bones,
    // or has a part the skeleton lacks, is refused.
    struct Refused {
        const char* what;
        std::string from;
        std::string to;
    };
    const Refused refused[] = {
        {"another bone first",
         "bone guy_head guy_spine1 0 5 0 3 3 3\nbone guy_pelvis master 0 7 0\n",
         "bone guy_pelvis master 0 7 0\nbone guy_head guy_spine1 0 5 0 3 3 3\n"},
        {"a part the skeleton lacks", "part 1 fo_head head", "part 3 fo_head head"},
    };
    for (const Refused& r : refused) {
        std::string text = kFoldedText;
        const size_t at = text.find(r.from);
        ASSERT_NE(at, std::string::npos) << r.what;
        text.replace(at, r.from.size(), r.to);
        mdfgen::Figure bad;
        ASSERT_TRUE(mdfgen::BuildFigure(text, bad, &error)) << r.what << ": " << error;
        error.clear();
        EXPECT_FALSE(adfgen::BuildMotionClip(1, 10, skeleton, {bad}, moves, 120.0, clip, &error))
            << r.what;
        EXPECT_NE(error.find("fo part"), std::string::npos) << r.what << ": " << error;
    }
}

// The banks with motion, each on the figure its recipe names. The guys'
// bank moves only the front end's clips.
struct MotionBankCase {
    const char* recipe;
    const char* figure;
    const char* member;
    int leastMotionClips;
};
constexpr MotionBankCase kMotionBanks[] = {
    {"girl.txt", "kit", "data/char/girl.afb", 60},
    {"guy.txt", "cody", "data/char/guy.afb", 6},
};

// The clips the front end's dancer plays (dressing room, upgrade screen):
// her idle, the four breakers and the reaction at Done.
constexpr const char* kFrontEndClips[] = {"_FE_IDLE",      "_FE_BREAKER_1", "_FE_BREAKER_2",
                                          "_FE_BREAKER_3", "_FE_BREAKER_4", "_FE_REACTION"};

TEST(MotionBank, ResampledClipsStayWithinTheirRecipesTolerance) {
    for (const MotionBankCase& bank : kMotionBanks) {
        SCOPED_TRACE(bank.recipe);
        std::string text;
        ASSERT_TRUE(host::ReadHostFile(kContent + "/anims/" + bank.recipe, text));
        adfgen::TimingRecipe recipe;
        std::string error;
        ASSERT_TRUE(adfgen::ParseTimingRecipe(text, recipe, &error)) << error;
        for (const char* clip : kFrontEndClips) {
            EXPECT_NE(adfgen::FindMotion(recipe, recipe.prefix + (clip + 1)), nullptr) << clip;
        }
        mdfgen::Figure figure;
        ASSERT_TRUE(
            mdfgen::ReadFigure(kContent + "/char/" + bank.figure + "/figure.txt", figure, &error))
            << error;
        std::vector<uint8_t> image = motion_test::BuiltAnimBank(kContent, bank.member);
        EXPECT_EQ(
            support::RunWithEngineHeap([&] {
                cAnimDataBase database;
                cAdfDataSource source;
                ASSERT_TRUE(
                    source.populateFromData(image.data(), static_cast<uint32_t>(image.size())));
                int motionClips = 0;
                double worstAngle = 0.0;
                double worstMove = 0.0;
                for (int e = 0; e < source.entryCount(); ++e) {
                    const tAdfAnimEntry row = source.entry(e);
                    std::string name;
                    for (const char* n : cGameAnimMap::GameAnimNames) {
                        if (GetHashValue32(n) == row.nameHash) {
                            name = n;
                        }
                    }
                    const adfgen::MotionRule* rule = adfgen::FindMotion(recipe, name);
                    EXPECT_EQ(row.parts, rule != nullptr ? 4 : 1) << name;
                    if (rule == nullptr) {
                        continue;
                    }
                    ++motionClips;
                    for (int f = 0; f < row.frames; ++f) {
                        const std::vector<adfgen::BonePose> want =
                            adfgen::EvaluateMotion(figure, rule->moves, recipe.tempo, f / 30.0);
                        const tAnimSourceFrame at{MakeAnimID(0, e), static_cast<float>(f) / 30.0f};
                        size_t bone = 0;
                        for (int p = 0; p < 4; ++p) {
                            float values[256];
                            std::fill_n(values, 256, NAN);
                            source.getFramePartData(values, &at, p, 0, 256);
                            int k = 0;
                            for (const mdfgen::Bone& b :
                                 figure.parts[static_cast<size_t>(p)].part.bones) {
                                const adfgen::BonePose& pose = want[bone++];
                                if ((b.channels & 1) != 0) {
                                    for (int i = 0; i < 3; ++i) {
                                        worstMove = std::max(
                                            worstMove,
                                            std::fabs(values[k + i] -
                                                      pose.translation[static_cast<size_t>(i)]));
                                    }
                                    k += 3;
                                }
                                ASSERT_EQ(b.channels & 2, 2);
                                worstAngle = std::max(
                                    worstAngle,
                                    AngleBetween(pose.rotation, rotchan::Decode(values + k)));
                                k += 3;
                            }
                        }
                    }
                }
                EXPECT_GE(motionClips, bank.leastMotionClips);
                // Half a degree a channel, a little more once three combine.
                EXPECT_LT(worstAngle, 1.5);
                EXPECT_LE(worstMove, adfgen::kTranslationTolerance);
            }),
            0);
    }
}

// A guy's hips hang from the master twice (pelvis and spine), so a sway or
// a bounce moves both; a girl's move with her submaster alone.
TEST(MotionRecipe, AGuysHipsMoveByHisPelvisAndSpine) {
    std::string error;
    mdfgen::Figure figure;
    ASSERT_TRUE(mdfgen::ReadFigure(kContent + "/char/cody/figure.txt", figure, &error)) << error;
    const std::vector<adfgen::BonePose> dip = adfgen::EvaluateMotion(
        figure, {{"bounce", 2.0, 1.0, 0.0}, {"bob", 10.0, 1.0, 0.25}}, 120.0, 0.25);
    size_t index = 0;
    int lowered = 0;
    bool headTurned = false;
    for (const mdfgen::FigurePart& part : figure.parts) {
        for (const mdfgen::Bone& bone : part.part.bones) {
            const adfgen::BonePose& pose = dip[index++];
            const double drop = bone.bindTranslation[2] - pose.translation[2];
            if (bone.name == "guy_pelvis" || bone.name == "guy_spine1") {
                EXPECT_NEAR(drop, 2.0, 1e-6) << bone.name;
                ++lowered;
            } else {
                EXPECT_NEAR(drop, 0.0, 1e-9) << bone.name;
            }
            if (bone.name == "guy_head") {
                headTurned = std::fabs(pose.rotation[3]) < std::cos(1.0 * 3.14159265 / 360.0);
            }
        }
    }
    EXPECT_EQ(lowered, 2);
    EXPECT_TRUE(headTurned) << "the bob reaches the guy's head";
}

// Some bone is turned by more than a degree on every frame of the clip: the
// dancer never stands in her bind pose, in Kit's pop idle on stage and in
// every front-end clip (breakers 120-123, the reaction 124, the idle 125) of
// Kit and Cody, and Dorian's idle.
TEST(MotionBank, DancersPlayingTheirClipsLeaveTheBindPoseOnEveryFrame) {
    struct Dancer {
        const char* figure;
        const char* member;
        eCharacter character;
        std::vector<tAIAnimID> anims;
    };
    const Dancer dancers[] = {
        {"kit", "data/char/girl.afb", kCharacterKit, {5, 120, 121, 122, 123, 124, 125}},
        {"cody", "data/char/guy.afb", kCharacterCody, {120, 121, 122, 123, 124, 125}},
        // Dorian's figure has two parts where Cody's has four: the guys'
        // clips still play on it.
        {"dorian", "data/char/guy.afb", kCharacterDorian, {125}},
    };
    for (const Dancer& dancer : dancers) {
        std::string error;
        mdfgen::Figure figure;
        ASSERT_TRUE(
            mdfgen::ReadFigure(kContent + "/char/" + dancer.figure + "/figure.txt", figure, &error))
            << error;
        std::vector<uint8_t> image = motion_test::BuiltAnimBank(kContent, dancer.member);
        for (const tAIAnimID anim : dancer.anims) {
            SCOPED_TRACE(std::string(dancer.figure) + " playing " + std::to_string(anim));
            double least = 1e9;
            EXPECT_EQ(motion_test::PlayOnFigure(figure, image, dancer.character, anim, 60,
                                                [&](const cAnimModel& model) {
                                                    least = std::min(
                                                        least, motion_test::FurthestTurn(model));
                                                }),
                      0);
            EXPECT_GT(least, 1.0);
        }
    }
}

// Lucian and Dorian carry their legs and feet in their head part, where
// Cody has parts of their own for them: the guys' front-end clips turn
// every bone of theirs as they turn Cody's bone of the same name, on every
// frame, and their legs do bend.
TEST(MotionBank, FoldedGuysMoveEveryPartAsCodyDoes) {
    std::string error;
    const auto figureOf = [&error](const char* name) {
        mdfgen::Figure figure;
        EXPECT_TRUE(mdfgen::ReadFigure(kContent + "/char/" + name + "/figure.txt", figure, &error))
            << error;
        return figure;
    };
    const mdfgen::Figure cody = figureOf("cody");
    std::map<std::string, size_t> codyBones;
    for (const mdfgen::FigurePart& part : cody.parts) {
        for (const mdfgen::Bone& bone : part.part.bones) {
            codyBones.emplace(bone.name, codyBones.size());
        }
    }
    std::vector<uint8_t> image = motion_test::BuiltAnimBank(kContent, "data/char/guy.afb");
    constexpr int kFrames = 60;
    struct Folded {
        const char* figure;
        eCharacter character;
    };
    for (const Folded& guy :
         {Folded{"dorian", kCharacterDorian}, Folded{"lucian", kCharacterLucian}}) {
        const mdfgen::Figure figure = figureOf(guy.figure);
        ASSERT_EQ(figure.parts.size(), 2u) << guy.figure;
        // The bones of his head part that Cody carries in his legs and feet.
        std::vector<std::pair<size_t, size_t>> legBones;  // (his index, Cody's)
        std::vector<std::pair<size_t, size_t>> shared;
        size_t index = 0;
        for (const mdfgen::FigurePart& part : figure.parts) {
            for (const mdfgen::Bone& bone : part.part.bones) {
                const auto found = codyBones.find(bone.name);
                if (found != codyBones.end()) {
                    shared.emplace_back(index, found->second);
                    if (part.part.partId == 1 && (bone.name.find("thigh") != std::string::npos ||
                                                  bone.name.find("calf") != std::string::npos ||
                                                  bone.name.find("ankle") != std::string::npos)) {
                        legBones.emplace_back(index, found->second);
                    }
                }
                ++index;
            }
        }
        ASSERT_EQ(legBones.size(), 6u) << guy.figure;
        // The breaker steps, the idle bounces.
        for (const tAIAnimID anim : {tAIAnimID{120}, tAIAnimID{125}}) {
            SCOPED_TRACE(std::string(guy.figure) + " playing " + std::to_string(anim));
            std::vector<std::vector<tQuaternion>> codyFrames;
            ASSERT_EQ(motion_test::PlayOnFigure(cody, image, kCharacterCody, anim, kFrames,
                                                [&](const cAnimModel& model) {
                                                    codyFrames.push_back(model.mLocalRotations);
                                                }),
                      0);
            int frame = 0;
            double worst = 0.0;
            double legsFurthest = 0.0;
            ASSERT_EQ(motion_test::PlayOnFigure(
                          figure, image, guy.character, anim, kFrames,
                          [&](const cAnimModel& model) {
                              const std::vector<tQuaternion>& his = model.mLocalRotations;
                              const std::vector<tQuaternion>& codys =
                                  codyFrames[static_cast<size_t>(frame++)];
                              for (const auto& [mine, theirs] : shared) {
                                  worst = std::max(
                                      worst, motion_test::TurnBetween(his[mine], codys[theirs]));
                              }
                              for (const auto& [mine, theirs] : legBones) {
                                  legsFurthest = std::max(
                                      legsFurthest, motion_test::TurnBetween(
                                                        his[mine], model.mBindRotations[mine]));
                              }
                          }),
                      0);
            EXPECT_EQ(frame, kFrames);
            EXPECT_LT(worst, 0.01);
            EXPECT_GT(legsFurthest, 1.0);
        }
    }
}

}  // namespace
