// The instructor's bank on the demo disc: her clips are fitted to her own
// figure, and the demo's first groovy (Side Step), as the practice asks her
// to dance it, moves her hips from side to side where her idle only sways.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "characters/anim/AdfDataSource.h"
#include "characters/anim/GameAnimMap.h"
#include "core/hash/HashName.h"
#include "figure.h"
#include "figure_archives.h"
#include "host/host_file.h"
#include "motion_play.h"
#include "support/engine/engine_machine.h"

namespace {

const std::string kTrainerContent = std::string(ENCORE_SOURCE_DIR) + "/content";
// The instructor's idle and the first of her groovy clips; a groovy's
// instructor clip is its TRAINERANIMID + 145.
constexpr tAIAnimID kTrainerIdle = 145;
constexpr tAIAnimID kTrainerGroovyBase = 145;

std::vector<uint8_t> TrainerBank() {
    return motion_test::BuiltAnimBank(kTrainerContent, "data/char/tgirl.afb");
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
    // Only her hips carry moving translations: the widest range of any
    // bone's sideways offset (the model's Y) is theirs.
    std::vector<double> low;
    std::vector<double> high;
    EXPECT_EQ(
        motion_test::PlayOnFigure(figure, image, kCharacterTGirl, anim, 120,
                                  [&](const cAnimModel& model) {
                                      const size_t bones = static_cast<size_t>(model.totalBones());
                                      low.resize(bones, 1e9);
                                      high.resize(bones, -1e9);
                                      for (size_t i = 0; i < bones; ++i) {
                                          const double y = model.mLocalTranslations[i].y;
                                          low[i] = std::min(low[i], y);
                                          high[i] = std::max(high[i], y);
                                      }
                                      const double furthest = motion_test::FurthestTurn(model);
                                      played.leastTurn = std::min(played.leastTurn, furthest);
                                      played.mostTurn = std::max(played.mostTurn, furthest);
                                  }),
        0);
    for (size_t i = 0; i < low.size(); ++i) {
        played.hipTravel = std::max(played.hipTravel, high[i] - low[i]);
    }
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
