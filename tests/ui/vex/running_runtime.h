#pragma once

// The runtime started the way the front end starts it, over a recording
// host whose shapes draw as "c<character> op<operation>"; scripts log
// through a global "log" function into gLog.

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

namespace vextest {

using support::View;

// What scripts and the host did, in order.
inline std::vector<std::string> gLog;

inline VexValue* LogCall(VexValue*, int argCount) {
    std::string line = "log";
    for (int i = 0; i < argCount; ++i) {
        line += " " + support::VexScriptRunner::TextOf(VexNativeArgument(i, argCount));
    }
    gLog.push_back(line);
    return nullptr;
}

// A script that logs `text`.
inline std::string Log(const std::string& text) {
    return "Push \"" + text + "\", 1, \"log\"\nCallFunction\nPop\nEnd";
}

inline vexmovie::Control Action(const std::string& stream) {
    vexmovie::Control control;
    control.type = kVexControlAction;
    control.stream = stream;
    return control;
}

inline vexmovie::Control Place(int32_t depth, int32_t character, const std::string& name = "",
                               int32_t clipDepth = -1) {
    vexmovie::Control control;
    control.type = kVexControlPlaceObject;
    control.place.flags = kVexPlaceHasCharacter | kVexPlaceHasMatrix |
                          (name.empty() ? 0u : uint32_t(kVexPlaceHasName)) |
                          (clipDepth >= 0 ? uint32_t(kVexPlaceHasClipDepth) : 0u);
    control.place.depth = depth;
    control.place.character = character;
    control.place.name = name;
    // Without the flag the stored clip depth (0) must not make a mask.
    if (clipDepth >= 0) {
        control.place.clipDepth = clipDepth;
    }
    return control;
}

inline vexmovie::Control Remove(int32_t depth) {
    vexmovie::Control control;
    control.type = kVexControlRemoveObject;
    control.value = depth;
    return control;
}

// The runtime started as the front end starts it, over a recording host;
// shut down (and checked for leaks) at the end of the test.
class RunningRuntime : public ::testing::Test {
protected:
    void SetUp() override {
        support::InstallVexTestHost(&printLog);
        hostBlocksAtStart = support::VexLiveHostBlocks();
        host = new support::VexRecordingHost();
        // Shapes draw as "c<character> op<operation>".
        gVexFuncs.LoadRenderingUnit = [](void*, int i) -> void* {
            return reinterpret_cast<void*>(uintptr_t(i) + 1);
        };
        gVexFuncs.FreeRenderingUnit = [](void*) {};
        gVexFuncs.DrawRenderingUnit = [](void* unit, VexMaskRenderOperation op) {
            gLog.push_back("c" + std::to_string(reinterpret_cast<uintptr_t>(unit) - 1) + " op" +
                           std::to_string(int(op)));
        };
        VexAllocatorInitialize(0x4000, 0x4000, 0x4000, 0x4000);
        VexInitialize(nullptr);
        gLog.clear();
        log = new VexNativeFunction(LogCall);
        log->incGCRoot();
        const JXStringC name("log");
        gpGlobalGlobalObject->GetHash().Set(&name, log);
    }

    void TearDown() override {
        if (VexIsInitialized()) {
            Stop();
        }
        delete host;
        support::InstallVexTestHost(nullptr);
    }

    void Stop() {
        log->decGCRoot();
        VexShutdown(0);
        VexAllocatorShutdown();
        EXPECT_EQ(support::VexLiveHostBlocks(), hostBlocksAtStart) << "the runtime left blocks";
    }

    // Loads `movie` into `target` and completes the host's read; the next
    // update places it.
    void Load(const vexmovie::Movie& movie, const char* target = "_level0",
              const char* name = "m") {
        images.push_back(support::WriteMovie(movie));
        VexLoadAnimation(name, target);
        // The host is asked for the file in the next update.
        VexUpdate(0);
        VexSharedPtr<VexFile> file = VexRuntimeLoader()->findFile(name);
        ASSERT_TRUE(file) << name;
        VexRuntimeLoader()->CompleteLoad(file.Get(), View(images.back().vex),
                                         View(images.back().constants), nullptr);
    }

    VexCIH* Level(int level) { return _VexGetAnimationAtLevel(level); }
    static VexCIH* Child(VexCIH* parent, int32_t depth) {
        VexDisplayList* list = parent != nullptr ? parent->GetDisplayList() : nullptr;
        if (list == nullptr) {
            return nullptr;
        }
        VexCIH* found = nullptr;
        list->findInst(depth, nullptr, &found);
        return found;
    }
    static int32_t FrameOf(VexCIH* clip) {
        auto* sprite = dynamic_cast<VexCharacterSpriteInstBase*>(clip->GetInstance());
        return sprite != nullptr ? sprite->currentFrame : -2;
    }
    static std::vector<int32_t> Depths(VexCIH* parent) {
        std::vector<int32_t> depths;
        for (VexCIH* h = parent->GetDisplayList()->First(); h != nullptr; h = h->next) {
            depths.push_back(h->depth);
        }
        return depths;
    }

    std::string printLog;
    int hostBlocksAtStart = 0;
    support::VexRecordingHost* host = nullptr;
    VexNativeFunction* log = nullptr;
    std::vector<vexmovie::Images> images;
};

// A root movie with `frames` frames and shapes 1..shapes.
inline vexmovie::Movie MovieWith(int frames, int shapes = 0) {
    vexmovie::Movie movie;
    movie.characters.resize(size_t(1 + shapes));
    movie.characters[0].kind = kVexCharacterMovie;
    movie.characters[0].frames.resize(size_t(frames));
    for (int i = 1; i <= shapes; ++i) {
        movie.characters[size_t(i)] = support::RectangleShape(0, 0, 10, 10, 0xFF000000u);
    }
    return movie;
}

// A root movie with shapes 1 and 2 and a 10 × 10 button (character 3)
// that shows shape 1 when up (its hit area too) and shape 2 when over or
// down.
inline vexmovie::Movie MovieWithButton() {
    vexmovie::Movie movie = MovieWith(1, 2);
    movie.characters.resize(4);
    vexmovie::Character& button = movie.characters[3];
    button.kind = kVexCharacterButton;
    button.bounds = {0, 0, 10, 10};
    button.hitVertices = {0, 0, 10, 0, 0, 10, 10, 10};
    button.hitTriangles = {0, 1, 2, 1, 3, 2};
    button.records.push_back({1 | 8, 1, {}, {}});
    button.records.push_back({2 | 4, 2, {}, {}});
    return movie;
}

}  // namespace vextest
