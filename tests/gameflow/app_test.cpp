// The application class's own operations: the command line, the draining of
// pending pad samples, the console language and the Home button held on a
// remote.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/app/app_module.h"
#include "core/app/app_standins.h"
#include "core/shell/shell_links.h"
#include "dance/pad/NWiiPadDevice.h"
#include "dance/pad/PadCache.h"
#include "gameflow/kvt_app.h"
#include "gameflow/pad_shell_link.h"
#include "host/input.h"
#include "inputgen/script_writer.h"
#include "render/RenderToggles.h"
#include "shell/cHomeButton.h"
#include "shell/remote_buttons.h"
#include "support/engine/engine_machine.h"
#include "support/machine.h"
#include "ui/frontend/Localization.h"

namespace {

// Arguments as the game's entry gets them: writable strings.
class Arguments {
public:
    // The words are moved into place before any pointer is taken, because each pointer leads into
    // the storage of a string in mWords. Adding a word later could move those strings and leave
    // the pointers dangling.
    explicit Arguments(std::vector<std::string> words) : mWords(std::move(words)) {
        for (std::string& word : mWords) {
            mPointers.push_back(word.data());
        }
        // Closes the list with a null, as a C argument vector has after its last entry. The null
        // isn't part of count(): three words give a count of 3 and four pointers.
        mPointers.push_back(nullptr);
    }
    int count() const { return static_cast<int>(mWords.size()); }
    char** vector() { return mPointers.data(); }
    const std::string& word(size_t i) const { return mWords[i]; }

private:
    std::vector<std::string> mWords;
    std::vector<char*> mPointers;
};

// Each case parses with a fresh app and its own writable words, so no track or switch carries
// over. Only the global HUD toggle is shared, and it is set again for every case.
TEST(AppCommandLine, TrackNamesAndTheHudSwitch) {
    struct Case {
        std::vector<std::string> arguments;
        std::string track;
        bool hud;
    };
    // The track is what follows the last '\\', '/' or ':' and stops at the first dot after it:
    // "a/b:c.d.e" becomes "c.d.e", then "c". Option names match in any letter case. An unknown
    // option is passed over, and a final "-track" with no value keeps the earlier "one".
    const Case cases[] = {
        {{"encore", "-TRACK", "C:\\songs\\mysong.big"}, "mysong", true},
        {{"encore", "-track", "a/b:c.d.e"}, "c", true},
        {{"encore", "-track", "plain"}, "plain", true},
        {{"encore", "-NoHud"}, "", false},
        {{"encore", "nohud", "track", "x.big"}, "", true},  // no '-': skipped
        {{"encore", "-nohud", "-unknown", "-track", "one.big", "-track"}, "one", false},
    };
    for (const Case& c : cases) {
        cRenderToggles::m_DisableHUD = c.hud ? 1 : 0;  // the parse must set it either way
        Arguments arguments(c.arguments);
        cKVTApp app;
        app.parseCommandLine(arguments.count(), arguments.vector());
        EXPECT_EQ(app.getTrackName(), c.track) << c.arguments[1];
        EXPECT_EQ(app.isHudEnabled(), c.hud) << c.arguments[1];
        EXPECT_EQ(cRenderToggles::m_DisableHUD, c.hud ? 0 : 1) << c.arguments[1];
    }
}

TEST(AppCommandLine, AnOptionWithoutItsValueEndsParsing) {
    // The last word is an option that needs a value, with nothing left but the closing null. What
    // was parsed before it must stand: the user, the track "first" and the HUD turned off.
    Arguments arguments({"encore", "-username", "ann", "-track", "first.big", "-nohud", "-track"});
    cKVTApp app;
    app.parseCommandLine(arguments.count(), arguments.vector());
    EXPECT_EQ(app.getUserName(), "ann");
    EXPECT_EQ(app.getTrackName(), "first");
    EXPECT_FALSE(app.isHudEnabled());

    // The same cut with no earlier user name, so the name stays empty while the switch before it
    // still counts.
    Arguments cut({"encore", "-nohud", "-username"});
    cKVTApp other;
    other.parseCommandLine(cut.count(), cut.vector());
    EXPECT_FALSE(other.isHudEnabled());
    EXPECT_EQ(other.getUserName(), "");
}

TEST(AppCommandLine, ThePasswordIsNeitherKeptNorShown) {
    // The password is word 2, the index the final check looks at. A user name follows it to show
    // that parsing goes on after the password is taken.
    Arguments arguments({"encore", "-password", "secret", "-username", "ann"});
    cKVTApp app;
    // Both streams are captured before the parse, so anything it prints is searched for the
    // password.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    app.parseCommandLine(arguments.count(), arguments.vector());
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(app.hasPassword());
    EXPECT_EQ(app.getUserName(), "ann");
    EXPECT_EQ(out.find("secret"), std::string::npos);
    EXPECT_EQ(err.find("secret"), std::string::npos);
    // Wiped from the arguments as well.
    EXPECT_EQ(std::strlen(arguments.vector()[2]), 0u);
}

// Saved options carry no checksum: a level outside 0..1 reaches the audio
// clamped, NaN as the default, and a level inside passes unchanged.
TEST(AppOptions, SavedVolumesReachTheAudioWithinZeroToOne) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN is tried with two defaults, since 1.0 alone couldn't tell the default from the upper
    // limit. The stored 1.0 with default 0.4 shows that the default doesn't cap a valid level.
    const struct {
        float stored;
        float fallback;
        float applied;
    } cases[] = {{0.5f, 1.0f, 0.5f}, {0.0f, 1.0f, 0.0f},  {1.0f, 0.4f, 1.0f},
                 {1.5f, 1.0f, 1.0f}, {-0.2f, 1.0f, 0.0f}, {inf, 1.0f, 1.0f},
                 {-inf, 1.0f, 0.0f}, {nan, 1.0f, 1.0f},   {nan, 0.4f, 0.4f}};
    for (const auto& c : cases) {
        EXPECT_EQ(UserVolumeToApply(c.stored, c.fallback), c.applied)
            << c.stored << " with default " << c.fallback;
    }
}

TEST(AppLanguage, ConsoleLanguagesGiveTheirLocales) {
    struct Case {
        int32_t console;
        eBELocale locale;
    };
    // The mapping isn't simply the code less one: 3 gives locale 3 and 4 gives locale 2. Codes
    // outside 1 to 6, here 0 and 7, fall back to locale 0.
    const Case cases[] = {{1, static_cast<eBELocale>(0)}, {2, static_cast<eBELocale>(1)},
                          {3, static_cast<eBELocale>(3)}, {4, static_cast<eBELocale>(2)},
                          {5, static_cast<eBELocale>(4)}, {6, static_cast<eBELocale>(5)},
                          {0, static_cast<eBELocale>(0)}, {7, static_cast<eBELocale>(0)}};
    for (const Case c : cases) {
        EXPECT_EQ(LocaleFromConsoleLanguageCode(c.console), c.locale) << c.console;
    }
}

// A module that counts the flushed frames it is told about.
class cCountingModule final : public cAppModule {
public:
    void load() override {}
    bool loseFocus() override { return true; }
    void update() override {}
    bool render() override { return true; }
    void handleFlushedInputFrame() override { ++flushed; }
    int flushed = 0;
};

// A device that gives one value per sample.
class cOneValueDevice final : public cPadDevice {
public:
    // Returns how many values were written, so with no room it writes nothing and returns 0.
    int sampleButtons(float* values, int max) override {
        if (max < 1) {
            return 0;
        }
        values[0] = 1.0f;
        return 1;
    }
    void resetMotionValues() override {}
};

TEST(AppFlush, TellsTheModuleOnceMoreThanTheSamplesItTakes) {
    EXPECT_EQ(0, support::RunOnMachine([] {
                  struct Case {
                      int pending;
                      int told;
                  };
                  // With two samples waiting the module is told three times, once for each sample
                  // and once more; with none waiting it is still told once. The flush returns that
                  // same count.
                  for (const Case c : {Case{2, 3}, Case{0, 1}}) {
                      cKVTApp app;
                      EXPECT_EQ(app.flush(), 0);  // no pad cache yet
                      auto* cache = new cPadCache();
                      cPadDevice* devices[1] = {new cOneValueDevice()};
                      cache->initWithDevices(devices, 1);
                      PadCache = cache;
                      auto* module = new cCountingModule();
                      app.adoptCurrentModule(module);
                      // Each call queues one sample, which the flush below has to take out again.
                      for (int i = 0; i < c.pending; ++i) {
                          cache->cacheInput();
                      }
                      EXPECT_EQ(app.flush(), c.told);
                      EXPECT_EQ(module->flushed, c.told);
                      EXPECT_FALSE(cache->nextInput());
                      // The app lives until the end of the loop body, so it lets go of the module
                      // before the module is deleted. The global pad cache is likewise cleared
                      // before its object goes.
                      app.adoptCurrentModule(nullptr);
                      delete module;
                      PadCache = nullptr;
                      delete cache;
                  }
              }));
}

// A device with one actuator that records its last level.
class cRumbleDevice final : public cPadDevice {
public:
    int sampleButtons(float*, int) override { return 0; }
    int numActuators() override { return 1; }
    void setActuator(int, float level) override {
        lastLevel = level;
        ++calls;
    }
    void resetMotionValues() override {}
    // Starts at a level the test doesn't expect, so a recorded 0 can only come from a call.
    float lastLevel = -1.0f;
    int calls = 0;
};

TEST(AppPadLink, TheShellStopsTheRumbleThroughThePadCache) {
    auto* device = new cRumbleDevice();
    auto cache = std::make_unique<cPadCache>();
    cPadDevice* devices[1] = {device};
    cache->initWithDevices(devices, 1);
    InstallPadShellLink();
    // The link looks up the published cache when it is called, not when it is installed: this call
    // does nothing, and the same call reaches the device once PadCache is set.
    shell::GetLinks().pads->ClearAllVibrations();  // no published cache yet
    EXPECT_EQ(device->calls, 0);
    PadCache = cache.get();
    shell::GetLinks().pads->ClearAllVibrations();
    EXPECT_EQ(device->calls, 1);
    EXPECT_EQ(device->lastLevel, 0.0f);
    PadCache = nullptr;
    RemovePadShellLink();
    // The pads link must still be callable after the removal; the call count stays at 1.
    shell::GetLinks().pads->ClearAllVibrations();
    EXPECT_EQ(device->calls, 1);
}

TEST(AppHomeButton, AHomePressOnARemoteReachesTheHomeCheck) {
    inputgen::ScriptWriter script;
    script.Connect(0, 1);
    // The press starts at frame 10 and lasts ten frames, so it ends near frame 20.
    script.Press(inputgen::Frames(10), 1, WPAD_BUTTON_HOME, inputgen::Frames(10));
    std::string error;
    ASSERT_TRUE(host::input::LoadScriptText(script.Text(), &error)) << error;
    EXPECT_EQ(0, support::RunWithEngineHeap([] {
                  cKVTApp app;
                  HomeButton = cHomeButton::construct();
                  auto* cache = new cPadCache();
                  cache->init();
                  PadCache = cache;
                  std::vector<bool> held;
                  // Frames count from 1 and the vector from 0, so held[5], held[14] and held[28]
                  // are frames 6, 15 and 29: before, during and after the press.
                  for (int frame = 1; frame <= 30; ++frame) {
                      // Machine time has to pass before each callback, since the script's events
                      // are due at set times.
                      OSSleepTicks(inputgen::Frames(1));
                      app.timerCallback();
                      held.push_back(HomeButton->isHomeButtonPressed());
                      if (frame == 15) {
                          // Asks the cache directly in mid-press; zero means that no remote holds
                          // the button.
                          EXPECT_NE(FirstRemoteHolding(cache, WPAD_BUTTON_HOME), 0u);
                      }
                  }
                  // Held while the press lasts (a frame late: the retained
                  // status is the oldest sample of a frame), never before.
                  EXPECT_FALSE(held[5]);
                  EXPECT_TRUE(held[14]);
                  EXPECT_FALSE(held[28]);
                  EXPECT_EQ(FirstRemoteHolding(cache, WPAD_BUTTON_HOME), 0u);
                  PadCache = nullptr;
                  delete cache;
                  delete HomeButton;
              }));
    // The script belongs to the host, not to this machine run, so it is cleared to keep the press
    // out of later tests.
    host::input::ClearScript();
}

}  // namespace
