// The gesture classifier: "info.txt" settings and their checks, archives
// that do or do not make a usable classifier, the worker's feature vector,
// idle test and jobs, and the asynchronous load through the remote device.

#include "dance/gesture/Classifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "dance/pad/NWiiPadDevice.h"
#include "gesture_fixture.h"
#include "host/disc.h"
#include "host/host_file.h"
#include "host/input.h"
#include "rvl/os.h"
#include "support/engine/engine_machine.h"
#include "support/temp_folder_test.h"

namespace {

using gesturetest::Archive;
using gesturetest::ArchiveContents;
using gesturetest::InfoText;

TEST(ClassifierSettings, ParsedAndCheckedAgainstTheKernelAndIdleTest) {
    struct Case {
        std::string text;
        bool usable;
        int nodes;
    };
    const Case cases[] = {
        {InfoText(6, 80, 16), true, 30},
        {InfoText(3, 160, 16), true, 30},
        {InfoText(6, 160, 32), true, 30},
        {InfoText(5, 80, 16), false, 25},  // not the kernel's 30
        {InfoText(7, 80, 16), false, 35},  // more values than a remote gives
        {InfoText(6, 40, 8), false, 30},   // the idle test reads 80 samples
        {InfoText(6, 84, 16), false, 30},  // 84 is not a multiple of 16
        {InfoText(6, 80, 0), false, 0},    // no time steps
        {InfoText(6, 80, 16, "0"), false, 30},
        {InfoText(6, 80, 16, "-2"), false, 30},
        {"numSamples 80\ndecimate 16\ndownscale 1\n", false, 0},  // numCoords missing
    };
    for (const Case& c : cases) {
        const ClassifierSettings settings =
            ParseClassifierInfo(c.text.data(), static_cast<int>(c.text.size()));
        EXPECT_EQ(settings.Problem() == nullptr, c.usable) << c.text;
        EXPECT_EQ(settings.NumNodes(), c.nodes) << c.text;
    }
    // Unknown keys skip their line; keys are case-sensitive; absent keys
    // stay -1.
    const std::string text = "comment numCoords 9\nNumCoords 2\nnumCoords 6 \ndecimate 16\n";
    const ClassifierSettings settings =
        ParseClassifierInfo(text.data(), static_cast<int>(text.size()));
    EXPECT_EQ(settings.numCoords, 6);
    EXPECT_EQ(settings.decimate, 16);
    EXPECT_EQ(settings.numSamples, -1);
    EXPECT_EQ(settings.downscale, -1.0f);
    EXPECT_EQ(settings.splitMoveLimit, -1);
}

TEST(Classifier, OnlyAUsableArchiveLoads) {
    ArchiveContents good;
    ArchiveContents noInfo;
    noInfo.info.clear();
    ArchiveContents badSettings;
    badSettings.info = InfoText(5, 80, 16);
    ArchiveContents noMain;
    noMain.mainModel = false;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool loads;
    };
    const Case cases[] = {
        {"good", Archive(good), true},
        {"no info.txt", Archive(noInfo), false},
        {"25 features", Archive(badSettings), false},
        {"no main model", Archive(noMain), false},
        {"not an archive", std::vector<uint8_t>(64, 0x41), false},
    };
    EXPECT_EQ(0, support::RunWithEngineHeap([&] {
                  for (const Case& c : cases) {
                      Classifier classifier("test.big", kDanceStylePop);
                      EXPECT_EQ(classifier.LoadFromImage(c.bytes.data(),
                                                         static_cast<uint32_t>(c.bytes.size())),
                                c.loads)
                          << c.what;
                      EXPECT_EQ(classifier.IsLoaded(), c.loads) << c.what;
                      EXPECT_EQ(classifier.GetMainModel() != nullptr, c.loads) << c.what;
                  }
              }));
}

TEST(Classifier, LabelQueriesAndSplitModels) {
    ArchiveContents contents;
    contents.labels = {0, 1, 150, 200};
    contents.splits = {{0, 0.5f, -0.5f}, {150, 1.0f, 0.0f}};  // 150 is past splitMoveLimit
    const std::vector<uint8_t> bytes = Archive(contents);
    EXPECT_EQ(0, support::RunWithEngineHeap([&] {
                  Classifier classifier("test.big", kDanceStylePop);
                  ASSERT_TRUE(
                      classifier.LoadFromImage(bytes.data(), static_cast<uint32_t>(bytes.size())));
                  EXPECT_EQ(classifier.GetNumLabels(), 4);
                  EXPECT_EQ(classifier.GetIndexForLabel(150), 2);
                  EXPECT_EQ(classifier.GetIndexForLabel(3), -1);
                  EXPECT_EQ(classifier.GetLabelForIndex(3), 200);
                  EXPECT_EQ(classifier.GetLabelForIndex(4), -1);
                  EXPECT_NE(classifier.GetSinSplitModel(0), nullptr);
                  EXPECT_NE(classifier.GetCosSplitModel(0), nullptr);
                  EXPECT_EQ(classifier.GetSinSplitModel(1), nullptr);    // none in the archive
                  EXPECT_EQ(classifier.GetSinSplitModel(150), nullptr);  // beyond the limit
                  EXPECT_EQ(classifier.GetSinSplitModel(7), nullptr);    // not a label
              }));
}

class Worker : public ::testing::Test {
protected:
    void WithClassifier(const ArchiveContents& contents,
                        const std::function<void(const Classifier&)>& body) {
        const std::vector<uint8_t> bytes = Archive(contents);
        EXPECT_EQ(0, support::RunWithEngineHeap([&] {
                      Classifier classifier("test.big", kDanceStylePop);
                      ASSERT_TRUE(classifier.LoadFromImage(bytes.data(),
                                                           static_cast<uint32_t>(bytes.size())));
                      body(classifier);
                  }));
    }

    static void Feed(Classifier::Worker& worker, const std::vector<std::vector<float>>& samples) {
        for (const std::vector<float>& sample : samples) {
            worker.AddSample(sample.data(), 6);
        }
    }
};

TEST_F(Worker, FeatureVectorAveragesEachStepOldestFirst) {
    ArchiveContents contents;
    contents.info = InfoText(6, 80, 16, "2");
    WithClassifier(contents, [&](const Classifier& classifier) {
        Classifier::Worker worker(&classifier);
        worker.DetectMove(~uint64_t{0});
        // 20 samples too many: the first 20 leave the window. Sample j of
        // the window holds j + 10 c in coordinate c.
        for (int j = -20; j < 80; ++j) {
            float sample[6];
            for (int c = 0; c < 6; ++c) {
                sample[c] = static_cast<float>(j + 10 * c);
            }
            worker.AddSample(sample, 6);
        }
        ASSERT_TRUE(worker.IsFull());
        worker.Work(1000.0f);
        const float* nodes = worker.GetNodes();
        ASSERT_NE(nodes, nullptr);
        for (int t = 0; t < 5; ++t) {
            for (int c = 0; c < 6; ++c) {
                // Mean of j = 16 t .. 16 t + 15, plus 10 c, halved.
                const float expected = (16.0f * t + 7.5f + 10.0f * c) / 2.0f;
                EXPECT_NEAR(nodes[6 * t + c], expected, 1e-4f) << t << " " << c;
            }
        }
    });
}

TEST_F(Worker, IdleTestComparesTheSpreadWithTheMean) {
    WithClassifier(ArchiveContents{}, [&](const Classifier& classifier) {
        struct Case {
            const char* what;
            std::function<float(int j, int c)> value;
            bool idle;
        };
        const Case cases[] = {
            {"held still", [](int, int c) { return c == 1 ? -1.0f : 0.2f; }, true},
            {"all zero", [](int, int) { return 0.0f; }, true},
            {"mean zero, moving",
             [](int j, int c) { return c == 0 && j % 2 ? 0.3f
                                       : c == 0        ? -0.3f
                                                       : 0.0f; }, false},
            // Gravity on two sensors (norm 2) with a wobble of 0.3 g: spread
            // 0.09, under 0.10588831 x 2.
            {"small wobble",
             [](int j, int c) {
                 return (c == 1 || c == 4 ? -1.0f : 0.0f) +
                        (c == 0 ? 0.3f * std::sin(0.3f * j) : 0.0f);
             },
             true},
            {"swinging",
             [](int j, int c) {
                 return (c == 1 || c == 4 ? -1.0f : 0.0f) +
                        (c == 0 ? 0.8f * std::sin(0.3f * j) : 0.0f);
             },
             false},
        };
        for (const Case& c : cases) {
            Classifier::Worker worker(&classifier);
            worker.DetectMove(~uint64_t{0});
            for (int j = 0; j < 80; ++j) {
                float sample[6];
                for (int k = 0; k < 6; ++k) {
                    sample[k] = c.value(j, k);
                }
                worker.AddSample(sample, 6);
            }
            EXPECT_EQ(worker.IsCurrentSampleIdle(), c.idle) << c.what;
            // An idle window finishes at once without a move.
            EXPECT_TRUE(worker.Work(1000.0f)) << c.what;
            EXPECT_EQ(worker.IsIdle(), c.idle) << c.what;
            EXPECT_EQ(worker.HasMove(), !c.idle) << c.what;
        }
    });
}

TEST_F(Worker, JobsWaitForAFullWindowThenFindMovesAndPositions) {
    ArchiveContents contents;
    contents.labels = {0, 1, 150, 200};
    contents.splits = {{0, 0.5f, -0.5f}, {150, 1.0f, 0.0f}};
    WithClassifier(contents, [&](const Classifier& classifier) {
        Classifier::Worker worker(&classifier);
        worker.DetectMove(~uint64_t{0});
        const auto window = gesturetest::MovingWindow(1);
        for (size_t s = 0; s + 1 < window.size(); ++s) {
            worker.AddSample(window[s].data(), 6);
        }
        EXPECT_FALSE(worker.Work(1000.0f)) << "the window is one sample short";
        Feed(worker, {window.back()});
        EXPECT_TRUE(worker.Work(1000.0f));
        EXPECT_TRUE(worker.HasMove());
        EXPECT_EQ(worker.GetMove(), 1);
        EXPECT_FALSE(worker.HasPosition());

        // A mask without label 1's index finds another label.
        worker.DetectMove(~uint64_t{0} & ~uint64_t{2});
        EXPECT_TRUE(worker.Work(1000.0f));
        EXPECT_NE(worker.GetMove(), 1);

        // Position: the cosine model, then the sine model, then done.
        worker.DetectPosition(0);
        EXPECT_FALSE(worker.Work(1000.0f));
        EXPECT_EQ(worker.GetPhase(), Classifier::Worker::kPhaseSin);
        EXPECT_TRUE(worker.Work(1000.0f));
        ASSERT_TRUE(worker.HasPosition());
        EXPECT_NEAR(worker.GetPosition(), 0.375f, 1e-6f);  // atan2(0.5, -0.5) / 2 pi

        // Labels without split models (beyond splitMoveLimit, or none in
        // the archive) end the job at once without a position.
        for (int label : {150, 1, 99}) {
            worker.DetectPosition(label);
            EXPECT_TRUE(worker.Work(1000.0f)) << label;
            EXPECT_FALSE(worker.HasPosition()) << label;
            EXPECT_FALSE(worker.HasMove()) << label;
        }
    });
}

class ClassifierLoad : public support::TempFolderTest {
protected:
    ClassifierLoad() : TempFolderTest("encore_gesture_load") {}
    void WriteArchive(const std::vector<uint8_t>& bytes) {
        std::filesystem::create_directories(mFolder / "data/svm");
        ASSERT_TRUE(host::WriteHostFile((mFolder / "data/svm/pop.big").string(), bytes));
    }
};

TEST_F(ClassifierLoad, TheRemoteLoadsTheArchiveOnceAndAFailedReadEndsNotLoaded) {
    WriteArchive(Archive(ArchiveContents{}));
    EXPECT_EQ(0, support::RunWithEngineFiles(mFolder.string(), [&] {
                  cNWiiPadDevice::initStatic();
                  cNWiiPadDevice::loadSvm("pop", kDanceStylePop);
                  Classifier* first = cNWiiPadDevice::sClassifier;
                  ASSERT_NE(first, nullptr);
                  cNWiiPadDevice::processLoadedSvm();
                  EXPECT_TRUE(first->IsLoaded());
                  EXPECT_EQ(first->GetNumLabels(), 5);
                  cNWiiPadDevice::loadSvm("pop", kDanceStylePop);
                  EXPECT_EQ(cNWiiPadDevice::sClassifier, first) << "not loaded again";

                  // A missing archive: the wait ends, nothing is loaded.
                  cNWiiPadDevice::loadSvm("hiphop", kDanceStyleHipHop);
                  cNWiiPadDevice::processLoadedSvm();
                  EXPECT_FALSE(cNWiiPadDevice::sClassifier->IsLoaded());
                  EXPECT_FALSE(cNWiiPadDevice::sClassifier->IsLoading());

                  // A read that keeps failing (the drive recovers each
                  // time, the read gives up): the same.
                  cNWiiPadDevice::clearSvm();
                  host::disc::ReadFailure failure;
                  failure.armedAt = OSGetTime();
                  failure.duration = OSMillisecondsToTicks(50);
                  for (int k = 0; k < 8; ++k) {
                      host::disc::InjectReadFailure(failure);
                  }
                  cNWiiPadDevice::loadSvm("pop", kDanceStylePop);
                  cNWiiPadDevice::processLoadedSvm();
                  EXPECT_FALSE(cNWiiPadDevice::sClassifier->IsLoaded());
                  host::disc::ClearStatus();

                  // The remote still samples, as without a classifier.
                  cNWiiPadDevice remote(0);
                  float values[cNWiiPadDevice::kNumValues] = {};
                  remote.sampleButtons(values, cNWiiPadDevice::kNumValues);
                  EXPECT_EQ(values[62], 1.0f);
                  EXPECT_EQ(values[63], -1.0f);
                  EXPECT_FALSE(remote.motionDetector().HasClassifier());
                  cNWiiPadDevice::clearSvm();
              }));
}

// Between rounds the shared classifier is cleared, or replaced by another
// style's, while the remotes keep sampling: a detector still bound to the
// old one must not be fed through it (under the sanitizers the old feed read
// the freed classifier's settings), and ends bound to what is current.
TEST_F(ClassifierLoad, ARemoteKeepsSamplingWhenItsClassifierIsClearedOrReplaced) {
    WriteArchive(Archive(ArchiveContents{}));
    std::string error;
    ASSERT_TRUE(host::input::LoadScriptText("0 0 connect\n", &error)) << error;
    EXPECT_EQ(0, support::RunWithEngineFiles(mFolder.string(), [&] {
                  cNWiiPadDevice::initStatic();
                  cNWiiPadDevice remote(0);
                  float values[cNWiiPadDevice::kNumValues] = {};
                  const auto sampleNextFrame = [&] {
                      OSSleepTicks(OSMillisecondsToTicks(17));
                      remote.sampleButtons(values, cNWiiPadDevice::kNumValues);
                  };
                  for (const bool replace : {false, true}) {
                      SCOPED_TRACE(replace ? "replaced" : "cleared");
                      cNWiiPadDevice::loadSvm("pop", kDanceStylePop);
                      cNWiiPadDevice::processLoadedSvm();
                      ASSERT_TRUE(cNWiiPadDevice::sClassifier->IsLoaded());
                      for (int frame = 0; frame < 3; ++frame) {
                          sampleNextFrame();
                      }
                      ASSERT_TRUE(remote.motionDetector().HasClassifier());
                      cNWiiPadDevice::clearSvm();
                      if (replace) {
                          cNWiiPadDevice::loadSvm("pop", kDanceStylePop);
                          cNWiiPadDevice::processLoadedSvm();
                      }
                      sampleNextFrame();
                      sampleNextFrame();
                      EXPECT_EQ(remote.motionDetector().HasClassifier(), replace);
                      cNWiiPadDevice::clearSvm();
                  }
              }));
    host::input::ClearScript();
}

}  // namespace
