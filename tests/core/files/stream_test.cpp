// The streaming reader over the disc: chunking with the default and custom
// parsers, taps with filters, a ring too small to hold the file, cancelling,
// killing, and the teardown that gives every record back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "core/files/filesys/AsyncOp.h"
#include "core/files/filesys/Handle.h"
#include "core/files/stream/Stream.h"
#include "core/thread/ThreadTypes.h"
#include "files_fixture.h"

namespace {

using qz::core::filesys::AsyncOp;
using qz::core::filesys::Handle;
using qz::core::filesys::Stream;
using Bytes = std::vector<uint8_t>;

struct Received {
    int requestId;
    Bytes bytes;
};

// Waits (virtual time) until `done` holds; false after a generous limit.
template <class Predicate>
bool WaitFor(Predicate done) {
    for (int step = 0; step < 20000; ++step) {
        if (done()) {
            return true;
        }
        JX::Thread::ThreadSleep(1);
    }
    return done();
}

// Takes and releases every chunk of the tap until the stream has ended.
std::vector<Received> Drain(Stream* tap) {
    std::vector<Received> chunks;
    WaitFor([&] {
        while (Stream::ChunkInfo* chunk = tap->GetChunk()) {
            chunks.push_back(
                {chunk->mRequestId, Bytes(chunk->mpData, chunk->mpData + chunk->mSize)});
            tap->ReleaseChunk(chunk);
        }
        return tap->IsEndOfStream();
    });
    return chunks;
}

std::vector<uint32_t> Sizes(const std::vector<Received>& chunks) {
    std::vector<uint32_t> sizes;
    for (const Received& chunk : chunks) {
        sizes.push_back(static_cast<uint32_t>(chunk.bytes.size()));
    }
    return sizes;
}

Bytes Joined(const std::vector<Received>& chunks) {
    Bytes all;
    for (const Received& chunk : chunks) {
        all.insert(all.end(), chunk.bytes.begin(), chunk.bytes.end());
    }
    return all;
}

// Runs `body` with the file system up over `disc`; every record of the file
// system must be given back afterwards.
void RunStream(const filestest::DiscDirectory& disc, const std::function<void()>& body) {
    filestest::CountingAllocator allocator;
    filestest::RunWithFileSystem(disc, allocator, body);
    EXPECT_EQ(allocator.Live(), 0) << "every record freed";
}

// Chunks of a fixed size given by the parser data (an unsigned int).
Stream::ParseReturnValue FixedParser(void*, unsigned int available, int, void* data,
                                     Stream::FilterFunction, void*, unsigned int* size) {
    const unsigned int want = *static_cast<unsigned int*>(data);
    if (available < want) {
        return Stream::kParseNoChunk;
    }
    *size = want;
    return Stream::kParseChunk;
}

TEST(Stream, DefaultParserCutsTheFileIn2048ByteChunksWithTheRestLast) {
    struct Case {
        unsigned int flags;
        std::vector<uint32_t> sizes;
    };
    const std::vector<Case> cases = {
        {0, {2048, 2048, 2048, 2048, 1808}},
        {Stream::kFlagDropTail, {2048, 2048, 2048, 2048}},
    };
    const Bytes file = filestest::Pattern(10000, 3);
    filestest::DiscDirectory disc;
    disc.Write("streams/ten.bin", file);
    for (const Case& test : cases) {
        RunStream(disc, [&] {
            Bytes ring(64 * 1024);
            Stream* tap = Stream::Create(4, ring.data(), ring.size(), 0, nullptr, nullptr, 0);
            ASSERT_NE(tap, nullptr);
            const int id = tap->QueueFile("streams/ten.bin", 0, nullptr, nullptr, test.flags);
            ASSERT_NE(id, 0);
            ASSERT_TRUE(WaitFor([&] { return tap->GetState() == Stream::kStateIdle; }));
            EXPECT_EQ(tap->GetRequestState(id), Stream::kRequestReadComplete);
            EXPECT_EQ(tap->GetFileSize(), 10000u);
            EXPECT_EQ(tap->TapRequestId(), id);
            int expectedReady = 0;
            for (uint32_t size : test.sizes) {
                expectedReady += static_cast<int>(size);
            }
            EXPECT_EQ(tap->Gettable(), expectedReady);
            EXPECT_EQ(tap->Gettable(id), expectedReady);
            EXPECT_FALSE(tap->IsEndOfStream()) << "chunks are still ready";

            const std::vector<Received> chunks = Drain(tap);
            EXPECT_EQ(Sizes(chunks), test.sizes);
            const Bytes all = Joined(chunks);
            EXPECT_TRUE(std::equal(all.begin(), all.end(), file.begin()));
            EXPECT_TRUE(tap->IsEndOfStream());
            EXPECT_EQ(tap->Gettable(), 0);
            EXPECT_EQ(tap->TapRequestId(), 0);
            tap->Destroy();
        });
    }
}

TEST(Stream, ReadsStartAtAlignedPositionsButChunksStartAtTheRequestedByte) {
    const Bytes file = filestest::Pattern(9000, 11);
    filestest::DiscDirectory disc;
    disc.Write("streams/start.bin", file);
    for (uint64_t start : {0ull, 3ull, 6ull, 4097ull, 8999ull, 9000ull, 12000ull}) {
        RunStream(disc, [&] {
            Bytes ring(32 * 1024);
            Stream* tap = Stream::Create(2, ring.data(), ring.size(), 4096, nullptr, nullptr, 0);
            ASSERT_NE(tap, nullptr);
            ASSERT_NE(tap->QueueFile("streams/start.bin", start, nullptr, nullptr, 0), 0);
            const Bytes all = Joined(Drain(tap));
            const Bytes expected(file.begin() + std::min<uint64_t>(start, file.size()), file.end());
            EXPECT_EQ(all, expected) << "start " << start;
            tap->Destroy();
        });
    }
}

// Records of 512 bytes whose first byte names the tap they belong to; the
// filter data holds that tap's byte.
bool RecordFilter(void* data, void* filterData) {
    return *static_cast<uint8_t*>(data) == *static_cast<uint8_t*>(filterData);
}

Stream::ParseReturnValue RecordParser(void* data, unsigned int available, int, void*,
                                      Stream::FilterFunction filter, void* filterData,
                                      unsigned int* size) {
    if (available < 512) {
        return Stream::kParseNoChunk;
    }
    if (filter != nullptr && !filter(data, filterData)) {
        return Stream::kParseNoChunk;
    }
    *size = 512;
    return Stream::kParseChunk;
}

TEST(Stream, TwoTapsWithFiltersSeparateTheChunks) {
    // Record i is for tap 2 when i % 3 == 1, else for tap 1; byte 1 counts.
    Bytes file;
    std::vector<uint8_t> expectTap1;
    std::vector<uint8_t> expectTap2;
    for (int index = 0; index < 30; ++index) {
        const uint8_t owner = index % 3 == 1 ? 2 : 1;
        Bytes record(512, static_cast<uint8_t>(index));
        record[0] = owner;
        file.insert(file.end(), record.begin(), record.end());
        (owner == 1 ? expectTap1 : expectTap2).push_back(static_cast<uint8_t>(index));
    }
    filestest::DiscDirectory disc;
    disc.Write("streams/records.bin", file);
    RunStream(disc, [&] {
        Bytes ring(16 * 1024);
        Stream* tap1 = Stream::Create(2, ring.data(), ring.size(), 2048, &RecordParser, nullptr, 0);
        ASSERT_NE(tap1, nullptr);
        Stream* tap2 = tap1->CreateTap();
        ASSERT_NE(tap2, nullptr);
        EXPECT_EQ(tap1->TapNum(), 1);
        EXPECT_EQ(tap2->TapNum(), 2);
        uint8_t tag1 = 1;
        uint8_t tag2 = 2;
        tap1->SetFilter(1, &RecordFilter, &tag1);
        tap1->SetFilter(2, &RecordFilter, &tag2);
        // A filter for a tap that does not exist is refused.
        tap1->SetFilter(3, &RecordFilter, &tag2);
        ASSERT_NE(tap1->QueueFile("streams/records.bin", 0, nullptr, nullptr, 0), 0);

        std::vector<uint8_t> got1;
        std::vector<uint8_t> got2;
        const bool ended = WaitFor([&] {
            const std::tuple<Stream*, std::vector<uint8_t>*, uint8_t> taps[] = {
                {tap1, &got1, tag1}, {tap2, &got2, tag2}};
            for (const auto& [tap, got, tag] : taps) {
                while (Stream::ChunkInfo* chunk = tap->GetChunk()) {
                    EXPECT_EQ(chunk->mTapNum, tap->TapNum());
                    EXPECT_EQ(chunk->mpData[0], tag);
                    got->push_back(chunk->mpData[1]);
                    tap->ReleaseChunk(chunk);
                }
            }
            return tap1->IsEndOfStream() && tap2->IsEndOfStream();
        });
        EXPECT_TRUE(ended);
        EXPECT_EQ(got1, expectTap1);
        EXPECT_EQ(got2, expectTap2);
        tap2->Destroy();
    });
}

TEST(Stream, ARingTooSmallStallsUntilAChunkIsReleasedAndWrapsWithoutLosingBytes) {
    // Odd chunk sizes and odd starts make every wrap move unparsed bytes.
    const Bytes file = filestest::Pattern(60000, 5);
    filestest::DiscDirectory disc;
    disc.Write("streams/long.bin", file);
    for (unsigned int chunkSize : {700u, 2048u, 3001u}) {
        for (uint64_t start : {0ull, 6ull}) {
            RunStream(disc, [&] {
                Bytes ring(8 * 1024 + 8);
                // An unaligned buffer: the ring keeps to its 16-byte units.
                Stream* tap =
                    Stream::Create(2, ring.data() + 8, 8 * 1024, 2048, &FixedParser, &chunkSize, 0);
                ASSERT_NE(tap, nullptr);
                ASSERT_NE(tap->QueueFile("streams/long.bin", start, nullptr, nullptr, 0), 0);
                ASSERT_TRUE(WaitFor([&] { return tap->GetState() == Stream::kStateStalled; }));
                JX::Thread::ThreadSleep(5);
                EXPECT_EQ(tap->GetState(), Stream::kStateStalled) << "stays stalled";
                const Bytes all = Joined(Drain(tap));
                const Bytes expected(file.begin() + static_cast<long>(start), file.end());
                EXPECT_EQ(all.size(), expected.size());
                EXPECT_TRUE(all == expected) << "chunk " << chunkSize << " start " << start;
                tap->Destroy();
            });
        }
    }
}

// Records that begin with their own size (32-bit big-endian, counting the
// size bytes).
Stream::ParseReturnValue SizedRecordParser(void* data, unsigned int available, int, void*,
                                           Stream::FilterFunction, void*, unsigned int* size) {
    if (available < 4) {
        return Stream::kParseNoChunk;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    const uint32_t want = uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 |
                          uint32_t{bytes[2]} << 8 | uint32_t{bytes[3]};
    if (available < want) {
        return Stream::kParseNoChunk;
    }
    *size = want;
    return Stream::kParseChunk;
}

TEST(Stream, AChunkThatFitsTheRingIsGatheredAtItsStartOnceNothingIsHeld) {
    // A movie's ring: 768 KiB read 128 KiB at a time. It fills to 640 KiB
    // and stalls while the first record is ready; once that record is given
    // back nothing is held, and the big record after it, partly read, can
    // only be gathered whole by moving its bytes to the ring's start, however
    // much room lies below it, and (720 KiB) by reading into less room than
    // a whole read needs. Odd sizes put the moved bytes off a 16-byte
    // boundary.
    constexpr uint32_t kRing = 768 * 1024;
    constexpr uint32_t kLast = 200000;
    // The first record's size (where the big one begins in the ring, with
    // less room below it than it has read, 150 and 300 KiB, or more, 400)
    // and the big one's.
    struct Case {
        uint32_t first;
        uint32_t big;
    };
    for (const Case c : {Case{150u * 1024 + 5, 512u * 1024}, Case{300u * 1024 + 3, 512u * 1024},
                         Case{400u * 1024 + 7, 512u * 1024}, Case{100u * 1024 + 9, 720u * 1024}}) {
        const uint32_t first = c.first;
        const uint32_t big = c.big;
        Bytes file = filestest::Pattern(first + big + kLast, first);
        for (uint32_t at : {0u, first, first + big}) {
            const uint32_t size = at == 0 ? first : at == first ? big : kLast;
            for (int byte = 0; byte < 4; ++byte) {
                file[at + byte] = static_cast<uint8_t>(size >> (24 - 8 * byte));
            }
        }
        filestest::DiscDirectory disc;
        disc.Write("streams/movie.bin", file);
        RunStream(disc, [&] {
            Bytes ring(kRing);
            Stream* tap = Stream::Create(2, ring.data(), kRing, 0, &SizedRecordParser, nullptr, 0);
            ASSERT_NE(tap, nullptr);
            ASSERT_NE(tap->QueueFile("streams/movie.bin", 0, nullptr, nullptr, 0), 0);
            ASSERT_TRUE(WaitFor([&] { return tap->GetState() == Stream::kStateStalled; }));
            ASSERT_EQ(tap->Gettable(), static_cast<int>(first)) << "only the first record is cut";

            const std::vector<Received> chunks = Drain(tap);
            EXPECT_EQ(Sizes(chunks), (std::vector<uint32_t>{first, big, kLast}))
                << "big record after " << first;
            EXPECT_TRUE(Joined(chunks) == file) << "big record after " << first;
            tap->Destroy();
        });
    }
}

TEST(Stream, MemoryBlocksAndFilesFollowEachOtherInQueueOrder) {
    const Bytes file = filestest::Pattern(5000, 1);
    const Bytes block = filestest::Pattern(20000, 9);
    filestest::DiscDirectory disc;
    disc.Write("streams/a.bin", file);
    RunStream(disc, [&] {
        Bytes ring(8 * 1024);
        Stream* tap = Stream::Create(4, ring.data(), ring.size(), 2048, nullptr, nullptr, 0);
        ASSERT_NE(tap, nullptr);
        const int first = tap->QueueFile("streams/a.bin", 0, nullptr, nullptr, 0);
        const int second = tap->QueueMem(block.data(), block.size(), nullptr, nullptr);
        const int third = tap->QueueFile("streams/a.bin", 1000, nullptr, nullptr, 0);
        ASSERT_NE(first, 0);
        ASSERT_NE(second, 0);
        ASSERT_NE(third, 0);
        EXPECT_NE(first, second);
        EXPECT_NE(second, third);
        const std::vector<Received> chunks = Drain(tap);
        Bytes expected = file;
        expected.insert(expected.end(), block.begin(), block.end());
        expected.insert(expected.end(), file.begin() + 1000, file.end());
        EXPECT_TRUE(Joined(chunks) == expected);
        // Chunks carry their request's id, in queue order.
        std::vector<int> order;
        for (const Received& chunk : chunks) {
            if (order.empty() || order.back() != chunk.requestId) {
                order.push_back(chunk.requestId);
            }
        }
        EXPECT_EQ(order, (std::vector<int>{first, second, third}));
        tap->Destroy();
    });
}

// Remembers every available count it is shown, then cuts like the default.
std::vector<unsigned int> gShown;
Stream::ParseReturnValue ShowingParser(void* data, unsigned int available, int id, void* parserData,
                                       Stream::FilterFunction filter, void* filterData,
                                       unsigned int* size) {
    gShown.push_back(available);
    return qz::core::filesys::stream_default_parser(data, available, id, parserData, filter,
                                                    filterData, size);
}

TEST(Stream, AReadTakenWholeByChunksShowsTheParserZeroBytesOnce) {
    filestest::DiscDirectory disc;
    disc.Write("streams/two.bin", filestest::Pattern(4096));
    RunStream(disc, [&] {
        gShown.clear();
        Bytes ring(32 * 1024);
        Stream* tap = Stream::Create(2, ring.data(), ring.size(), 8192, &ShowingParser, nullptr, 0);
        ASSERT_NE(tap, nullptr);
        ASSERT_NE(tap->QueueFile("streams/two.bin", 0, nullptr, nullptr, 0), 0);
        EXPECT_EQ(Sizes(Drain(tap)), (std::vector<uint32_t>{2048, 2048}));
        EXPECT_EQ(gShown, (std::vector<unsigned int>{4096, 2048, 0}));
        tap->Destroy();
    });
}

// Claims more than it was shown, and empty chunks that would never advance.
Stream::ParseReturnValue LyingParser(void*, unsigned int available, int, void*,
                                     Stream::FilterFunction, void*, unsigned int* size) {
    *size = available == 0 ? 0 : available + 4096;
    return Stream::kParseChunk;
}

TEST(Stream, AParserClaimingMoreThanItWasShownGetsOnlyWhatIsThere) {
    const Bytes file = filestest::Pattern(3000, 2);
    filestest::DiscDirectory disc;
    disc.Write("streams/lie.bin", file);
    RunStream(disc, [&] {
        Bytes ring(16 * 1024);
        Stream* tap = Stream::Create(2, ring.data(), ring.size(), 2048, &LyingParser, nullptr, 0);
        ASSERT_NE(tap, nullptr);
        ASSERT_NE(tap->QueueFile("streams/lie.bin", 0, nullptr, nullptr, 0), 0);
        const std::vector<Received> chunks = Drain(tap);
        EXPECT_EQ(Sizes(chunks), (std::vector<uint32_t>{2048, 952}));
        EXPECT_TRUE(Joined(chunks) == file);
        tap->Destroy();
    });
}

TEST(Stream, CancelFreesAQueuedRequestAndDropsTheReadyChunksOfTheReadingOne) {
    const Bytes big = filestest::Pattern(40000, 4);
    const Bytes small = filestest::Pattern(3000, 8);
    filestest::DiscDirectory disc;
    disc.Write("streams/big.bin", big);
    disc.Write("streams/small.bin", small);
    RunStream(disc, [&] {
        Bytes ring(8 * 1024);
        Stream* tap = Stream::Create(3, ring.data(), ring.size(), 2048, nullptr, nullptr, 0);
        ASSERT_NE(tap, nullptr);
        const int reading = tap->QueueFile("streams/big.bin", 0, nullptr, nullptr, 0);
        const int queued = tap->QueueFile("streams/small.bin", 0, nullptr, nullptr, 0);
        const int last = tap->QueueFile("streams/small.bin", 1000, nullptr, nullptr, 0);
        ASSERT_TRUE(WaitFor([&] { return tap->GetState() == Stream::kStateStalled; }));
        EXPECT_EQ(tap->GetRequestState(queued), Stream::kRequestQueued);
        EXPECT_EQ(tap->GetRequestState(reading), Stream::kRequestReading);
        const int ready = tap->Gettable();
        EXPECT_GT(ready, 0);

        // One chunk is taken before the cancel; it stays the consumer's.
        Stream::ChunkInfo* held = tap->GetChunk();
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(tap->Gettable(), ready - 2048);

        tap->CancelRequest(queued);
        EXPECT_EQ(tap->GetRequestState(queued), 0);
        EXPECT_EQ(tap->Gettable(queued), 0);
        tap->CancelRequest(reading);
        EXPECT_EQ(tap->GetRequestState(reading), Stream::kRequestCancelled);
        EXPECT_EQ(tap->Gettable(reading), 0);
        // Ids of no live request change nothing.
        tap->CancelRequest(queued);
        tap->CancelRequest(0);
        tap->CancelRequest(12345);

        const Bytes heldBytes(held->mpData, held->mpData + held->mSize);
        EXPECT_TRUE(std::equal(heldBytes.begin(), heldBytes.end(), big.begin()));
        // The last request has started, but the held chunk keeps the ring
        // from wrapping until it is released.
        JX::Thread::ThreadSleep(5);
        EXPECT_EQ(tap->GetRequestState(last), Stream::kRequestReading);
        EXPECT_EQ(tap->GetState(), Stream::kStateStalled);
        EXPECT_TRUE(std::equal(heldBytes.begin(), heldBytes.end(), held->mpData));
        tap->ReleaseChunk(held);
        tap->ReleaseChunk(held);  // a second release is ignored

        const std::vector<Received> chunks = Drain(tap);
        EXPECT_TRUE(Joined(chunks) == Bytes(small.begin() + 1000, small.end()));
        for (const Received& chunk : chunks) {
            EXPECT_EQ(chunk.requestId, last);
        }
        EXPECT_EQ(tap->Gettable(), 0);
        tap->Destroy();
    });
}

TEST(Stream, CancellingTheRequestWhoseChunksFillTheRingLetsTheReadingOneGoOn) {
    // The first file's two chunks fill most of the ring; the second has read
    // less than a chunk when the ring is full, so nothing of it is ready.
    // Dropping the first file's chunks leaves nothing held: the stream must
    // go on reading without waiting for a release.
    const Bytes done = filestest::Pattern(6000, 14);
    const Bytes next = filestest::Pattern(20000, 15);
    filestest::DiscDirectory disc;
    disc.Write("streams/done.bin", done);
    disc.Write("streams/next.bin", next);
    RunStream(disc, [&] {
        unsigned int chunkSize = 3000;
        Bytes ring(8 * 1024);
        Stream* tap =
            Stream::Create(2, ring.data(), ring.size(), 2048, &FixedParser, &chunkSize, 0);
        ASSERT_NE(tap, nullptr);
        const int first = tap->QueueFile("streams/done.bin", 0, nullptr, nullptr, 0);
        const int second = tap->QueueFile("streams/next.bin", 0, nullptr, nullptr, 0);
        ASSERT_TRUE(WaitFor([&] { return tap->GetState() == Stream::kStateStalled; }));
        ASSERT_EQ(tap->GetRequestState(first), Stream::kRequestReadComplete);
        ASSERT_EQ(tap->GetRequestState(second), Stream::kRequestReading);
        ASSERT_EQ(tap->Gettable(), 6000) << "only the first file's chunks are ready";

        tap->CancelRequest(first);
        EXPECT_EQ(tap->Gettable(), 0);
        const std::vector<Received> chunks = Drain(tap);
        EXPECT_TRUE(tap->IsEndOfStream());
        EXPECT_EQ(Sizes(chunks), (std::vector<uint32_t>{3000, 3000, 3000, 3000, 3000, 3000, 2000}));
        EXPECT_TRUE(Joined(chunks) == next);
        tap->Destroy();
    });
}

TEST(Stream, QueueingFailsWithoutAFreeRequestOrAUsableSource) {
    filestest::DiscDirectory disc;
    disc.Write("streams/big.bin", filestest::Pattern(40000));
    RunStream(disc, [&] {
        Bytes ring(8 * 1024);
        Stream* tap = Stream::Create(2, ring.data(), ring.size(), 2048, nullptr, nullptr, 0);
        ASSERT_NE(tap, nullptr);
        EXPECT_EQ(tap->QueueFile(std::string(300, 'a').c_str(), 0, nullptr, nullptr, 0), 0);
        EXPECT_EQ(tap->QueueFile(static_cast<const char*>(nullptr), 0, nullptr, nullptr, 0), 0);
        EXPECT_EQ(tap->QueueFile(static_cast<Handle*>(nullptr), 0, nullptr, nullptr, 0), 0);
        EXPECT_NE(tap->QueueFile("streams/big.bin", 0, nullptr, nullptr, 0), 0);
        EXPECT_NE(tap->QueueFile("streams/big.bin", 0, nullptr, nullptr, 0), 0);
        EXPECT_EQ(tap->QueueFile("streams/big.bin", 0, nullptr, nullptr, 0), 0) << "all in use";
        EXPECT_EQ(tap->QueueMem("x", 1, nullptr, nullptr), 0);
        tap->Destroy();
    });
}

TEST(Stream, CreateRefusesArgumentsThatCannotMakeAStream) {
    filestest::DiscDirectory disc;
    RunStream(disc, [&] {
        Bytes ring(64 * 1024);
        struct Case {
            int requests;
            void* buffer;
            unsigned int size;
            int readSize;
            bool made;
        };
        const std::vector<Case> cases = {
            {1, ring.data(), 65536, 0, true},    {256, ring.data(), 65536, 0, true},
            {0, ring.data(), 65536, 0, false},   {257, ring.data(), 65536, 0, false},
            {4, nullptr, 65536, 0, false},       {4, ring.data(), 32, 0, false},
            {4, ring.data(), 4096, 4096, false}, {4, ring.data(), 4096, 8, false},
            {4, ring.data(), 4096, 2048, true},  {4, ring.data(), 65536, -1, false},
        };
        for (const Case& test : cases) {
            Stream* tap = Stream::Create(test.requests, test.buffer, test.size, test.readSize,
                                         nullptr, nullptr, 0);
            EXPECT_EQ(tap != nullptr, test.made)
                << test.requests << " " << test.size << " " << test.readSize;
            if (tap != nullptr) {
                tap->Destroy();
            }
        }
    });
}

TEST(Stream, AMissingFileIsSkippedAndACallersHandleIsReadButNotClosed) {
    const Bytes file = filestest::Pattern(7000, 6);
    filestest::DiscDirectory disc;
    disc.Write("streams/here.bin", file);
    RunStream(disc, [&] {
        AsyncOp op;
        op.Open("streams/here.bin", 0, nullptr, nullptr, 0);
        Handle* handle = op.GetResultHandle();
        ASSERT_NE(handle, nullptr);

        Bytes ring(16 * 1024);
        Stream* tap = Stream::Create(4, ring.data(), ring.size(), 4096, nullptr, nullptr, 0);
        ASSERT_NE(tap, nullptr);
        const int missing = tap->QueueFile("streams/missing.bin", 0, nullptr, nullptr, 0);
        const int byName = tap->QueueFile("streams/here.bin", 0, nullptr, nullptr, 0);
        const int byHandle = tap->QueueFile(handle, 100, nullptr, nullptr, 0);
        const int again = tap->QueueFile("streams/here.bin", 6000, nullptr, nullptr, 0);
        const std::vector<Received> chunks = Drain(tap);
        Bytes expected = file;
        expected.insert(expected.end(), file.begin() + 100, file.end());
        expected.insert(expected.end(), file.begin() + 6000, file.end());
        EXPECT_TRUE(Joined(chunks) == expected);
        EXPECT_EQ(tap->GetRequestState(missing), 0);
        for (const Received& chunk : chunks) {
            EXPECT_TRUE(chunk.requestId == byName || chunk.requestId == byHandle ||
                        chunk.requestId == again);
        }
        tap->CloseFileHandle();
        tap->Destroy();
        // The caller's handle is still open and readable.
        uint8_t first = 0;
        op.Read(handle, &first, 0, 1, nullptr, nullptr, 0);
        EXPECT_EQ(op.GetResultSize(), 1u);
        EXPECT_EQ(first, file[0]);
        op.Close(handle, nullptr, nullptr, 0);
        op.GetStatus(AsyncOp::kWaitForever);
    });
}

TEST(Stream, KillEmptiesTheTapsAndTheStreamCanBeUsedAgain) {
    const Bytes big = filestest::Pattern(40000, 12);
    const Bytes small = filestest::Pattern(2500, 13);
    filestest::DiscDirectory disc;
    disc.Write("streams/big.bin", big);
    disc.Write("streams/small.bin", small);
    RunStream(disc, [&] {
        Bytes ring(8 * 1024);
        Stream* tap = Stream::Create(4, ring.data(), ring.size(), 2048, nullptr, nullptr, 0);
        ASSERT_NE(tap, nullptr);
        tap->SetGreedyLevel(4096);
        const int first = tap->QueueFile("streams/big.bin", 0, nullptr, nullptr, 0);
        const int second = tap->QueueFile("streams/big.bin", 0, nullptr, nullptr, 0);
        ASSERT_TRUE(WaitFor([&] { return tap->GetState() == Stream::kStateStalled; }));
        Stream::ChunkInfo* held = tap->GetChunk();
        ASSERT_NE(held, nullptr);

        tap->Kill();
        EXPECT_EQ(tap->GetState(), Stream::kStateIdle);
        EXPECT_EQ(tap->Gettable(), 0);
        EXPECT_EQ(tap->GetChunk(), nullptr);
        EXPECT_TRUE(tap->IsEndOfStream());
        EXPECT_EQ(tap->GetRequestState(first), Stream::kRequestCancelled);
        EXPECT_EQ(tap->GetRequestState(second), 0);
        // The chunk taken before the kill is still whole and can be released.
        EXPECT_TRUE(std::equal(held->mpData, held->mpData + held->mSize, big.begin()));
        tap->ReleaseChunk(held);

        ASSERT_NE(tap->QueueFile("streams/small.bin", 0, nullptr, nullptr, 0), 0);
        EXPECT_TRUE(Joined(Drain(tap)) == small);
        tap->Destroy();
    });
}

TEST(Stream, DestroyWhileReadingWaitsForTheOperationAndFreesEverything) {
    filestest::DiscDirectory disc;
    disc.Write("streams/big.bin", filestest::Pattern(200000));
    RunStream(disc, [&] {
        Bytes ring(64 * 1024);
        Stream* tap = Stream::Create(4, ring.data(), ring.size(), 0, nullptr, nullptr, 0);
        ASSERT_NE(tap, nullptr);
        Stream* second = tap->CreateTap();
        ASSERT_NE(second, nullptr);
        ASSERT_NE(tap->QueueFile("streams/big.bin", 0, nullptr, nullptr, 0), 0);
        ASSERT_NE(tap->QueueFile("streams/big.bin", 0, nullptr, nullptr, 0), 0);
        EXPECT_EQ(tap->GetState(), Stream::kStateRunning);
        second->Destroy();
    });
}

}  // namespace
