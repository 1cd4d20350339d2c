// Input words from outside: the input is a run of big-endian 32-bit words
// fed, four per update, to a running movie with a button whose conditions
// and handlers run scripts, a clip with mouse and key clip actions, a key
// listener that reads class Key, and a clip dragged by the first pointer.
// Every update is drawn, so the rendered-button list follows the input.

#include <cstdint>
#include <string>

#include "core/files/ByteOrder.h"
#include "support/vex/vex_movies.h"
#include "support/vex/vex_runtime_fixture.h"
#include "ui/vex/VexAnimationPoolData.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexDisplayList.h"
#include "ui/vex/VexInitParms.h"
#include "ui/vex/VexLoader.h"
#include "ui/vex/VexMemory.h"
#include "ui/vex/VexRuntime.h"

namespace {

vexmovie::Control Place(int32_t depth, int32_t character, const char* name, float x, float y) {
    vexmovie::Control control;
    control.type = kVexControlPlaceObject;
    control.place.flags = kVexPlaceHasCharacter | kVexPlaceHasMatrix | kVexPlaceHasName;
    control.place.depth = depth;
    control.place.character = character;
    control.place.name = name;
    control.place.matrix.tx = x;
    control.place.matrix.ty = y;
    return control;
}

// Script that reads what input handling gives it.
const char* kReadKey =
    "Push 0, \"Key\"\nGetVariable\nPush \"getCode\"\nCallMethod\nPop\n"
    "Push 0, \"Key\"\nGetVariable\nPush \"getAnalogStickInfo\"\nCallMethod\nPop\n"
    "Push 0, \"Key\"\nGetVariable\nPush \"getAscii\"\nCallMethod\nPop\nEnd";

vexmovie::Movie FixtureMovie() {
    vexmovie::Movie movie;
    movie.characters.resize(4);
    movie.characters[0].kind = kVexCharacterMovie;
    movie.characters[1] = support::RectangleShape(0, 0, 40, 40, 0xFF808080u);
    vexmovie::Character& button = movie.characters[2];
    button.kind = kVexCharacterButton;
    button.bounds = {0, 0, 40, 40};
    button.hitVertices = {0, 0, 40, 0, 0, 40, 40, 40};
    button.hitTriangles = {0, 1, 2, 1, 3, 2};
    button.records.push_back({1 | 2 | 4 | 8, 1, {}, {}});
    for (uint32_t bit = 1; bit <= 0x40; bit <<= 1) {
        button.conditions.push_back({bit, kReadKey});
    }
    button.conditions.push_back({uint32_t(65) << 9, "Push \"k\"\nTrace\nEnd"});
    vexmovie::Character& sprite = movie.characters[3];
    sprite.kind = kVexCharacterSprite;
    sprite.frames.resize(2);
    vexmovie::Control self = Place(1, 1, "face", 0, 0);
    sprite.frames[0].controls = {self};

    vexmovie::Control clip = Place(2, 3, "clip", 100, 100);
    clip.place.flags |= kVexPlaceHasClipActions;
    for (uint32_t bit :
         {0x08u, 0x10u, 0x20u, 0x40u, 0x80u, 0x400u, 0x800u, 0x1000u, 0x2000u, 0x4000u, 0x80000u}) {
        clip.place.clipActions.push_back({bit, 0, kReadKey});
    }
    clip.place.clipActions.push_back({0x20000, 65, "Push 1\nTrace\nEnd"});
    // A key listener and pointer handlers set by script.
    const std::string setup =
        "Push \"listener\", 0, \"Object\"\nNewObject\nSetVariable\n"
        "Push \"listener\"\nGetVariable\nPush \"onKeyDown\"\n"
        "DefineFunction \"\" () downEnd\n"
        "Push 0, \"Key\"\nGetVariable\nPush \"getController\"\nCallMethod\nPop\n"
        "downEnd:\nSetMember\n"
        "Push \"listener\"\nGetVariable\nPush 1, \"Key\"\nGetVariable\n"
        "Push \"addListener\"\nCallMethod\nPop\n"
        "Push \"b\"\nGetVariable\nPush \"onPress\"\n"
        "DefineFunction \"\" () pressEnd\nPush \"clip\"\nGetVariable\nPush \"_x\", 5\nSetMember\n"
        "pressEnd:\nSetMember\nEnd";
    vexmovie::Control action;
    action.type = kVexControlAction;
    action.stream = setup;
    movie.characters[0].frames.resize(1);
    movie.characters[0].frames[0].controls = {Place(1, 2, "b", 20, 20), clip, action};
    return movie;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Sixteen updates of input words are enough to press, hold, drag and
    // release; setting up the movie is most of an input's time.
    if (size > 256) {
        return 0;
    }
    static const vexmovie::Images images = [] {
        vexmovie::Images made;
        std::string error;
        vexmovie::Write(FixtureMovie(), made, &error);
        return made;
    }();
    if (images.vex.empty()) {
        return 0;
    }
    support::InstallVexTestHost(nullptr);
    VexAllocatorInitialize(0x4000, 0x4000, 0x4000, 0x4000);
    VexInitialize(nullptr);
    VexLoadAnimation("fixture", "_level0");
    VexUpdate(0);
    VexSharedPtr<VexFile> file = VexRuntimeLoader()->findFile("fixture");
    if (file) {
        VexRuntimeLoader()->CompleteLoad(
            file.Get(), {images.vex.data(), uint32_t(images.vex.size())},
            {images.constants.data(), uint32_t(images.constants.size())}, nullptr);
        file.Reset();
    }
    VexUpdate(0);
    VexRender();
    // The clip follows the first pointer.
    VexCIH* root = _VexGetAnimationAtLevel(0);
    VexCIH* clip = nullptr;
    if (root != nullptr && root->GetDisplayList() != nullptr && gpPool != nullptr) {
        root->GetDisplayList()->findInst(2, nullptr, &clip);
        if (clip != nullptr) {
            clip->AddRef();
            gpPool->Pointer(0).dragged = clip;
            gpPool->Pointer(0).dragRight = 300.0f;
        }
    }
    for (size_t at = 0; at + 4 <= size; at += 4) {
        if (gpPool != nullptr) {
            gpPool->addInput(uint32_t(JX::Endian::big_get(data + at, 4)));
        }
        if ((at / 4) % 4 == 3) {
            VexUpdate(33);
            VexRender();
        }
    }
    VexUpdate(33);
    VexShutdown(0);
    VexAllocatorShutdown();
    return 0;
}
