// The XA and MT decoder nodes from memory, pulled directly: one-shot nodes
// give the decoder's output and end with -1; loop nodes play the lead-in,
// then the loop again and again; their restore hooks free the decoders.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "audio/engine/System.h"
#include "audio/legacy/mt/CMTBLKDecf.h"
#include "audio/legacy/snd_mixer.h"
#include "audio/legacy/snd_unpack.h"
#include "audio/legacy/xa/CJXXABLKDecf.h"
#include "graph_fixture.h"
#include "support/lsb_bit_writer.h"

namespace {

using namespace qz::audio::core;

std::vector<uint8_t> XaBlocks(int blocks, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes;
    for (int b = 0; b < blocks; ++b) {
        bytes.push_back(static_cast<uint8_t>((random() % 4) << 4 | (random() % 4)));
        for (int i = 0; i < 14; ++i) {
            bytes.push_back(static_cast<uint8_t>(random()));
        }
    }
    return bytes;
}

std::vector<float> XaReference(const std::vector<uint8_t>& bytes, int frames) {
    Snd::CJXXABLKDecf decoder;
    std::vector<float> out(static_cast<size_t>(frames) + 2);
    decoder.Feed(bytes.data(), static_cast<int>(bytes.size()), frames);
    float* at = out.data() + 2;
    decoder.Decode(&at, frames);
    return std::vector<float>(out.begin() + 2, out.end());
}

// Pulls `total` frames in blocks of `block`; the results of each pull.
std::vector<int> Pull(SFILTERNODE* node, int total, int block, std::vector<float>* frames) {
    std::vector<int> results;
    std::vector<float> buffer(static_cast<size_t>(block) + 8);
    for (int done = 0; done < total; done += block) {
        results.push_back(node->process(node, block, nullptr, buffer.data() + 8, 0));
        frames->insert(frames->end(), buffer.begin() + 8, buffer.end());
    }
    return results;
}

class Hooks {
public:
    Hooks() {
        CODANew = &SNDI_New;
        CODADelete = &SNDI_Delete;
    }
    ~Hooks() {
        CODANew = nullptr;
        CODADelete = nullptr;
    }
};

TEST(LegacyDecoderNodes, XaOneShotGivesTheDecodersOutputThenEnds) {
    graphtest::WithGraph([](System*) {
        Hooks hooks;
        const std::vector<uint8_t> data = XaBlocks(5, 3);
        const int frames = 130;  // four whole blocks and two samples
        const std::vector<float> reference = XaReference(data, frames);
        UNPACKXAFSTATE node;
        UNPACKINITPARAMS params;
        params.data = data.data();
        params.dataBytes = static_cast<int>(data.size());
        params.frameCount = frames;
        const MIXFRAMEQUERY position = SFILTER_unpackxafinit(&node, &params);
        std::vector<float> out;
        const std::vector<int> results = Pull(&node, 192, 64, &out);
        EXPECT_EQ(results, (std::vector<int>{64, 64, 64})) << "the padded block counts whole";
        for (int i = 0; i < 192; ++i) {
            const float expected = i < frames ? reference[static_cast<size_t>(i)] : 0.0f;
            ASSERT_EQ(out[static_cast<size_t>(i)], expected) << i;
        }
        EXPECT_EQ(position(&node), frames);
        std::vector<float> more;
        EXPECT_EQ(Pull(&node, 64, 64, &more), std::vector<int>{-1});
        SFILTER_restore(&node);
        EXPECT_EQ(node.decoder, nullptr);
    });
}

TEST(LegacyDecoderNodes, XaLoopPlaysTheLeadInThenRepeatsTheLoop) {
    graphtest::WithGraph([](System*) {
        Hooks hooks;
        const std::vector<uint8_t> lead = XaBlocks(2, 5);  // 56 frames before the loop
        const std::vector<uint8_t> loop = XaBlocks(3, 9);  // 84 frames of loop
        UNPACKXALFSTATE node;
        UNPACKINITPARAMS params;
        params.data = lead.data();
        params.dataBytes = static_cast<int>(lead.size());
        params.loopData = loop.data();
        params.loopBytes = static_cast<int>(loop.size());
        params.loopStart = 56;
        params.loopEnd = 56 + 84 - 1;
        params.startParameter = 2;
        SFILTER_unpackxalfinit(&node, &params);
        std::vector<float> out;
        const std::vector<int> results = Pull(&node, 320, 64, &out);
        for (const int result : results) {
            EXPECT_EQ(result, 64);
        }
        // The loop's decoder history carries on from what came before, so
        // compare with one decoder fed the same way.
        Snd::CJXXABLKDecf decoder;
        std::vector<float> expected(2);
        decoder.Feed(lead.data(), static_cast<int>(lead.size()), 56);
        expected.resize(2 + 56);
        float* at = expected.data() + 2;
        decoder.Decode(&at, 56);
        while (expected.size() < 2 + 320) {
            decoder.Feed(loop.data(), static_cast<int>(loop.size()), 84);
            const size_t from = expected.size();
            expected.resize(from + 84);
            at = expected.data() + from;
            decoder.Decode(&at, 84);
        }
        for (int i = 0; i < 320; ++i) {
            ASSERT_EQ(out[static_cast<size_t>(i)], expected[static_cast<size_t>(i) + 2]) << i;
        }
        SFILTER_restore(&node);
    });
}

std::vector<uint8_t> MtFrames(int count) {
    support::MtStreamWriter writer;
    for (int f = 0; f < count; ++f) {
        writer.Block(false);
        if (f == 0) {
            writer.Header({0, 0, 2, 1});
        }
        int k[12];
        for (int& index : k) {
            index = 32;
        }
        k[1] = 25 + f;
        writer.Coefficients(k);
        for (int s = 0; s < 4; ++s) {
            writer.Subframe(0, 0, 1 + s);
            for (int j = 0; j < 108; ++j) {
                writer.Simple(j % 3 == 0 ? 2 : 0);
            }
        }
        writer.EndFrame();
    }
    return writer.Bytes();
}

std::vector<float> MtReference(const std::vector<uint8_t>& bytes, int frames) {
    Snd::CMTBLKDecf decoder;
    const Snd::MTFSTATE fresh{0, 0, 1};
    decoder.SetState(&fresh, 0);
    decoder.Feed(bytes.data(), static_cast<int>(bytes.size()), frames);
    std::vector<float> out(static_cast<size_t>(frames));
    float* at = out.data();
    decoder.Decode(&at, frames);
    return out;
}

TEST(LegacyDecoderNodes, MtOneShotGivesTheDecodersOutputThenEnds) {
    graphtest::WithGraph([](System*) {
        Hooks hooks;
        const std::vector<uint8_t> data = MtFrames(2);
        const int frames = 800;
        const std::vector<float> reference = MtReference(data, frames);
        UNPACKMTFSTATE node;
        UNPACKINITPARAMS params;
        params.data = data.data();
        params.dataBytes = static_cast<int>(data.size());
        params.frameCount = frames;
        SFILTER_unpackmtfinit(&node, &params);
        std::vector<float> out;
        const std::vector<int> results = Pull(&node, 832, 64, &out);
        for (const int result : results) {
            EXPECT_EQ(result, 1);
        }
        for (int i = 0; i < 832; ++i) {
            const float expected = i < frames ? reference[static_cast<size_t>(i)] : 0.0f;
            ASSERT_EQ(out[static_cast<size_t>(i)], expected) << i;
        }
        std::vector<float> more;
        EXPECT_EQ(Pull(&node, 64, 64, &more), std::vector<int>{-1});
        SFILTER_restore(&node);
        EXPECT_EQ(node.decoder, nullptr);
    });
}

TEST(LegacyDecoderNodes, MtLoopStartsEachPassWithAFreshHeader) {
    graphtest::WithGraph([](System*) {
        Hooks hooks;
        const std::vector<uint8_t> lead = MtFrames(1);
        const std::vector<uint8_t> loop = MtFrames(2);
        UNPACKMTLFSTATE node;
        UNPACKINITPARAMS params;
        params.data = lead.data();
        params.dataBytes = static_cast<int>(lead.size());
        params.loopData = loop.data();
        params.loopBytes = static_cast<int>(loop.size());
        params.loopStart = 432;
        params.loopEnd = 432 + 864 - 1;
        SFILTER_unpackmtlfinit(&node, &params);
        std::vector<float> out;
        Pull(&node, 432 + 2 * 864, 96, &out);
        const std::vector<float> first = MtReference(lead, 432);
        const std::vector<float> pass = MtReference(loop, 864);
        for (int i = 0; i < 432 + 2 * 864; ++i) {
            const float expected = i < 432 ? first[static_cast<size_t>(i)]
                                           : pass[static_cast<size_t>((i - 432) % 864)];
            ASSERT_EQ(out[static_cast<size_t>(i)], expected) << i;
        }
        SFILTER_restore(&node);
    });
}

}  // namespace
