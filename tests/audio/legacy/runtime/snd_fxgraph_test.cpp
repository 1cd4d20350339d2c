// Effect-bus graphs built from descriptor and connection lists: the channel
// map, splitters on two slots, the source index, and refused descriptions.

#include <gtest/gtest.h>

#include <vector>

#include "audio/engine/System.h"
#include "audio/legacy/sfilter/sfilter_amplf.h"
#include "audio/legacy/snd_fxgraph.h"
#include "audio/legacy/snd_mixer.h"
#include "graph_fixture.h"

namespace {

using namespace qz::audio::core;

// The first argument is the layout's channel count, the second the mixer's output count, the third
// a channel counted from 1. A result of 0 means the channel has no output of its own: remap(2, 6,
// 2) gives 4, while remap(2, 1, 2) gives 0. An argument outside the range also gives 0, so callers
// can't tell the two apart by the result.
TEST(LegacyFxGraph, ChannelMapSendsStereoToSlotsOneAndFourAndDropsItOnMono) {
    EXPECT_EQ(remap(2, 6, 1), 1);
    EXPECT_EQ(remap(2, 6, 2), 4);
    EXPECT_EQ(remap(2, 1, 1), 0);
    EXPECT_EQ(remap(2, 1, 2), 0);
    EXPECT_EQ(remap(3, 5, 1), 2);
    EXPECT_EQ(remap(3, 4, 2), 0);
    EXPECT_EQ(remap(6, 6, 6), 6);
    EXPECT_EQ(remap(1, 3, 1), 1);
    EXPECT_EQ(remap(0, 6, 1), 0) << "out of range";
    EXPECT_EQ(remap(2, 7, 1), 0);
    EXPECT_EQ(remap(2, 6, 7), 0);
}

// Packs one link into 12 bytes: two node indices, then two ports. Connection(1, 0, 1, 1) becomes 0
// 0 0 1, 0 0 0 0, 1 1, 0 0.
std::vector<uint8_t> Connection(uint32_t source, uint32_t destination, uint8_t sourcePort,
                                uint8_t destinationPort) {
    std::vector<uint8_t> bytes;
    for (const uint32_t value : {source, destination}) {
        // Shifts run from 24 down to 0, so the high byte goes first and node 5 is stored as 0 0 0
        // 5.
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<uint8_t>(value >> shift));
        }
    }
    bytes.push_back(sourcePort);
    bytes.push_back(destinationPort);
    // Two zero bytes fill the record up to its 12 bytes; without them a second link would start at
    // the wrong offset.
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// Holds a mixer and one bus node instance for a single build. The mixer is created first, because
// where a channel lands depends on its output count.
class FxRig {
public:
    explicit FxRig(int outputs) {
        MIXCONFIG config;
        config.sampleRate = 32000;
        config.mixedVoices = 1;
        config.outputBuffers = static_cast<uint8_t>(outputs);
        MIX_create(&config);
    }
    ~FxRig() {
        // The graph is freed while the mixer still exists. The global description is reset as
        // well, since it points into `mods` and `cons`, which are destroyed right after this body.
        SNDMIXI_freefx(&instance);
        gSndFxDescription = SNDFXDESCRIPTION{};
        MIX_destroy();
    }
    int Build(int layout, const std::vector<uint8_t>& modlist, uint32_t nodes,
              const std::vector<uint8_t>& conlist, uint32_t links) {
        // The lists are copied into members because the global description keeps bare pointers.
        // Callers pass temporaries such as `{}`, which are gone once the call returns.
        mods = modlist;
        cons = conlist;
        gSndFxDescription = {mods.data(), static_cast<int32_t>(mods.size()), cons.data(),
                             static_cast<int32_t>(cons.size())};
        instance.layout = layout;
        // Layouts count from 1 and the arrays from 0, so layout 6 uses entry 5 and a layout of 0
        // must not be passed.
        instance.nodeCounts[layout - 1] = nodes;
        instance.connectionCounts[layout - 1] = links;
        return SNDMIXI_initfx(32000, nullptr, 0, &instance);
    }
    BUSNODE_INSTANCE instance;
    std::vector<uint8_t> mods;
    std::vector<uint8_t> cons;
};

TEST(LegacyFxGraph, AGraphOfAmplifierSourceAndSplitter) {
    graphtest::WithGraph([](System*) {
        FxRig rig(6);
        // Amplifier x2 to channel 3, source, splitter to channels 1 and 2, a
        // low-pass of 8 bytes.
        const std::vector<uint8_t> mods = {6, 3,    0x02, 0x00,  //
                                           0, 0,    0,    0,     //
                                           9, 0x21, 0,    0,     //
                                           1, 0,    0,    0,    0x0F, 0xA0, 0x01, 0x00};
        // Node 1, the source, feeds node 0, and node 0 feeds node 2. The processing order thus
        // differs from the order of the descriptors.
        std::vector<uint8_t> cons = Connection(1, 0, 1, 1);
        const std::vector<uint8_t> second = Connection(0, 2, 1, 1);
        cons.insert(cons.end(), second.begin(), second.end());
        // The list holds 20 bytes for 4 nodes: three descriptors of 4 bytes and one of 8. The node
        // count can't be worked out from the byte count alone.
        ASSERT_EQ(rig.Build(6, mods, 4, cons, 2), 0);
        const BUSNODE_INSTANCE& built = rig.instance;
        EXPECT_EQ(built.sourceIndex, 1) << "one descriptor before the source";
        // One descriptor fills two slots: its byte 0x21 carries both channel numbers, one in each
        // half.
        EXPECT_EQ(built.outputs[1], built.nodes[2]) << "splitter output 1 on channel 1";
        EXPECT_EQ(built.outputs[2], built.nodes[2]) << "splitter output 2 on channel 2";
        EXPECT_EQ(built.outputs[3], built.nodes[0]);
        EXPECT_EQ(built.outputs[0], nullptr);
        EXPECT_FLOAT_EQ(static_cast<AMPLFSTATE*>(built.nodes[0])->gain, 2.0f);
        EXPECT_EQ(built.nodes[0]->input1, built.nodes[1]) << "source into the amplifier";
        EXPECT_EQ(built.nodes[2]->input1, built.nodes[0]);
        EXPECT_EQ(built.gains[1][5], 1.0f);
        EXPECT_EQ(sndfx.status, 3000u);
    });
}

// Each case breaks one rule, and the build must return -1 with neither the node list nor the
// output list left behind.
TEST(LegacyFxGraph, RefusedDescriptionsBuildNothing) {
    graphtest::WithGraph([](System*) {
        struct Case {
            const char* name;
            std::vector<uint8_t> mods;
            uint32_t nodes;
            std::vector<uint8_t> cons;
            uint32_t links;
        };
        // The sizes decide most cases. Four bytes hold one descriptor but two are announced; type
        // 7 starts at byte 4 with only 4 of its 8 bytes present; one link needs 12 bytes and gets
        // none.
        const std::vector<Case> cases = {
            {"type 10", {0, 0, 0, 0, 10, 0, 0, 0}, 2, {}, 0},
            {"more nodes than bytes", {0, 0, 0, 0}, 2, {}, 0},
            {"an 8-byte kind cut short", {0, 0, 0, 0, 7, 0, 0, 0}, 2, {}, 0},
            {"a connection to node 5 of 2", {0, 0, 0, 0, 6, 0, 1, 0}, 2, Connection(0, 5, 1, 1), 1},
            {"fewer connection bytes than links", {0, 0, 0, 0}, 1, {}, 1},
        };
        for (const Case& c : cases) {
            // A new rig for each case keeps one refused build from influencing the next.
            FxRig rig(2);
            EXPECT_EQ(rig.Build(2, c.mods, c.nodes, c.cons, c.links), -1) << c.name;
            EXPECT_EQ(rig.instance.nodes, nullptr) << c.name;
            EXPECT_EQ(rig.instance.outputs, nullptr) << c.name;
        }
    });
}

TEST(LegacyFxGraph, AStereoLayoutOnAMonoMixerDropsBothChannels) {
    graphtest::WithGraph([](System*) {
        FxRig rig(1);
        const std::vector<uint8_t> mods = {0, 1, 0, 0, 6, 2, 1, 0};
        // With layout 2 on one output, channels 1 and 2 both map to slot 0. The two nodes share it
        // and the later one, node 1, is what remains there. The build still succeeds.
        ASSERT_EQ(rig.Build(2, mods, 2, {}, 0), 0);
        EXPECT_EQ(rig.instance.outputs[0], rig.instance.nodes[1]) << "slot 0 collects drops";
        EXPECT_EQ(rig.instance.outputs[1], nullptr);
        EXPECT_EQ(rig.instance.sourceIndex, 0);
    });
}

}  // namespace
