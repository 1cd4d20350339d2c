// Movie packages and loose movie files through the UI host: names, the
// load steps, preloads, cancelling, failed reads, textures and their
// deferred release.

#include <gtest/gtest.h>

#include <cstring>

#include "core/files/VKFileSystem.h"
#include "core/files/big/Big.h"
#include "core/files/zindle/KilnCodec.h"
#include "core/memory/MemorySystem.h"
#include "host/disc.h"
#include "host_fixture.h"
#include "render/ngc_graphics_man.h"
#include "rvl/hostpoll.h"
#include "rvl/os.h"
#include "ui/host/cVexAnimation.h"
#include "ui/host/cVexIntegration.h"
#include "ui/vex/VexLoader.h"
#include "ui/vex/VexRuntime.h"

namespace {

using hosttest::HostDiscTest;
using hosttest::RunningHost;

// Names are relative to data/fe/flash/qox and come out in lower case. A single leading "../" is
// accepted and reaches the sibling folders under data/fe/flash, as the first case shows. Climbing
// further, climbing from inside a path, backslashes, colons, bars, control characters, a leading
// slash and a null name are all refused.
TEST(VexMovieNames, BuildPackagePathsAndRefuseNamesThatLeaveTheUiFolder) {
    const struct {
        const char* name;
        const char* full;  // null: refused
    } cases[] = {
        {"../cafe/components/stdPopup", "data/fe/flash/cafe/components/stdpopup"},
        {"Library/Wii_Cursor", "data/fe/flash/qox/library/wii_cursor"},
        {"main", "data/fe/flash/qox/main"},
        {"..\\x", nullptr},
        {"../../x", nullptr},
        {"a/../../x", nullptr},
        {"a\\..\\x", nullptr},
        {"big:x", nullptr},
        {"/x", nullptr},
        {"../\\x", nullptr},
        {"a|b", nullptr},
        {"a\nb", nullptr},
        {nullptr, nullptr},
    };
    for (const auto& c : cases) {
        // Filled beforehand so that a refusal is seen to clear the output; a caller that ignores
        // the result then holds an empty path rather than a stale one.
        cVKString full("unchanged");
        const bool accepted = cVexMemoryLoadingIntegration::GenerateFullFilename(c.name, full);
        SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
        if (c.full == nullptr) {
            EXPECT_FALSE(accepted);
            EXPECT_STREQ(full.c_str(), "");
        } else {
            EXPECT_TRUE(accepted);
            EXPECT_STREQ(full.c_str(), c.full);
        }
    }
}

class VexPackageLoading : public HostDiscTest {};

// Loads `name` into `level` through the runtime and completes the host's
// load; the runtime's file record.
VexSharedPtr<VexFile> LoadThroughRuntime(RunningHost& running, const char* name,
                                         const char* level = "_level0") {
    // This only queues the request with the runtime. The host hears of it during a later Update,
    // which is why each pass below updates first and then finishes the loads.
    VexLoadAnimation(name, level);
    // The runtime asks for the file in one of its next updates.
    for (int update = 0; update < 3; ++update) {
        running.host->Update(false);
        running.CompleteLoads();
        VexSharedPtr<VexFile> file = VexRuntimeLoader()->findFile(name);
        // A missing record ends the wait as well as a settled one: a failed load is dropped from
        // the runtime's list, so callers get null for it.
        if (!file || file->state != kVexFileRequested) {
            return file;
        }
    }
    // Still waiting after three updates: the record is returned as it stands, and the caller's
    // check of its state fails.
    return VexRuntimeLoader()->findFile(name);
}

// Copies the bytes, so two images can be compared by content. A null view gives an empty vector,
// which turns a missing image into a failed comparison rather than a crash.
std::vector<uint8_t> Bytes(const VexImageView& view) {
    return view.data != nullptr ? std::vector<uint8_t>(view.data, view.data + view.size)
                                : std::vector<uint8_t>();
}

// First inspects the package directly, to prove that one packed and one stored member are covered,
// then steps the load by hand and compares what the runtime received with the bytes that were
// written.
TEST_F(VexPackageLoading, APackageHandsTheRuntimeImagesIdenticalToTheOriginals) {
    const vexmovie::Images images = hosttest::Write(hosttest::SquaresMovie(3));
    WritePackage("tests/squares", images);
    // The fixture packs the movie image and stores the constant table.
    RunOnDisc([&] {
        uint32_t size = 0;
        void* archive = cVKFileSystem::Load("data/fe/flash/qox/tests/squares.big", &size, 0, false);
        ASSERT_NE(archive, nullptr);
        // The reader works on the loaded buffer, which the test owns. It is deleted only after the
        // last located member has been examined.
        const qz::core::Big big(archive, size);
        uint32_t stored = 0;
        const void* vex = big.Locate("squares.vex", &stored);
        // A size of zero is how DecompressSize reports data that is not packed, so it doubles as
        // the test for packing.
        EXPECT_GT(DecompressSize(vex, stored), 0u) << "the .vex member is packed";
        const void* constants = big.Locate("squares.const", &stored);
        EXPECT_EQ(DecompressSize(constants, stored), 0u) << "the .const member is stored";
        delete[] static_cast<uint8_t*>(archive);

        RunningHost running;
        cVexMemoryLoadingIntegration& loading = *running.host->GetMemoryLoadingIntegration();
        VexLoadAnimation("tests/squares", "_level0");
        running.host->Update(false);
        ASSERT_EQ(loading.Loads().size(), 1u);
        // The first step starts the package read and returns without waiting for it.
        running.host->UpdateLoads();
        tAsyncLoads* record = loading.Loads().at(0);
        ASSERT_EQ(record->state, tAsyncLoads::kReadingPackage);
        // The read is waited for by polling the machine, not by stepping the loads. No load step
        // is spent on waiting, so the count below does not depend on how long the drive takes. The
        // record pointer is not used after this loop, as completing the load retires the record.
        while (cVKFileSystem::AsyncGetStatus(record->asyncFile) == 0) {
            HOSTPoll();
        }
        int calls = 0;
        // The limit of 20 turns a load that never finishes into a wrong count instead of an
        // endless loop.
        while (!loading.IsLoadVectorClear() && calls < 20) {
            running.host->UpdateLoads();
            ++calls;
        }
        // One call for the read, four for the member kinds .vex, .const, .geo and .gsh, and one to
        // complete make six. This movie has no textures, so a member that is absent from the
        // package still takes its call.
        EXPECT_EQ(calls, 6) << "one call sees the read done, one per member, one completes";
        VexSharedPtr<VexFile> file = VexRuntimeLoader()->findFile("tests/squares");
        ASSERT_TRUE(file);
        EXPECT_EQ(file->state, kVexFileResolved);
        // Compared with the unpacked original, so this covers the unpacking as well as the
        // handover.
        EXPECT_EQ(Bytes(file->movieImage), images.vex);
        ASSERT_EQ(loading.Animations().size(), 1u);
        const cVexAnimation& animation = *loading.Animations()[0];
        EXPECT_STREQ(animation.mName.c_str(), "squares");
        EXPECT_EQ(animation.mConstants, nullptr) << "the runtime gave the constant table back";
        ASSERT_NE(animation.mGeometry, nullptr);
        EXPECT_EQ(animation.mGeometry->mShapeCount, 3);
    });
}

// No .big is written, so the load has to fall back to the separate files. The missing .gsh must
// not count as a failure.
TEST_F(VexPackageLoading, LooseFilesAreUsedAsRead) {
    const vexmovie::Images images = hosttest::Write(hosttest::SquaresMovie(2));
    WriteLooseFiles("tests/loose", images);
    RunOnDisc([&] {
        RunningHost running;
        VexSharedPtr<VexFile> file = LoadThroughRuntime(running, "tests/loose");
        ASSERT_TRUE(file);
        EXPECT_EQ(file->state, kVexFileResolved);
        EXPECT_EQ(Bytes(file->movieImage), images.vex);
        const auto& animations = running.host->GetMemoryLoadingIntegration()->Animations();
        ASSERT_EQ(animations.size(), 1u);
        EXPECT_EQ(animations[0]->mGeometry->mShapeCount, 2);
        EXPECT_EQ(animations[0]->mTextures, nullptr) << "no .gsh beside the movie";
    });
}

TEST_F(VexPackageLoading, AMissingMovieOrARefusedNameCompletesTheRuntimesFileWithoutImages) {
    RunOnDisc([&] {
        RunningHost running;
        // Both names go through the same host: the first passes the name check but has no file,
        // the second is refused before any path exists. Either way the runtime has to be told, or
        // its record would wait forever.
        for (const char* name : {"tests/nothing", "../../etc/passwd"}) {
            VexLoadAnimation(name, "_level0");
            running.host->Update(false);
            running.CompleteLoads();
            EXPECT_TRUE(running.host->GetMemoryLoadingIntegration()->IsLoadVectorClear());
            // The failed record left the runtime's list: nothing waits for
            // the host any more.
            EXPECT_FALSE(VexRuntimeLoader()->findFile(name)) << name;
        }
    });
}

TEST_F(VexPackageLoading, AFailedReadCompletesTheRuntimesFileWithoutImages) {
    const vexmovie::Images images = hosttest::Write(hosttest::SquaresMovie(1));
    WritePackage("tests/broken", images);
    RunOnDisc([&] {
        RunningHost running;
        cVexMemoryLoadingIntegration& loading = *running.host->GetMemoryLoadingIntegration();
        VexLoadAnimation("tests/broken", "_level0");
        running.host->Update(false);
        // The request is listed, but no load step has run yet. Both failures are therefore armed
        // before CompleteLoads makes the first one, and the package read is certain to meet them.
        ASSERT_EQ(loading.Loads().size(), 1u);
        host::disc::ReadFailure failure;
        failure.armedAt = OSGetTime();
        failure.duration = OSMillisecondsToTicks(5);
        // The file layer issues a failed read once more: both fail.
        host::disc::InjectReadFailure(failure);
        host::disc::InjectReadFailure(failure);
        // Each pass also sleeps for a virtual millisecond, which gives the failed read and its
        // retry time to run out.
        running.CompleteLoads();
        EXPECT_TRUE(loading.IsLoadVectorClear());
        // No half-built animation may remain from the failed package.
        EXPECT_TRUE(loading.Animations().empty());
        EXPECT_FALSE(VexRuntimeLoader()->findFile("tests/broken"))
            << "the runtime's file was told, so it no longer waits";
    });
}

TEST_F(VexPackageLoading, CancellingDuringThePackageReadDropsTheRecord) {
    const vexmovie::Images images = hosttest::Write(hosttest::SquaresMovie(1));
    WritePackage("tests/cancel", images);
    RunOnDisc([&] {
        RunningHost running;
        cVexMemoryLoadingIntegration& loading = *running.host->GetMemoryLoadingIntegration();
        // The last argument says whether the load may be cancelled. A preload has no runtime file
        // waiting on it, so the record itself is what the test follows.
        tAsyncLoads* record = running.host->PreloadVexScreen("tests/cancel", kPreloadOnce, true);
        ASSERT_NE(record, nullptr);
        running.host->UpdateLoads();
        ASSERT_EQ(record->state, tAsyncLoads::kReadingPackage);
        // The buffer is already allocated while the read is under way, so the cancel below hits a
        // record that holds memory the drive is still filling. `record` must not be used once
        // CancelAllLoads has run.
        EXPECT_NE(record->package.data, nullptr);
        running.host->CancelAllLoads();
        EXPECT_TRUE(loading.IsLoadVectorClear());
        // A cancelled load must not be left as a preload, or a later request would be served from
        // an incomplete package. The next preload of the same name returns a record instead of
        // null, which shows that nothing remembers the first.
        EXPECT_TRUE(loading.Preloads().empty());
        // A load that may not be cancelled stays.
        ASSERT_NE(running.host->PreloadVexScreen("tests/cancel", kPreloadOnce, false), nullptr);
        running.host->CancelAllLoads();
        // The host is then destroyed with this load still listed, so shutdown with a read
        // outstanding is exercised too.
        EXPECT_EQ(loading.Loads().size(), 1u);
    });
}

TEST_F(VexPackageLoading, PreloadsAreServedFromMemoryByTheirState) {
    const vexmovie::Images images = hosttest::Write(hosttest::SquaresMovie(2));
    WritePackage("tests/once", images);
    WritePackage("tests/packed", images);
    RunOnDisc([&] {
        RunningHost running;
        cVexMemoryLoadingIntegration& loading = *running.host->GetMemoryLoadingIntegration();
        ASSERT_NE(running.host->PreloadVexScreen("tests/once", kPreloadOnce, true), nullptr);
        ASSERT_NE(running.host->PreloadVexScreen("tests/packed", kPreloadPacked, true), nullptr);
        // Both packages have to be in memory before the requests below; otherwise those would be
        // testing ordinary disc loads.
        running.CompleteLoads();
        ASSERT_EQ(loading.Preloads().size(), 2u);
        // Null here means there is nothing to wait for, not that the load failed. Callers cannot
        // tell the two apart from the pointer alone.
        EXPECT_EQ(running.host->PreloadVexScreen("tests/once", kPreloadOnce, true), nullptr)
            << "an already preloaded movie";

        // Once: served from memory the first time, read from the disc next.
        VexSharedPtr<VexFile> once = LoadThroughRuntime(running, "tests/once");
        ASSERT_TRUE(once);
        EXPECT_EQ(once->state, kVexFileResolved);
        EXPECT_EQ(Bytes(once->movieImage), images.vex);
        // The one left is the packed preload, which the code below takes from index 0.
        EXPECT_EQ(loading.Preloads().size(), 1u) << "the once-only preload is used up";
        // Called directly with the full path, which skips name building, and with an empty file
        // pointer, so no runtime record takes part. A non-null result is a queued load; a request
        // served from memory would not need one.
        EXPECT_NE(loading.LoadAnimation("data/fe/flash/qox/tests/once", VexSharedPtr<VexFile>(),
                                        kPreloadNone, true),
                  nullptr)
            << "the second request reads the disc again";
        // Empties the load list again before the packed half of the test begins.
        running.CompleteLoads();

        // Packed: every request unpacks fresh images; the record stays.
        const tAsyncLoads* packed = loading.Preloads().at(0);
        // Only the size is compared: it differs from the unpacked image, so the record still holds
        // the compressed member.
        EXPECT_NE(packed->files[kVexFileMovie].size, images.vex.size()) << "kept packed";
        VexSharedPtr<VexFile> first = LoadThroughRuntime(running, "tests/packed", "_level1");
        // To the runtime this is a different name and so a separate file record, but the path
        // resolves to the same data/fe/flash/qox/tests/packed. The preload is found by the full
        // path, so one record serves both spellings.
        VexSharedPtr<VexFile> second =
            LoadThroughRuntime(running, "../qox/tests/packed", "_level2");
        ASSERT_TRUE(first);
        ASSERT_TRUE(second);
        EXPECT_EQ(Bytes(first->movieImage), images.vex);
        EXPECT_EQ(Bytes(second->movieImage), images.vex);
        // Separate buffers let either movie be freed while the other goes on using its own image.
        EXPECT_NE(first->movieImage.data, second->movieImage.data);
        EXPECT_EQ(loading.Preloads().size(), 1u);
        // One for each of the three runtime loads, on _level0, _level1 and _level2.
        EXPECT_EQ(loading.Animations().size(), 3u);
    });
}

// A movie with a bitmap fill of image character 2 and a second image
// character 3 whose texture the file does not hold.
vexmovie::Movie TexturedMovie() {
    vexmovie::Movie movie = hosttest::SquaresMovie(1);
    // SquaresMovie(1) gives characters 0 and 1, so this adds 2 and 3, which become the two images.
    movie.characters.resize(4);
    movie.characters[1].geometry[0].kind = 4;
    movie.characters[1].geometry[0].textureId = 2;
    movie.characters[2].kind = kVexCharacterImage;
    movie.characters[3].kind = kVexCharacterImage;
    // Only image 2 gets a texture, 16 wide and 8 high. Image 3 stays a valid character without
    // one, which is what the lookup of an unknown id needs.
    movie.textureRecipe = "shape 2 16 8 8888\nfill FF0000\nend\n";
    return movie;
}

TEST_F(VexPackageLoading, TexturesAreFoundByDecimalIdAndReleasedAFrameLate) {
    const vexmovie::Images textured = hosttest::Write(TexturedMovie());
    ASSERT_FALSE(textured.textures.empty());
    WritePackage("tests/textured", textured);
    WritePackage("tests/plain", hosttest::Write(hosttest::SquaresMovie(1)));
    RunOnDisc([&] {
        RunningHost running;
        cVexMemoryLoadingIntegration& loading = *running.host->GetMemoryLoadingIntegration();
        ASSERT_TRUE(LoadThroughRuntime(running, "tests/textured"));
        // The second level keeps the textured movie loaded; both animations are needed at once.
        ASSERT_TRUE(LoadThroughRuntime(running, "tests/plain", "_level1"));
        ASSERT_EQ(loading.Animations().size(), 2u);
        // Animations are listed in the order they were loaded, so the textured movie is at 0 and
        // the plain one at 1.
        cVexAnimation* withTextures = loading.Animations()[0];
        cVexAnimation* without = loading.Animations()[1];

        // Two different misses give the same null: this animation has no texture file at all,
        // while the next has one that lacks the id.
        EXPECT_EQ(cVexMemoryLoadingIntegration::LoadTexture(without, 2), nullptr);
        EXPECT_EQ(cVexMemoryLoadingIntegration::LoadTexture(withTextures, 3), nullptr)
            << "an id the file does not name";
        auto* info = static_cast<tVexTextureInfo*>(
            cVexMemoryLoadingIntegration::LoadTexture(withTextures, 2));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->width, 16.0f);
        EXPECT_EQ(info->height, 8.0f);
        // Copied out because `info` is given up by FreeTexture below, yet the checks after it
        // still need the id.
        const int id = info->id;
        ASSERT_NE(TheGraphicsMan->TextureRecord(id), nullptr);
        EXPECT_TRUE(TheGraphicsMan->TextureInUse(id));

        // Freed in frame N: still there after N's release step, gone after
        // N + 1's.
        cVexMemoryLoadingIntegration::FreeTexture(info);
        running.host->CleanTextures();
        EXPECT_TRUE(TheGraphicsMan->TextureInUse(id)) << "frame N may still draw it";
        // A pending release holds back IsDeInitComplete, which is the condition the RunningHost
        // destructor loops on.
        EXPECT_FALSE(running.host->IsDeInitComplete());
        running.host->CleanTextures();
        EXPECT_FALSE(TheGraphicsMan->TextureInUse(id));
        EXPECT_TRUE(running.host->IsDeInitComplete());
    });
}

// Freed texture files pass through two lists. FreeAnimation adds to the free list, the first
// release step moves everything there to the release list, and the second lets it go. Two entries
// at once check that whole lists move, not just one file.
TEST_F(VexPackageLoading, TwoTexturesFilesFreedInOneFrameGoTogether) {
    RunOnDisc([&] {
        RunningHost running;
        const auto animationWithTextures = [] {
            auto* textures = new (0x4000) uint8_t[64];
            // Built by hand, without a load, because only the texture bytes matter here. The test
            // deletes neither the animation nor the buffer: both are given up through
            // FreeAnimation.
            return new cVexAnimation("t", nullptr, nullptr, nullptr, 0,
                                     reinterpret_cast<char*>(textures), 64, true, false);
        };
        // The runtime drops two movies in one frame.
        cVexMemoryLoadingIntegration::FreeAnimation(animationWithTextures());
        cVexMemoryLoadingIntegration::FreeAnimation(animationWithTextures());
        // The lists are static, shared by all hosts, so the exact counts here also depend on
        // earlier tests having drained them.
        EXPECT_EQ(cVexMemoryLoadingIntegration::mShapeFreeVector.size(), 2u);
        running.host->CleanTextures();
        EXPECT_EQ(cVexMemoryLoadingIntegration::mShapeReleaseVector.size(), 2u)
            << "kept for the frame that may still draw them";
        running.host->CleanTextures();
        // Both lists must end empty, or files from this host would be carried over into the next
        // one.
        EXPECT_TRUE(cVexMemoryLoadingIntegration::mShapeReleaseVector.empty());
        EXPECT_TRUE(cVexMemoryLoadingIntegration::mShapeFreeVector.empty());
    });
}

}  // namespace
