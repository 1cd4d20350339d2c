// The VP6 glue over the host's VP6 library: the library's own memory comes
// from the allocator the player gives the decoder, named "VP6", and goes
// back to the allocator that gave it, however many decoders live at once and
// in whatever order they shut down; a size the library cannot start fails
// the decoder's creation.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "core/memory/AllocatorInterfaces.h"
#include "movie/VideoDecoder_Vp6.h"
#include "movie/VideoRenderable.h"
#include "vp6_encoder.h"

namespace {

using qz::movie::VideoDecoder_Vp6;
using qz::movie::VideoRenderable;

class CountingAllocator final : public JX::Allocator::ICoreAllocator {
public:
    void* Alloc(unsigned long size, const char* name, unsigned int flags) override {
        ++allocations;
        names.emplace_back(name != nullptr ? name : "");
        lastFlags = flags;
        return std::malloc(size);
    }
    void* Alloc(unsigned long size, const char* name, unsigned int flags, unsigned int,
                unsigned int) override {
        return Alloc(size, name, flags);
    }
    void Free(void* block, unsigned long) override {
        ++frees;
        std::free(block);
    }
    int AddRef() override { return 1; }
    int Release() override { return 1; }

    int allocations = 0;
    int frees = 0;
    unsigned int lastFlags = 0;
    std::vector<std::string> names;
};

TEST(Vp6Hook, LibraryMemoryComesFromThePlayersAllocator) {
    CountingAllocator allocator;
    {
        VideoDecoder_Vp6 decoder(VideoRenderable::kColorSpaceYuv420PlanarTiled);
        ASSERT_TRUE(decoder.Init(&allocator, 64, 48));
        EXPECT_GT(allocator.allocations, 0);
        for (const std::string& name : allocator.names) {
            EXPECT_EQ(name, "VP6");
        }
        EXPECT_EQ(allocator.lastFlags, 1u);
        // A payload the library refuses still goes through the hook.
        uint8_t payload[8] = {0x80, 1, 2, 3, 4, 5, 6, 7};
        std::vector<uint8_t> block(64 * 48 * 3 / 2);
        VideoRenderable frame;
        frame.mBufferCount = 1;
        frame.mPlanes[0] = block.data();
        frame.mWidth = 64;
        frame.mHeight = 48;
        EXPECT_FALSE(decoder.Decode(payload, sizeof payload, 0, &frame, nullptr));
    }
    EXPECT_EQ(allocator.frees, allocator.allocations);

    // Afterwards the library is back on the C heap.
    const int before = allocator.allocations;
    VideoDecoder_Vp6 later(VideoRenderable::kColorSpaceYuv420PlanarTiled);
    ASSERT_TRUE(later.Init(nullptr, 32, 32));
    later.Shutdown();
    EXPECT_EQ(allocator.allocations, before);
}

TEST(Vp6Hook, SizeTheLibraryCannotStartFailsCreation) {
    const qz::movie::VideoDecoderDesc* desc = VideoDecoder_Vp6::GetDecoderDesc();
    std::vector<std::max_align_t> memory(desc->GetSize() / sizeof(std::max_align_t) + 1);
    struct Case {
        uint32_t width;
        uint32_t height;
        bool created;
    };
    const Case cases[] = {{64, 48, true}, {0, 48, false}, {63, 48, false}, {4096, 16, false}};
    for (const Case& c : cases) {
        qz::movie::VideoDecoderInitParams params;
        params.mWidth = c.width;
        params.mHeight = c.height;
        params.mColorSpaceFormat = VideoRenderable::kColorSpaceYuv420PlanarTiled;
        EXPECT_EQ(desc->CreateInstance(memory.data(), &params), c.created)
            << c.width << " x " << c.height;
        static_cast<VideoDecoder_Vp6*>(static_cast<void*>(memory.data()))->~VideoDecoder_Vp6();
    }
}

// Knows the blocks it gave out and takes back only those: a block it never
// gave is counted as foreign (and handed to the C heap, where the other
// allocator's malloc got it).
class OwningAllocator final : public JX::Allocator::ICoreAllocator {
public:
    void* Alloc(unsigned long size, const char*, unsigned int) override {
        void* block = std::malloc(size);
        live.insert(block);
        ++allocations;
        return block;
    }
    void* Alloc(unsigned long size, const char* name, unsigned int flags, unsigned int,
                unsigned int) override {
        return Alloc(size, name, flags);
    }
    void Free(void* block, unsigned long) override {
        if (live.erase(block) == 0) {
            ++foreign;
        }
        std::free(block);
    }
    int AddRef() override { return 1; }
    int Release() override { return 1; }

    std::set<void*> live;
    int allocations = 0;
    int foreign = 0;
};

std::vector<uint8_t> KeyFrame(int width, int height, uint8_t luma) {
    std::vector<uint8_t> payload;
    std::string error;
    EXPECT_TRUE(vp6enc::EncodeKeyFrame(vp6enc::MakePicture(width, height, luma, 128, 128), &payload,
                                       &error))
        << error;
    return payload;
}

bool DecodeInto(VideoDecoder_Vp6& decoder, std::vector<uint8_t>& payload, int32_t number) {
    std::vector<uint8_t> block(64 * 48 * 3 / 2);
    VideoRenderable frame;
    frame.mBufferCount = 1;
    frame.mPlanes[0] = block.data();
    frame.mWidth = 64;
    frame.mHeight = 48;
    return decoder.Decode(payload.data(), static_cast<uint32_t>(payload.size()), number, &frame,
                          nullptr);
}

// Two live decoders, each with its own allocator, decode in turn; the first
// shuts down while the second goes on to a picture of another size (a new
// picture buffer, the old one given back). Each decoder's library memory
// comes from its own allocator and every block goes back to the allocator
// that gave it: none to the other, none to the C heap.
TEST(Vp6Hook, TwoLiveDecodersKeepTheirBlocksWithTheirOwnAllocators) {
    std::vector<uint8_t> large = KeyFrame(64, 48, 90);
    std::vector<uint8_t> small = KeyFrame(32, 32, 160);
    OwningAllocator first;
    OwningAllocator second;
    {
        VideoDecoder_Vp6 one(VideoRenderable::kColorSpaceYuv420PlanarTiled);
        VideoDecoder_Vp6 two(VideoRenderable::kColorSpaceYuv420PlanarTiled);
        ASSERT_TRUE(one.Init(&first, 64, 48));
        ASSERT_TRUE(two.Init(&second, 64, 48));
        const int secondBefore = second.allocations;
        EXPECT_TRUE(DecodeInto(one, large, 0));
        EXPECT_EQ(second.allocations, secondBefore) << "the first decoder took the second's";
        const int firstBefore = first.allocations;
        EXPECT_TRUE(DecodeInto(two, large, 0));
        EXPECT_TRUE(DecodeInto(one, small, 1));
        EXPECT_TRUE(DecodeInto(two, large, 1));
        EXPECT_EQ(first.allocations - firstBefore, 1) << "the first's new picture buffer";
        one.Shutdown();
        EXPECT_TRUE(first.live.empty());
        EXPECT_TRUE(DecodeInto(two, small, 2));
        EXPECT_GT(second.allocations, secondBefore);
    }
    EXPECT_TRUE(first.live.empty()) << first.live.size() << " of the first's blocks never returned";
    EXPECT_TRUE(second.live.empty())
        << second.live.size() << " of the second's blocks never returned";
    EXPECT_EQ(first.foreign, 0);
    EXPECT_EQ(second.foreign, 0);
}

}  // namespace
