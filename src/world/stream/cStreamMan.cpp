#include "world/stream/cStreamMan.h"

#include <algorithm>
#include <cstring>

#include "core/app/app_man.h"
#include "core/files/zindle/KilnCodec.h"
#include "world/stream/cHullMan.h"
#include "world/stream/cWorldCache.h"
#include "world/stream/cWorldInterface.h"
#include "world/stream/stream_block.h"
#include "world/world_log.h"

using qz::core::filesys::Stream;

namespace {

constexpr float kTimerRate = 60.0f;

uint32_t AppTicks() {
    return cAppMan::TheAppMan != nullptr ? cAppMan::TheAppMan->getFrameCount() : 0u;
}

uint32_t LittleWord(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

}  // namespace

uint32_t (*cStreamMan::TickSource)() = &AppTicks;

Stream::ParseReturnValue cStreamMan::ChunkParser(void* data, unsigned int available, int, void*,
                                                 Stream::FilterFunction, void*,
                                                 unsigned int* chunkSize) {
    if (available < 8) {
        return Stream::kParseNoChunk;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    const uint32_t size = LittleWord(bytes + 4);
    if (size < kChunkHeaderSize || size > kMaxChunkSize) {
        // Nothing after a broken size word can be found again: the run ends
        // here, and the reader sees a piece too short to be a chunk.
        *chunkSize = 8;
        return Stream::kParseLastChunk;
    }
    if (available < size) {
        return Stream::kParseNoChunk;
    }
    *chunkSize = size;
    return std::memcmp(bytes, kChunkEndID, 4) == 0 ? Stream::kParseLastChunk : Stream::kParseChunk;
}

cStreamMan::cStreamMan(int n)
    : m_ringSize(ringSizeFor(n)),
      m_ring(new uint8_t[m_ringSize]),
      m_recordBuffer(new uint8_t[kRecordBufferSize]) {
    m_source = cWorldInterface::files().openStream(m_ring.get(), m_ringSize);
    if (m_source == nullptr) {
        WorldReport("cStreamMan: no chunked stream could be made; no hull will stream\n");
    }
    setBandWidthLimit(kDefaultBandWidth);
}

cStreamMan::~cStreamMan() {
    dropRecord();
    delete m_source;
}

void cStreamMan::setWorldCache(cWorldCache* cache) {
    m_cache = cache;
    m_variantFlag = cache != nullptr ? cache->m_variantFlag : true;
    m_variantMask = m_variantFlag ? kClassA : kClassB;
}

int cStreamMan::addStreamFile(const char* name) {
    int freeSlot = -1;
    for (int i = 0; i < m_fileCount; ++i) {
        if (m_files[i] == name) {
            return i;
        }
        if (m_files[i].empty()) {
            freeSlot = i;
        }
    }
    if (freeSlot < 0) {
        if (m_fileCount >= kMaxStreamFiles) {
            WorldReport("cStreamMan: %s is a fifth stream file; it is not registered\n", name);
            return -1;
        }
        freeSlot = m_fileCount++;
    }
    m_files[freeSlot] = name;
    return freeSlot;
}

int cStreamMan::addStreamRequest(int file, unsigned int hull, unsigned int records,
                                 unsigned int offset) {
    if (m_requestActive) {
        return 0;
    }
    if (file < 0 || file >= m_fileCount || m_files[file].empty() || m_source == nullptr) {
        return 0;
    }
    const int id = m_source->queue(m_files[file].c_str(), offset);
    if (id == 0) {
        return 0;
    }
    m_requestId = id;
    m_hull = static_cast<int32_t>(hull);
    m_recordsLeft = records;
    m_requestActive = true;
    m_carryCount = 0;
    m_inRecord = false;
    m_recordLeft = 0;
    m_block = nullptr;
    m_writePos = 0;
    m_class = 0;
    m_copying = false;
    m_submitEmpty = false;
    m_resume = false;
    m_chunkInHand = false;
    m_bytesLeft = 0;
    m_skip = 0;
    m_lastTick = 0;
    m_budget = 0.0f;
    return 1;
}

void cStreamMan::setBandWidthLimit(int32_t bytesPerSecond) {
    m_bandWidthLimit = std::max(bytesPerSecond, kMinBandWidth);
    m_ticksPerChunk = kTimerRate / (static_cast<float>(m_bandWidthLimit) / 32768.0f);
}

bool cStreamMan::filterChunk(uint32_t flags) const {
    return (flags & (m_variantFlag ? kChunkVariantA : kChunkVariantB)) != 0;
}

bool cStreamMan::extractChunk(const uint8_t* chunk, uint32_t size, uint32_t flags,
                              uint32_t& bytes) {
    const uint8_t* payload = chunk + kChunkHeaderSize;
    const uint32_t payloadSize = size - kChunkHeaderSize;
    if ((flags & kChunkStored) != 0) {
        if (payloadSize > kRecordBufferSize) {
            WorldReport("cStreamMan: hull %d has a chunk of %u record bytes; it is skipped\n",
                        m_hull, payloadSize);
            return false;
        }
        std::memcpy(m_recordBuffer.get(), payload, payloadSize);
        bytes = payloadSize;
        return true;
    }
    const uint32_t declared = DecompressSize(payload, payloadSize);
    if (declared > kRecordBufferSize) {
        WorldReport("cStreamMan: hull %d has a chunk of %u record bytes; it is skipped\n", m_hull,
                    declared);
        return false;
    }
    bytes = declared != 0
                ? DecompressData(payload, payloadSize, m_recordBuffer.get(), kRecordBufferSize)
                : 0;
    if (bytes == 0) {
        WorldReport("cStreamMan: hull %d has a packed chunk that does not unpack; it is skipped\n",
                    m_hull);
        return false;
    }
    return true;
}

void cStreamMan::dropRecord() {
    if (m_block != nullptr) {
        // Its entry was counted for a record that never arrived.
        if (tResourceEntry* entry = cHullMan::resourceEntry(m_type, m_id)) {
            if (entry->m_users != 0 && entry->m_data == nullptr) {
                entry->m_users -= 1;
            }
        }
        delete m_block;
        m_block = nullptr;
    }
    m_inRecord = false;
    m_recordLeft = 0;
    m_copying = false;
    m_submitEmpty = false;
    m_carryCount = 0;
}

cStreamMan::Take cStreamMan::takeChunk() {
    iWorldStreamSource::Chunk chunk;
    if (m_source == nullptr || !m_source->getChunk(chunk)) {
        return Take::kNone;
    }
    m_bytesLeft = 0;
    Take result = Take::kSkipped;
    tVkRealStreamChunkHeader header;
    if (!ReadChunkHeader(chunk.data, chunk.size, 0, header) || header.size != chunk.size) {
        WorldReport("cStreamMan: hull %d's run has a broken chunk; it ends with what it has\n",
                    m_hull);
        result = Take::kCorrupt;
    } else if (filterChunk(header.flags) &&
               extractChunk(chunk.data, chunk.size, header.flags, m_bytesLeft)) {
        result = Take::kAccepted;
        m_chunkInHand = true;
        if (m_skip == -1) {
            m_skip = header.flags & kChunkFirstRecordMask;
        }
    }
    if (result != Take::kAccepted) {
        // A record or header in progress cannot be finished from a chunk
        // this reader does not read.
        m_bytesLeft = 0;
        dropRecord();
        m_skip = -1;
    }
    if (result == Take::kCorrupt) {
        m_recordsLeft = 0;
    }
    m_source->releaseChunk();
    return result;
}

void cStreamMan::requestBlock() {
    m_block = nullptr;
    if ((m_variantMask & m_class) != 0) {
        m_block = cHullMan::addVkStreamDataTest(static_cast<unsigned int>(m_hull), m_type, m_id,
                                                m_recordSize);
    }
    m_copying = m_block != nullptr;
    m_writePos = 0;
    if (!m_copying && m_recordSize == 0) {
        m_submitEmpty = true;
    }
}

bool cStreamMan::processChunk() {
    int headers = 0;
    const uint8_t* buffer = m_recordBuffer.get();
    while (m_recordsLeft != 0 && (m_carryCount + m_bytesLeft >= kRecordHeaderSize ||
                                  (m_bytesLeft > 0 && m_inRecord) || m_resume)) {
        if (m_resume) {
            requestBlock();
            m_resume = false;
        } else if (!m_inRecord) {
            uint8_t header[kRecordHeaderSize];
            std::memcpy(header, m_carry, m_carryCount);
            const uint32_t rest = kRecordHeaderSize - m_carryCount;
            std::memcpy(header + m_carryCount, buffer + m_readPos, rest);
            m_readPos += rest;
            m_bytesLeft -= rest;
            m_carryCount = 0;
            const tStreamRecordHeader record = ReadRecordHeader(header);
            m_type = record.type;
            m_class = record.recordClass;
            m_recordSize = record.size;
            m_recordLeft = record.size;
            m_id = record.id;
            m_inRecord = true;
            if (m_bandWidthLimited && headers == kMaxHeadersPerUpdate) {
                m_resume = true;
                return false;
            }
            ++headers;
            requestBlock();
        }
        const uint32_t n = std::min(m_bytesLeft, m_recordLeft);
        m_recordLeft -= n;
        if (m_copying) {
            std::memcpy(m_block->bytes() + m_writePos, buffer + m_readPos, n);
            m_writePos += n;
        }
        m_readPos += n;
        m_bytesLeft -= n;
        if (m_recordLeft == 0) {
            if (m_copying) {
                tStreamDataBlock* block = m_block;
                m_block = nullptr;
                m_copying = false;
                cHullMan::addVkStreamDataSubmit(static_cast<unsigned int>(m_hull), m_type, m_id,
                                                block);
            } else if (m_submitEmpty) {
                m_submitEmpty = false;
                if ((m_variantMask & m_class) != 0) {
                    cHullMan::addVkStreamDataSubmit(static_cast<unsigned int>(m_hull), m_type, m_id,
                                                    nullptr);
                }
            }
            m_inRecord = false;
            m_recordsLeft -= 1;
        }
    }
    if (m_recordsLeft == 0) {
        m_bytesLeft = 0;
    }
    // The start of the next header waits for the next chunk.
    if (m_bytesLeft > 0 && !m_inRecord) {
        std::memcpy(m_carry + m_carryCount, buffer + m_readPos, m_bytesLeft);
        m_carryCount += m_bytesLeft;
    }
    m_bytesLeft = 0;
    return true;
}

void cStreamMan::endRun() {
    dropRecord();
    const int32_t hull = m_hull;
    m_requestActive = false;
    m_hull = -1;
    if (cHullNode* node = cHullMan::hull(static_cast<uint32_t>(hull))) {
        node->setLoaded();
    }
}

void cStreamMan::update() {
    if (!m_requestActive) {
        return;
    }
    if (m_resume) {
        if (!processChunk()) {
            return;
        }
        m_chunkInHand = false;
        if (m_bandWidthLimited) {
            return;
        }
    }
    if (m_bandWidthLimited) {
        const uint32_t now = TickSource();
        if (now != m_lastTick) {
            m_budget -= static_cast<float>(now - m_lastTick);
            m_lastTick = now;
        }
    }
    bool toEnd = false;
    if (!m_chunkInHand) {
        if (m_bandWidthLimited && m_budget > 0.0f) {
            return;
        }
        if (takeChunk() != Take::kNone) {
            return;
        }
        toEnd = true;
    }
    while (!toEnd) {
        m_budget = m_ticksPerChunk;
        m_readPos = 0;
        if (m_skip > 0) {
            if (m_skip < m_bytesLeft) {
                m_readPos = static_cast<uint32_t>(m_skip);
                m_bytesLeft -= static_cast<uint32_t>(m_skip);
                m_skip = 0;
            } else {
                // No record begins in this chunk: wait for one that has one.
                m_bytesLeft = 0;
                m_skip = -1;
            }
        }
        if (!processChunk()) {
            return;
        }
        m_chunkInHand = false;
        if (m_bandWidthLimited || takeChunk() != Take::kAccepted) {
            break;
        }
    }
    if (m_source != nullptr && m_source->isEndOfStream()) {
        endRun();
    }
}
