// Holders, display lists and the runtime's entry points, driven the way the
// front end drives them: movies written with the movie writer, loaded into
// levels, updated and drawn through a recording host.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/vex/vex_movies.h"
#include "support/vex/vex_runtime_fixture.h"
#include "support/vex/vex_script.h"
#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexAnimationPoolData.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexCharacterInst.h"
#include "ui/vex/VexDisplayList.h"
#include "ui/vex/VexFunction.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexInitParms.h"
#include "ui/vex/VexLoader.h"
#include "ui/vex/VexMemory.h"
#include "ui/vex/VexMovie.h"
#include "ui/vex/VexNativeHash.h"
#include "ui/vex/VexObject.h"
#include "ui/vex/VexRuntime.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexSound.h"
#include "ui/vex/VexValueFactory.h"
#include "ui/vex/VexValueVector.h"

#include "running_runtime.h"

namespace {

using namespace vextest;

// Passing no record must leave usable defaults behind. The allocator starts before VexInitialize
// and stops after VexShutdown. The host block count is taken after the test host is installed and
// before the allocator starts, so the final comparison covers the whole run and fails if a block
// outlives it.
TEST(VexRuntimeStart, ANullRecordGivesTheDefaultsAndNoEventController) {
    std::string printLog;
    support::InstallVexTestHost(&printLog);
    const int before = support::VexLiveHostBlocks();
    VexAllocatorInitialize(0x4000, 0x4000, 0x4000, 0x4000);
    VexInitialize(nullptr);
    const VexInitParmsT& p = VexGetInitParms();
    // The fields are paired with the expected numbers by position, so a failure names an index,
    // not a field. A new parameter has to go into both arrays at the same place, and the 14 of the
    // loop has to follow.
    const uint32_t sizes[] = {p.nButtonInstanceSetSize, p.nClipEventSetSize,   p.nListenerSetSize,
                              p.nActionQueueSize,       p.nIntervalTimerCount, p.nButtonListSize,
                              p.nNewInstanceListSize,   p.nInputQueueSize,     p.nValueStackSize,
                              p.nPtrStackSize,          p.nReleaseVectorSize,  p.nStringPoolSize,
                              p.nRegisterBlockSize,     p.nZombieVectorSize};
    const uint32_t expected[] = {512, 512, 64, 256, 64, 256, 384, 64, 384, 32, 256, 1024, 128, 8};
    for (size_t i = 0; i < 14; ++i) {
        EXPECT_EQ(sizes[i], expected[i]) << "field " << i;
    }
    EXPECT_EQ(p.bReserved, 0);
    EXPECT_EQ(p.bPrintZombieReferences, 0);
    EXPECT_EQ(VexGetDPDEventControllerId(), 13);
    EXPECT_TRUE(VexIsInitialized());
    VexShutdown(0);
    VexAllocatorShutdown();
    EXPECT_FALSE(VexIsInitialized());
    EXPECT_EQ(support::VexLiveHostBlocks(), before);
    support::InstallVexTestHost(nullptr);
}

// With a period of 33 ms, 20 + 13 completes one period and moves the root to frame 1; the
// following 99 ms are three periods and lead to frame 4. Fifty frames keep the playhead far from
// the end, so the frame number counts the ticks directly.
TEST_F(RunningRuntime, UpdatesRunWholeFramePeriodsAndCarryTheRest) {
    vexmovie::Movie movie = MovieWith(50);
    movie.framePeriod = 33;
    Load(movie);
    VexUpdate(0);
    VexCIH* root = Level(0);
    ASSERT_EQ(root->getVtblIndex(), kVexKindMovieRootInstance);
    EXPECT_EQ(FrameOf(root), 0) << "placing a movie ticks it once";
    // gnCurTick advances in whole periods. It is compared with this starting value because time
    // that is merely carried over must not show in it.
    const int32_t start = gnCurTick;

    VexUpdate(20);
    EXPECT_EQ(FrameOf(root), 0) << "less than one period runs no tick";
    EXPECT_EQ(gnCurTick, start);
    VexUpdate(13);
    EXPECT_EQ(FrameOf(root), 1) << "the carried 20 ms complete a period";
    EXPECT_EQ(gnCurTick, start + 33);
    VexUpdate(99);
    EXPECT_EQ(FrameOf(root), 4) << "three periods run three ticks";
    EXPECT_EQ(gnCurTick, start + 33 + 99);
}

// A placed clip gets its events in steps: initialise and construct before the frame script that
// follows the placement, load after that script, and enterFrame one tick later. Log writes a "log
// ..." line from inside a script, so gLog holds the true order of execution.
TEST_F(RunningRuntime, ClipEventsFollowTheLifeOfAClip) {
    vexmovie::Movie movie = MovieWith(2);
    movie.characters.resize(2);
    vexmovie::Character& sprite = movie.characters[1];
    sprite.kind = kVexCharacterSprite;
    sprite.frames.resize(1);
    // The arguments of Place are depth, character and instance name; a fourth, used by the mask
    // tests, is the clip depth. Character 0 is the main timeline, so the sprite is character 1.
    vexmovie::Control place = Place(1, 1, "clip");
    place.place.flags |= kVexPlaceHasClipActions;
    place.place.clipActions = {{kVexEventInitialize, 0, Log("init")},
                               {kVexEventConstruct, 0, Log("construct")},
                               {kVexEventLoad, 0, Log("load")},
                               {kVexEventEnterFrame, 0, Log("enter")}};
    movie.characters[0].frames[0].controls = {place, Action(Log("frame0"))};
    // The stop holds the root on frame 1. Without it the two-frame movie would go round to frame 0
    // and run its script again on later ticks.
    movie.characters[0].frames[1].controls = {Action("Stop\nEnd")};
    Load(movie);
    VexUpdate(0);
    EXPECT_EQ(gLog,
              (std::vector<std::string>{"log init", "log construct", "log frame0", "log load"}))
        << "initialise and construct run at placement; the first tick queues onLoad only";
    gLog.clear();
    VexUpdate(33);
    EXPECT_EQ(gLog, (std::vector<std::string>{"log enter"})) << "onEnterFrame from the second tick";
}

// Unlike the placed clip of the test before, a level root receives load and enterFrame in one
// tick. The handlers are native functions stored as members of the root, not clip actions from a
// placement.
TEST_F(RunningRuntime, ALevelRootGetsLoadAndEnterFrameOnItsFirstTick) {
    vexmovie::Movie movie = MovieWith(1);
    Load(movie);
    // The placeholder of level 0 stands in until the movie is placed; its
    // member table appears with the movie.
    VexUpdate(0);
    VexCIH* root = Level(0);
    auto* sprite = dynamic_cast<VexCharacterSpriteInstBase*>(root->GetInstance());
    ASSERT_NE(sprite, nullptr);
    // Handlers given before the next tick's load event is pending again.
    sprite->flags |= VexCharacterSpriteInstBase::kLoadEventFlag;
    support::VexScript onLoad(Log("onLoad"));
    support::VexScript onEnter(Log("onEnterFrame"));
    ASSERT_TRUE(onLoad.ok && onEnter.ok);
    sprite->clipActions = nullptr;
    VexNativeHash* members = root->getNativeHash();
    // The native handlers log the bare event name. Lines from scripts carry the prefix "log ", so
    // the expected list can be met by these functions alone.
    auto* loadFn = new VexNativeFunction([](VexValue*, int) -> VexValue* {
        gLog.push_back("onLoad");
        return nullptr;
    });
    auto* enterFn = new VexNativeFunction([](VexValue*, int) -> VexValue* {
        gLog.push_back("onEnterFrame");
        return nullptr;
    });
    const JXStringC loadName("onLoad");
    const JXStringC enterName("onEnterFrame");
    members->Set(&loadName, loadFn);
    members->Set(&enterName, enterFn);
    // The mask names both events, matching the two members that were just stored straight in the
    // member table.
    root->SetEventHandler(kVexEventLoad | kVexEventEnterFrame);
    gLog.clear();
    // With each handler put at the front, the one queued last runs first. The expected order
    // therefore means that onEnterFrame was queued before onLoad.
    VexUpdate(33);
    // Both own handlers go to the front of the queue: the later one first.
    EXPECT_EQ(gLog, (std::vector<std::string>{"onLoad", "onEnterFrame"}))
        << "a level root does not wait for its load event";
}

// Properties are addressed by index and written in script units: degrees for 6, percent for 2 and
// 7. The clip is the holder of level 3, into which no movie was loaded, so its matrix and colour
// transform change through this test alone.
TEST_F(RunningRuntime, ProceduralPropertiesKeepTheirUnits) {
    VexCIH* clip = Level(3);
    // Rotation: reduced above 180, stored as written below -180.
    const struct {
        float written;
        float read;
    } rotations[] = {{270.0f, -90.0f}, {-270.0f, -270.0f}, {45.0f, 45.0f}, {540.0f, 180.0f}};
    // Both the matrix and the rotation mark are reset for each case, so no angle carries over. 270
    // reads back as 270 - 360 = -90 and 540 as 540 - 360 = 180, while -270 comes back unchanged.
    for (const auto& r : rotations) {
        clip->matrix = VexMatrix();
        clip->hasScriptRotation = false;
        clip->setProceduralProperty(6, r.written, true);
        EXPECT_FLOAT_EQ(clip->GetProceduralProperty(6), r.read) << r.written;
    }
    // Never rotated by script: the matrix angle, in (-180, 180].
    clip->hasScriptRotation = false;
    clip->matrix = {0.0f, -1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_NEAR(clip->GetProceduralProperty(6), -90.0f, 1e-4f);
    // A half turn without skew cannot be told from a plain negative scale, so it reads as 0. Skew
    // terms of only 1e-7 in the next matrix are enough to have the angle worked out, which then
    // gives 180.
    clip->matrix = {-1.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f};
    EXPECT_FLOAT_EQ(clip->GetProceduralProperty(6), 0.0f) << "no skew terms: unrotated";
    clip->matrix = {-1.0f, 1e-7f, -1e-7f, -1.0f, 0.0f, 0.0f};
    EXPECT_NEAR(clip->GetProceduralProperty(6), 180.0f, 1e-3f);

    // Scale: exact on an unrotated clip, the angle kept on a rotated one.
    clip->matrix = VexMatrix();
    clip->setProceduralProperty(2, 50.0f, true);
    EXPECT_EQ(clip->matrix.a, 0.5f);
    clip->matrix = VexMatrix();
    clip->hasScriptRotation = false;
    clip->setProceduralProperty(6, 30.0f, true);
    // Clearing the mark makes the reads below take the angle from the matrix. Otherwise they could
    // return the remembered 30 degrees even if the scale write had spoiled the rotation.
    clip->hasScriptRotation = false;
    const float before = clip->GetProceduralProperty(6);
    clip->setProceduralProperty(2, 200.0f, true);
    EXPECT_NEAR(clip->GetProceduralProperty(6), before, 1e-3f);
    // On a rotated clip the scale is the length of the matrix vector and not the term a alone, so
    // 200 percent shows as a length of 2.
    EXPECT_NEAR(VexCIH::GetVectorLength(clip->matrix), 2.0f, 1e-5f);

    // Alpha: no upper limit, negative gives 0.
    clip->setProceduralProperty(7, -20.0f, true);
    EXPECT_EQ(clip->colourTransform.multiplier[0], 0.0f);
    clip->setProceduralProperty(7, 250.0f, true);
    EXPECT_EQ(clip->colourTransform.multiplier[0], 2.5f);
    // Colour add terms leave the script mark alone.
    clip->SetHolderFlags(clip->GetHolderFlags() & ~VexCIH::kScriptControlledFlag);
    clip->setProceduralProperty(8, 51.0f, true);
    // The add terms are stored as fractions of 255: 51 / 255 = 0.2. Property 8 belongs to the term
    // with index 1.
    EXPECT_FLOAT_EQ(clip->colourTransform.term[1], 0.2f);
    EXPECT_FALSE(clip->IsScriptControlled());
    // Width on an empty clip or a negative width: nothing but the mark.
    const VexMatrix kept = clip->matrix;
    // A negative width is refused, and a width of 40 has nothing to scale because the clip has no
    // extent. In both cases the matrix must stay as it was, yet the clip now counts as script
    // controlled and the timeline will leave it alone.
    for (float width : {-5.0f, 40.0f}) {
        clip->SetHolderFlags(clip->GetHolderFlags() & ~VexCIH::kScriptControlledFlag);
        clip->setProceduralProperty(4, width, true);
        EXPECT_EQ(clip->matrix, kept) << width;
        EXPECT_TRUE(clip->IsScriptControlled()) << width;
    }
    EXPECT_EQ(clip->GetProceduralProperty(12), -1.0f);
    // Visibility is a switch, not a fraction: 0.2 is stored as 0 and hides the clip.
    clip->setProceduralProperty(11, 0.2f, true);
    EXPECT_EQ(clip->GetProceduralProperty(11), 0.0f);
    EXPECT_FALSE(clip->isVisiable());
}

// Writing a width works through the horizontal scale. The shape is 10 wide, so 25 gives a scale of
// 25 / 10 = 2.5. A width of 0 does not give scale 0 but stops at a small positive percentage.
TEST_F(RunningRuntime, WidthScalesAPlacedShapeAndClampsTheScale) {
    vexmovie::Movie movie = MovieWith(1, 1);
    movie.characters[0].frames[0].controls = {Place(1, 1)};
    Load(movie);
    VexUpdate(0);
    VexCIH* shape = Child(Level(0), 1);
    ASSERT_NE(shape, nullptr);
    EXPECT_FLOAT_EQ(shape->GetProceduralProperty(4), 10.0f);
    shape->setProceduralProperty(4, 25.0f, true);
    EXPECT_FLOAT_EQ(shape->matrix.a, 2.5f);
    EXPECT_FLOAT_EQ(shape->GetProceduralProperty(4), 25.0f);
    shape->setProceduralProperty(4, 0.0f, true);
    EXPECT_FLOAT_EQ(shape->GetProceduralProperty(2), 1.1322573f) << "the percentage clamp";
}

// Two copies of one shape receive the same timeline move, but a script has touched the first in
// between. The second copy proves that the move really ran, so the unchanged 5 at depth 1 is not
// just a frame that was never reached.
TEST_F(RunningRuntime, TimelineMovesLeaveScriptControlledClipsAlone) {
    vexmovie::Movie movie = MovieWith(3, 1);
    vexmovie::Control move;
    move.type = kVexControlPlaceObject;
    move.place.flags = kVexPlaceMove | kVexPlaceHasMatrix;
    move.place.depth = 1;
    move.place.matrix.tx = 77.0f;
    movie.characters[0].frames[0].controls = {Place(1, 1), Place(2, 1)};
    // The list takes a copy of the record, so changing the depth afterwards makes a second move
    // without touching the first. Neither names a character: they change what already stands at
    // the depth.
    movie.characters[0].frames[1].controls = {move};
    move.place.depth = 2;
    movie.characters[0].frames[1].controls.push_back(move);
    movie.characters[0].frames[2].controls = {Action("Stop\nEnd")};
    Load(movie);
    VexUpdate(0);
    Child(Level(0), 1)->setProceduralProperty(0, 5.0f, true);
    VexUpdate(33);
    EXPECT_EQ(Child(Level(0), 1)->matrix.tx, 5.0f) << "a script set _x";
    EXPECT_EQ(Child(Level(0), 2)->matrix.tx, 77.0f);
}

// The mask stands at depth 2 with clip depth 5. In the log op1 opens a mask, op0 is an ordinary
// draw and op-1 closes the mask. Depth 5 is still clipped, so the limit is inclusive, and the
// closing draw comes just before depth 6.
TEST_F(RunningRuntime, MasksClipTheObjectsUpToTheirClipDepth) {
    vexmovie::Movie movie = MovieWith(1, 6);
    movie.characters[0].frames[0].controls = {Place(2, 1, "", 5), Place(3, 3), Place(4, 4),
                                              Place(5, 5), Place(6, 6)};
    Load(movie);
    VexUpdate(0);
    gLog.clear();
    VexRender();
    EXPECT_EQ(gLog, (std::vector<std::string>{"c1 op1", "c3 op0", "c4 op0", "c5 op0", "c1 op-1",
                                              "c6 op0"}));
    VexRect bounds;
    Level(0)->getBoundingRect(bounds);
    EXPECT_EQ(bounds, (VexRect{0, 0, 10, 10})) << "masks add nothing to the bounds";
}

// At most 32 masks can be open at a time. The clip depth of 100 lies above every object here, so
// no mask closes while the list is walked, and all 32 open ones are closed after the last object.
// That makes 32 + 2 + 32 = 66 draws.
TEST_F(RunningRuntime, MasksBeyondTheArrayDrawAsOrdinaryObjects) {
    vexmovie::Movie movie = MovieWith(1, 2);
    for (int32_t depth = 1; depth <= 33; ++depth) {
        movie.characters[0].frames[0].controls.push_back(Place(depth, 1, "", 100));
    }
    movie.characters[0].frames[0].controls.push_back(Place(34, 2));
    Load(movie);
    VexUpdate(0);
    gLog.clear();
    VexRender();
    std::vector<std::string> expected(32, "c1 op1");
    expected.push_back("c1 op0");  // the 33rd clips nothing
    expected.push_back("c2 op0");
    expected.insert(expected.end(), 32, "c1 op-1");
    EXPECT_EQ(gLog, expected);
}

// The clip's timeline leaves depth 1 after frame 0, depth 2 after frame 1 and depths 1 and 2 after
// frame 2. The jumps then check that the display list matches the target frame, whatever order the
// frames are visited in.
TEST_F(RunningRuntime, JumpingBackRebuildsTheTimelineAndKeepsScriptObjects) {
    vexmovie::Movie movie = MovieWith(1, 2);
    movie.characters.resize(4);
    vexmovie::Character& sprite = movie.characters[3];
    sprite.kind = kVexCharacterSprite;
    sprite.frames.resize(3);
    sprite.frames[0].controls = {Place(1, 1)};
    sprite.frames[1].controls = {Place(2, 2), Remove(1)};
    sprite.frames[2].controls = {Place(1, 1), Action("Stop\nEnd")};
    movie.characters[0].frames[0].controls = {Place(1, 3, "s")};
    Load(movie);
    VexUpdate(0);
    VexCIH* clip = Child(Level(0), 1);
    ASSERT_NE(clip, nullptr);
    VexUpdate(33);
    VexUpdate(33);
    EXPECT_EQ(FrameOf(clip), 2);
    // A script-made shape and an empty clip above the timeline.
    VexDisplayList* list = clip->GetDisplayList();
    // The shape's definition is borrowed from the object already at depth 2, since placeObject
    // needs a character and not an instance.
    const VexCharacter* shape =
        dynamic_cast<VexCharacterInst*>(Child(clip, 2)->GetInstance())->character;
    // Depths from kScriptDepthBase upwards belong to scripts. This object stands for one made at
    // run time, and each jump below has to pass over it.
    list->placeObject(nullptr, VexCIH::kScriptDepthBase + 1, shape, nullptr, clip, false, -1,
                      nullptr, nullptr, nullptr, 0.0f, nullptr);
    EXPECT_EQ(Depths(clip), (std::vector<int32_t>{1, 2, VexCIH::kScriptDepthBase + 1}));
    EXPECT_EQ(Child(clip, 1)->placedFrame, 2);
    // Going back removes depth 2, which was placed at frame 1. Depth 1 is occupied too, but its
    // object came from frame 2 and not from frame 0, so it is exchanged for a new one.
    clip->jumpToFrame(0);
    EXPECT_EQ(FrameOf(clip), 0);
    EXPECT_EQ(Depths(clip), (std::vector<int32_t>{1, VexCIH::kScriptDepthBase + 1}))
        << "objects placed after frame 0 go, script objects stay";
    EXPECT_EQ(Child(clip, 1)->placedFrame, 0) << "placed at another frame: replaced";
    clip->jumpToFrame(1);
    EXPECT_EQ(Depths(clip), (std::vector<int32_t>{2, VexCIH::kScriptDepthBase + 1}));
    clip->jumpToFrame(2);
    EXPECT_EQ(Depths(clip), (std::vector<int32_t>{1, 2, VexCIH::kScriptDepthBase + 1}))
        << "a forward seek keeps what it does not mention";
}

// The counterpart of the jump test: when a loop reaches frame 0 again, the object at depth 1 was
// placed by that same frame, so its holder survives. A script reference to it, and what a script
// changed on it, would be lost if each round made a new one.
TEST_F(RunningRuntime, ALoopingClipKeepsItsObjectsInPlace) {
    vexmovie::Movie movie = MovieWith(1, 1);
    movie.characters.resize(3);
    movie.characters[2].kind = kVexCharacterSprite;
    movie.characters[2].frames.resize(2);
    movie.characters[2].frames[0].controls = {Place(1, 1)};
    movie.characters[0].frames[0].controls = {Place(1, 2)};
    Load(movie);
    VexUpdate(0);
    VexCIH* clip = Child(Level(0), 1);
    ASSERT_NE(clip, nullptr);
    VexCIH* shape = Child(clip, 1);
    // Five updates take the two-frame clip through frames 1, 0, 1, 0, 1, so it wraps twice. The
    // depth list would show a second copy or a gap on any of these passes.
    for (int frame = 0; frame < 5; ++frame) {
        VexUpdate(33);
        EXPECT_EQ(Depths(clip), (std::vector<int32_t>{1})) << frame;
    }
    EXPECT_EQ(Child(clip, 1), shape) << "placed at the same frame: updated in place";
    gLog.clear();
    VexRender();
    EXPECT_EQ(gLog, (std::vector<std::string>{"c1 op0"}));
}

// The two shapes, characters 1 and 2, belong to different states of button 3. The change made by
// gotoState must show in the next render without an update in between.
TEST_F(RunningRuntime, AButtonShowsTheRecordsOfItsState) {
    vexmovie::Movie movie = MovieWithButton();
    movie.characters[0].frames[0].controls = {Place(1, 3)};
    Load(movie);
    VexUpdate(0);
    VexUpdate(33);
    gLog.clear();
    VexRender();
    EXPECT_EQ(gLog, (std::vector<std::string>{"c1 op0"})) << "state 1: up";
    VexCIH* holder = Child(Level(0), 1);
    ASSERT_NE(holder, nullptr);
    holder->gotoState(4);
    gLog.clear();
    VexRender();
    EXPECT_EQ(gLog, (std::vector<std::string>{"c2 op0"})) << "state 4: down";
}

// Removing a named object and placing one with the same name and depth again must give scripts the
// same holder back, so that references they kept come to life again. The member of the parent
// follows both steps.
TEST_F(RunningRuntime, NamedObjectsAreRevivedAndTheirMembersFollowThem) {
    vexmovie::Movie movie = MovieWith(1);
    movie.characters.resize(2);
    movie.characters[1].kind = kVexCharacterSprite;
    movie.characters[1].frames.resize(1);
    Load(movie);
    VexUpdate(0);
    VexCIH* root = Level(0);
    VexDisplayList* list = root->GetDisplayList();
    const VexCharacter* sprite = root->GetInstance()->character->OwnerCharacter(1);
    ASSERT_NE(sprite, nullptr);
    const JXStringC name("a");
    VexCIH* first = list->placeObject(nullptr, 3, sprite, &name, root, false, -1, nullptr, nullptr,
                                      nullptr, 0.0f, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(root->getNativeHash()->Lookup(&name), first);
    // This reference keeps the holder alive past its removal. Without it there would be nothing
    // left to revive, and reading isUndefined through the pointer would not be valid. It is given
    // back once the revival is checked.
    first->AddRef();  // a script keeps it
    list->removeObject(first);
    EXPECT_TRUE(first->isUndefined());
    EXPECT_EQ(root->getNativeHash()->Lookup(&name), nullptr);

    VexCIH* again = list->placeObject(nullptr, 3, sprite, &name, root, false, -1, nullptr, nullptr,
                                      nullptr, 0.0f, nullptr);
    EXPECT_EQ(again, first) << "the waiting holder is revived";
    EXPECT_TRUE(first->getIsDefined());
    EXPECT_EQ(root->getNativeHash()->Lookup(&name), first);
    first->Release();

    // The member names another value by now: removal leaves it.
    VexValue* other = VexValueFactory::CreateString("other");
    root->getNativeHash()->Set(&name, other);
    // Removal by depth this time, not by pointer. The member is cleared only when it still refers
    // to the holder being removed, so a value a script has put under that name stays.
    list->removeObject(3);
    EXPECT_EQ(root->getNativeHash()->Lookup(&name), other);
}

// A font is a definition without anything to show. The placement is passed over quietly and leaves
// the display list empty, with no holder lacking an instance.
TEST_F(RunningRuntime, PlacingKindsWithoutInstancesPlacesNothing) {
    vexmovie::Movie movie = MovieWith(1);
    movie.characters.resize(2);
    movie.characters[1].kind = kVexCharacterFont;
    movie.characters[1].name = "Normal";
    movie.characters[0].frames[0].controls = {Place(1, 1)};
    Load(movie);
    VexUpdate(0);
    EXPECT_EQ(Level(0)->GetDisplayList()->First(), nullptr);
}

// The entry point for host code: arguments go in as C strings, the result comes back as text, and
// the return value is 1 for a call made and 0 for one refused. The script joins both parameters
// with a dash so that swapped arguments would show.
TEST_F(RunningRuntime, CallFunctionPassesTextsAndWritesTheResult) {
    vexmovie::Movie movie = MovieWith(1);
    movie.characters[0].frames[0].controls = {Action(R"(
  DefineFunction "join" (a, b) joinEnd
  Push "a"
  GetVariable
  Push "-"
  Add2
  Push "b"
  GetVariable
  Add2
  Return
joinEnd:
  Stop
  End)")};
    Load(movie);
    VexUpdate(0);
    char buffer[16] = "untouched";
    EXPECT_EQ(VexCallFunction("join", buffer, sizeof(buffer), nullptr, 2, "a", "b"), 1);
    EXPECT_STREQ(buffer, "a-b") << "the first argument arrives first";
    const int depth = gVexActionInterpreter.stackCount();
    // A null buffer of size 0 means that the caller does not want the result. The value the
    // function returned still has to leave the interpreter's stack, or every such call would make
    // it grow.
    EXPECT_EQ(VexCallFunction("join", nullptr, 0, nullptr, 2, "x", "y"), 1);
    EXPECT_EQ(gVexActionInterpreter.stackCount(), depth) << "the result is popped";

    // Cut on a character boundary: "é" is two bytes.
    char small[5];
    // The full result "ab-é" needs five bytes and a terminator. Four bytes fit, but the fourth is
    // the first half of the last letter, so the text ends after the dash.
    EXPECT_EQ(VexCallFunction("join", small, sizeof(small), nullptr, 2, "ab", "\xC3\xA9"), 1);
    EXPECT_STREQ(small, "ab-");
    EXPECT_EQ(VexCallFunction("missing", buffer, sizeof(buffer), nullptr, 0), 0);
    // The function itself exists, but the path to the object that should hold it leads nowhere, so
    // the call is refused.
    EXPECT_EQ(VexCallFunction("join", buffer, sizeof(buffer), "nowhere.deep", 0), 0);
    std::vector<const char*> many(33, "z");
    // The limit is 32 arguments: 33 are turned down as a whole and not cut short. In the accepted
    // call join takes its two parameters and the remaining thirty have no effect on the result.
    EXPECT_EQ(VexCallFunctionArgs("join", buffer, sizeof(buffer), nullptr, 33, many.data()), 0);
    EXPECT_EQ(VexCallFunctionArgs("join", buffer, sizeof(buffer), nullptr, 32, many.data()), 1);
    EXPECT_STREQ(buffer, "z-z");
}

// The first movie's colour must not block that of its successor in the same level. Both are
// written from one record, changed between the loads, and have different names, so the second is a
// file of its own.
TEST_F(RunningRuntime, EveryLoadLetsTheNewMovieSetTheBackground) {
    vexmovie::Movie movie = MovieWith(1);
    vexmovie::Control colour;
    colour.type = kVexControlBackgroundColour;
    colour.value = 0x102030;
    movie.characters[0].frames[0].controls = {colour};
    Load(movie);
    VexUpdate(0);
    EXPECT_EQ(host->Count("SetBackgroundColour"), 1);
    movie.characters[0].frames[0].controls[0].value = 0x405060;
    Load(movie, "_level0", "second");
    VexUpdate(0);
    EXPECT_EQ(host->Count("SetBackgroundColour"), 2);
}

// A full second passes, which is many frame periods, but with no movie in a level the tick clock
// must stand still and nothing is drawn.
TEST_F(RunningRuntime, UpdatesWithoutAMovieDropNothingAndTickNothing) {
    const int32_t start = gnCurTick;
    VexUpdate(1000);
    EXPECT_EQ(gnCurTick, start);
    VexRender();
    EXPECT_TRUE(gLog.empty());
}

// A movie root can be unloaded while functions defined in it are still reachable. It then leaves
// its level but is kept in the zombie vector until its zombie count falls to zero.
TEST_F(RunningRuntime, AnEmptiedLevelReferencedByAFunctionWaitsAsAZombie) {
    vexmovie::Movie movie = MovieWith(1);
    Load(movie, "_level1");
    VexUpdate(0);
    VexCIH* level = Level(1);
    ASSERT_EQ(level->getVtblIndex(), kVexKindMovieRootInstance);
    level->incZombieCount();  // a function defined in the movie
    // This extra reference keeps the old root in existence while the level is reloaded, so
    // comparing its address with that of the new placeholder is meaningful.
    level->AddRef();
    Load(MovieWith(1), "_level1", "other");
    EXPECT_EQ(level->GetRemovalState(), VexCIH::kZombie);
    EXPECT_EQ(gpZombieVector->GetNumValues(), 1);
    EXPECT_NE(Level(1), level) << "a new placeholder waits for the movie";
    level->Release();
    EXPECT_EQ(gpZombieVector->GetNumValues(), 1) << "the vector keeps it";
    // The last zombie reference goes here and the sweep takes the holder out of the vector, so the
    // pointer must not be used from this point on. The sweep also asks for a garbage collection,
    // which the next update carries out and clears.
    level->decZombieCount();
    EXPECT_EQ(gpZombieVector->GetNumValues(), 0) << "swept with the last reference";
    EXPECT_TRUE(gbGarbageCollectThisFrame);
    VexUpdate(0);
    EXPECT_FALSE(gbGarbageCollectThisFrame);
}

// Sounds are found by export name without regard to case, and the first match wins: "CHEER" finds
// character 2, although "cheer" is exported as well.
TEST_F(RunningRuntime, SoundPlaysTheMoviesExportedSoundsByName) {
    vexmovie::Movie movie = MovieWith(1);
    movie.characters.resize(4);
    movie.characters[1].kind = kVexCharacterSprite;
    movie.characters[1].frames.resize(1);
    movie.characters[2].kind = kVexCharacterSound;
    movie.characters[3].kind = kVexCharacterSound;
    movie.exports = {{"Clip", 1}, {"Cheer", 2}, {"cheer", 3}};
    // The handle carries the character index, so character 2 gives 0x102, which the log prints as
    // 258. The hooks are set before the load because the handles are made through them.
    gVexFuncs.LoadSound = [](void*, int i, const char*) -> void* {
        return reinterpret_cast<void*>(uintptr_t(0x100 + i));
    };
    gVexFuncs.FreeSound = [](void*) {};
    gVexFuncs.StartSound = [](void* handle, const char* name) {
        gLog.push_back("start " + std::to_string(reinterpret_cast<uintptr_t>(handle)) + " " + name);
    };
    Load(movie);
    VexUpdate(0);
    ASSERT_EQ(Level(0)->getVtblIndex(), kVexKindMovieRootInstance);
    auto* sound = new VexSound(Level(0));
    sound->incGCRoot();
    EXPECT_EQ(sound->GetMovieRoot(), Level(0));
    gLog.clear();
    sound->Start();
    EXPECT_TRUE(gLog.empty()) << "nothing attached";
    sound->Attach(JXStringC("CHEER"));
    EXPECT_EQ(sound->GetSoundHandle(), reinterpret_cast<void*>(uintptr_t(0x102)))
        << "the first name that matches";
    sound->Attach(JXStringC("missing"));
    // "clip" does match an export, but that character is a sprite and has no sound. Like the
    // unknown name before it, it must not disturb the sound already attached.
    sound->Attach(JXStringC("clip"));
    EXPECT_EQ(sound->GetSoundHandle(), reinterpret_cast<void*>(uintptr_t(0x102)))
        << "no sound there: the attachment stays";
    sound->Start();
    // The host is given the name as exported, "Cheer", and not the spelling the script used.
    EXPECT_EQ(gLog, (std::vector<std::string>{"start 258 Cheer"}));
    sound->decGCRoot();
}

// The sprite is placed four times: at frame 0, twice at frame 2 and once more by the jump back.
// The jump also passes the init action again, and still a single line is logged.
TEST_F(RunningRuntime, AnInitActionRunsOnceHoweverOftenItsSpriteIsPlaced) {
    vexmovie::Movie movie = MovieWith(4);
    movie.characters.resize(2);
    movie.characters[1].kind = kVexCharacterSprite;
    movie.characters[1].frames.resize(1);
    vexmovie::Control init;
    init.type = kVexControlInitAction;
    init.stream = Log("init");
    // The value of an init action is the index of the character it belongs to.
    init.value = 1;
    std::vector<vexmovie::Frame>& frames = movie.characters[0].frames;
    frames[0].controls = {init, Place(1, 1)};
    frames[1].controls = {Remove(1)};
    frames[2].controls = {Place(1, 1), Place(2, 1)};
    frames[3].controls = {Action("Stop\nEnd")};
    Load(movie);
    VexUpdate(0);
    VexUpdate(99);
    Level(0)->jumpToFrame(0);
    EXPECT_EQ(Depths(Level(0)), (std::vector<int32_t>{1}));
    EXPECT_EQ(gLog, (std::vector<std::string>{"log init"}));
}

// Two requests for one level arrive before an update has had a chance to start either. The later
// one replaces the earlier, so no file is opened for "a" and the host hears nothing about it.
TEST_F(RunningRuntime, OnlyTheLastPendingLoadOfALevelIsPlaced) {
    vexmovie::Movie movie = MovieWith(1);
    images.push_back(support::WriteMovie(movie));
    VexLoadAnimation("a", "_level0");
    VexLoadAnimation("b", "_level0");
    VexUpdate(0);
    EXPECT_FALSE(VexRuntimeLoader()->findFile("a")) << "the first request was dropped";
    VexSharedPtr<VexFile> file = VexRuntimeLoader()->findFile("b");
    ASSERT_TRUE(file);
    // The test plays the part of the host and hands over the movie's bytes itself. The views point
    // into the stored image, which is why it is kept in the fixture's list and not in a local.
    // Placement waits for the next update.
    VexRuntimeLoader()->CompleteLoad(file.Get(), View(images.back().vex),
                                     View(images.back().constants), nullptr);
    VexUpdate(0);
    EXPECT_EQ(host->Count("LoadAnimationCompleted b _level0"), 1);
    EXPECT_EQ(host->Count("LoadAnimationCompleted a"), 0);
    EXPECT_EQ(Level(0)->getVtblIndex(), kVexKindMovieRootInstance);
}

// Requests for the same name share one file record, so a single delivery of the bytes serves both
// levels. The instances differ, but both hold the same file.
TEST_F(RunningRuntime, OneMovieInTwoLevelsSharesOneFileRecord) {
    images.push_back(support::WriteMovie(MovieWith(1)));
    VexLoadAnimation("m", "_level1");
    VexLoadAnimation("m", "_level2");
    VexUpdate(0);
    EXPECT_EQ(VexRuntimeLoader()->FileCount(), 1);
    VexSharedPtr<VexFile> file = VexRuntimeLoader()->findFile("m");
    ASSERT_TRUE(file);
    VexRuntimeLoader()->CompleteLoad(file.Get(), View(images.back().vex),
                                     View(images.back().constants), nullptr);
    VexUpdate(0);
    auto* one = dynamic_cast<VexCharacterAnimationInst*>(Level(1)->GetInstance());
    auto* two = dynamic_cast<VexCharacterAnimationInst*>(Level(2)->GetInstance());
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(one->file.Get(), two->file.Get());
}

// Both fields start with the text "0". The one bound to score creates that variable on the root;
// the one whose variable begins with a dollar sign shows the name in place of its initial text.
TEST_F(RunningRuntime, PlacedFieldsBindTheirVariables) {
    vexmovie::Movie movie = MovieWith(1);
    movie.characters.resize(3);
    for (int i : {1, 2}) {
        vexmovie::Character& field = movie.characters[size_t(i)];
        field.kind = kVexCharacterEditText;
        field.bounds = {0, 0, 50, 20};
        field.initialText = "0";
        field.hasInitialText = true;
    }
    movie.characters[1].variable = "score";
    movie.characters[2].variable = "$name";
    movie.characters[0].frames[0].controls = {Place(1, 1), Place(2, 2)};
    Load(movie);
    VexUpdate(0);
    auto* bound = dynamic_cast<VexCharacterTextInst*>(Child(Level(0), 1)->GetInstance());
    auto* literal = dynamic_cast<VexCharacterTextInst*>(Child(Level(0), 2)->GetInstance());
    ASSERT_NE(bound, nullptr);
    ASSERT_NE(literal, nullptr);
    EXPECT_STREQ(bound->text.c_str(), "0");
    const JXStringC score("score");
    EXPECT_EQ(support::VexScriptRunner::TextOf(Level(0)->getNativeHash()->Lookup(&score)), "0")
        << "an undefined variable takes the initial text";
    EXPECT_STREQ(literal->text.c_str(), "$name") << "a $ name shows itself";
}

// A string counts as a number only if it fits the script syntax, which is narrower than that of C:
// "12e5" passes while "1e5" does not, and empty text is no number. The test runtime comes first
// because the values are made by the runtime's factory.
TEST(VexIsNaN, FollowsTheNumberSyntaxOfScripts) {
    support::VexTestRuntime runtime;
    const struct {
        const char* text;
        bool nan;
    } cases[] = {{"12", false}, {"-1.5", false}, {"12e5", false}, {"0x1F", false}, {"", true},
                 {"1e5", true}, {"1.2.3", true}, {"abc", true},   {"0xZZ", true},  {"-e5", true}};
    for (const auto& c : cases) {
        EXPECT_EQ(_isNaN(VexValueFactory::CreateString(c.text)), c.nan) << '"' << c.text << '"';
    }
    EXPECT_TRUE(_isNaN(VexBoolean::Create(true)));
    EXPECT_FALSE(_isNaN(VexInteger::Create(3)));
    // What undefined counts as depends on the movie version: a number up to 6 in this check, not a
    // number at 7. The version is global, so it is set back to 0 at the end.
    VexSetSwfVersion(6);
    EXPECT_FALSE(_isNaN(gpUndefinedValue));
    VexSetSwfVersion(7);
    EXPECT_TRUE(_isNaN(gpUndefinedValue));
    VexSetSwfVersion(0);
}

}  // namespace
