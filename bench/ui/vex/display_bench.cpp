// One frame of a busy menu: a movie of 500 playing clips (each drawing a
// shape) and 100 buttons, ticked and drawn through a host that only counts
// its calls. The counter "realtime_factor" is one 60 Hz frame (16.67 ms)
// over the time of one update and draw: above 1 the runtime keeps up.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "support/vex/vex_movies.h"
#include "support/vex/vex_runtime_fixture.h"
#include "ui/vex/VexLoader.h"
#include "ui/vex/VexMemory.h"
#include "ui/vex/VexRuntime.h"
#include "ui/vex/VexUserFunctions.h"

namespace {

uint64_t gDraws = 0;

// Character 0 is the root movie, whose one frame places the other characters; the enum values are
// indices into movie.characters. Any new character needs a value before kCount, because the vector
// is sized from it.
vexmovie::Movie BusyMovie() {
    enum : int32_t { kShape = 1, kSprite = 2, kButton = 3, kCount = 4 };
    vexmovie::Movie movie;
    movie.framePeriod = 16;
    // Sized once, before the references sprite and button are taken; growing the vector later
    // would leave them dangling.
    movie.characters.resize(kCount);
    movie.characters[0].kind = kVexCharacterMovie;
    movie.characters[0].frames.resize(1);
    movie.characters[kShape] = support::RectangleShape(0, 0, 8, 8, 0xFF808080u);
    vexmovie::Character& sprite = movie.characters[kSprite];
    sprite.kind = kVexCharacterSprite;
    sprite.frames.resize(2);
    vexmovie::Character& button = movie.characters[kButton];
    button.kind = kVexCharacterButton;
    button.bounds = {0, 0, 8, 8};
    // Four x, y pairs, the corners of the 8 by 8 bounds. The index triples 0, 1, 2 and 1, 3, 2
    // split that square into two triangles.
    button.hitVertices = {0, 0, 8, 0, 0, 8, 8, 8};
    button.hitTriangles = {0, 1, 2, 1, 3, 2};
    button.records.push_back({1 | 2 | 4 | 8, kShape, {}, {}});
    auto place = [](int32_t depth, int32_t character) {
        vexmovie::Control control;
        control.type = kVexControlPlaceObject;
        control.place.flags = kVexPlaceHasCharacter | kVexPlaceHasMatrix;
        control.place.depth = depth;
        control.place.character = character;
        // Lays objects out 40 to a row, 10 units apart. Depth 41 gives 41 % 40 = 1 and 41 / 40 =
        // 1, so it lands at (10, 10); the division must stay in integers to pick a row.
        control.place.matrix.tx = float(depth % 40) * 10.0f;
        control.place.matrix.ty = float(depth / 40) * 10.0f;
        return control;
    };
    sprite.frames[0].controls.push_back(place(1, kShape));
    for (int32_t i = 1; i <= 500; ++i) {
        movie.characters[0].frames[0].controls.push_back(place(i, kSprite));
    }
    // Buttons carry on at depth 501, after the clips, so no two objects are placed at the same
    // depth.
    for (int32_t i = 501; i <= 600; ++i) {
        movie.characters[0].frames[0].controls.push_back(place(i, kButton));
    }
    return movie;
}

void BM_TickAndRenderBusyMovie(benchmark::State& state) {
    support::InstallVexTestHost(nullptr);
    // The result is only a token that the draw hook ignores. Adding 1 keeps unit 0 from looking
    // like a null pointer.
    gVexFuncs.LoadRenderingUnit = [](void*, int i) -> void* {
        return reinterpret_cast<void*>(uintptr_t(i) + 1);
    };
    gVexFuncs.DrawRenderingUnit = [](void*, VexMaskRenderOperation) { ++gDraws; };
    gVexFuncs.SetVertexMatrix = [](VexMatrix*) {};
    gVexFuncs.SetColourTransform = [](VexCXForm*) {};
    // The allocator is set up before the runtime and shut down after it, in the reverse order at
    // the end.
    VexAllocatorInitialize(0x40000, 0x10000, 0x80000, 0x10000);
    VexInitParmsT parms;
    parms.nActionQueueSize = 512;
    parms.nNewInstanceListSize = 2000;
    parms.nPtrStackSize = 75;
    VexInitialize(&parms);
    const vexmovie::Images images = support::WriteMovie(BusyMovie());
    VexLoadAnimation("busy", "_level0");
    VexUpdate(0);
    VexSharedPtr<VexFile> file = VexRuntimeLoader()->findFile("busy");
    if (!file) {
        state.SkipWithError("the movie was not requested");
    } else {
        VexRuntimeLoader()->CompleteLoad(file.Get(), support::View(images.vex),
                                         support::View(images.constants), nullptr);
        // Drops the local reference here, because at the end of the function it would be released
        // only after the runtime and its allocator were shut down.
        file = VexSharedPtr<VexFile>();
        VexUpdate(0);
        using Clock = std::chrono::steady_clock;
        Clock::duration spent{};
        // The benchmark function can be entered several times and the counter is a global, so it
        // restarts right before the timed loop.
        gDraws = 0;
        for (auto _ : state) {
            const auto start = Clock::now();
            // The step equals the movie's framePeriod of 16, so each pass advances by one movie
            // frame.
            VexUpdate(16);
            VexRender();
            spent += Clock::now() - start;
        }
        const double perFrame =
            std::chrono::duration<double>(spent).count() / double(state.iterations());
        // With 2 ms per frame this gives 16.67 / 2, about 8.3.
        state.counters["realtime_factor"] = perFrame > 0.0 ? (1.0 / 60.0) / perFrame : 0.0;
        state.counters["draws_per_frame"] = double(gDraws) / double(state.iterations());
    }
    VexShutdown(0);
    VexAllocatorShutdown();
    support::InstallVexTestHost(nullptr);
}

BENCHMARK(BM_TickAndRenderBusyMovie)->Unit(benchmark::kMicrosecond);

}  // namespace
