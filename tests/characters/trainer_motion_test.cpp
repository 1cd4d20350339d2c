// The instructor's bank on the demo disc: her clips are fitted to her own
// figure, and the demo's first groovy (Side Step), as the practice asks her
// to dance it, moves her hips from side to side where her idle only sways.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "adf_writer.h"
#include "anim_banks.h"
#include "characters/anim/AdfDataSource.h"
#include "characters/anim/AnimDataBase.h"
#include "characters/anim/GameAnimMap.h"
#include "characters/anim/RiderAnim.h"
#include "characters/model/AnimModel.h"
#include "core/hash/HashName.h"
#include "figure.h"
#include "figure_archives.h"
#include "host/host_file.h"
#include "support/engine/engine_machine.h"

namespace {

const std::string kTrainerContent = std::string(ENCORE_SOURCE_DIR) + "/content";
// The instructor's idle and the first of her groovy clips; a groovy's
// instructor clip is its TRAINERANIMID + 145.
constexpr tAIAnimID kTrainerIdle = 145;
constexpr tAIAnimID kTrainerGroovyBase = 145;

std::vector<uint8_t> TrainerBank() {
    std::vector<bigtool::Member> members;
    std::string error;
    EXPECT_TRUE(adfgen::BuildAnimBankMembers(kTrainerContent + "/anims", members, &error)) << error;
    for (bigtool::Member& member : members) {
        if (member.name == "data/char/tgirl.afb") {
            return member.data;
        }
    }
    ADD_FAILURE() << "no trainer bank";
    return {};
}

// The TRAINERANIMID of the demo's first groovy record, -1 when missing.
int FirstTrainerAnimId() {
    std::string text;
    if (!host::ReadHostFile(kTrainerContent + "/data/itemdb/GroovyMoves.xml", text)) {
        return -1;
    }
    const std::string tag = "<TRAINERANIMID>";
    const size_t at = text.find(tag);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + tag.size());
}

std::string TrainerClipName(uint32_t hash) {
    for (const char* name : cGameAnimMap::GameAnimNames) {
        if (GetHashValue32(name) == hash) {
            return name;
        }
    }
    return {};
}

TEST(TrainerBank, HerDanceClipsCarryOnePartPerPartOfHerFigure) {
    mdfgen::Figure figure;
    std::string error;
    ASSERT_TRUE(mdfgen::ReadFigure(kTrainerContent + "/char/tgirl/figure.txt", figure, &error))
        << error;
    std::vector<uint8_t> image = TrainerBank();
    EXPECT_EQ(
        support::RunWithEngineHeap([&] {
            cAdfDataSource source;
            ASSERT_TRUE(source.populateFromData(image.data(), static_cast<uint32_t>(image.size())));
            int dancing = 0;
            for (int e = 0; e < source.entryCount(); ++e) {
                const tAdfAnimEntry row = source.entry(e);
                const std::string name = TrainerClipName(row.nameHash);
                const bool moves = name.rfind("TGIRL_TRAIN_", 0) == 0;
                EXPECT_EQ(row.parts, moves ? static_cast<int>(figure.parts.size()) : 1) << name;
                dancing += moves ? 1 : 0;
            }
            // The idle, the broken pose, 24 groovies, the flourish, four
            // hooks and eight combo clips.
            EXPECT_EQ(dancing, 39);
        }),
        0);
}

// Plays one of her logical animations for 120 updates and reports the turn
// of her furthest-turned bone on the frame where it is least and on the one
// where it is most, and how far her hips went from side to side.
struct TrainerPlay {
    double leastTurn = 1e9;
    double mostTurn = 0.0;
    double hipTravel = 0.0;
};

TrainerPlay PlayTrainer(tAIAnimID anim) {
    TrainerPlay played;
    std::string error;
    mdfgen::Figure figure;
    EXPECT_TRUE(mdfgen::ReadFigure(kTrainerContent + "/char/tgirl/figure.txt", figure, &error))
        << error;
    std::vector<uint8_t> image = TrainerBank();
    EXPECT_EQ(
        support::RunWithEngineHeap([&] {
            std::vector<std::unique_ptr<tMdfPart>> parts;
            ASSERT_TRUE(mdfgen::LoadFigureParts(figure, parts));
            cAnimModel model;
            model.init(static_cast<int>(parts.size()) + 1);
            for (auto& part : parts) {
                ASSERT_TRUE(model.addModelPart(0, &part->header, 0.0f, 0));
            }
            ASSERT_TRUE(model.compile({}, nullptr, true));
            cAnimDataBase database;
            cGameAnimMap map;
            map.initMap();
            cAdfDataSource source;
            ASSERT_TRUE(source.populateFromData(image.data(), static_cast<uint32_t>(image.size())));
            database.m_sources[0] = &source;
            map.addSource(0, &source);
            cRiderAnimBase::initAIAnimEventMap();
            cRiderAnim trainer;
            trainer.m_filter =
                static_cast<uint32_t>(cRiderAnim::getGenericAnimFilter(kCharacterTGirl));
            ASSERT_EQ(trainer.play(anim, false, 0.0f), anim);
            // Only her hips carry moving translations: the widest range of
            // any bone's sideways offset (the model's Y) is theirs.
            std::vector<double> low(static_cast<size_t>(model.totalBones()), 1e9);
            std::vector<double> high(static_cast<size_t>(model.totalBones()), -1e9);
            for (int frame = 0; frame < 120; ++frame) {
                trainer.updateAnimation(1.0f);
                trainer.setupAnimation(&model, kCharacterTGirl, ~uint64_t{0});
                double furthest = 0.0;
                for (int b = 0; b < model.totalBones(); ++b) {
                    const size_t i = static_cast<size_t>(b);
                    low[i] = std::min(low[i], static_cast<double>(model.mLocalTranslations[i].y));
                    high[i] = std::max(high[i], static_cast<double>(model.mLocalTranslations[i].y));
                    const tquat& r = model.mLocalRotations[static_cast<size_t>(b)];
                    const tquat& bind = model.mBindRotations[static_cast<size_t>(b)];
                    const double d =
                        std::fabs(r.x * bind.x + r.y * bind.y + r.z * bind.z + r.w * bind.w);
                    furthest = std::max(furthest, 2.0 * std::acos(std::min(1.0, d)) * 57.29578);
                }
                played.leastTurn = std::min(played.leastTurn, furthest);
                played.mostTurn = std::max(played.mostTurn, furthest);
            }
            for (size_t i = 0; i < low.size(); ++i) {
                played.hipTravel = std::max(played.hipTravel, high[i] - low[i]);
            }
            cAnimDataBase::flushChanCache();
            map.remSource(&source);
            database.m_sources[0] = nullptr;
        }),
        0);
    return played;
}

TEST(TrainerBank, SheDancesTheDemosSideStepAndBreathesInHerIdle) {
    const int trainerAnim = FirstTrainerAnimId();
    ASSERT_GE(trainerAnim, 1) << "the first groovy must name one of her groovy clips";
    const tAIAnimID sideStep = kTrainerGroovyBase + trainerAnim;
    ASSERT_NE(sideStep, kTrainerIdle);

    const TrainerPlay dance = PlayTrainer(sideStep);
    const TrainerPlay idle = PlayTrainer(kTrainerIdle);
    // The idle breathes: some bone is turned by more than a degree on every
    // frame. The dance swings her limbs far wider.
    EXPECT_GT(idle.leastTurn, 1.0);
    EXPECT_GT(dance.mostTurn, 20.0);
    EXPECT_GT(dance.mostTurn, 2.0 * idle.mostTurn);
    // The side step carries her hips across by far more than the idle's sway.
    EXPECT_GT(dance.hipTravel, 12.0);
    EXPECT_LT(idle.hipTravel, 6.0);
}

}  // namespace
