// Timelines and the animation pool: the action queue's ring and ordering,
// frame tags, interval timers, frame controls, init actions and class
// definitions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/vex/vex_movies.h"
#include "support/vex/vex_runtime_fixture.h"
#include "support/vex/vex_script.h"
#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexAnimationPoolData.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexCharacterAnimation.h"
#include "ui/vex/VexCharacterInst.h"
#include "ui/vex/VexFunction.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexLoader.h"
#include "ui/vex/VexMovie.h"
#include "ui/vex/VexNativeHash.h"
#include "ui/vex/VexObject.h"
#include "ui/vex/VexScalars.h"

namespace {

// What the native "log" function was called with, as text.
std::vector<std::string> gCalls;

// Builds one line per call, with the arguments read by index through VexNativeArgument and joined
// by commas, so arguments 1 and 2 give "1,2". A call without arguments still adds an empty line,
// which is why tests can count calls by the size of gCalls. Returning nullptr means there is no
// result value.
VexValue* LogCall(VexValue*, int argCount) {
    std::string line;
    for (int i = 0; i < argCount; ++i) {
        line +=
            (i > 0 ? "," : "") + support::VexScriptRunner::TextOf(VexNativeArgument(i, argCount));
    }
    gCalls.push_back(line);
    return nullptr;
}

// The pool under test, installed as the runtime's pool.
class PoolScope {
public:
    // Publishes the new pool through gpPool and empties gCalls, so each test starts with a clean
    // log. Declare it after the runtime and the runner: locals are destroyed in reverse order, so
    // the pool then goes while both still exist.
    explicit PoolScope(uint32_t queueSize = 16) {
        VexInitParmsT parameters;
        parameters.nActionQueueSize = queueSize;
        parameters.nIntervalTimerCount = 4;
        pool = new VexAnimationPoolData(parameters);
        gpPool = pool;
        gCalls.clear();
    }
    // The global is cleared before the delete, so nothing that runs during the pool's destruction
    // can reach it through gpPool.
    ~PoolScope() {
        gpPool = nullptr;
        delete pool;
    }
    VexAnimationPoolData* pool;
};

// A clip holder with a sprite instance whose members scripts can write.
struct Clip {
    // Takes one garbage collection root and one reference on the holder, so its count is 1 while
    // nothing else refers to it. The holder's instance table is the instance's own members table,
    // so a variable that a script sets on the holder ends up where Member() reads it.
    Clip() {
        holder = new VexCIH(kVexKindSpriteInstance);
        holder->incGCRoot();
        holder->AddRef();
        holder->setIsDefined(true);
        instance = new VexCharacterSpriteInst(nullptr);
        holder->SetInstance(instance);
        holder->SetInstanceTable(instance->members);
    }
    // Undoes the constructor: the table and the instance are detached while the holder is still
    // owned. Release comes last because it may end the holder's life.
    ~Clip() {
        holder->SetInstanceTable(nullptr);
        holder->SetInstance(nullptr);
        holder->decGCRoot();
        holder->Release();
    }
    // Reads the members table directly, without going through the holder or the interpreter, so a
    // check sees just what the script stored.
    std::string Member(const char* name) {
        const JXStringC key(name);
        return support::VexScriptRunner::TextOf(instance->members->Lookup(&key));
    }
    VexCIH* holder;
    VexCharacterSpriteInst* instance;
};

// Takes a root and a reference, which the caller gives back with Drop(). Storing the function in
// the global object's hash is what lets a script call it by the name "log"; tests that pass the
// returned pointer to a timer don't need the name.
VexNativeFunction* MakeLog() {
    auto* function = new VexNativeFunction(LogCall);
    function->incGCRoot();
    function->AddRef();
    const JXStringC name("log");
    gpGlobalGlobalObject->GetHash().Set(&name, function);
    return function;
}

// The root is given up before the reference, since the value may be gone once Release returns.
void Drop(VexValue* value) {
    value->decGCRoot();
    value->Release();
}

// A ring of four keeps one slot unused, so that a full ring can be told from an empty one. Entries
// beyond the third are refused without disturbing those already queued.
TEST(VexActionQueue, ARingOfFourHoldsThreeEntriesAndDropsTheFourth) {
    support::VexTestRuntime runtime;
    support::VexScriptRunner runner(runtime);
    PoolScope scope(4);
    Clip clip;
    // Each run adds 1 to the clip's "hits". The first "hits" stays on the stack as the name for
    // SetVariable, while the second is used up by GetVariable. The final value therefore counts
    // how many queued entries really ran.
    support::VexScript script(
        "Push \"hits\"\nPush \"hits\"\nGetVariable\nPush 1\nAdd2\nSetVariable\nEnd");
    ASSERT_TRUE(script.ok) << script.error;
    VexActionQueueC& queue = scope.pool->mActionQueue;
    // Four tries against room for three: the last one must leave the size at 3.
    for (int i = 0; i < 4; ++i) {
        queue.AddActionBack(script.Begin(), clip.holder, gNullInput);
    }
    EXPECT_EQ(queue.GetDequeSize(), 3);
    queue.AddActionFront(script.Begin(), clip.holder, gNullInput);
    EXPECT_EQ(queue.GetDequeSize(), 3) << "front insertion is refused as well";
    queue.runActions();
    // Three runs from an unset variable give 3, so neither the refused back entry nor the refused
    // front entry was executed.
    EXPECT_EQ(clip.Member("hits"), "3");
    EXPECT_EQ(queue.GetDequeSize(), 0);
    EXPECT_EQ(clip.holder->getRefCount(), 1) << "the queue gave back every clip reference";
}

TEST(VexActionQueue, WorkQueuedWhileRunningRunsInTheSamePassInOrder) {
    support::VexTestRuntime runtime;
    support::VexScriptRunner runner(runtime);
    PoolScope scope;
    Clip clip;
    VexNativeFunction* log = MakeLog();
    // The first action queues a call to log("late"); the second logs
    // "second"; the call runs after both, in the same pass.
    support::VexScript queues("Push \"first\", 1, \"log\"\nCallFunction\nPop\nEnd");
    support::VexScript second("Push \"second\", 1, \"log\"\nCallFunction\nPop\nEnd");
    ASSERT_TRUE(queues.ok && second.ok);
    // The lambda below is passed as a plain native function, so it can't capture locals. Statics
    // carry the queue and the log function to it, and they are assigned again on each run because
    // the pool and the function are new each time.
    static VexActionQueueC* sQueue;
    static VexValue* sLog;
    sQueue = &scope.pool->mActionQueue;
    sLog = log;
    auto* queuer = new VexNativeFunction([](VexValue*, int) -> VexValue* {
        gCalls.push_back("queuer");
        gVexActionInterpreter.stackPush(VexString::Create("late"));
        sQueue->AddFunctionBack(gpGlobalGlobalObject, sLog, 1, gNullInput);
        return nullptr;
    });
    queuer->incGCRoot();
    VexActionQueueC& queue = scope.pool->mActionQueue;
    // Three entries are queued before the pass starts. What the middle one adds goes behind the
    // third, so "second" is logged before the late call.
    queue.AddActionBack(queues.Begin(), clip.holder, gNullInput);
    queue.AddFunctionBack(gpGlobalGlobalObject, queuer, 0, gNullInput);
    queue.AddActionBack(second.Begin(), clip.holder, gNullInput);
    queue.runActions();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"first", "queuer", "second", ""}));
    EXPECT_EQ(queue.GetDequeSize(), 0);
    Drop(queuer);
    Drop(log);
}

TEST(VexActionQueue, FrameActionsOfAFrameTheClipLeftAreSkipped) {
    support::VexTestRuntime runtime;
    support::VexScriptRunner runner(runtime);
    PoolScope scope;
    Clip clip;
    support::VexScript mark("Push \"ran\", 1\nSetVariable\nEnd");
    ASSERT_TRUE(mark.ok);
    VexActionQueueC& queue = scope.pool->mActionQueue;
    // A negative tag names a frame by its magnitude: -3 runs while currentFrame is 3 and is
    // skipped at 5. A positive tag, such as 5 with the clip on frame 7, isn't compared with the
    // current frame.
    const struct {
        int32_t tagWhenQueued;
        int32_t frameWhenRun;
        bool runs;
    } cases[] = {
        {-3, 3, true},   // still on the frame that queued it
        {-3, 5, false},  // moved on before the queue got there
        {5, 7, true},    // queued by a jump: always runs
    };
    for (const auto& c : cases) {
        const JXStringC key("ran");
        // Removes the mark left by the case before, so a skipped action can't pass for one that
        // ran.
        clip.instance->members->Unset(&key);
        clip.instance->frameInProgress = c.tagWhenQueued;
        queue.AddActionBack(mark.Begin(), clip.holder, gNullInput);
        // The tag is cleared before the queue runs, so the decision has to rest on the tag the
        // entry took when it was queued, not on the clip's present one.
        clip.instance->frameInProgress = 0;
        clip.instance->currentFrame = c.frameWhenRun;
        queue.runActions();
        EXPECT_EQ(clip.Member("ran") == "1", c.runs) << c.tagWhenQueued << " -> " << c.frameWhenRun;
    }
}

TEST(VexIntervalTimers, FireOnTheTickTheirTimeRunsOutAndNeverTwiceInATick) {
    support::VexTestRuntime runtime;
    support::VexScriptRunner runner(runtime);
    PoolScope scope;
    VexNativeFunction* log = MakeLog();
    // The first timer gets id 0, so 0 is a valid id and can't be used to mean failure. With no
    // extra arguments, each firing logs one empty line.
    const int id = scope.pool->AddIntervalTimer(log, 100.0f, gpUndefinedValue, {});
    ASSERT_EQ(id, 0);
    std::vector<int> firedOn;
    // The time left over is carried into the next interval. After firing at -32 the timer has 68
    // left, then 35, 2 and -31, which fires on tick 7; from 69 it goes 36, 3 and -30, which fires
    // on tick 10. Restarting from a full 100 would give ticks 4, 8 and 12 instead.
    for (int tick = 1; tick <= 12; ++tick) {
        const size_t before = gCalls.size();
        scope.pool->tickIntervalTimers(33);
        ASSERT_LE(gCalls.size(), before + 1) << "tick " << tick;
        if (gCalls.size() > before) {
            firedOn.push_back(tick);
        }
    }
    // Time left 100, 67, 34, 1, -32: the fourth tick; then every third or
    // fourth.
    EXPECT_EQ(firedOn, (std::vector<int>{4, 7, 10}));
    // Tick 12 left 4 on the timer, so this tick overshoots by 996, more than nine whole intervals.
    // The missed intervals aren't made up within the tick.
    scope.pool->tickIntervalTimers(1000);
    EXPECT_EQ(gCalls.size(), firedOn.size() + 1) << "a long tick still fires once";
    scope.pool->ClearIntervalTimer(id);
    EXPECT_EQ(scope.pool->ActiveTimerCount(), 0);
    Drop(log);
}

TEST(VexIntervalTimers, DeliverEveryExtraArgumentInOrder) {
    support::VexTestRuntime runtime;
    support::VexScriptRunner runner(runtime);
    PoolScope scope;
    VexNativeFunction* log = MakeLog();
    std::vector<VexValue*> arguments;
    // The expected text is built in the same loop as the arguments, so a reversed, missing or
    // repeated argument changes the line.
    std::string expected;
    for (int i = 1; i <= 10; ++i) {
        arguments.push_back(VexInteger::Create(i));
        expected += (i > 1 ? "," : "") + std::to_string(i);
    }
    // An interval of 10 is shorter than a tick of 33, so the timer is due on both ticks and still
    // fires once in each.
    scope.pool->AddIntervalTimer(log, 10.0f, gpUndefinedValue, arguments);
    scope.pool->tickIntervalTimers(33);
    scope.pool->tickIntervalTimers(33);
    EXPECT_EQ(gCalls, (std::vector<std::string>{expected, expected}));
    // The arguments pass through the interpreter's stack. An entry left behind by a firing would
    // pile up tick after tick, so the stack must be empty again.
    EXPECT_EQ(gVexActionInterpreter.stackCount(), 0);
    Drop(log);
}

// A display list that records what the timeline asks of it.
class RecordingList : public VexTimelineDisplayList {
public:
    // Placements and removals share one list, so their order relative to each other can be checked
    // too.
    std::vector<std::string> calls;
    void placeObject(const VexControlPlaceObject2& place, VexCIH*) override {
        calls.push_back("place " + std::to_string(place.depth) + " " +
                        std::to_string(place.characterIndex));
    }
    void removeObject(int32_t depth) override {
        calls.push_back("remove " + std::to_string(depth));
    }
};

// Builds a movie whose init actions all sit in frame 0 while the placement that needs them is in
// frame 1. Running frame 1 alone then shows that placing a character triggers its init action,
// even though frame 0 was never entered.
vexmovie::Movie InitActionMovie() {
    vexmovie::Movie movie;
    movie.characters.resize(4);
    movie.characters[0].kind = kVexCharacterMovie;
    movie.characters[1].kind = kVexCharacterSound;
    movie.characters[2].kind = kVexCharacterSprite;
    movie.characters[2].frames.resize(1);
    movie.characters[3].kind = kVexCharacterSprite;
    movie.characters[3].frames.resize(1);
    // Sprite 3 places sprite 2 in its first frame.
    vexmovie::Control inner;
    inner.type = kVexControlPlaceObject;
    inner.place.flags = kVexPlaceHasCharacter;
    inner.place.character = 2;
    movie.characters[3].frames[0].controls.push_back(inner);
    // Exports character 1 under a "__Packages." name, which makes its init action a class
    // definition. Unlike those of sprites 2 and 3, it doesn't wait for a placement of its
    // character.
    movie.exports.push_back({"__Packages.Widget", 1});
    // Arguments are pushed first, then their count, then the function name, because CallFunction
    // takes them off the stack in the opposite order. Pop discards the call's result.
    auto log = [](const char* what) {
        return std::string("Push \"") + what + "\", 1, \"log\"\nCallFunction\nPop\nEnd";
    };
    std::vector<vexmovie::Frame>& frames = movie.characters[0].frames;
    frames.resize(2);
    // The last number of a control depends on its type: here it is the character the init action
    // belongs to, and further down a colour, a sound's character or a depth.
    frames[0].controls.push_back({kVexControlInitAction, log("class"), "", {}, 1});
    frames[0].controls.push_back({kVexControlInitAction, log("init 2"), "", {}, 2});
    frames[0].controls.push_back({kVexControlInitAction, log("init 3"), "", {}, 3});
    vexmovie::Control place;
    place.type = kVexControlPlaceObject;
    place.place.flags = kVexPlaceHasCharacter;
    place.place.depth = 5;
    place.place.character = 3;
    // The action comes first in the frame, ahead of the placement, yet doFrameControls must leave
    // it alone; it only runs when the frame's actions are asked for.
    frames[1].controls.push_back({kVexControlAction, log("frame 1"), "", {}, 0});
    frames[1].controls.push_back(place);
    frames[1].controls.push_back({kVexControlBackgroundColour, "", "", {}, 0x102030});
    frames[1].controls.push_back({kVexControlStartSound, "", "", {}, 1});
    frames[1].controls.push_back({kVexControlRemoveObject, "", "", {}, 7});
    return movie;
}

TEST(VexMovieTimeline, FrameControlsRunInitActionsOnceAndInTheirOrder) {
    support::VexTestRuntime runtime;
    support::VexScriptRunner runner(runtime);
    support::VexRecordingHost host;
    PoolScope scope;
    VexNativeFunction* log = MakeLog();
    const vexmovie::Images images = support::WriteMovie(InitActionMovie());
    // Loading takes several steps: Load hands out the file, an Update follows, CompleteLoad
    // delivers the two images, and a second Update brings the file to the linked state. The images
    // are declared before the loader and the file, so they outlive both.
    VexLoader loader;
    VexSharedPtr<VexFile> file = loader.Load("ui/init");
    loader.Update();
    loader.CompleteLoad(file.Get(), support::View(images.vex), support::View(images.constants),
                        nullptr);
    loader.Update();
    ASSERT_EQ(file->state, kVexFileLinked);
    VexCharacter* root = file->animation->Root();
    Clip clip;
    RecordingList list;
    // This flag is global and guards the background colour. Clearing it here makes the count below
    // independent of whatever ran earlier.
    gbBackgroundColorSet = false;

    root->timeline->doFrameControls(&list, clip.holder, 1, root);
    // Placing sprite 3 runs the init action of what it places first (2),
    // then its own (3); the class definition runs before the first.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"class", "init 2", "init 3"}));
    EXPECT_EQ(list.calls, (std::vector<std::string>{"place 5 3", "remove 7"}));
    EXPECT_EQ(host.Count("SetBackgroundColour"), 1);
    EXPECT_EQ(host.Count("StartSound"), 1);

    // Emptying the log first means that any line found afterwards comes from a repeat. Frame 0 is
    // entered as well, since it holds the init action controls themselves.
    gCalls.clear();
    root->timeline->doFrameControls(&list, clip.holder, 1, root);
    root->timeline->doFrameControls(&list, clip.holder, 0, root);
    EXPECT_TRUE(gCalls.empty()) << "each init action runs once per loaded image";
    EXPECT_EQ(host.Count("SetBackgroundColour"), 1) << "the background is set once";

    // Frame actions are queued, not run, by entering a frame.
    root->timeline->queueFrameActions(clip.holder, 1);
    EXPECT_TRUE(gCalls.empty());
    scope.pool->runActions();
    EXPECT_EQ(gCalls, std::vector<std::string>{"frame 1"});
    // Unlike queueFrameActions, this runs the actions at once: the log grows to two lines without
    // another run of the pool.
    root->timeline->runFrameActions(clip.holder, 1);
    EXPECT_EQ(gCalls.size(), 2u);
    file.Reset();
    Drop(log);
}

// Applies three frames in turn to one pseudo display list, as a seek does, without creating any
// instances. The frames place, move and remove the object at depth 1.
TEST(VexMovieTimeline, SeekingMergesMovesIntoTheEntryAtTheirDepth) {
    support::VexTestRuntime runtime;
    support::VexScriptRunner runner(runtime);
    vexmovie::Movie movie;
    movie.characters.resize(2);
    movie.characters[0].kind = kVexCharacterMovie;
    movie.characters[1] = support::RectangleShape(0, 0, 1, 1, 0xFFFFFFFFu);
    movie.characters[0].frames.resize(3);
    vexmovie::Control place;
    place.type = kVexControlPlaceObject;
    place.place.flags = kVexPlaceHasCharacter;
    place.place.depth = 1;
    place.place.character = 1;
    // The copy keeps the depth, which is what ties the move to the placed object. Its flags are
    // replaced, so it brings a matrix but no character, and the entry must keep the character from
    // frame 0.
    vexmovie::Control move = place;
    move.place.flags = kVexPlaceMove | kVexPlaceHasMatrix;
    move.place.character = -1;
    move.place.matrix.tx = 25.0f;
    movie.characters[0].frames[0].controls.push_back(place);
    movie.characters[0].frames[1].controls.push_back(move);
    movie.characters[0].frames[2].controls.push_back({kVexControlRemoveObject, "", "", {}, 1});
    const vexmovie::Images images = support::WriteMovie(movie);
    VexCharacterAnimation animation;
    std::string error;
    ASSERT_TRUE(animation.Parse(support::View(images.vex), support::View(images.constants), &error))
        << error;
    ASSERT_TRUE(animation.Resolve(nullptr, nullptr, &error)) << error;
    VexMovie& timeline = *animation.Root()->timeline;
    VexPseudoDisplayList pseudo;
    timeline.DoTemporaryFrameControls(&pseudo, 0, animation.Root());
    timeline.DoTemporaryFrameControls(&pseudo, 1, animation.Root());
    const VexPseudoDisplayList::Entry* entry = pseudo.Find(1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->character, animation.Character(1));
    EXPECT_EQ(entry->frame, 0) << "a move keeps the entry that placed the object";
    EXPECT_EQ(entry->matrix.tx, 25.0f);
    // The flags of both controls are combined, so the entry reads as a placement that also carries
    // the moved matrix.
    EXPECT_EQ(entry->flags, kVexPlaceHasCharacter | kVexPlaceMove | kVexPlaceHasMatrix);
    timeline.DoTemporaryFrameControls(&pseudo, 2, animation.Root());
    // Find still returns an entry after the removal, so callers have to test its control as well
    // as the pointer.
    ASSERT_NE(pseudo.Find(1), nullptr);
    EXPECT_EQ(pseudo.Find(1)->control, nullptr) << "a remove leaves an emptied depth";
    // Pairs with Resolve above. The timeline reference and the entries point into the animation
    // and mustn't outlive it.
    animation.Unresolve();
}

}  // namespace
