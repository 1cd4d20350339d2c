// One song of frames through MoveQuery: each frame walks both timelines to
// the song time and asks for the target event in force, the dancer's
// ongoing groovy and the target cell. The peer answers the same questions
// by scanning the timelines from their start every frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "dance/moves/MoveQuery.h"
#include "dance/moves/move_services.h"
#include "gamedata/itemdb/ItemDB.h"

namespace {

// Times a query that moves forward through a song against a rescan of it, on one generated song.
// Song fills the two timelines and installs two globals; QueryFrame and ScanFrame each reduce one
// frame to an Answer, and QuerySong and ScanSong call them over rising times and sum the target
// indices as a result to keep. The first benchmark compares the answers frame by frame before it
// times anything, while the second times the scan alone.
constexpr int kSongMs = 180'000;
constexpr int kFrameMs = 16;

struct Answer {
    int targetIndex;
    int playerGroovy;
    float targetX;
    float targetY;
    bool operator==(const Answer& other) const {
        return targetIndex == other.targetIndex && playerGroovy == other.playerGroovy &&
               targetX == other.targetX && targetY == other.targetY;
    }
};

// A 120 beats-per-minute song: the target asks a groovy every 4 beats, a step
// every 8 and a combo every 64; the dancer answers a little late with
// groovies, steps and three swings per combo.
struct Song {
    // Events are added by rising time on each timeline, and ScanFrame relies on that order when it
    // stops at the first later event. Beat 8 (t = 4000) gives the target 4000 and 4250, and the
    // player 4120, 4300, 4400, 4430 and 4460.
    Song() {
        const ItemDB::tItemFileText none[ItemDB::kNumItemFiles] = {};
        items = std::make_unique<ItemDB>(none);
        for (int i = 0; i < 4; ++i) {
            ItemDB::Groovy groovy{};
            groovy.mGId = i;
            groovy.mBeatCount = 2 + 2 * (i % 2);
            items->AddGroovy(groovy);
        }
        // Both globals are shared state, so two Song objects must not be alive together: the
        // destructor of either clears them for both.
        ItemDB::spInstance = items.get();
        SetSongBeats(&beats);
        player = std::make_unique<MoveTimeline>(t2Vector(2, 2), t2Vector(2, 2), true);
        target = std::make_unique<MoveTimeline>(t2Vector(2, 2), t2Vector(2, 2), true);
        for (int beat = 4; beat * 500 < kSongMs; beat += 4) {
            const int t = beat * 500;
            if (beat % 64 == 0) {
                target->AddSequenceTrigger(Sequence(-1, kNoDancer), t);
                continue;
            }
            target->AddGroovy(GroovyMove((beat / 4) % 4), t);
            // beat / 32 moves the dancer's choice on by one every 32 beats: at beat 28 both get 7
            // % 4 = 3, but at beat 36 the target gets 9 % 4 = 1 and the dancer (9 + 1) % 4 = 2.
            player->AddGroovy(GroovyMove((beat / 4 + beat / 32) % 4), t + 120);
            if (beat % 8 == 0) {
                const int step = (beat / 8) % 2 == 0 ? kMoveLeft : kMoveRight;
                target->AddDisplacement(DisplacementMove(step), t + 250);
                player->AddDisplacement(DisplacementMove(step), t + 300);
            }
            if (beat % 64 == 8) {
                for (int s = 0; s < 3; ++s) {
                    player->AddSwing(SwingMove(s), t + 400 + 30 * s);
                }
            }
        }
    }
    ~Song() {
        SetSongBeats(nullptr);
        ItemDB::spInstance = nullptr;
    }

    cConstantTempoBeats beats{120.0f};
    std::unique_ptr<ItemDB> items;
    std::unique_ptr<MoveTimeline> player;
    std::unique_ptr<MoveTimeline> target;
};

Answer QueryFrame(MoveQuery& query, int t) {
    query.MoveTo(t);
    return {query.m_targetIt.GetIndex(), query.GetOngoingPlayerGroovy().GetId(),
            query.m_targetPos.x, query.m_targetPos.y};
}

// The same answers from the timelines alone, from event 0 every frame.
Answer ScanFrame(const Song& song, int t) {
    Answer answer{0, -1, song.target->m_targetStartPos.x, song.target->m_targetStartPos.y};
    for (int i = 0; i < song.target->GetCount(); ++i) {
        const MoveTimeline::Event& event = *song.target->GetEventAt(i);
        // A target event counts from its own millisecond, while the player loop below also stops
        // at an equal time. The target groovy at 2000 is in force in the frame at 2000, but the
        // swing at 4400 first counts in the frame at 4416.
        if (event.time > t) {
            break;
        }
        answer.targetIndex = i;
        if (event.type == MoveTimeline::kDisplacement) {
            const t2Vector offset = event.AsDisplacement().GetOffset();
            answer.targetX += offset.x;
            answer.targetY += offset.y;
        }
    }
    for (int i = 0; i < song.player->GetCount(); ++i) {
        const MoveTimeline::Event& event = *song.player->GetEventAt(i);
        if (event.time >= t) {
            break;
        }
        if (event.type == MoveTimeline::kGroovy) {
            answer.playerGroovy = event.AsGroovy().GetId();
        } else if (event.type != MoveTimeline::kDisplacement &&
                   event.type != MoveTimeline::kFlourish) {
            // Other events, such as a swing, end the groovy; steps and flourishes leave it
            // running. After the swings of beat 8 the answer stays -1 until the groovy at 6120 has
            // passed.
            answer.playerGroovy = -1;
        }
    }
    return answer;
}

int QuerySong(const Song& song) {
    MoveQuery query(*song.player, *song.target);
    query.m_playerGroovyVelocity = 0.5f;
    int sink = 0;
    for (int t = 0; t < kSongMs; t += kFrameMs) {
        sink += QueryFrame(query, t).targetIndex;
    }
    return sink;
}

int ScanSong(const Song& song) {
    int sink = 0;
    for (int t = 0; t < kSongMs; t += kFrameMs) {
        sink += ScanFrame(song, t).targetIndex;
    }
    return sink;
}

template <typename Work>
double Seconds(Work work) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(work());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void MoveQueryLockStep(benchmark::State& state) {
    const Song song;
    // The peer must give the same answers, or the comparison means nothing.
    {
        MoveQuery query(*song.player, *song.target);
        for (int t = 0; t < kSongMs; t += kFrameMs) {
            if (!(QueryFrame(query, t) == ScanFrame(song, t))) {
                state.SkipWithError("the linear scan disagrees with the query");
                return;
            }
        }
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(QuerySong(song));
    }
    // 180000 / 16 is exactly 11250, the number of frames in one song loop, so an item is a frame.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * (kSongMs / kFrameMs));
    // One more run of each, outside the measured loop. A ratio below 1 means the query is faster:
    // 2 ms against 10 ms gives 0.2.
    const double queryTime = Seconds([&] { return QuerySong(song); });
    const double scanTime = Seconds([&] { return ScanSong(song); });
    state.counters["vs_linear_scan"] = scanTime > 0.0 ? queryTime / scanTime : 0.0;
}
BENCHMARK(MoveQueryLockStep)->Unit(benchmark::kMillisecond);

void LinearScanPeer(benchmark::State& state) {
    const Song song;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ScanSong(song));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * (kSongMs / kFrameMs));
}
BENCHMARK(LinearScanPeer)->Unit(benchmark::kMillisecond);

}  // namespace
