#pragma once

// The world stream reader: reads one hull's run of chunks at a time, keeps
// the chunks of the loaded variant, unpacks them into the record buffer,
// cuts the record bytes into records and hands each to the hull manager. With
// its bandwidth limit on it takes one chunk per budget period and reads at
// most 20 record headers an update, so streaming in play costs little frame
// time; the load loops switch the limit off.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/files/stream/Stream.h"
#include "world/world_format.h"

class cWorldCache;
class iWorldStreamSource;
class tStreamDataBlock;

class cStreamMan {
public:
    static constexpr uint32_t kRecordBufferSize = kMaxChunkRecordBytes;
    static constexpr uint32_t kMaxRingSize = 524288;
    static constexpr int kMaxStreamFiles = 4;
    static constexpr int kMaxHeadersPerUpdate = 20;
    static constexpr int32_t kMinBandWidth = 32768;
    static constexpr int32_t kDefaultBandWidth = 800000;
    // The largest chunk the ring is asked to hold: a packed payload may be a
    // little larger than the record bytes it carries.
    static constexpr uint32_t kMaxChunkSize = kChunkHeaderSize + 2 * kMaxChunkRecordBytes;

    static constexpr uint32_t ringSizeFor(int n) {
        const uint64_t size = uint64_t(n > 0 ? n : 0) * 32768u + 98304u;
        return size < kMaxRingSize ? static_cast<uint32_t>(size) : kMaxRingSize;
    }

    explicit cStreamMan(int n);
    ~cStreamMan();
    cStreamMan(const cStreamMan&) = delete;
    cStreamMan& operator=(const cStreamMan&) = delete;

    void setWorldCache(cWorldCache* cache);
    // The index of the name; -1 when the four slots are taken.
    int addStreamFile(const char* name);
    // 1 when the hull's run was queued; 0 while a request is active, for a
    // file that was not registered, or when the file system refuses it.
    int addStreamRequest(int file, unsigned int hull, unsigned int records, unsigned int offset);
    void setBandWidthLimit(int32_t bytesPerSecond);
    void update();

    bool requestActive() const { return m_requestActive; }
    int32_t requestHull() const { return m_hull; }
    uint32_t recordsLeft() const { return m_recordsLeft; }
    int32_t bandWidthLimit() const { return m_bandWidthLimit; }
    float ticksPerChunk() const { return m_ticksPerChunk; }
    uint32_t ringSize() const { return m_ringSize; }
    bool hasSource() const { return m_source != nullptr; }

    // Cuts the ring's bytes into chunks: the header, then the size from it.
    // A size below the header's or beyond kMaxChunkSize cannot be a chunk:
    // it ends the request with an 8-byte piece the reader refuses.
    static qz::core::filesys::Stream::ParseReturnValue ChunkParser(
        void* data, unsigned int available, int requestId, void* parserData,
        qz::core::filesys::Stream::FilterFunction filter, void* filterData,
        unsigned int* chunkSize);

    bool m_bandWidthLimited = true;
    bool m_variantFlag = true;

    // The application's update tick count; the game's timer when there is an
    // application, otherwise the caller's (tests and tools).
    static uint32_t (*TickSource)();

private:
    enum class Take { kNone, kAccepted, kSkipped, kCorrupt };

    Take takeChunk();
    bool filterChunk(uint32_t flags) const;
    // The record bytes of the chunk in the record buffer; false when they
    // cannot be had or would not fit.
    bool extractChunk(const uint8_t* chunk, uint32_t size, uint32_t flags, uint32_t& bytes);
    // False: stopped by the header cap (resume next update).
    bool processChunk();
    void requestBlock();
    void endRun();
    void dropRecord();

    cWorldCache* m_cache = nullptr;
    uint32_t m_ringSize = 0;
    std::unique_ptr<uint8_t[]> m_ring;
    std::unique_ptr<uint8_t[]> m_recordBuffer;
    iWorldStreamSource* m_source = nullptr;
    int m_requestId = 0;
    std::array<std::string, kMaxStreamFiles> m_files;
    int m_fileCount = 0;
    bool m_requestActive = false;
    uint32_t m_variantMask = 1;
    int32_t m_hull = -1;
    uint32_t m_recordsLeft = 0;
    uint8_t m_carry[kRecordHeaderSize] = {};
    uint32_t m_carryCount = 0;
    int64_t m_skip = 0;  // -1: resume at the next accepted chunk's first record
    bool m_resume = false;
    uint32_t m_bytesLeft = 0;
    uint32_t m_readPos = 0;
    uint32_t m_type = 0;
    tResourceID m_id = kNoResourceID;
    uint32_t m_recordLeft = 0;
    uint32_t m_recordSize = 0;
    uint32_t m_class = 0;
    bool m_inRecord = false;
    bool m_submitEmpty = false;
    bool m_chunkInHand = false;
    bool m_copying = false;
    tStreamDataBlock* m_block = nullptr;
    uint32_t m_writePos = 0;
    int32_t m_bandWidthLimit = kDefaultBandWidth;
    float m_ticksPerChunk = 0.0f;
    uint32_t m_lastTick = 0;
    float m_budget = 0.0f;
};
