// Loading, linking and unloading movie images: the loader's states, the
// host calls in their order, imports, shared records and refused images.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/files/ByteOrder.h"
#include "support/vex/vex_movies.h"
#include "support/vex/vex_runtime_fixture.h"
#include "support/vex/vex_script.h"
#include "ui/vex/MORPA_PoolManager.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexCharacterAnimation.h"
#include "ui/vex/VexCharacterInst.h"
#include "ui/vex/VexLinker.h"
#include "ui/vex/VexLoader.h"
#include "ui/vex/VexMovie.h"
#include "ui/vex/VexValueVector.h"

// The count of live blocks in this pool is how the load test below shows that a load gives back
// what it took.
extern MORPA_PoolManager* gpNonGCPoolManager;

namespace {

using support::View;

struct Loaded {
    vexmovie::Images images;
};

// Hands `images` to the runtime for the first request of `name`.
void Complete(VexLoader& loader, const char* name, const vexmovie::Images& images) {
    // The record is found by name, so it must still be in the loader's list. A failed ASSERT
    // leaves only this helper; the calling test goes on.
    VexSharedPtr<VexFile> file = loader.findFile(name);
    ASSERT_TRUE(file) << name;
    loader.CompleteLoad(file.Get(), View(images.vex), View(images.constants), nullptr);
}

// Backslash and slash are equal, but "|" matches neither. A prefix is no match, as "menu" and
// "menus" show, and a null on one side compares as different.
TEST(VexFileNameCompare, FoldsCaseAndSlashesButNotLength) {
    const struct {
        const char* a;
        const char* b;
        bool match;
    } cases[] = {
        {"UI\\MENU", "ui/menu", true}, {"ui/menu", "UI\\MENU", true}, {"", "", true},
        {"menu", "menus", false},      {"ui/menu", "ui/mend", false}, {"a\\b", "a|b", false},
        {nullptr, "x", false},         {"x", nullptr, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VexFileNameCompare(c.a, c.b), c.match)
            << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");
    }
}

// One load of the minimal movie up to its last reference, checking the
// host calls on the way.
void LoadAndRelease(support::VexRecordingHost& host, const vexmovie::Images& images) {
    VexLoader loader;
    // This handle is the only one the function keeps, so the reset further down is the one that
    // frees the movie.
    VexSharedPtr<VexFile> file = loader.Load("ui/minimal");
    EXPECT_EQ(file->state, kVexFileRequested);
    // Load only notes the request; the first Update passes it to the host and moves the state from
    // requested to loading.
    loader.Update();
    EXPECT_EQ(file->state, kVexFileLoading);
    ASSERT_EQ(host.requests.size(), 1u);
    EXPECT_EQ(host.requests[0], file.Get());
    // The same host serves both loads of the test, and each expects exactly one request, so the
    // list has to be emptied here.
    host.requests.clear();

    host.log.clear();
    // The other case and the backslashes still find the record that was requested as "ui/minimal".
    Complete(loader, "UI\\MINIMAL", images);
    // Completing the load resolves the image at once, but linking waits for the next Update.
    EXPECT_EQ(file->state, kVexFileResolved);
    // Rendering units in character order, then the constant image goes
    // back at once.
    const std::vector<std::string> expected = {"LoadRenderingUnit 1", "LoadRenderingUnit 2",
                                               "LoadRenderingUnit 3", "FreeConstantTable"};
    EXPECT_EQ(host.log, expected);
    ASSERT_NE(file->animation, nullptr);
    EXPECT_EQ(file->animation->ItemCounter(), images.itemCount)
        << "every constant item is counted in the walk";

    std::vector<VexFile*> linked;
    // The callback must be set before the Update that links, or the event would be missed.
    loader.onLinked = [&](VexFile* f) { linked.push_back(f); };
    loader.Update();
    EXPECT_EQ(file->state, kVexFileLinked);
    EXPECT_EQ(linked, std::vector<VexFile*>{file.Get()});
    const VexCharacter* button = file->animation->Character(support::kMinimalButton);
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->records.size(), 2u);
    // After linking, a button record leads straight to its character, so the two pointers must be
    // identical and not merely equal in content.
    EXPECT_EQ(button->records[0].character,
              file->animation->Character(support::kMinimalButtonFace));
    EXPECT_EQ(file->animation->Character(support::kMinimalTitle)->owner,
              file->animation->Character(0));
    const JXStringC label("MIDDLE");
    EXPECT_EQ(file->animation->Root()->timeline->labelToFrame(&label), 1);

    // Clearing the log makes the counts below cover the release alone.
    host.log.clear();
    // Dropping the last handle frees the three rendering units loaded above and the animation. The
    // file count then falls to 0, so the loader's own list does not keep a linked movie alive.
    file.Reset();
    EXPECT_EQ(host.Count("FreeRenderingUnit"), 3);
    EXPECT_EQ(host.Count("FreeAnimation"), 1);
    EXPECT_EQ(loader.FileCount(), 0);
}

TEST(VexLoader, LoadsLinksAndGivesEverythingBackAtTheLastReference) {
    support::VexTestRuntime runtime;
    support::VexScriptRunner runner(runtime);
    support::VexRecordingHost host;
    const vexmovie::Images images = support::WriteMovie(support::MinimalMovie());
    const uint64_t vexHash = support::HashBytes(images.vex);
    const uint64_t constHash = support::HashBytes(images.constants);
    // The first load warms the runtime's recycled scalars and string pool;
    // a second load must give back every block it takes.
    // The frame's end releases the temporaries both loads made.
    LoadAndRelease(host, images);
    // Temporaries must go before the baseline is taken. If the first load's were still counted in
    // it and freed later, they could hide blocks that the second load kept.
    gpValuesToRelease->ReleaseValues();
    const int32_t liveAtStart = gpNonGCPoolManager->GetLiveAllocations();
    LoadAndRelease(host, images);
    gpValuesToRelease->ReleaseValues();
    EXPECT_EQ(gpNonGCPoolManager->GetLiveAllocations(), liveAtStart);
    EXPECT_EQ(support::HashBytes(images.vex), vexHash) << "the image is never written";
    EXPECT_EQ(support::HashBytes(images.constants), constHash);
}

TEST(VexLoader, TwoRequestsOfOneNameShareOneRecord) {
    support::VexTestRuntime runtime;
    VexLoader loader;
    VexSharedPtr<VexFile> first = loader.Load("ui/menu");
    VexSharedPtr<VexFile> second = loader.Load("UI\\Menu");
    EXPECT_EQ(first.Get(), second.Get());
    // The two handles here account for both references, so the loader's list adds none of its own.
    EXPECT_EQ(first->refCount, 2u);
    EXPECT_EQ(loader.FileCount(), 1);
}

// Character 0 is the movie itself with a single frame, and character 1 is a rectangle exported as
// "logo".
vexmovie::Movie ExporterMovie() {
    vexmovie::Movie movie;
    movie.characters.resize(2);
    movie.characters[0].kind = kVexCharacterMovie;
    movie.characters[0].frames.resize(1);
    movie.characters[1] = support::RectangleShape(0, 0, 10, 10, 0xFFFFFFFFu);
    movie.exports.push_back({"logo", 1});
    return movie;
}

// Character 1 is left blank, because the import names it as the slot to fill with the exporter's
// character once both are linked.
vexmovie::Movie ImporterMovie(const char* exportName) {
    vexmovie::Movie movie;
    movie.characters.resize(2);
    movie.characters[0].kind = kVexCharacterMovie;
    movie.characters[0].frames.resize(1);
    movie.imports.push_back({"ui/library", exportName, 1});
    return movie;
}

// Two importers wait for one exporter. One asks for "logo", which exists, and the other for a name
// the exporter lacks; both must link, the second with an empty slot.
TEST(VexLoader, AnImporterWaitsForItsExporterAndLinksInTheFirstPassAfter) {
    support::VexTestRuntime runtime;
    support::VexScriptRunner runner(runtime);
    support::VexRecordingHost host;
    const vexmovie::Images exporter = support::WriteMovie(ExporterMovie());
    const vexmovie::Images importer = support::WriteMovie(ImporterMovie("logo"));
    const vexmovie::Images missing = support::WriteMovie(ImporterMovie("nothing"));
    VexLoader loader;
    VexSharedPtr<VexFile> app = loader.Load("ui/app");
    VexSharedPtr<VexFile> other = loader.Load("ui/other");
    loader.Update();
    Complete(loader, "ui/app", importer);
    Complete(loader, "ui/other", missing);
    // The test has not asked for this movie. Its record exists because completing the importers
    // requested it, and this handle adds a reference that is dropped again below.
    VexSharedPtr<VexFile> library = loader.findFile("ui/library");
    ASSERT_TRUE(library) << "resolving requests every imported movie";
    EXPECT_EQ(library->state, kVexFileRequested);
    // This pass sends the library's request to the host, while the importers stay resolved because
    // their exporter has no image yet.
    loader.Update();
    EXPECT_EQ(app->state, kVexFileResolved) << "the exporter is still loading";
    EXPECT_EQ(library->state, kVexFileLoading);

    std::vector<std::string> order;
    loader.onLinked = [&](VexFile* f) { order.push_back(f->name.c_str()); };
    // The exporter is only resolved by this call. The single Update after it links the exporter
    // and then both importers, so no further pass is needed.
    Complete(loader, "ui/library", exporter);
    loader.Update();
    // Both importers link in the pass after the exporter, in list order
    // (newest request first).
    EXPECT_EQ(order, (std::vector<std::string>{"ui/library", "ui/other", "ui/app"}));
    // The importer uses the exporter's character itself and not a copy, which is why the exporter
    // has to outlive every movie that imports from it.
    EXPECT_EQ(app->animation->Character(1), library->animation->Character(1));
    EXPECT_EQ(other->animation->Character(1), nullptr) << "a missing export leaves the slot empty";

    // The importers hold the exporter; it goes with the last of them.
    library.Reset();
    // With the test's own library handle gone, this frees the first importer only, one animation.
    // The other importer still holds the library although its import found nothing; resetting it
    // frees both, which makes three.
    app.Reset();
    EXPECT_EQ(host.Count("FreeAnimation"), 1);
    other.Reset();
    EXPECT_EQ(host.Count("FreeAnimation"), 3);
    EXPECT_EQ(loader.FileCount(), 0);
}

// Malformed images: each fixture breaks one field of the minimal movie.
struct Breakage {
    const char* name;
    // Edits the images in place after they are written and before the loader sees them.
    std::function<void(vexmovie::Images&)> apply;
    const char* reason;  // a word of the debug line
};

// Writes a 32-bit big-endian word, the byte order of the images. The position must leave four
// bytes inside the vector, as nothing here checks it.
void PutWord(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value) {
    JX::Endian::big_put(&bytes[at], value, 4);
}

// Each case must end the same way: the file failed, one line on stderr giving the reason, no
// rendering unit loaded and no record left in the loader.
TEST(VexLoader, RefusesMalformedImagesWithOneLineAndNoCrash) {
    // Byte offset of the root movie's definition in the image; the field offsets below are added
    // to it.
    const uint32_t root = 16;
    const Breakage cases[] = {
        {"frame table past the end",
         [&](vexmovie::Images& m) {
             // An offset equal to the image's size is the smallest one that points outside it.
             PutWord(m.vex, root + kVexTimelineFrames, uint32_t(m.vex.size()));
         },
         "frame table"},
        {"unterminated stream",
         [](vexmovie::Images& m) {
             // The last stream runs to the end of the image; cut its End.
             m.vex.resize(m.streamOffsets.back() + 1);
         },
         "stream"},
        {"item index at the item count",
         [](vexmovie::Images& m) { PutWord(m.constants, kVexConstItemCount, 0); }, "item"},
        {"character index at the count",
         [](vexmovie::Images& m) {
             PutWord(m.vex, m.characterOffsets[support::kMinimalButton] + kVexButtonRecords + 0, 0);
             PutWord(m.vex, root + kVexMovieCharacterCount, 2);
         },
         "character"},
        {"unknown control type",
         [](vexmovie::Images& m) {
             // Three offsets are followed from the root: to the frame table, from the second word
             // of its first entry to that frame's control list, and from there to the first
             // control, whose first word is the type.
             const uint32_t frames = JX::Endian::big_get(&m.vex[root + kVexTimelineFrames], 4);
             const uint32_t list = JX::Endian::big_get(&m.vex[frames + 4], 4);
             const uint32_t control = JX::Endian::big_get(&m.vex[list], 4);
             PutWord(m.vex, control, 9);
         },
         "control type"},
        {"hit-triangle index past the image",
         [](vexmovie::Images& m) {
             const uint32_t button = m.characterOffsets[support::kMinimalButton];
             const uint32_t triangles =
                 JX::Endian::big_get(&m.vex[button + kVexButtonTriangles], 4);
             // Triangle indices are two bytes wide, so only the first one is overwritten. The new
             // value is 32767, far more vertices than the small image holds.
             JX::Endian::big_put(&m.vex[triangles], 0x7FFF, 2);
         },
         "hit-triangle"},
        {"frame period 0",
         [&](vexmovie::Images& m) { PutWord(m.vex, root + kVexMovieFramePeriod, 0); },
         "frame period"},
        {"root offset past the end",
         [](vexmovie::Images& m) { PutWord(m.constants, kVexConstRootOffset, 0xFFFFFFF0u); },
         "root"},
    };
    // The runtime, host and loader are built anew for each case, so the counts and logs checked at
    // the end belong to that case alone.
    for (const Breakage& c : cases) {
        SCOPED_TRACE(c.name);
        support::VexTestRuntime runtime;
        support::VexScriptRunner runner(runtime);
        support::VexRecordingHost host;
        vexmovie::Images images = support::WriteMovie(support::MinimalMovie());
        c.apply(images);
        VexLoader loader;
        VexSharedPtr<VexFile> file = loader.Load("ui/broken");
        std::vector<VexFile*> failed;
        loader.onFailed = [&](VexFile* f) { failed.push_back(f); };
        // The request has to reach the host first, so that the broken image arrives for a file
        // that is loading.
        loader.Update();
        // Whatever the setup printed is dropped here, and the capture starts only now, so both
        // outputs cover the refusal alone.
        runtime.printLog.clear();
        testing::internal::CaptureStderr();
        Complete(loader, "ui/broken", images);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(file->state, kVexFileFailed);
        EXPECT_EQ(failed, std::vector<VexFile*>{file.Get()});
        // One line of the game's own, naming the movie and what is wrong;
        // the runtime's debug print, which carries the scripts' traces,
        // says nothing.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        // Searching backwards from position 0 can only match at the start, so this is a test for
        // the prefix.
        EXPECT_EQ(said.rfind("encore: ui movie ui/broken refused: ", 0), 0u) << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        EXPECT_EQ(runtime.printLog, "");
        // The image is checked as a whole before anything is resolved, so a refusal leaves the
        // host nothing to free.
        EXPECT_EQ(host.Count("LoadRenderingUnit"), 0) << "nothing is resolved of a refused image";
        // The refused record leaves the loader's list even though this test still holds a handle
        // to it. The handle is what keeps the state readable above.
        EXPECT_EQ(loader.FileCount(), 0);
    }
}

TEST(VexLoader, AnUnreadableFileFailsAndASecondRequestReadsAgain) {
    support::VexTestRuntime runtime;
    support::VexRecordingHost host;
    VexLoader loader;
    VexSharedPtr<VexFile> file = loader.Load("ui/missing");
    loader.Update();
    testing::internal::CaptureStderr();
    // Empty images are how the host reports that it could not read the file.
    loader.CompleteLoad(file.Get(), {}, {}, nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(file->state, kVexFileFailed);
    EXPECT_EQ(said,
              "encore: ui movie ui/missing refused: the host could not read it; its targets stay "
              "empty\n");
    EXPECT_EQ(runtime.printLog, "");
    // The failed record has left the list, so the same name starts over with a new one. The old
    // handle is still held, so its address cannot be reused and comparing the pointers is
    // meaningful.
    VexSharedPtr<VexFile> again = loader.Load("ui/missing");
    EXPECT_NE(again.Get(), file.Get());
    loader.Update();
    EXPECT_EQ(host.Count("LoadAnimationFile ui/missing"), 2);
}

// A linker over plain holders: targets by name, placements recorded.
class TestTargets : public VexLinkerTargets {
public:
    // Plain pointers without a reference: the test that fills the list must keep the clips alive
    // for as long as it is used.
    std::vector<std::pair<std::string, VexCIH*>> clips;
    // One entry per placement in the order they happen, written as the target's name, a space and
    // the file's name.
    std::vector<std::string> placed;

    // The match is exact, and an unknown path gives null, which makes the linker drop the request.
    VexCIH* FindTarget(const char* path) override {
        for (auto& [name, clip] : clips) {
            if (name == path) {
                return clip;
            }
        }
        return nullptr;
    }
    // The base class does the real placement first; the record is added afterwards and reads the
    // file's name through the instance.
    void PlaceMovie(VexCIH* target, VexCharacterAnimationInst* instance) override {
        VexLinkerTargets::PlaceMovie(target, instance);
        placed.push_back(TargetName(target) + std::string(" ") + instance->file->name.c_str());
    }
    // Reverse of FindTarget. The pointer returned belongs to the entry in clips, so it is valid
    // only while that list stays unchanged.
    const char* TargetName(VexCIH* target) override {
        for (auto& [name, clip] : clips) {
            if (clip == target) {
                return name.c_str();
            }
        }
        return "";
    }
    void RunActions() override {}
};

// Four requests are made. The second replaces the first because both aim at _level0, the third
// goes to _level1, and the last names no known target. Two stay pending, and both are served by
// one image.
TEST(VexLinker, PlacesOnlyTheLastRequestOfATargetAndSharesTheImage) {
    support::VexTestRuntime runtime;
    support::VexScriptRunner runner(runtime);
    support::VexRecordingHost host;
    const vexmovie::Images images = support::WriteMovie(support::MinimalMovie());
    std::vector<VexCIH*> holders = support::MakeClipChain(1);
    std::vector<VexCIH*> second = support::MakeClipChain(1);
    {
        TestTargets targets;
        targets.clips = {{"_level0", holders[0]}, {"_level1", second[0]}};
        VexLoader loader;
        VexLinker linker(loader, targets);
        linker.Load("ui/first", "_level0");
        linker.Load("ui/minimal", "_level0");
        linker.Load("ui/minimal", "_level1");
        linker.Load("ui/minimal", "nowhere");
        // The target turns into a loading movie as soon as it is requested, before any Update
        // runs.
        EXPECT_EQ(holders[0]->getVtblIndex(), kVexKindLoadingMovieInstance);
        EXPECT_EQ(linker.PendingCount(), 2);
        linker.Update();
        Complete(loader, "ui/minimal", images);
        // Links the movie and places it on both targets in the same pass. The later request is
        // placed first, so _level1 comes before _level0.
        linker.Update();
        EXPECT_EQ(targets.placed,
                  (std::vector<std::string>{"_level1 ui/minimal", "_level0 ui/minimal"}));
        EXPECT_EQ(host.Count("LoadAnimationCompleted ui/minimal"), 2);
        auto* a = dynamic_cast<VexCharacterAnimationInst*>(holders[0]->GetInstance());
        auto* b = dynamic_cast<VexCharacterAnimationInst*>(second[0]->GetInstance());
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        // The two instances are separate but share one file and one root character, so the image
        // is not resolved a second time for the second target.
        EXPECT_EQ(a->file.Get(), b->file.Get());
        EXPECT_EQ(a->character, b->character);
        // A placed movie has not entered a frame yet, which -1 stands for, and its load event is
        // still marked as due.
        EXPECT_EQ(a->currentFrame, -1);
        EXPECT_NE(a->flags & VexCharacterSpriteInstBase::kLoadEventFlag, 0u);
        EXPECT_EQ(holders[0]->getVtblIndex(), kVexKindMovieRootInstance);
        // The instances hold the file, so they are taken off the clips before the loader and
        // linker of this scope are destroyed.
        holders[0]->SetInstance(nullptr);
        second[0]->SetInstance(nullptr);
        // "ui/first" was requested once and then replaced; it goes with
        // the loader's cancel.
    }
    for (VexCIH* clip : {holders[0], second[0]}) {
        // MakeClipChain hands out its clips with a root and a reference. Both are given back here,
        // after the loader and linker are gone.
        clip->decGCRoot();
        clip->Release();
    }
}

TEST(VexLinker, ARefusedMovieCancelsItsPlacementsAndLeavesTheTargetEmpty) {
    support::VexTestRuntime runtime;
    support::VexScriptRunner runner(runtime);
    support::VexRecordingHost host;
    std::vector<VexCIH*> holders = support::MakeClipChain(1);
    {
        TestTargets targets;
        targets.clips = {{"_level0", holders[0]}};
        VexLoader loader;
        VexLinker linker(loader, targets);
        linker.Load("ui/broken", "_level0");
        linker.Update();
        VexSharedPtr<VexFile> file = loader.findFile("ui/broken");
        vexmovie::Images images = support::WriteMovie(support::MinimalMovie());
        // A frame period of 0 is one of the faults the loader refuses, so completing this load
        // fails the file.
        PutWord(images.vex, 16 + kVexMovieFramePeriod, 0);
        loader.CompleteLoad(file.Get(), View(images.vex), View(images.constants), nullptr);
        linker.Update();
        EXPECT_EQ(linker.PendingCount(), 0);
        EXPECT_TRUE(targets.placed.empty());
        // The clip keeps the kind it was given when the load was requested, with no instance
        // behind it, so code that meets such a clip must expect a null instance.
        EXPECT_EQ(holders[0]->getVtblIndex(), kVexKindLoadingMovieInstance);
        EXPECT_EQ(holders[0]->GetInstance(), nullptr);
    }
    holders[0]->decGCRoot();
    holders[0]->Release();
}

}  // namespace
