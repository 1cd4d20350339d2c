#pragma once

// What the karaoke scorer and the sabotage manager read, set by the tests: a
// song clock, a chart built from a fixture, the current event, and a sound
// player that records its one-shot sounds.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "audio/game/cSongInfo.h"
#include "core/message/MsgBus.h"
#include "dance/control/control_services.h"
#include "gameflow/events/cKaraokeEvent.h"
#include "gameflow/game/cGameEventSequence.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/score/score_links.h"
#include "support/chart_fixture.h"
#include "support/engine/engine_machine.h"

namespace karaoketest {

// Every message of a type readable after the next bus update.
template <typename T>
std::vector<T> PostedMessages() {
    cMsgBus::ms_instance->Update();
    std::vector<T> out;
    for (const T* m = cMsgBus::ms_instance->ReadFrameMsg<T>(); m != nullptr;
         m = cMsgBus::ms_instance->NextReadFrameMsg(m)) {
        out.push_back(*m);
    }
    return out;
}

class FakeScoreLinks final : public iScoreLinks {
public:
    float SongTimeSeconds(bool) override { return songSeconds; }
    const Audio::cSongInfo* SongChart() override { return chart; }

    float songSeconds = 0.0f;
    const Audio::cSongInfo* chart = nullptr;
};

class RecordingSounds final : public iControlGame {
public:
    void playSound(int32_t type, int32_t dancer) override { sounds.emplace_back(type, dancer); }
    std::vector<std::pair<int32_t, int32_t>> sounds;
};

class KaraokeTest : public ::testing::Test {
protected:
    void SetUp() override {
        cMsgBus::ms_instance = new cMsgBus();
        SetScoreLinks(&mLinks);
        SetControlGame(&mSounds);
    }
    void TearDown() override {
        cGameFlowMan::get()->setSequence(nullptr);
        SetControlGame(nullptr);
        SetScoreLinks(nullptr);
        cMsgBus::Destruct();
    }

    // Runs `body` on a machine with the engine's heap, which the chart and
    // the tables are made in; what the body made goes before the heap does.
    void Run(const std::function<void()>& body) {
        support::RunWithEngineHeap([&] {
            body();
            cGameFlowMan::get()->setSequence(nullptr);
            mLinks.chart = nullptr;
            mChart.reset();
        });
    }

    // Loads the chart the fixture describes and shows it to the scorers.
    Audio::cSongInfo& LoadChart(const support::ChartFixture& fixture) {
        const std::vector<uint8_t> image = fixture.Image();
        mChart = std::make_unique<Audio::cSongInfo>();
        EXPECT_TRUE(mChart->LoadImage(image.data(), image.size()));
        mLinks.chart = mChart.get();
        return *mChart;
    }

    // A karaoke event of `type` with `contestants` contestants, made the game
    // flow's current, playing event.
    cKaraokeEvent* MakeCurrentEvent(tBEGameType type, uint32_t contestants) {
        auto* event = new cKaraokeEvent(type);
        event->m_numContestants = contestants;
        auto* sequence = new cGameEventSequence();
        sequence->addEvent(event);
        sequence->m_currentEvent = event;
        cGameFlowMan::get()->setSequence(sequence);
        event->m_state = kEventPlaying;
        return event;
    }

    template <typename T>
    std::vector<T> Posted() {
        return PostedMessages<T>();
    }

    FakeScoreLinks mLinks;
    RecordingSounds mSounds;
    std::unique_ptr<Audio::cSongInfo> mChart;
};

}  // namespace karaoketest
