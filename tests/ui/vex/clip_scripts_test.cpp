// Scripts acting on display objects: their built-in members and methods,
// the timeline, property, clone, drag, URL and trace opcodes, the global
// functions, and class Key.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "running_runtime.h"
#include "ui/vex/VexActionQueueC.h"
#include "ui/vex/VexAnimationPoolData.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexCharacterInst.h"
#include "ui/vex/VexInput.h"
#include "ui/vex/VexLoader.h"
#include "ui/vex/VexMovie.h"
#include "ui/vex/VexRuntime.h"
#include "ui/vex/VexUserFunctions.h"

namespace {

using namespace vextest;

constexpr int kDepth = VexCIH::kScriptDepthBase;

// Script pieces.
std::string Get(const std::string& path) {
    return "Push \"" + path + "\"\nGetVariable\n";
}
std::string Member(const std::string& object, const std::string& name) {
    return Get(object) + "Push \"" + name + "\"\nGetMember\n";
}
// Pushes call arguments, the last first: literals, or "@name" for the
// value of a variable; then their count.
std::string PushArgs(const std::vector<std::string>& args) {
    std::string text;
    for (size_t i = args.size(); i-- > 0;) {
        text += args[i][0] == '@' ? Get(args[i].substr(1)) : "Push " + args[i] + "\n";
    }
    return text + "Push " + std::to_string(args.size()) + "\n";
}
// Calls object.method with the arguments (first first).
std::string Method(const std::string& object, const std::string& method,
                   const std::vector<std::string>& args = {}) {
    return PushArgs(args) + Get(object) + "Push \"" + method + "\"\nCallMethod\n";
}
std::string LogTop() {
    return "Push 1, \"log\"\nCallFunction\nPop\n";
}
std::string SetMember(const std::string& object, const std::string& name,
                      const std::string& literal) {
    return Get(object) + "Push \"" + name + "\", " + literal + "\nSetMember\n";
}

enum Characters { kShape = 1, kTen = 2, kField = 3, kFont = 4, kCount = 5 };

// A root with two 10-frame clips "a" (at 100, 100) and "b" (at 300, 300)
// of a 10 × 10 shape, and two fields "t1" and "t2" of one edit text bound
// to "title"; the clip is exported as "tenLib".
vexmovie::Movie ScriptMovie(int version = 6) {
    vexmovie::Movie movie = MovieWith(1, 1);
    movie.version = version;
    movie.characters.resize(kCount);
    vexmovie::Character& ten = movie.characters[kTen];
    ten.kind = kVexCharacterSprite;
    ten.frames.resize(10);
    ten.frames[0].controls = {Place(1, kShape)};
    vexmovie::Control label;
    label.type = kVexControlFrameLabel;
    label.label = "mid";
    ten.frames[3].controls = {label};
    vexmovie::Character& field = movie.characters[kField];
    field.kind = kVexCharacterEditText;
    field.bounds = {0, 0, 100, 20};
    field.fontIndex = kFont;
    field.variable = "title";
    vexmovie::Character& font = movie.characters[kFont];
    font.kind = kVexCharacterFont;
    font.name = "Normal";
    movie.exports.push_back({"tenLib", kTen});
    vexmovie::Control a = Place(1, kTen, "a");
    a.place.matrix.tx = a.place.matrix.ty = 100.0f;
    vexmovie::Control b = Place(2, kTen, "b");
    b.place.matrix.tx = b.place.matrix.ty = 300.0f;
    movie.characters[0].frames[0].controls = {a, b, Place(3, kField, "t1"), Place(4, kField, "t2")};
    return movie;
}

class ClipScripts : public RunningRuntime {
protected:
    void SetUp() override {
        RunningRuntime::SetUp();
        printLog.clear();
    }
    void TearDown() override {
        scripts.clear();
        RunningRuntime::TearDown();
    }
    void Start(int version = 6) {
        Load(ScriptMovie(version));
        VexUpdate(0);
        root = Level(0);
        ASSERT_NE(root, nullptr);
        gLog.clear();
    }
    // Runs `text` as one action of the root (or `clip`).
    void Run(const std::string& text, VexCIH* clip = nullptr, int version = 6) {
        scripts.push_back(std::make_unique<support::VexScript>(text + "End", version));
        ASSERT_TRUE(scripts.back()->ok) << scripts.back()->error;
        VexRunStreamEntry(scripts.back()->Begin(), clip != nullptr ? clip : root);
    }
    // The type of the expression's value ("undefined" logs as empty text).
    std::string TypeOf(const std::string& expression) { return Eval(expression + "TypeOf\n"); }
    std::string Eval(const std::string& expression) {
        gLog.clear();
        Run(expression + LogTop());
        return gLog.empty() ? "<nothing>" : gLog.back().substr(4);
    }
    VexCIH* Named(const char* name) {
        const JXStringC key(name);
        VexValue* v = root->getNativeHash()->Lookup(&key);
        return v != nullptr && v->isCIH() ? static_cast<VexCIH*>(v) : nullptr;
    }
    static VexCharacterSpriteInstBase* Sprite(VexCIH* clip) {
        return dynamic_cast<VexCharacterSpriteInstBase*>(clip->GetInstance());
    }
    static VexCharacterTextInst* Field(VexCIH* holder) {
        return dynamic_cast<VexCharacterTextInst*>(holder->GetInstance());
    }
    static bool Playing(VexCIH* clip) {
        return (Sprite(clip)->flags & VexCharacterSpriteInstBase::kPlayingFlag) != 0;
    }

    VexCIH* root = nullptr;
    std::vector<std::unique_ptr<support::VexScript>> scripts;
};

// ---------------------------------------------------------------------------
// Members.

TEST_F(ClipScripts, PropertiesPathsAndGlobalsReadThroughTheHolder) {
    Start();
    EXPECT_EQ(Eval(Member("a", "_x")), "100");
    EXPECT_EQ(Eval(Member("a", "_currentframe")), "1");
    EXPECT_EQ(Eval(Member("a", "_totalframes")), "10");
    EXPECT_EQ(Eval(Member("a", "_name")), "a");
    EXPECT_EQ(Eval(Member("a", "_target")), "/a");
    EXPECT_EQ(Eval(Member("a", "_url")), "_level0.a");
    EXPECT_EQ(Eval(Member("a", "_visible")), "true");
    // Writes go through the property rules; undefined is refused and
    // becomes an ordinary member.
    Run(SetMember("a", "_alpha", "50"));
    EXPECT_EQ(Eval(Member("a", "_alpha")), "50");
    Run(SetMember("a", "_x", "undefined"));
    EXPECT_EQ(Named("a")->matrix.tx, 100.0f);
    // "_xmouse" is not built in: only an ordinary member answers.
    EXPECT_EQ(TypeOf(Member("a", "_xmouse")), "undefined");
    Run(SetMember("a", "_xmouse", "7"));
    EXPECT_EQ(Eval(Member("a", "_xmouse")), "7");
    // The shared global functions answer through any clip.
    EXPECT_EQ(Eval(Method("a", "isNaN", {"\"x\""})), "true");
}

TEST_F(ClipScripts, TextFieldMembers) {
    Start();
    VexCIH* t1 = Named("t1");
    ASSERT_NE(t1, nullptr);
    VexCharacterTextInst* field = Field(t1);
    ASSERT_NE(field, nullptr);

    struct AutoSize {
        const char* written;
        const char* read;
    };
    for (const AutoSize& c : {AutoSize{"\"LEFT\"", "left"}, AutoSize{"\"false\"", "none"},
                              AutoSize{"\"Center\"", "center"}, AutoSize{"\"bogus\"", "center"},
                              AutoSize{"true", "left"}}) {
        Run(SetMember("t1", "autoSize", c.written));
        EXPECT_EQ(Eval(Member("t1", "autoSize")), c.read) << c.written;
    }

    // Scroll is kept within 1 ... maxscroll.
    field->changes = VexCharacterTextInst::kStringCurrent;
    field->maxscroll = 3;
    Run(SetMember("t1", "scroll", "0"));
    EXPECT_EQ(field->scroll, 1);
    Run(SetMember("t1", "scroll", "99"));
    EXPECT_EQ(field->scroll, 3);
    EXPECT_EQ(field->changes, 0x204u);

    // Multiline is a word of the character every field of it shares.
    Run(SetMember("t1", "multiline", "1"));
    EXPECT_EQ(Eval(Member("t2", "multiline")), "true");

    // Colours keep an opaque alpha and read without it.
    Run(SetMember("t1", "backgroundColor", "255"));
    EXPECT_EQ(field->backgroundColour, 0xFF0000FFu);
    EXPECT_EQ(Eval(Member("t1", "backgroundColor")), "255");

    // Text writes go back into the bound variable.
    Run(SetMember("t1", "text", "\"hello\""));
    EXPECT_EQ(Eval(Get("title")), "hello");
    EXPECT_EQ(Eval(Member("t2", "text")), "hello");
    EXPECT_EQ(Eval(Member("t1", "type")), "dynamic");
    EXPECT_EQ(Eval(Member("t1", "length")), "5");

    // A negative width changes nothing; undefined is not handled.
    const float width = field->bounds.right - field->bounds.left;
    Run(SetMember("t1", "_width", "-3"));
    EXPECT_EQ(field->bounds.right - field->bounds.left, width);
    Run(SetMember("t1", "_width", "40"));
    EXPECT_EQ(field->bounds.right - field->bounds.left, 40.0f);
}

TEST_F(ClipScripts, EventHandlersJoinAndLeaveTheMouseListenerSet) {
    Start();
    VexCIH* a = Named("a");
    ASSERT_NE(a, nullptr);
    const std::string handler = "DefineFunction \"\" () fEnd\nfEnd:\n";
    Run(Get("a") + "Push \"onPress\"\n" + handler + "SetMember\n");
    EXPECT_TRUE(gpPool->mClipEventSet.Contains(a));
    EXPECT_TRUE(a->HasEvent(0x400));
    Run(SetMember("a", "onPress", "undefined"));
    EXPECT_FALSE(gpPool->mClipEventSet.Contains(a));
    EXPECT_FALSE(a->HasEvent(0x400));

    // Focus handlers are ordinary members without an event bit.
    Run(Get("a") + "Push \"onKillFocus\"\n" + handler + "SetMember\n");
    EXPECT_EQ(a->getNativeHash()->GetEventFlags(), 0u);
    EXPECT_FALSE(gpPool->mClipEventSet.Contains(a));
    EXPECT_EQ(Eval(Get("a") + "Push \"onKillFocus\"\nGetMember\nTypeOf\n"), "function");
}

// ---------------------------------------------------------------------------
// Methods.

TEST_F(ClipScripts, FrameControlMethods) {
    Start();
    VexCIH* a = Named("a");
    Sprite(a)->flags &= ~VexCharacterSpriteInstBase::kPlayingFlag;
    struct Step {
        std::string call;
        int32_t frame;
        bool playing;
    };
    const Step steps[] = {
        {Method("a", "gotoAndStop", {"3"}), 2, false},
        {Method("a", "gotoAndStop", {"0"}), 2, false},            // frame -1: nothing
        {Method("a", "gotoAndStop", {"\"nowhere\""}), 2, false},  // no such label
        {Method("a", "gotoAndPlay", {"\"mid\""}), 3, true},
        {Method("a", "stop"), 3, false},
        {Method("a", "gotoAndPlay", {"100"}), 3, true},  // past the end: only plays
        {Method("a", "nextFrame"), 4, false},
        {Method("a", "prevFrame"), 3, false},
        {Method("a", "play"), 3, true},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        Run(steps[i].call + "Pop\n");
        EXPECT_EQ(Sprite(a)->currentFrame, steps[i].frame) << "step " << i;
        EXPECT_EQ(Playing(a), steps[i].playing) << "step " << i;
    }
}

TEST_F(ClipScripts, ScriptMadeObjectsLiveAtScriptDepths) {
    Start();
    EXPECT_EQ(Eval(Method("_level0", "attachMovie", {"\"TENLIB\"", "\"n\"", "5"}) +
                   "Push \"_name\"\nGetMember\n"),
              "n");
    EXPECT_EQ(Eval(Method("n", "getDepth")), "5");
    VexCIH* made = Child(root, kDepth + 5);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name, "n");
    EXPECT_EQ(FrameOf(made), 0) << "ticked at once";
    EXPECT_EQ(TypeOf(Method("_level0", "attachMovie", {"\"missing\"", "\"m\"", "6"})), "undefined");

    // An empty clip stays on its own frame 0 and owns its record.
    Run(Method("_level0", "createEmptyMovieClip", {"\"e\"", "7"}) + "Pop\n");
    VexCIH* empty = Child(root, kDepth + 7);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(Sprite(empty)->ownsCharacter, 1);
    EXPECT_NE(empty->GetInstance()->ownedCharacter, nullptr);
    EXPECT_EQ(TypeOf(Method("_level0", "createEmptyMovieClip", {"\"e\"", "7", "1"})), "undefined");

    // Text fields need exactly six arguments.
    Run(Method("_level0", "createTextField", {"\"f\"", "8", "1", "2", "30"}) + "Pop\n");
    EXPECT_EQ(Child(root, kDepth + 8), nullptr);
    Run(Method("_level0", "createTextField", {"\"f\"", "8", "11", "12", "30", "40"}) + "Pop\n");
    VexCIH* field = Child(root, kDepth + 8);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->matrix.tx, 11.0f);
    EXPECT_EQ(field->matrix.ty, 12.0f);
    EXPECT_EQ(Field(field)->fontSize, 12.0f);
    EXPECT_EQ(Field(field)->bounds.right, 30.0f);
    EXPECT_EQ(Field(field)->fontIndex, kFont) << "the movie's first font";
    EXPECT_FALSE(field->IsScriptControlled());

    // A copy of an empty clip gets its own record: removing the original
    // leaves the copy whole.
    Run(Method("e", "duplicateMovieClip", {"\"e2\"", "9"}) + "Pop\n");
    VexCIH* copy = Child(root, kDepth + 9);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->GetInstance()->character, empty->GetInstance()->character);
    Run(Method("e", "removeMovieClip") + "Pop\n");
    EXPECT_EQ(Child(root, kDepth + 7), nullptr);
    VexRender();
    EXPECT_EQ(Eval(Member("e2", "_totalframes")), "0");
}

TEST_F(ClipScripts, SwapDepthsExchangesSiblingsAndRelinksThem) {
    Start();
    VexCIH* a = Named("a");
    VexCIH* b = Named("b");
    Run(Method("a", "swapDepths", {"\"b\""}) + "Pop\n");
    EXPECT_EQ(a->depth, 1) << "a string does nothing";
    Run(Method("a", "swapDepths", {"@b"}) + "Pop\n");
    EXPECT_EQ(a->depth, 2);
    EXPECT_EQ(b->depth, 1);
    EXPECT_EQ(Depths(root), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(Child(root, 1), b);
    EXPECT_EQ(Child(root, 2), a);
    // A free script depth moves the clip alone.
    Run(Method("a", "swapDepths", {"3"}) + "Pop\n");
    EXPECT_EQ(Child(root, kDepth + 3), a);
    EXPECT_EQ(Eval(Method("a", "getDepth")), "3");
    // The list still holds one reference each: removing both is clean.
    Run(Method("a", "removeMovieClip") + "Pop\n" + Method("b", "removeMovieClip") + "Pop\n");
    EXPECT_EQ(Depths(root), (std::vector<int32_t>{3, 4}));
}

TEST_F(ClipScripts, BoundsHitTestsAndLocalToGlobal) {
    Start();
    EXPECT_EQ(Eval(Method("a", "getBounds") + "Push \"xMin\"\nGetMember\n"), "0");
    EXPECT_EQ(Eval(Method("a", "getBounds") + "Push \"xMax\"\nGetMember\n"), "10");
    EXPECT_EQ(TypeOf(Method("a", "getBounds", {"\"x\"", "1"})), "undefined");
    EXPECT_EQ(Eval(Method("a", "hitTest", {"105", "105"})), "1");
    EXPECT_EQ(Eval(Method("a", "hitTest", {"110", "110"})), "1") << "edges count";
    EXPECT_EQ(Eval(Method("a", "hitTest", {"111", "105"})), "0");
    EXPECT_EQ(Eval(Method("a", "hitTest", {"@b"})), "0");
    // A rotated clip answers for its axis-aligned box in its parent: turned
    // by 45 degrees the square spans x 92.9 ... 107.1, y 100 ... 114.1, and
    // (106, 101) lies outside the square but inside that box.
    Run(SetMember("a", "_rotation", "45"));
    EXPECT_EQ(Eval(Method("a", "hitTest", {"106", "101"})), "1");
    EXPECT_EQ(Eval(Method("a", "hitTest", {"108", "101"})), "0");
    EXPECT_EQ(Eval(Method("a", "hitTest", {"100", "99"})), "0");
    Run(SetMember("a", "_rotation", "0"));

    Run("Push \"p\", 0, \"Object\"\nNewObject\nSetVariable\n" + SetMember("p", "x", "2") +
        SetMember("p", "y", "3") + Method("a", "localToGlobal", {"@p"}) + "Pop\n");
    EXPECT_EQ(Eval(Member("p", "x")), "102");
    EXPECT_EQ(Eval(Member("p", "y")), "103");
    Run(SetMember("p", "x", "\"text\"") + Method("a", "localToGlobal", {"@p"}) + "Pop\n");
    EXPECT_EQ(Eval(Member("p", "y")), "103") << "a point without numbers stays";
}

TEST_F(ClipScripts, LoadMovieNeedsTheMovieEnding) {
    Start();
    Run(Method("a", "loadMovie", {"\"menu.txt\""}) + "Pop\n");
    Run(Method("b", "loadMovie", {"\"menu.SWF\""}) + "Pop\n");
    VexUpdate(0);
    EXPECT_FALSE(VexRuntimeLoader()->findFile("menu.txt"));
    EXPECT_FALSE(VexRuntimeLoader()->findFile("menu.SWF"));
    EXPECT_TRUE(VexRuntimeLoader()->findFile("menu"));
}

TEST_F(ClipScripts, TextFormatsCombineStylesAndMarkChanges) {
    Start();
    VexCharacterTextInst* field = Field(Named("t1"));
    EXPECT_EQ(Eval(Method("t1", "getNewTextFormat") + "Push \"font\"\nGetMember\n"), "Normal");
    EXPECT_EQ(Eval(Method("t1", "getTextFormat") + "Push \"size\"\nGetMember\n"), "12");
    field->changes = VexCharacterTextInst::kStringCurrent;
    // new TextFormat(font, size, colour, bold)
    Run("Push \"tf\", true, 255, 20, \"Big\", 4, \"TextFormat\"\nNewObject\nSetVariable\n" +
        Method("t1", "setTextFormat", {"@tf"}) + "Pop\n");
    EXPECT_EQ(field->fontSize, 20.0f);
    EXPECT_EQ(field->changes, 0x10404u | 0x10004u) << "colour and size changes, layout again";
    EXPECT_EQ(Eval(Method("t1", "getTextFormat") + "Push \"bold\"\nGetMember\n"), "true");
    // A later format without bold keeps it on.
    Run("Push \"plain\", 0, \"TextFormat\"\nNewObject\nSetVariable\n" +
        Method("t1", "setTextFormat", {"@plain"}) + "Pop\n");
    EXPECT_EQ(Eval(Method("t1", "getTextFormat") + "Push \"bold\"\nGetMember\n"), "true");
}

// ---------------------------------------------------------------------------
// Opcodes.

TEST_F(ClipScripts, TimelineOpcodesPickTheirClip) {
    Start();
    VexCIH* a = Named("a");
    Sprite(root)->flags |= VexCharacterSpriteInstBase::kPlayingFlag;
    Sprite(a)->flags &= ~VexCharacterSpriteInstBase::kPlayingFlag;
    Run("SetTarget \"a\"\nStop\nPlay\nSetTarget \"\"\n");
    EXPECT_FALSE(Playing(root)) << "Stop acts on the stream's own target";
    EXPECT_TRUE(Playing(a)) << "Play acts on the with object";

    Run("Push 4\nGotoFrame2 0\n", a);
    EXPECT_EQ(Sprite(a)->currentFrame, 4);
    Run("Push \"mid\"\nGotoFrame2 1\n", a);
    EXPECT_EQ(Sprite(a)->currentFrame, 3);
    EXPECT_TRUE(Playing(a));
    Run("GotoFrame 6\n", a);
    EXPECT_EQ(Sprite(a)->currentFrame, 6);
    EXPECT_FALSE(Playing(a));
    Run("GotoLabel \"mid\"\nNextFrame\n", a);
    EXPECT_EQ(Sprite(a)->currentFrame, 4);
}

TEST_F(ClipScripts, PropertyOpcodesCloneAndRemove) {
    Start();
    EXPECT_EQ(Eval("Push \"a\", 13\nGetProperty\n"), "a");
    EXPECT_EQ(Eval("Push \"a\", 11\nGetProperty\n"), "/a");
    EXPECT_EQ(TypeOf("Push \"a\", 99\nGetProperty\n"), "undefined");
    Run("Push \"a\", 0, 42\nSetProperty\n");
    EXPECT_EQ(Named("a")->matrix.tx, 42.0f);
    EXPECT_TRUE(Named("a")->IsScriptControlled());

    // A level root has no parent to place a copy into.
    Run("Push \"_level0\", \"copy\", 7\nCloneSprite\n");
    EXPECT_EQ(Child(root, 7), nullptr);
    Run("Push \"a\", \"copy\", 7\nCloneSprite\n");
    VexCIH* copy = Child(root, 7);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->matrix.tx, 42.0f);
    EXPECT_EQ(Eval("Push \"copy\"\nTargetPath\n"), "_level0.copy");
    Run("Push \"copy\"\nRemoveSprite\n");
    EXPECT_EQ(Child(root, 7), nullptr);
    EXPECT_EQ(TypeOf("Push 3\nTargetPath\n"), "undefined");
    EXPECT_EQ(TypeOf("Push 0, \"Object\"\nNewObject\nTargetPath\n"), "string")
        << "an object that is not a clip has an empty path";
    EXPECT_EQ(Eval("Push 0, \"Object\"\nNewObject\nTargetPath\n"), "");
}

VexValue* PointerZero(const char*) {
    return VexInteger::Create(0);
}
VexValue* PointerFive(const char*) {
    return VexInteger::Create(5);
}

TEST_F(ClipScripts, DraggingPopsItsOperandsAndFindsTheDropTarget) {
    Start();
    gVexFuncs.GetExternVariable = PointerZero;
    VexCIH* b = Named("b");
    // Without constraint three values go; the marker below stays.
    Run("Push \"marker\", 0, 1, \"b\"\nStartDragMovie\n" + LogTop());
    EXPECT_EQ(gLog, (std::vector<std::string>{"log marker"}));
    EXPECT_EQ(gpPool->Pointer(0).dragged, b);
    EXPECT_EQ(gpPool->Pointer(0).dragLeft, -9999.0f);
    gLog.clear();
    Run("Push \"marker\", 1, 2, 3, 4, 1, 1, \"b\"\nStartDragMovie\n" + LogTop());
    EXPECT_EQ(gLog, (std::vector<std::string>{"log marker"}));
    EXPECT_EQ(gpPool->Pointer(0).dragLeft, 1.0f);
    EXPECT_EQ(gpPool->Pointer(0).dragTop, 2.0f);
    EXPECT_EQ(gpPool->Pointer(0).dragRight, 3.0f);
    EXPECT_EQ(gpPool->Pointer(0).dragBottom, 4.0f);

    // Dropped over its sibling below.
    Run(SetMember("b", "_x", "105") + SetMember("b", "_y", "105") + "StopDragMovie\n");
    EXPECT_EQ(gpPool->Pointer(0).dragged, nullptr);
    EXPECT_EQ(Eval(Member("b", "_droptarget")), "a");

    // A pointer the pool does not have drags nothing.
    gVexFuncs.GetExternVariable = PointerFive;
    Run("Push 0, 1, \"b\"\nStartDragMovie\n");
    EXPECT_EQ(gpPool->Pointer(0).dragged, nullptr);
    EXPECT_EQ(gpPool->Pointer(1).dragged, nullptr);
    gVexFuncs.GetExternVariable = nullptr;
}

std::vector<std::string> gCommands;

TEST_F(ClipScripts, UrlsReachTheHostOrTheLinker) {
    Start();
    gCommands.clear();
    gVexFuncs.Command = [](const char* command, const char* argument) {
        gCommands.push_back(std::string(command) + "|" + argument);
    };
    Run("GetUrl \"FSCommand:quit\" \"now\"\n");
    Run("Push \"FSCommand:save\", \"slot1\"\nGetUrl2\n");
    EXPECT_EQ(gCommands, (std::vector<std::string>{"quit|now", "save|slot1"}));

    // A URL longer than the console's buffer is ignored.
    const std::string longUrl(300, 'x');
    Run("GetUrl \"" + longUrl + ".swf\" \"_level1\"\n");
    Run("GetUrl \"menu.SWF\" \"_level2\"\n");
    // The stack form loads by name too: the URL below, the target on top.
    Run("Push \"options.swf\", \"_level3\"\nGetUrl2\n");
    VexUpdate(0);
    EXPECT_FALSE(VexRuntimeLoader()->findFile(longUrl.c_str()));
    EXPECT_TRUE(VexRuntimeLoader()->findFile("menu"));
    EXPECT_TRUE(VexRuntimeLoader()->findFile("options"));
    gVexFuncs.Command = nullptr;
}

TEST_F(ClipScripts, TraceFollowsTheVersionForUndefined) {
    Start();
    Run("Push 5\nTrace\nPush undefined\nTrace\n", nullptr, 6);
    EXPECT_EQ(printLog, "VexTrace: 5\nVexTrace: \n");
    printLog.clear();
    Run("Push undefined\nTrace\n", nullptr, 7);
    EXPECT_EQ(printLog, "VexTrace: undefined\n");
}

// ---------------------------------------------------------------------------
// Global functions.

std::string Call(const std::string& function, const std::vector<std::string>& args) {
    return PushArgs(args) + "Push \"" + function + "\"\nCallFunction\n";
}

TEST_F(ClipScripts, BooleanEscapeAndUnescape) {
    Start();
    struct Case {
        std::string argument;
        const char* result;
    };
    for (const Case& c : {Case{"\"0\"", "false"}, Case{"\"3\"", "true"}, Case{"\"abc\"", "false"},
                          Case{"true", "true"}, Case{"0.0", "false"}, Case{"undefined", "false"},
                          Case{"@a", "true"}}) {
        EXPECT_EQ(Eval(Call("Boolean", {c.argument})), c.result) << c.argument;
    }
    EXPECT_EQ(TypeOf(Call("Boolean", {})), "undefined");
    EXPECT_EQ(Eval(Call("escape", {"\"a b\""})), "a%20b");
    EXPECT_EQ(Eval("Push 10, 1, \"String\"\nGetVariable\nPush \"fromCharCode\"\nCallMethod\n"
                   "Push 1, \"escape\"\nCallFunction\n"),
              "%A");
    EXPECT_EQ(Eval(Call("escape", {"\"\xC3\xA9-\""})), "%C3%A9%2D");
    EXPECT_EQ(Eval(Call("unescape", {"\"a%20b+c\""})), "a b c");
    EXPECT_EQ(Eval(Call("escape", {"5"})), "") << "only strings are escaped";
    EXPECT_EQ(TypeOf(Call("ASSetPropFlags", {"1", "2"})), "undefined");
}

VexValue* Reply(const char*) {
    return VexString::Create("a=1&b=x%20y&c&d=2");
}

TEST_F(ClipScripts, LoadVariablesStopsAtAPairWithoutEquals) {
    Start();
    gVexFuncs.LoadVariables = Reply;
    Run(Method("a", "loadVariables", {"\"vars.txt\""}) + "Pop\n");
    EXPECT_EQ(Eval(Member("a", "a")), "1");
    EXPECT_EQ(Eval(Member("a", "b")), "x y");
    EXPECT_EQ(TypeOf(Member("a", "d")), "undefined");
    // The opcode form loads into the target it names.
    Run("Push \"vars.txt\", \"b\"\nGetUrl2\n");
    EXPECT_EQ(Eval(Member("b", "b")), "x y");
    gVexFuncs.LoadVariables = nullptr;
}

TEST_F(ClipScripts, IntervalTimers) {
    Start();
    EXPECT_EQ(Eval(Call("setInterval", {"undefined"})), "0");
    EXPECT_EQ(gpPool->ActiveTimerCount(), 0);

    // setInterval(obj, "tick", 100, 1, 2): obj.tick(1, 2) on each firing.
    Run(R"(Push "obj", 0, "Object"
NewObject
SetVariable
Push "obj"
GetVariable
Push "tick"
DefineFunction "" (x, y) tickEnd
PushStringGetVar "y"
PushStringGetVar "x"
Push 2, "log"
CallFunction
Pop
tickEnd:
SetMember
)" + Call("setInterval", {"@obj", "\"tick\"", "100", "1", "2"}) +
        "Push \"id\"\nStackSwap\nSetVariable\n");
    ASSERT_EQ(gpPool->ActiveTimerCount(), 1);
    gLog.clear();
    for (int i = 0; i < 7; ++i) {
        VexUpdate(33);
    }
    EXPECT_EQ(gLog, (std::vector<std::string>{"log 1 2", "log 1 2"}));
    Run(Call("clearInterval", {"999"}) + "Pop\n" + Call("clearInterval", {"-1"}) + "Pop\n");
    EXPECT_EQ(gpPool->ActiveTimerCount(), 1) << "no such timer";
    Run(Call("clearInterval", {"@id"}) + "Pop\n");
    EXPECT_EQ(gpPool->ActiveTimerCount(), 0);
    // A member that is not there makes no timer.
    EXPECT_EQ(Eval(Call("setInterval", {"@obj", "\"nothing\"", "100"})), "64");
    EXPECT_EQ(gpPool->ActiveTimerCount(), 0);

    // Every timer busy: the answer is the capacity, a number naming none.
    for (int i = 0; i < 64; ++i) {
        ASSERT_GE(gpPool->AddIntervalTimer(gpCBisNaN, 1000.0f, nullptr, {}), 0);
    }
    EXPECT_EQ(Eval(Call("setInterval", {"@isNaN", "100"})), "64");
}

// ---------------------------------------------------------------------------
// Key.

class KeyScripts : public ClipScripts {
protected:
    // A key listener "k" whose onKeyDown logs `expression`.
    void Listen(const std::string& expression) {
        Run(R"(Push "k", 0, "Object"
NewObject
SetVariable
Push "k"
GetVariable
Push "onKeyDown"
DefineFunction "" () downEnd
)" + expression +
            LogTop() +
            R"(downEnd:
SetMember
Push "k"
GetVariable
Push 1, "Key"
GetVariable
Push "addListener"
CallMethod
Pop
)");
    }
};

TEST_F(KeyScripts, CodesAndControllersOfTheEventBeingHandled) {
    Start();
    Listen(Method("Key", "getCode"));
    struct Case {
        int type;
        const char* code;
    };
    for (const Case& c : {Case{97, "65"}, Case{14, "38"}, Case{300, "300"}, Case{7, "-1"}}) {
        gLog.clear();
        VexAddToInputQueue(c.type, kVexInputPress, 4);
        VexUpdate(33);
        VexUpdate(33);
        EXPECT_EQ(gLog, (std::vector<std::string>{std::string("log ") + c.code})) << c.type;
        VexFlushInputQueue();
        VexAddToInputQueue(c.type, kVexInputRelease, 4);
        VexUpdate(33);
    }
    Run(Method("Key", "removeListener", {"@k"}) + LogTop());
    EXPECT_EQ(gLog.back(), "log true");

    Listen(Method("Key", "getController"));
    gLog.clear();
    VexAddToInputQueue(65, kVexInputPress, 4);
    VexUpdate(33);
    VexUpdate(33);
    EXPECT_EQ(gLog, (std::vector<std::string>{"log 0"}));
    EXPECT_EQ(Eval(Member("Key", "UP")), "38");
    EXPECT_EQ(Eval(Method("Key", "isToggled", {"1"})), "false");
}

TEST_F(KeyScripts, StickInfoOutsideAnEventHasOnlyTheController) {
    Start();
    EXPECT_EQ(Eval(Method("Key", "getAnalogStickInfo") + "Push \"controller\"\nGetMember\n"), "-4");
    EXPECT_EQ(TypeOf(Method("Key", "getAnalogStickInfo") + "Push \"fXAxisValue\"\nGetMember\n"),
              "undefined");
    Listen(Method("Key", "getAnalogStickInfo") + "Push \"fXAxisValue\"\nGetMember\n");
    gLog.clear();
    VexAddToInputAnalogQueue({0.5f, -0.25f, 5, kVexInputStickLeft});
    VexUpdate(33);
    VexUpdate(33);
    EXPECT_EQ(gLog, (std::vector<std::string>{"log 0.500000"}));
}

TEST_F(KeyScripts, AFullListenerSetRefusesTheNextListener) {
    Start();
    const uint32_t capacity = VexGetInitParms().nListenerSetSize;
    std::vector<VexObject*> fillers;
    for (uint32_t i = 0; i < capacity; ++i) {
        fillers.push_back(VexCreateObject(8));
        ASSERT_TRUE(gpPool->mKeyListeners.Add(fillers.back()));
    }
    Listen("Push 1\n");
    const JXStringC name("k");
    VexValue* k = gpGlobalGlobalObject->GetHash().Lookup(&name);
    if (k == nullptr) {
        k = root->getNativeHash()->Lookup(&name);
    }
    ASSERT_NE(k, nullptr);
    EXPECT_FALSE(gpPool->mKeyListeners.Contains(k));
    EXPECT_EQ(gpPool->mKeyListeners.Count(), capacity);
}

}  // namespace

// ---------------------------------------------------------------------------
// Movies loaded into clips.

namespace {

// A one-frame movie showing shape 1 whose first frame gives its clip an
// onEnterFrame that logs `tag` and, when `keep`, keeps a function that logs
// "kept `tag`" where the clip's movie cannot take it away, as "_level0.kept".
enum class Keep { kNothing, kFunction };
vexmovie::Movie TaggedMovie(const std::string& tag, Keep keep = Keep::kFunction) {
    vexmovie::Movie movie = MovieWith(1, 1);
    std::string script = "Push \"onEnterFrame\"\nDefineFunction \"\" () e\nPush \"" + tag +
                         "\", 1, \"log\"\nCallFunction\nPop\ne:\nSetVariable\n";
    if (keep == Keep::kFunction) {
        script += "Push \"_level0.kept\"\nDefineFunction \"\" () k\nPush \"kept " + tag +
                  "\", 1, \"log\"\nCallFunction\nPop\nk:\nSetVariable\n";
    }
    movie.characters[0].frames[0].controls = {Place(1, 1), Action(script + "End")};
    return movie;
}

class LoadedClips : public ClipScripts {
protected:
    // Asks `clip` to load the movie `name` (through its loadMovie) and
    // completes the host's read.
    void LoadInto(const std::string& clip, const vexmovie::Movie& movie, const std::string& name) {
        images.push_back(support::WriteMovie(movie));
        Run(Method(clip, "loadMovie", {"\"" + name + ".swf\""}) + "Pop\n");
        VexUpdate(33);
        VexSharedPtr<VexFile> file = VexRuntimeLoader()->findFile(name.c_str());
        ASSERT_TRUE(file) << name;
        VexRuntimeLoader()->CompleteLoad(file.Get(), View(images.back().vex),
                                         View(images.back().constants), nullptr);
    }
    // The log of `updates` frames.
    std::vector<std::string> Frames(int updates) {
        gLog.clear();
        for (int i = 0; i < updates; ++i) {
            VexUpdate(33);
        }
        return gLog;
    }
    static std::string MovieIn(VexCIH* clip) {
        auto* movie = clip != nullptr
                          ? dynamic_cast<VexCharacterAnimationInst*>(clip->GetInstance())
                          : nullptr;
        return movie != nullptr && movie->file ? movie->file->name.c_str() : "<none>";
    }
};

}  // namespace

TEST_F(LoadedClips, ASecondLoadMovieReplacesTheFirstInTheSameClip) {
    Start();
    VexCIH* a = Named("a");
    LoadInto("a", TaggedMovie("one"), "one");
    EXPECT_EQ(Frames(3), (std::vector<std::string>{"log one", "log one"}))
        << "placed in the first update, onEnterFrame from the second";
    EXPECT_EQ(MovieIn(a), "one");

    LoadInto("a", TaggedMovie("two", Keep::kNothing), "two");
    EXPECT_EQ(Frames(3), (std::vector<std::string>{"log two", "log two"}))
        << "the first movie's onEnterFrame no longer runs";
    EXPECT_EQ(Named("a"), a) << "the same clip, at its place in its parent";
    EXPECT_EQ(MovieIn(a), "two");
    EXPECT_EQ(Depths(root), (std::vector<int32_t>{1, 2, 3, 4}));
    int levels = 0;
    for (VexCIH* level = VexLevelDisplayList()->First(); level != nullptr; level = level->next) {
        ++levels;
    }
    EXPECT_EQ(levels, 1) << "nothing went to a level of its own";
    EXPECT_FALSE(VexRuntimeLoader()->findFile("one")) << "the first movie was given back";
    gLog.clear();
    Run(Method("_level0", "kept") + "Pop\n");
    EXPECT_EQ(gLog, (std::vector<std::string>{}));

    // The first movie's function kept elsewhere is unreachable; the second's
    // runs.
    LoadInto("a", TaggedMovie("three"), "three");
    Frames(1);
    gLog.clear();
    Run(Method("_level0", "kept") + "Pop\n");
    EXPECT_EQ(gLog, (std::vector<std::string>{"log kept three"}));
}

TEST_F(LoadedClips, AFunctionLoadingOverItsOwnMovieRunsToItsEnd) {
    // The movie's function "swap" loads another movie over the clip that
    // holds it, then goes on: the code it runs outlasts the call, from a
    // host call as from an update.
    vexmovie::Movie movie = TaggedMovie("one", Keep::kNothing);
    movie.characters[0].frames[0].controls.push_back(Action(
        "Push \"swap\"\nDefineFunction \"\" () s\nPush \"two.swf\", 1, \"this\"\nGetVariable\n"
        "Push \"loadMovie\"\nCallMethod\nPop\nPush \"still running\", 1, \"log\"\nCallFunction\n"
        "Pop\ns:\nSetVariable\nEnd"));
    Start();
    LoadInto("a", movie, "one");
    Frames(1);
    gLog.clear();
    EXPECT_EQ(VexCallFunction("swap", nullptr, 0, "_level0.a", 0), 1);
    EXPECT_EQ(gLog, (std::vector<std::string>{"log still running"}));
    EXPECT_FALSE(VexRuntimeLoader()->findFile("one")) << "given back once the call is over";
    EXPECT_EQ(Frames(2), (std::vector<std::string>{})) << "two is requested, not yet read";
}

TEST_F(LoadedClips, AnEmptiedOrRemovedClipsHandlersNoLongerRun) {
    // Each way of letting the movie go, on a clip of its own made by script.
    const struct {
        const char* clip;
        std::string letGo;
    } cases[] = {
        {"c1", Method("c1", "unloadMovie") + "Pop\n"},
        {"c2", Method("c2", "removeMovieClip") + "Pop\n"},
        {"c3", "Push \"\", \"_level0.c3\"\nGetUrl2\n"},
    };
    Start();
    int depth = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip);
        const std::string tag = std::string("in ") + c.clip;
        Run(Method("_level0", "createEmptyMovieClip",
                   {"\"" + std::string(c.clip) + "\"", std::to_string(depth++)}) +
            "Pop\n");
        LoadInto(c.clip, TaggedMovie(tag), c.clip);
        EXPECT_EQ(Frames(3), (std::vector<std::string>{"log " + tag, "log " + tag}));
        Run(c.letGo);
        EXPECT_EQ(Frames(3), (std::vector<std::string>{}));
        gLog.clear();
        Run(Method("_level0", "kept") + "Pop\n");
        EXPECT_EQ(gLog, (std::vector<std::string>{})) << "the kept function is not run";
        EXPECT_FALSE(VexRuntimeLoader()->findFile(c.clip)) << "the movie was given back";
    }
}
