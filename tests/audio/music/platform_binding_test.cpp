// The music engine's platform binding: file loads in both modes and their
// failures, the clock, and the service thread and audio timer it owns.

#include <gtest/gtest.h>

#include <cstring>

#include "audio/music/IMndrToKiln.h"
#include "audio/music/MndrCore.h"
#include "audio/music/binding/MndrToQZFileSystem.h"
#include "core/thread/ThreadTypes.h"
#include "track_fixture.h"

namespace {

using Mndr::MndrToQZFileSystem;
namespace ac = qz::audio::core;

// Tests the platform binding by installing a real one inside a running audio system and working it
// through its own interface. A load starts in LoadFile, which fills in a request number, and is
// driven on by repeated LoadFileDone calls until one returns nonzero; only one load can be in
// flight. The later tests watch the mark Mndr::bankservice, which the tests set to 'x' and the
// engine's service overwrites. The installed binding is a global, so a test that installs one
// removes it before its audio system goes.
constexpr int kNoRequest = static_cast<int>(Mndr::kNoLoadRequest);

// The binding is not returned by the install call but left in realimp, so it is fetched from
// there. Each call needs a matching RemoveBinding.
MndrToQZFileSystem* InstallBinding() {
    MNDR_vectortoqzfilesystem(nullptr);
    return static_cast<MndrToQZFileSystem*>(Mndr::IMndrToKiln::realimp);
}

// The global is cleared after the delete, since it would otherwise still point at the destroyed
// binding.
void RemoveBinding() {
    delete Mndr::IMndrToKiln::realimp;
    Mndr::IMndrToKiln::realimp = nullptr;
}

// Polls a load to its end; the number of polls it took.
int PollToEnd(MndrToQZFileSystem& binding, int request, char*& data) {
    // Counting starts at 1 because the call that ends the loop is a poll too: a load that ends on
    // the third call gives 3. The data pointer is passed by reference, as the last poll of a
    // failed load sets it to null.
    int polls = 1;
    while (binding.LoadFileDone(request, data) == 0) {
        JX::Thread::ThreadSleep(1);
        ++polls;
    }
    return polls;
}

bool Holds(const char* data, const std::vector<uint8_t>& expected) {
    // The null test comes first because memcmp must not be given a null pointer. Only as many
    // bytes as expected are compared, so a longer buffer passes as well.
    return data != nullptr && std::memcmp(data, expected.data(), expected.size()) == 0;
}

TEST(MusicPlatformBinding, SynchronousLoadCompletesInsideLoadFile) {
    filestest::DiscDirectory disc;
    const std::vector<uint8_t> file = filestest::Pattern(3000, 7);
    disc.Write("music/track.mpf", file);
    tracktest::WithMusicAudio(
        [&](ac::System*, enginetest::TestAllocator&) {
            MndrToQZFileSystem* binding = InstallBinding();
            int request = kNoRequest;
            char* data = binding->LoadFileSync("music/track.mpf", 0);
            EXPECT_TRUE(Holds(data, file));
            // A loaded buffer belongs to the caller, who gives it back with MNDRI_memfree.
            MNDRI_memfree(data);

            // Mode 0 is the one in which LoadFile finishes before it returns; the nonzero mode,
            // which a new binding starts in, needs polling. The request then already holds
            // kLoadCompleted, and the first LoadFileDone returns 1.
            binding->SetSynchMode(0);
            data = binding->LoadFile("music/track.mpf", request, 0);
            EXPECT_TRUE(Holds(data, file));
            EXPECT_EQ(static_cast<uint32_t>(request), Mndr::kLoadCompleted);
            EXPECT_EQ(binding->LoadFileDone(request, data), 1);
            EXPECT_FALSE(binding->LoaderBusy());
            MNDRI_memfree(data);
            RemoveBinding();
        },
        &disc);
}

TEST(MusicPlatformBinding, AsynchronousLoadIsPolledThroughOpenReadClose) {
    filestest::DiscDirectory disc;
    const std::vector<uint8_t> file = filestest::Pattern(5000, 3);
    disc.Write("music/track.mus", file);
    tracktest::WithMusicAudio(
        [&](ac::System*, enginetest::TestAllocator&) {
            MndrToQZFileSystem* binding = InstallBinding();
            EXPECT_NE(binding->GetSynchMode(), 0);
            int request = kNoRequest;
            // The head only: the first 1,024 bytes.
            char* data = binding->LoadFile("music/track.mus", request, 1024);
            // The buffer is handed out at once, but its contents count only after the polling has
            // ended.
            ASSERT_NE(data, nullptr);
            EXPECT_NE(request, kNoRequest);
            int other = kNoRequest;
            EXPECT_EQ(binding->LoadFile("music/track.mus", other, 0), nullptr) << "one at a time";
            // Open, read and close each need at least one poll, hence three or more.
            EXPECT_GE(PollToEnd(*binding, request, data), 3);
            EXPECT_TRUE(Holds(data, std::vector<uint8_t>(file.begin(), file.begin() + 1024)));
            EXPECT_FALSE(binding->LoaderBusy());
            MNDRI_memfree(data);
            // The size is that of the whole file, although only 1,024 bytes of it were loaded.
            EXPECT_EQ(binding->FileSize("music/track.mus"), 5000);
            EXPECT_EQ(binding->FileExists("music/track.mus"), 1);
            EXPECT_EQ(binding->FileExists("music/none.mus"), 0);
            EXPECT_EQ(binding->GetMinStreamBufferSize(26), 8192);
            RemoveBinding();
        },
        &disc);
}

TEST(MusicPlatformBinding, FailedLoadsHandBackNothingAndFreeTheLoader) {
    filestest::DiscDirectory disc;
    disc.Write("music/short.mus", filestest::Pattern(100));
    disc.Write("music/good.mus", filestest::Pattern(200, 9));
    struct Case {
        const char* what;
        const char* name;
        int size;
    };
    const Case cases[] = {
        {"a missing file", "music/none.mus", 64},
        {"a read cut short", "music/short.mus", 400},
    };
    tracktest::WithMusicAudio(
        [&](ac::System*, enginetest::TestAllocator&) {
            MndrToQZFileSystem* binding = InstallBinding();
            int request = kNoRequest;
            // With size 0 the length has to come from the file, so a missing file is refused at
            // once. With a size given, as in the table, LoadFile hands out a buffer first and the
            // failure shows only while polling.
            EXPECT_EQ(binding->LoadFile("music/none.mus", request, 0), nullptr)
                << "a missing file without a size";
            EXPECT_FALSE(binding->LoaderBusy());
            for (const Case& c : cases) {
                request = kNoRequest;
                char* data = binding->LoadFile(c.name, request, c.size);
                ASSERT_NE(data, nullptr) << c.what;
                PollToEnd(*binding, request, data);
                // The last poll has set the pointer to null, so there is nothing for the caller to
                // free.
                EXPECT_EQ(data, nullptr) << c.what;
                EXPECT_FALSE(binding->LoaderBusy()) << c.what;
            }
            // The loader works again after the failures.
            request = kNoRequest;
            char* data = binding->LoadFile("music/good.mus", request, 0);
            PollToEnd(*binding, request, data);
            EXPECT_TRUE(Holds(data, filestest::Pattern(200, 9)));
            MNDRI_memfree(data);
            RemoveBinding();
        },
        &disc);
}

TEST(MusicPlatformBinding, StalePollEndsTheLoadInFlightAndFreesTheLoader) {
    filestest::DiscDirectory disc;
    disc.Write("music/track.mus", filestest::Pattern(4000));
    tracktest::WithMusicAudio(
        [&](ac::System*, enginetest::TestAllocator&) {
            MndrToQZFileSystem* binding = InstallBinding();
            int request = kNoRequest;
            char* data = binding->LoadFile("music/track.mus", request, 0);
            ASSERT_NE(data, nullptr);
            char* stale = nullptr;
            // A number that does not match the load in flight still returns 1 and ends that load.
            // The separate pointer keeps the real buffer in data, which remains the caller's to
            // free.
            EXPECT_EQ(binding->LoadFileDone(request + 1, stale), 1);
            EXPECT_FALSE(binding->LoaderBusy());
            MNDRI_memfree(data);
            int next = kNoRequest;
            data = binding->LoadFile("music/track.mus", next, 0);
            ASSERT_NE(data, nullptr);
            PollToEnd(*binding, next, data);
            EXPECT_TRUE(Holds(data, filestest::Pattern(4000)));
            MNDRI_memfree(data);
            RemoveBinding();
        },
        &disc);
}

TEST(MusicPlatformBinding, ClockCountsFromConstruction) {
    tracktest::WithMusicAudio([](ac::System*, enginetest::TestAllocator&) {
        // The wait before the install tells the two possible starting points apart: a clock
        // running since the audio system came up would already read 300 or more.
        JX::Thread::ThreadSleep(300);
        MndrToQZFileSystem* binding = InstallBinding();
        EXPECT_LT(binding->GetMilliseconds(), 20u);
        JX::Thread::ThreadSleep(120);
        const uint32_t elapsed = binding->GetMilliseconds();
        EXPECT_GE(elapsed, 120u);
        EXPECT_LT(elapsed, 200u);
        RemoveBinding();
    });
}

TEST(MusicPlatformBinding, TimerServesOnceMoreThanTenMillisecondsPassed) {
    tracktest::WithMusicAudio([](ac::System*, enginetest::TestAllocator&) {
        Mndr::ROVuvodIdazTask task;
        // Four passes of 4 ms: the timer has seen 12 ms before the fourth.
        const char expected[] = {'x', 'x', 'x', 'B'};
        // The time is checked before the pass adds its own 4 ms, so the passes see 0, 4, 8 and 12
        // ms, and only 12 is more than 10. The mark is reset each time, so a 'B' can come only
        // from the pass just made.
        for (char after : expected) {
            Mndr::bankservice = 'x';
            task.RoVuvodIdazTimer(0.004f);
            EXPECT_EQ(Mndr::bankservice, after);
        }
    });
}

TEST(MusicPlatformBinding, DestructionEndsTheThreadAndTheTimer) {
    tracktest::WithMusicAudio([](ac::System* system, enginetest::TestAllocator&) {
        InstallBinding();
        // Alive: the service thread or the audio timer serves the engine.
        Mndr::bankservice = 'x';
        // Twenty passes of at least 10 ms give both the thread and the timer ample time. This half
        // must succeed first, or the quiet after removal would prove nothing.
        for (int pass = 0; pass < 20; ++pass) {
            tracktest::RunCommands(system);
            JX::Thread::ThreadSleep(10);
        }
        EXPECT_NE(Mndr::bankservice, 'x');
        EXPECT_TRUE(Mndr::MndrServiceKeepRunning());

        RemoveBinding();
        EXPECT_FALSE(Mndr::MndrServiceKeepRunning());
        // The mark is set only after the removal; set earlier, it could be overwritten by a last
        // service that is quite in order.
        Mndr::bankservice = 'x';
        for (int pass = 0; pass < 20; ++pass) {
            tracktest::RunCommands(system);
            JX::Thread::ThreadSleep(10);
        }
        EXPECT_EQ(Mndr::bankservice, 'x');
    });
}

}  // namespace
