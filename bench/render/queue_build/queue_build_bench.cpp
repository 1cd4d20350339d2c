// The renderer's side of the loaded game frame, outside the host GX.
//
// QueueBuild: the loaded game frame (the scene of render_game_frame_bench)
// queued up to DrawFrame and then dropped, beside the same frame queued and
// drawn on one raster thread in the same loop; reports the milliseconds of
// each and queue_share_of_frame = (queue time) / (queued and drawn time).
//
// TextureStateLookup: every look-up of the texture-state cache that one
// loaded frame makes, replayed through cTextureStateMan beside its named
// peer, the naive cache that chains the states sharing a first texture and
// walks the chain; reports vs_chain_walk (the peer's time over ours) and the
// longest chain the peer walks.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "game_frame_scene.h"
#include "peer_ratio.h"
#include "render/DrawState.h"

namespace {

using namespace game_frame_scene;

// The naive texture-state cache: the states of one first texture in a chain,
// walked from its head on every look-up.
class ChainCache {
public:
    void Reset() {
        mStates.clear();
        mNext.clear();
        std::fill(std::begin(mHeads), std::end(mHeads), -1);
    }
    int Find(const sTextureState& state) {
        const uint16_t first = state.TexId(0);
        if (first >= cTextureStateMan::kTextureIds) {
            return -1;
        }
        int last = -1;
        for (int at = mHeads[first]; at >= 0; at = mNext[static_cast<size_t>(at)]) {
            if (mStates[static_cast<size_t>(at)] == state) {
                return at + 1;
            }
            last = at;
        }
        const int index = static_cast<int>(mStates.size());
        mStates.push_back(state);
        mNext.push_back(-1);
        (last < 0 ? mHeads[first] : mNext[static_cast<size_t>(last)]) = index;
        return index + 1;
    }
    size_t LongestChain() const {
        size_t longest = 0;
        for (const int head : mHeads) {
            size_t length = 0;
            for (int at = head; at >= 0; at = mNext[static_cast<size_t>(at)]) {
                ++length;
            }
            longest = std::max(longest, length);
        }
        return longest;
    }

private:
    std::vector<sTextureState> mStates;
    std::vector<int> mNext;
    int mHeads[cTextureStateMan::kTextureIds];
};

struct LoadedScene {
    std::vector<uint8_t> fontImage;
    std::unique_ptr<cFont> font;
    std::vector<std::unique_ptr<renderscene::WorldSquareModel>> stage;
    std::unique_ptr<Characters> cast;
    FrameParts parts;
};

// Builds the loaded frame's scene on the running machine; false when Kit's
// figure or the font could not be made.
bool LoadScene(cNGCGraphicsMan& man, LoadedScene& scene, std::string& error) {
    fontwriter::FontRequest request;
    request.face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    request.pixelSize = 20;
    if (!fontwriter::WriteFont(request, scene.fontImage, &error)) {
        return false;
    }
    man.EnableAA(true);
    scene.font =
        std::make_unique<cFont>("bench", reinterpret_cast<const char*>(scene.fontImage.data()),
                                static_cast<int>(scene.fontImage.size()), 0);
    const int texture = AddPanelTexture(man);
    scene.stage = BuildStage(texture);
    scene.cast = std::make_unique<Characters>();
    if (!BuildCharacters(man, *scene.cast)) {
        error = "Kit's figure did not build";
        return false;
    }
    scene.parts.stage = &scene.stage;
    scene.parts.cast = scene.cast.get();
    scene.parts.font = scene.font.get();
    scene.parts.texture = texture;
    return true;
}

void WaitIdle(cNGCGraphicsMan& man) {
    while (!man.IsRenderIdle()) {
        VIWaitForRetrace();
    }
    while (!man.IsRenderReady()) {
        VIWaitForRetrace();
    }
}

void QueueBuild(benchmark::State& state) {
    gx::SetRasterThreads(1);
    host::MachineConfig config;
    config.watchdogSeconds = 0;
    double queueSeconds = 0;
    double frameSeconds = 0;
    std::string error;
    host::Run(config, [&] {
        cNGCGraphicsMan* man = renderscene::StartGraphicsManager();
        LoadedScene scene;
        if (!LoadScene(*man, scene, error)) {
            return 0;
        }
        for (auto _ : state) {
            WaitIdle(*man);
            const auto start = Clock::now();
            QueueGameFrame(*man, scene.parts);
            man->ResetDeferredRender();
            const auto queued = Clock::now();
            QueueGameFrame(*man, scene.parts);
            man->DrawFrame();
            WaitIdle(*man);
            const auto drawn = Clock::now();
            queueSeconds += Seconds(start, queued);
            frameSeconds += Seconds(queued, drawn);
        }
        scene.cast.reset();
        scene.font.reset();
        return 0;
    });
    gx::SetRasterThreads(0);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["queue_ms"] = frames > 0 ? 1000.0 * queueSeconds / frames : 0;
    state.counters["frame_ms"] = frames > 0 ? 1000.0 * frameSeconds / frames : 0;
    state.counters["queue_share_of_frame"] = frameSeconds > 0 ? queueSeconds / frameSeconds : 0;
}
BENCHMARK(QueueBuild)->Unit(benchmark::kMillisecond);

// The texture states one loaded frame asks the cache for, in the order of
// its queued elements, layer by layer.
bool RecordLookups(std::vector<sTextureState>& lookups, std::string& error) {
    host::MachineConfig config;
    config.watchdogSeconds = 0;
    host::Run(config, [&] {
        cNGCGraphicsMan* man = renderscene::StartGraphicsManager();
        LoadedScene scene;
        if (!LoadScene(*man, scene, error)) {
            return 0;
        }
        QueueGameFrame(*man, scene.parts);
        for (int layer = 0; layer < cDeferMan::kLayerCount; ++layer) {
            const tDeferredSortElement* list = gDeferMan.Layer(layer);
            for (int i = 0; i < gDeferMan.LayerCount(layer); ++i) {
                const int index = list[i].element->mTextureStateIdx;
                if (index != 0xFFFF) {
                    lookups.push_back(gTextureStateMan.State(index));
                }
            }
        }
        man->DrawFrame();
        WaitIdle(*man);
        scene.cast.reset();
        scene.font.reset();
        return 0;
    });
    return error.empty();
}

void TextureStateLookup(benchmark::State& state) {
    std::vector<sTextureState> lookups;
    std::string error;
    if (!RecordLookups(lookups, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Ours without texture records, so a new entry programs no wrap modes:
    // both sides do the look-up alone.
    static cTextureStateMan ours;
    static ChainCache peer;
    std::vector<sDrawState> states(lookups.size());
    for (size_t i = 0; i < lookups.size(); ++i) {
        states[i].tex = lookups[i];
    }
    int sum = 0;
    benchpeer::CompareWithPeer(
        state, "chain_walk", 1,
        [&] {
            ours.Reset();
            for (const sDrawState& s : states) {
                sum += ours.GetTextureStateIdx(s, -1);
            }
        },
        [&] {
            peer.Reset();
            for (const sDrawState& s : states) {
                sum -= peer.Find(s.tex);
            }
        });
    benchmark::DoNotOptimize(sum);
    if (sum != 0) {
        state.SkipWithError("the cache and its peer numbered the states differently");
        return;
    }
    state.counters["lookups"] = static_cast<double>(states.size());
    state.counters["states"] = ours.Count();
    state.counters["longest_chain"] = static_cast<double>(peer.LongestChain());
}
BENCHMARK(TextureStateLookup)->Unit(benchmark::kMicrosecond);

}  // namespace
