// Banks as the game samples them: chunk and local-time selection, the
// cache of decoded chunks, the checks made when a bank is taken, and banks
// loaded from the disc.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "adf_writer.h"
#include "anim_banks.h"
#include "anim_fixture.h"
#include "characters/anim/AdfDataSource.h"
#include "characters/anim/AnimDataBase.h"
#include "characters/anim/CmpAnimCache.h"
#include "characters/anim/adf_format.h"
#include "core/files/ByteOrder.h"
#include "core/files/big/BigFile.h"
#include "host/host_file.h"
#include "support/engine/engine_machine.h"
#include "support/temp_folder_test.h"

namespace {

using JX::Endian::big_get;
using JX::Endian::big_put;

constexpr float kUnwritten = -999.0f;

// A clip whose one channel (a float per frame, output index 0) reads the
// clip frame itself, plus `offset` per part: sampling it shows which chunk
// and local time were chosen.
adfgen::Clip FrameClockClip(int frames, int framesPerChunk, int parts, int partClass = 0) {
    adfgen::Clip clip;
    clip.nameHash = 0x1234u;
    clip.frames = frames;
    clip.framesPerChunk = framesPerChunk;
    clip.parts = parts;
    clip.chunksPerPart = (frames - 2) / (framesPerChunk - 1) + 1;
    for (int p = 0; p < parts; ++p) {
        for (int c = 0; c < clip.chunksPerPart; ++c) {
            adfgen::Chunk chunk;
            chunk.partClass = partClass;
            const int start = c * (framesPerChunk - 1);
            chunk.frames = std::min(framesPerChunk, frames - start);
            adfgen::Channel channel;
            channel.group = 9;
            for (int i = 0; i < chunk.frames; ++i) {
                channel.floats.push_back(static_cast<float>(100 * p + start + i));
            }
            chunk.channels.push_back(channel);
            clip.chunks.push_back(chunk);
        }
    }
    return clip;
}

std::vector<uint8_t> OneClipBank(const adfgen::Clip& clip) {
    adfgen::Bank bank;
    bank.clips.push_back(clip);
    return animfixture::BankBytes(bank);
}

float Sample(const cAdfDataSource& source, float seconds, int part = 0) {
    float out[4] = {kUnwritten, kUnwritten, kUnwritten, kUnwritten};
    const tAnimSourceFrame frame{MakeAnimID(0, 0), seconds};
    source.getFramePartData(out, &frame, part, 0, 4);
    return out[0];
}

uint8_t SlotByte(const std::vector<uint8_t>& image, int chunk) {
    return image[big_get(&image[4], 4) + chunk * adf::kChunkSize + adf::kChunkSlotByte];
}

// One field of an image overwritten.
struct Damage {
    const char* name;
    uint32_t at;
    uint64_t value;
    int width;
};

void RunWithDataBase(const std::function<void()>& body) {
    EXPECT_EQ(support::RunWithEngineHeap([&body] {
                  cAnimDataBase database;
                  body();
              }),
              0);
}

TEST(AdfBank, TimeSelectsTheChunkAndItsLocalFrame) {
    RunWithDataBase([] {
        // Ten frames in chunks of four: frames 0-3, 3-6 and 6-9.
        std::vector<uint8_t> image = OneClipBank(FrameClockClip(10, 4, 2));
        ASSERT_FALSE(image.empty());
        cAdfDataSource source;
        ASSERT_TRUE(source.populateFromData(image.data(), static_cast<uint32_t>(image.size())));
        struct Case {
            float frame;  // the clip time in frames
            int part;
            float expected;
        };
        const Case cases[] = {
            {0.0f, 0, 0.0f},   {2.5f, 0, 2.5f},   {3.0f, 0, 3.0f},  {5.25f, 0, 5.25f},
            {8.5f, 0, 8.5f},   {9.0f, 0, 9.0f},   {40.0f, 0, 9.0f}, {-3.0f, 0, 0.0f},
            {4.0f, 1, 104.0f}, {9.0f, 1, 109.0f},
        };
        for (const Case& c : cases) {
            EXPECT_NEAR(Sample(source, c.frame / 30.0f, c.part), c.expected, 1e-4)
                << "frame " << c.frame << " part " << c.part;
        }
        // A part the clip does not have writes nothing.
        EXPECT_EQ(Sample(source, 0.1f, 2), kUnwritten);
        cAnimDataBase::flushChanCache();
    });
}

TEST(AdfBank, TwentyFirstChunkOfAClassEvictsTheLeastRecentlyUsed) {
    RunWithDataBase([] {
        // 41 frames in chunks of 3: 20 chunks; 43 frames: 21.
        std::vector<uint8_t> image = OneClipBank(FrameClockClip(43, 3, 1, 2));
        cAdfDataSource source;
        ASSERT_TRUE(source.populateFromData(image.data(), static_cast<uint32_t>(image.size())));
        const auto chunkTime = [](int chunk) { return (2.0f * chunk + 0.5f) / 30.0f; };
        for (int chunk = 0; chunk < 20; ++chunk) {
            EXPECT_NEAR(Sample(source, chunkTime(chunk)), 2.0f * chunk + 0.5f, 1e-4);
        }
        // A hit makes chunk 0 the most recent; the 21st chunk then takes
        // chunk 1's slot.
        EXPECT_NEAR(Sample(source, chunkTime(0)), 0.5f, 1e-4);
        EXPECT_NEAR(Sample(source, chunkTime(20)), 40.5f, 1e-4);
        EXPECT_NE(SlotByte(image, 0), adf::kNoCacheSlot);
        EXPECT_EQ(SlotByte(image, 1), adf::kNoCacheSlot);
        const uint8_t chunkTwentySlot = SlotByte(image, 20);
        // Chunk 1 again: a miss into chunk 2's slot, whose constants and
        // blocks must be chunk 1's after the re-initialisation.
        EXPECT_NEAR(Sample(source, chunkTime(1)), 2.5f, 1e-4);
        EXPECT_EQ(SlotByte(image, 2), adf::kNoCacheSlot);
        EXPECT_EQ(SlotByte(image, 20), chunkTwentySlot);
        // Other classes keep buckets of their own.
        EXPECT_EQ(cCmpAnimCache::mChanCache[0], nullptr);
        EXPECT_NE(cCmpAnimCache::mChanCache[2], nullptr);
        cAnimDataBase::flushChanCache();
        for (int chunk = 0; chunk < 21; ++chunk) {
            EXPECT_EQ(SlotByte(image, chunk), adf::kNoCacheSlot) << chunk;
        }
        EXPECT_EQ(cCmpAnimCache::mChanCache[2], nullptr);
        // A hit in the middle of the ring makes that chunk the most recent:
        // the misses after it pass it over.
        for (int chunk = 0; chunk < 20; ++chunk) {
            Sample(source, chunkTime(chunk));
        }
        EXPECT_NEAR(Sample(source, chunkTime(5)), 10.5f, 1e-4);
        for (int chunk : {20, 0, 1, 2, 3, 4}) {
            EXPECT_NEAR(Sample(source, chunkTime(chunk)), 2.0f * chunk + 0.5f, 1e-4);
        }
        EXPECT_NE(SlotByte(image, 5), adf::kNoCacheSlot);
        EXPECT_EQ(SlotByte(image, 6), adf::kNoCacheSlot);
        cAnimDataBase::flushChanCache();
    });
}

TEST(AdfBank, EveryEncodingThroughTheBankMatchesTheChunkDecoder) {
    RunWithDataBase([] {
        const int channels[4] = {40, 30, 20, 10};
        adfgen::Bank bank;
        bank.clips.push_back(animfixture::SkeletonClip(7, 4, channels, 20, 8, 99));
        std::vector<uint8_t> image = animfixture::BankBytes(bank);
        cAdfDataSource source;
        ASSERT_TRUE(source.populateFromData(image.data(), static_cast<uint32_t>(image.size())));
        for (int part = 0; part < 4; ++part) {
            EXPECT_EQ(source.partClass(0, part), part);
            // Frame 9.5 lies in chunk 1 (frames 7-14) at local time 2.5.
            const adfgen::Chunk& chunk = bank.clips[0].chunks[static_cast<size_t>(part * 3 + 1)];
            std::vector<uint8_t> stream;
            ASSERT_TRUE(adfgen::WriteChunkStream(chunk, stream, nullptr));
            std::vector<t4Vector> consts(256);
            tCmpFrameAccessor acc;
            acc.consts = consts.data();
            dcmpInitFrameAccessor(&acc, stream.data(), chunk.frames);
            std::vector<float> expected(64, kUnwritten);
            dcmpGetFrame(&acc, 2.5f, channels[part], expected.data(), 64);
            std::vector<float> out(64, kUnwritten);
            const tAnimSourceFrame frame{MakeAnimID(0, 0), 9.5f / 30.0f};
            source.getFramePartData(out.data(), &frame, part, 0, 64);
            EXPECT_EQ(out, expected) << "part " << part;
            // Fewer than N asked: the range path.
            std::vector<float> range(4, kUnwritten);
            source.getFramePartData(range.data(), &frame, part, 5, 4);
            EXPECT_EQ(range, std::vector<float>(expected.begin() + 5, expected.begin() + 9));
        }
        cAnimDataBase::flushChanCache();
    });
}

// Images whose tables do not fit are refused whole.
TEST(AdfBank, BankWhoseTablesDoNotFitHoldsNoEntries) {
    const std::vector<uint8_t> good = OneClipBank(FrameClockClip(10, 4, 1));
    ASSERT_FALSE(good.empty());
    const Damage damages[] = {
        {"negative entry count", 2, 0xFFFF, 2},
        {"entries past the end", 2, 0x7000, 2},
        {"chunk table past the end", 4, 0xFFFFFFF0u, 4},
        // Sampling writes each chunk's slot byte: it must not land in an entry.
        {"chunk table over the entries", 4, 16, 4},
        {"trigger table past the end", 8, 0x80000000u, 4},
        {"channel data past the end", 12, 0xFFFFFFFFu, 4},
        {"first chunk past the end", 16 + 4, 0x1FFFFFFFu, 4},
        {"parts past the chunk table", 16 + 8, 0xFFFF, 2},
        {"too few chunks for the frames", 16 + 10, 1, 2},
        {"one frame a chunk", 16 + 14, 1, 2},
        {"no frames", 16 + 12, 0, 2},
        {"triggers past the end", 16 + 18, 0xFFFF, 2},
    };
    for (const Damage& damage : damages) {
        std::vector<uint8_t> image = good;
        big_put(&image[damage.at], damage.value, damage.width);
        cAdfDataSource source;
        EXPECT_FALSE(source.populateFromData(image.data(), static_cast<uint32_t>(image.size())))
            << damage.name;
        EXPECT_EQ(source.entryCount(), 0) << damage.name;
        EXPECT_NE(source.failure(), nullptr) << damage.name;
    }
    std::vector<uint8_t> shortImage(good.begin(), good.begin() + 12);
    cAdfDataSource source;
    EXPECT_FALSE(source.populateFromData(shortImage.data(), 12));
}

// A chunk that fails its own checks decodes to nothing; its neighbours
// still sample.
TEST(AdfBank, BadChunkDecodesToNothing) {
    RunWithDataBase([] {
        const std::vector<uint8_t> good = OneClipBank(FrameClockClip(10, 4, 1));
        const uint32_t chunkTable = big_get(&good[4], 4);
        const uint32_t data = big_get(&good[12], 4);
        const uint32_t middle = chunkTable + adf::kChunkSize;  // chunk 1, frames 3-6
        const uint32_t stream = data + big_get(&good[middle], 4);
        const Damage damages[] = {
            {"class 4", middle + 4, 4, 1},
            {"stream past the end", middle, 0xFFFFF000u, 4},
            {"counts do not add up", stream + 1 + 9, 2, 1},
            {"more channels than class 3 holds", middle + 4, 3, 1},
            {"more frames than the stream holds", middle + 6, 0x4000, 2},
        };
        for (const Damage& damage : damages) {
            std::vector<uint8_t> image = good;
            big_put(&image[damage.at], damage.value, damage.width);
            if (std::string(damage.name) == "more channels than class 3 holds") {
                // 33 float channels claimed in a class of 32.
                image[stream] = 33;
                image[stream + 1 + 9] = 33;
            }
            cAdfDataSource source;
            ASSERT_TRUE(source.populateFromData(image.data(), static_cast<uint32_t>(image.size())))
                << damage.name;
            EXPECT_FALSE(source.chunkDecodes(1)) << damage.name;
            EXPECT_EQ(Sample(source, 4.0f / 30.0f), kUnwritten) << damage.name;
            EXPECT_NEAR(Sample(source, 1.0f / 30.0f), 1.0f, 1e-4) << damage.name;
            EXPECT_NEAR(Sample(source, 8.0f / 30.0f), 8.0f, 1e-4) << damage.name;
            cAnimDataBase::flushChanCache();
        }
    });
}

class AdfBankFiles : public support::TempFolderTest {
protected:
    AdfBankFiles() : TempFolderTest("adf-bank") {}
};

TEST_F(AdfBankFiles, MissingOrDamagedFileLeavesAnEmptyBankAndTheDemoBanksLoad) {
    std::string error;
    int files = 0;
    const std::filesystem::path content = std::filesystem::path(ENCORE_SOURCE_DIR) / "content";
    ASSERT_TRUE(adfgen::WriteAnimBanks(content, mFolder, &files, &error)) << error;
    ASSERT_TRUE(host::WriteHostFile((mFolder / "data/char/cut.afb").string(),
                                    std::vector<uint8_t>{0, 0, 0, 9}));
    EXPECT_EQ(support::RunWithEngineFiles(
                  mFolder.string(),
                  [] {
                      cAnimDataBase database;
                      EXPECT_EQ(cAdfDataSource("data/char/none.afb").entryCount(), 0);
                      EXPECT_EQ(cAdfDataSource("data/char/cut.afb").entryCount(), 0);
                      cBigFile archive("data/char/anmb.big", 0);
                      cAdfDataSource girl("data/char/anmb.big|data/char/girl.afb");
                      EXPECT_EQ(girl.entryCount(), 197);
                      // A timing-only clip samples nothing but has its length.
                      float out[2] = {kUnwritten, kUnwritten};
                      // (entry 0, GIRL_BROKEN, has no motion).
                      const tAnimSourceFrame frame{MakeAnimID(0, 0), 0.5f};
                      girl.getFramePartData(out, &frame, 0, 0, 2);
                      EXPECT_EQ(out[0], kUnwritten);
                      EXPECT_EQ(girl.entry(0).frames, 61);
                      // A clip with motion samples its channels.
                      const tAnimSourceFrame idle{MakeAnimID(0, 5), 0.5f};
                      girl.getFramePartData(out, &idle, 0, 0, 2);
                      EXPECT_NE(out[0], kUnwritten);
                      cAnimDataBase::flushChanCache();
                  }),
              0);
}

}  // namespace
