#include "support/vex/vex_input_words.h"

#include <cstdarg>
#include <cstdio>

#include "core/files/ByteOrder.h"
#include "support/vex/vex_movies.h"
#include "support/vex/vex_runtime_fixture.h"
#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexAnimationPoolData.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexCharacterInst.h"
#include "ui/vex/VexDisplayList.h"
#include "ui/vex/VexLoader.h"
#include "ui/vex/VexMemory.h"
#include "ui/vex/VexRand.h"
#include "ui/vex/VexRuntime.h"
#include "ui/vex/VexUserFunctions.h"

namespace support {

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

const vexmovie::Images& InputWordsImages() {
    static const vexmovie::Images images = [] {
        vexmovie::Images made;
        std::string error;
        if (!vexmovie::Write(InputWordsMovie(), made, &error)) {
            std::fprintf(stderr, "input-word movie not written: %s\n", error.c_str());
            made = {};
        }
        return made;
    }();
    return images;
}

void RecordPrint(const char* format, ...) {
    VexRecordingHost* host = VexRecordingHost::Current();
    if (host == nullptr) {
        return;
    }
    char buffer[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    host->log.push_back(std::string("print ") + buffer);
}

std::string NameOf(const VexCIH* holder) {
    return holder != nullptr ? std::string(holder->name.c_str()) : std::string("-");
}

}  // namespace

vexmovie::Movie InputWordsMovie() {
    vexmovie::Movie movie;
    movie.characters.resize(4);
    movie.characters[0].kind = kVexCharacterMovie;
    movie.characters[1] = RectangleShape(0, 0, 40, 40, 0xFF808080u);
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

VexInputWordsRunner::VexInputWordsRunner(InputWordsRecording recording) : mRecording(recording) {
    InstallVexTestHost(nullptr);
    if (mRecording == InputWordsRecording::kOn) {
        mHost = std::make_unique<VexRecordingHost>();
        gVexFuncs.DebugPrint = RecordPrint;
    }
    VexAllocatorInitialize(0x4000, 0x4000, 0x4000, 0x4000);
    VexInitialize(nullptr);
}

VexInputWordsRunner::~VexInputWordsRunner() {
    // The file goes back before the loader that lists it.
    mFile.Reset();
    VexShutdown(0);
    VexAllocatorShutdown();
    mHost.reset();
    InstallVexTestHost(nullptr);
}

const std::vector<std::string>& VexInputWordsRunner::Record() const {
    return mHost != nullptr ? mHost->log : mNoRecord;
}

void VexInputWordsRunner::Snapshot(const char* when) {
    if (mHost == nullptr) {
        return;
    }
    std::string line = std::string(when) + " tick " + std::to_string(gnCurTick);
    VexCIH* root = VexLowestLevelHasMovie() ? _VexGetAnimationAtLevel(0) : nullptr;
    VexDisplayList* list = root != nullptr ? root->GetDisplayList() : nullptr;
    for (VexCIH* h = list != nullptr ? list->First() : nullptr; h != nullptr; h = h->next) {
        char place[160];
        const auto* sprite = dynamic_cast<const VexCharacterSpriteInstBase*>(h->GetInstance());
        std::snprintf(place, sizeof(place), " | %d %s kind %d at %g,%g frame %d", h->depth,
                      h->name.c_str(), h->getVtblIndex(), double(h->matrix.tx),
                      double(h->matrix.ty), sprite != nullptr ? sprite->currentFrame : -2);
        line += place;
    }
    if (gpPool != nullptr) {
        for (int p = 0; p < 2; ++p) {
            const VexPointerState& ptr = gpPool->Pointer(p);
            line += " | pointer " + std::to_string(p) + " " + std::to_string(ptr.x) + "," +
                    std::to_string(ptr.y) + " dragged " + NameOf(ptr.dragged) + " pressed " +
                    NameOf(ptr.pressed) + " over " + NameOf(ptr.rolledOver) + " hovered " +
                    NameOf(ptr.hovered) + " active " + NameOf(ptr.active) +
                    (ptr.pressOutside ? " outside" : "");
        }
        line += " | buttons " + std::to_string(gpPool->RenderedButtonCount()) + " listeners " +
                std::to_string(gpPool->mKeyListeners.Count()) + "/" +
                std::to_string(gpPool->mPointerListeners.Count()) + " set " +
                std::to_string(gpPool->mButtonSet.Count()) + "/" +
                std::to_string(gpPool->mClipEventSet.Count()) + " timers " +
                std::to_string(gpPool->ActiveTimerCount()) + " queued " +
                std::to_string(gpPool->InputCount()) + " controller " +
                std::to_string(gpPool->mCurrentEventController);
    }
    mHost->log.push_back(line);
}

bool VexInputWordsRunner::Run(const uint8_t* data, size_t size) {
    const vexmovie::Images& images = InputWordsImages();
    if (images.vex.empty()) {
        return false;
    }
    if (mRuns > 0) {
        VexRestart();
    }
    ++mRuns;
    if (mHost != nullptr) {
        mHost->log.clear();
    }
    // The host seeds the runtime's random source at every start.
    VexSeedRand(1);
    VexLoadAnimation("fixture", "_level0");
    // A file kept loaded is placed by this update; a new one is asked of
    // the host here, read below and placed by the next.
    VexUpdate(0);
    if (!mFile) {
        mFile = VexRuntimeLoader()->findFile("fixture");
        if (mFile) {
            ++mLoads;
            VexRuntimeLoader()->CompleteLoad(
                mFile.Get(), {images.vex.data(), uint32_t(images.vex.size())},
                {images.constants.data(), uint32_t(images.constants.size())}, nullptr);
        }
    }
    VexUpdate(0);
    if (!VexLowestLevelHasMovie()) {
        // Refused: nothing of it is kept for the next run.
        mFile.Reset();
        return false;
    }
    if (mHost != nullptr) {
        mHost->log.clear();
    }
    VexRender();
    Snapshot("placed");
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
            Snapshot("update");
        }
    }
    VexUpdate(33);
    Snapshot("end");
    return true;
}

}  // namespace support
