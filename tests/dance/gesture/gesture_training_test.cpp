// The demo classifier as mkdisc trains it from content/svm/pop.txt: held-out
// windows kept apart from training, the recognition rate through the game's
// own quantised classifier, the game's decision values against libsvm's,
// byte-identical training, and a scripted remote performing a groovy.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gesture_check.h"
#include "gesture_fixture.h"
#include "gesture_script.h"
#include "gesture_trainer.h"
#include "host/input.h"
#include "inputgen/script_writer.h"
#include "support/engine/engine_machine.h"

namespace {

gesturegen::Recipe DemoRecipe() {
    gesturegen::Recipe recipe;
    std::string error;
    EXPECT_TRUE(
        gesturegen::LoadRecipe(std::string(ENCORE_CONTENT_DIR) + "/svm/pop.txt", &recipe, &error))
        << error;
    return recipe;
}

// Trained once for every test of this file.
const std::vector<uint8_t>& DemoArchive() {
    static const std::vector<uint8_t> archive = [] {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(gesturetrain::TrainArchive(DemoRecipe(), &bytes, &error)) << error;
        return bytes;
    }();
    return archive;
}

TEST(GestureRecipe, RefusesRecipesThatMixTrainingAndEvaluation) {
    const std::string base = "groovy 0 side-step 4\noneshot 200 shake\ntrain_seeds 1 2\n";
    struct Case {
        std::string text;
        bool ok;
    };
    const Case cases[] = {
        {base + "eval_seeds 3\n", true},
        {base + "eval_seeds 3 2\n", false},                      // seed 2 is trained on
        {base, false},                                           // no evaluation seeds
        {base + "eval_seeds 3\ngroovy 0 body-roll 2\n", false},  // label twice
        {base + "eval_seeds 3\ngroovy 1 shake 2\n", false},      // not a periodic motion
        {base + "eval_seeds 3\noneshot 201 twirl\n", false},     // unknown motion
        {base + "eval_seeds 3\ntempo 160 90\n", false},
        {base + "eval_seeds 3\nbogus 1\n", false},
    };
    for (const Case& c : cases) {
        gesturegen::Recipe recipe;
        std::string error;
        EXPECT_EQ(gesturegen::ParseRecipe(c.text, &recipe, &error), c.ok) << c.text << error;
    }
}

TEST(GestureTraining, HeldOutWindowsAreNeverTrainingWindows) {
    const gesturegen::Recipe recipe = DemoRecipe();
    for (uint32_t seed : recipe.evalSeeds) {
        EXPECT_EQ(std::count(recipe.trainSeeds.begin(), recipe.trainSeeds.end(), seed), 0) << seed;
    }
    const auto training = gesturegen::ClassificationWindows(recipe, recipe.trainSeeds, 0.0f);
    const auto heldOut =
        gesturegen::ClassificationWindows(recipe, recipe.evalSeeds, recipe.evalTempoJitter);
    ASSERT_FALSE(training.empty());
    ASSERT_FALSE(heldOut.empty());
    for (const gesturegen::Window& window : heldOut) {
        for (const gesturegen::Window& trained : training) {
            ASSERT_NE(window.values, trained.values);
        }
    }
}

TEST(GestureTraining, TheSameRecipeTrainsTheSameBytes) {
    std::vector<uint8_t> again;
    std::string error;
    ASSERT_TRUE(gesturetrain::TrainArchive(DemoRecipe(), &again, &error)) << error;
    EXPECT_EQ(again, DemoArchive());
}

TEST(GestureTraining, TheDemoClassifierRecognisesHeldOutWindows) {
    const gesturegen::Recipe recipe = DemoRecipe();
    EXPECT_EQ(0, support::RunWithEngineHeap([&] {
                  Classifier classifier("pop.big", kDanceStylePop);
                  ASSERT_TRUE(classifier.LoadFromImage(
                      DemoArchive().data(), static_cast<uint32_t>(DemoArchive().size())));
                  const gesturetrain::EvalResult result =
                      gesturetrain::Evaluate(classifier, recipe);
                  ASSERT_EQ(result.labels.size(), recipe.labels.size());
                  EXPECT_GE(result.Overall(), 0.95);
                  for (size_t k = 0; k < result.labels.size(); ++k) {
                      EXPECT_GT(result.Total(k), 0) << result.labels[k];
                      EXPECT_GE(result.Rate(k), 0.85) << result.labels[k];
                  }
              }));
}

TEST(GestureTraining, TheGamesDecisionValuesMatchLibsvm) {
    std::vector<uint8_t> twenty;
    {
        // A 20-class model over random clusters, packed as an archive.
        const auto model = gesturetrain::RandomClassifier(20, 9, 12);
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->NumClasses(), 20);
        std::vector<gesturetrain::ArchiveMember> members;
        const std::string info = gesturetest::InfoText();
        members.push_back({Classifier::INFO_PATH, std::vector<uint8_t>(info.begin(), info.end())});
        gesturetrain::AddModel(Classifier::MAIN_MODEL_PATH, model->ToGameFiles(), &members);
        std::string error;
        ASSERT_TRUE(gesturetrain::PackArchive(members, &twenty, &error)) << error;
    }
    struct Case {
        const char* what;
        const std::vector<uint8_t>* archive;
        int classes;
    };
    const Case cases[] = {{"demo", &DemoArchive(), 8}, {"20 classes", &twenty, 20}};
    EXPECT_EQ(0, support::RunWithEngineHeap([&] {
                  for (const Case& c : cases) {
                      Classifier classifier(c.what, kDanceStylePop);
                      ASSERT_TRUE(classifier.LoadFromImage(
                          c.archive->data(), static_cast<uint32_t>(c.archive->size())));
                      ASSERT_EQ(classifier.GetNumLabels(), c.classes);
                      const gesturetrain::CompareResult result = gesturetrain::Compare(
                          *classifier.GetMainModel(),
                          gesturetrain::CompareRows(classifier.GetSettings(), 120));
                      EXPECT_EQ(result.inputs, 120) << c.what;
                      EXPECT_EQ(result.pairs, 120 * c.classes * (c.classes - 1) / 2) << c.what;
                      EXPECT_LE(result.largestDifference, 1e-4) << c.what;
                      EXPECT_EQ(result.labelAgreements, result.inputs) << c.what;
                  }
              }));
}

TEST(GestureTraining, CachedKernelsEqualTheSingleKernelBitForBit) {
    EXPECT_EQ(0, support::RunWithEngineHeap([&] {
                  Classifier classifier("pop.big", kDanceStylePop);
                  ASSERT_TRUE(classifier.LoadFromImage(
                      DemoArchive().data(), static_cast<uint32_t>(DemoArchive().size())));
                  const svm_model& model = *classifier.GetMainModel();
                  for (const std::vector<float>& row :
                       gesturetrain::CompareRows(classifier.GetSettings(), 8)) {
                      svm_predict_state* state = svm_begin_predict(
                          &model, row.data(), static_cast<int>(row.size()), ~uint64_t{0});
                      ASSERT_NE(state, nullptr);
                      float label = -1.0f;
                      ASSERT_TRUE(svm_partial_predict(state, 1000.0f, &label));
                      int checked = 0;
                      for (int v = 0; v < model.l; ++v) {
                          if (state->kernelDone[v] != 0) {
                              ASSERT_EQ(state->kernelCache[v],
                                        k_function_rbf_asm(state->input, model.SV[v], kSvmDims,
                                                           model.param))
                                  << v;
                              ++checked;
                          }
                      }
                      EXPECT_EQ(checked, state->kernelEvaluations);
                      EXPECT_GT(checked, 8);
                      svm_destroy_predict(state);
                  }
              }));
}

class ScriptedRemote : public ::testing::Test {
protected:
    void TearDown() override { host::input::ClearScript(); }

    // Runs the script's remote through the demo classifier for `frames`
    // frames (with `bpm` > 0 as the song tempo), keeping each frame's
    // values 62-67.
    std::vector<std::vector<float>> Drive(const inputgen::ScriptWriter& script, int frames,
                                          float bpm) {
        std::string error;
        EXPECT_TRUE(host::input::LoadScriptText(script.Text(), &error)) << error;
        std::vector<std::vector<float>> seen;
        gesturetest::DemoGroovies groovies;
        EXPECT_EQ(0, support::RunWithEngineHeap([&] {
                      Classifier* classifier =
                          gesturetrain::ClassifierFromImage(DemoArchive(), "pop.big", &error);
                      ASSERT_NE(classifier, nullptr) << error;
                      gesturetrain::DriveRemote(classifier, frames, bpm,
                                                [&](int, const float* values) {
                                                    seen.emplace_back(values + 62, values + 68);
                                                });
                  }));
        return seen;
    }
};

TEST_F(ScriptedRemote, AGroovyAtItsTempoIsRecognisedAndTracked) {
    // Groovy 1 (two beats, body roll) at 120 bpm: one cycle per second.
    gesturegen::Performance performance;
    performance.motion = gesturegen::Motion::kBodyRoll;
    performance.beats = 2;
    performance.bpm = 120.0f;
    performance.seed = 4242;
    inputgen::ScriptWriter script;
    script.Connect(0, 0, WPAD_DEVICE_NUNCHUK);
    gesturegen::AddToScript(script, inputgen::Frames(1), 0,
                            gesturegen::Perform(performance, 8 * gesturegen::kSampleRate));
    // No song tempo: the speed comes from the classifier's positions alone.
    const auto seen = Drive(script, 8 * 60, 0.0f);
    ASSERT_EQ(seen.size(), 480u);
    // The 80-sample window is full after 0.4 s (24 frames); the label must
    // follow within 120 frames.
    int recognisedAt = -1;
    for (size_t f = 0; f < seen.size() && recognisedAt < 0; ++f) {
        if (seen[f][1] == 1.0f) {
            recognisedAt = static_cast<int>(f) + 1;
        }
    }
    ASSERT_GT(recognisedAt, 0) << "groovy 1 never reported";
    EXPECT_LE(recognisedAt, 25 + 120);
    // Over the last two seconds the groovy holds, the remote is not idle and
    // the speed reads one cycle per second.
    double velocity = 0.0;
    for (size_t f = seen.size() - 120; f < seen.size(); ++f) {
        EXPECT_EQ(seen[f][1], 1.0f) << f;
        EXPECT_EQ(seen[f][0], 0.0f) << f;
        EXPECT_GE(seen[f][2], 0.0f) << f;
        velocity += seen[f][3];
    }
    EXPECT_NEAR(velocity / 120.0, 1.0, 0.1);
}

TEST_F(ScriptedRemote, AStillRemoteStaysIdle) {
    inputgen::ScriptWriter script;
    script.Connect(0, 0, WPAD_DEVICE_NUNCHUK);
    gesturegen::AddToScript(script, inputgen::Frames(1), 0, gesturegen::Still(3, 4 * 200));
    const auto seen = Drive(script, 4 * 60, 120.0f);
    for (size_t f = 0; f < seen.size(); ++f) {
        EXPECT_EQ(seen[f][0], 1.0f) << f;
        EXPECT_EQ(seen[f][1], -1.0f) << f;
    }
}

}  // namespace
