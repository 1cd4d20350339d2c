/*
 * Takes a bank image, checks it once and samples clips from it. populateFromData tests the header,
 * the tables and each chunk's stream against the image size and keeps the stream results in
 * m_chunkOk, so the readers later check just their own arguments and that flag. getFramePartData
 * turns a time into a chunk number, gets that chunk's accessor from cCmpAnimCache and has it
 * decoded into the caller's array. The cache slot is recorded in the chunk itself, so the image
 * must stay writable, and the cache must be flushed before the image is freed.
 */
#include "characters/anim/AdfDataSource.h"

#include "characters/anim/CmpAnimCache.h"
#include "characters/anim/CmpFrameAccessor.h"
#include "characters/anim/adf_format.h"
#include "core/files/ByteOrder.h"
#include "core/files/VKFileSystem.h"
#include "rvl/os.h"

namespace {

using JX::Endian::big_get;

// MEM2, as every bank is loaded.
constexpr int kBankMemoryFlags = 0x4010;

// Whether `length` bytes at `offset` lie inside an image of `size` bytes.
bool Fits(uint64_t offset, uint64_t length, uint64_t size) {
    // The subtraction runs only after offset <= size holds, so it cannot wrap, and no sum is
    // formed that could. With size 100 and offset 90, a length of 20 fails because only 10 bytes
    // are left.
    return offset <= size && length <= size - offset;
}

// The checks one chunk's stream must pass before it is decoded: its class
// names a cache, its channels fit that cache's slots, its group counts add up
// and every block lies inside the image.
// Whether [aStart, aEnd) and [bStart, bEnd) share a byte.
bool Overlap(uint64_t aStart, uint64_t aEnd, uint64_t bStart, uint64_t bEnd) {
    // The last two tests make an empty range overlap nothing, even when it lies inside the other
    // one.
    return aStart < bEnd && bStart < aEnd && aStart < aEnd && bStart < bEnd;
}

// Byte 5 of every chunk record is written while sampling: a stream lying
// across the chunk table would change under the decoder after its checks.
struct ChunkTableRange {
    uint64_t start;
    uint64_t end;
};

// Each read from the stream comes after the range test that covers it, so the order of the steps
// matters. Offsets are added in 64 bits, so a large stream offset cannot wrap round to a place
// inside the image.
bool ChunkStreamFits(const uint8_t* chunk, const uint8_t* image, uint32_t size,
                     uint32_t channelData, ChunkTableRange table) {
    const uint32_t partClass = chunk[4];
    if (partClass >= adf::kPartClassCount) {
        return false;
    }
    const uint64_t start = uint64_t{channelData} + big_get(chunk, 4);
    if (!Fits(start, 1, size)) {
        return false;
    }
    const uint8_t* stream = image + start;
    const int channels = stream[0];
    // A stream without channels is just its count byte, so only that byte has to stay clear of the
    // chunk table.
    if (channels == 0) {
        return !Overlap(start, start + 1, table.start, table.end);
    }
    if (channels > adf::kClassCapacity[partClass] ||
        !Fits(start, adf::kStreamHeaderSize + uint64_t(channels), size)) {
        return false;
    }
    int sum = 0;
    for (int group = 0; group < adf::kGroupCount; ++group) {
        sum += stream[1 + group];
    }
    if (sum != channels) {
        return false;
    }
    const int frames = static_cast<int>(big_get(chunk + 6, 2));
    // Channels in groups 6 to 9 need at least one frame; a stream that uses only the other groups
    // may have a frame count of 0.
    const bool sampled = stream[1 + 6] + stream[1 + 7] + stream[1 + 8] + stream[1 + 9] != 0;
    if (sampled && frames < 1) {
        return false;
    }
    const adf::StreamLayout layout = adf::AdfStreamLayout(stream + 1, frames);
    return Fits(start, layout.end, size) &&
           !Overlap(start, start + layout.end, table.start, table.end);
}

}  // namespace

cAdfDataSource::cAdfDataSource(const char* path) {
    uint32_t size = 0;
    m_ownedBuffer = static_cast<uint8_t*>(cVKFileSystem::Load(path, &size, kBankMemoryFlags, true));
    if (m_ownedBuffer == nullptr) {
        m_failure = "the file cannot be read";
    } else {
        populateFromData(m_ownedBuffer, size);
    }
    // A valid bank with no entries has a null m_failure and is not reported.
    if (m_entryCount == 0 && m_failure != nullptr) {
        OSReport("animation bank %s: %s; its clips stay unbound\n", path, m_failure);
    }
}

// Null after the default constructor, so an image handed to populateFromData is left to its owner.
cAdfDataSource::~cAdfDataSource() {
    delete[] m_ownedBuffer;
}

// The old state is cleared first and the new one is set only after the last check, so a failure at
// any step leaves an empty bank, even if an earlier image had been accepted.
bool cAdfDataSource::populateFromData(void* data, uint32_t size) {
    m_data = static_cast<uint8_t*>(data);
    m_size = size;
    m_entryCount = 0;
    m_chunkCount = 0;
    m_chunkOk.clear();
    m_entries = m_chunks = m_channelData = nullptr;
    m_triggers = nullptr;
    if (m_data == nullptr || size < adf::kHeaderSize) {
        m_failure = "the header does not fit";
        return false;
    }
    // The count is read as signed: 0x8000 and above turn negative and are refused below.
    const int entries = static_cast<int16_t>(big_get(m_data + 2, 2));
    const uint32_t chunkTable = big_get(m_data + 4, 4);
    const uint32_t triggerTable = big_get(m_data + 8, 4);
    const uint32_t channelData = big_get(m_data + 12, 4);
    if (entries < 0 || !Fits(adf::kHeaderSize, uint64_t(entries) * adf::kEntrySize, size)) {
        m_failure = "the entry table does not fit";
        return false;
    }
    if (chunkTable > size || triggerTable > size || channelData > size) {
        m_failure = "a table offset lies past the end";
        return false;
    }
    uint64_t chunkCount = 0;
    for (int e = 0; e < entries; ++e) {
        const uint8_t* row = m_data + adf::kHeaderSize + uint64_t(e) * adf::kEntrySize;
        const uint64_t firstChunk = big_get(row + 4, 4);
        const uint64_t parts = big_get(row + 8, 2);
        const uint64_t chunksPerPart = big_get(row + 10, 2);
        const uint64_t frames = big_get(row + 12, 2);
        // Neighbouring chunks start framesPerChunk - 1 frames apart. Three chunks of 16 therefore
        // span 45 intervals and can hold a clip of at most 46 frames.
        const uint64_t framesPerChunk = big_get(row + 14, 2);
        const uint64_t firstTrigger = big_get(row + 16, 2);
        const uint64_t triggers = big_get(row + 18, 2);
        // Every time inside the clip must land on one of the part's chunks.
        if (framesPerChunk < 2 || frames < 1 || chunksPerPart < 1 ||
            chunksPerPart * (framesPerChunk - 1) < frames - 1) {
            m_failure = "an entry's frames do not fit its chunks";
            return false;
        }
        const uint64_t end = firstChunk + parts * chunksPerPart;
        if (!Fits(chunkTable, end * adf::kChunkSize, size)) {
            m_failure = "an entry's chunks lie past the end";
            return false;
        }
        if (!Fits(triggerTable, (firstTrigger + triggers) * adf::kTriggerSize, size)) {
            m_failure = "an entry's triggers lie past the end";
            return false;
        }
        // The number of chunks is taken from the entries: the highest end wins, so entries ending
        // at 6 and 10 give 10.
        chunkCount = end > chunkCount ? end : chunkCount;
    }
    const ChunkTableRange table{chunkTable, chunkTable + chunkCount * adf::kChunkSize};
    // The entries are read again at every sample, so the slot bytes must
    // never land in them.
    if (Overlap(adf::kHeaderSize, adf::kHeaderSize + uint64_t(entries) * adf::kEntrySize,
                table.start, table.end) ||
        Overlap(0, adf::kHeaderSize, table.start, table.end)) {
        m_failure = "the chunk table overlaps the entry table";
        return false;
    }
    m_chunkCount = static_cast<uint32_t>(chunkCount);
    m_chunkOk.assign(m_chunkCount, 0);
    for (uint32_t c = 0; c < m_chunkCount; ++c) {
        // No slot yet, whatever the file says: a stale byte would point
        // the chunk at another chunk's constants.
        m_data[chunkTable + uint64_t(c) * adf::kChunkSize + adf::kChunkSlotByte] =
            adf::kNoCacheSlot;
    }
    for (uint32_t c = 0; c < m_chunkCount; ++c) {
        const uint8_t* chunk = m_data + chunkTable + uint64_t(c) * adf::kChunkSize;
        // A bad stream costs only its own chunk; the bank still loads and the other chunks stay
        // usable.
        m_chunkOk[c] = ChunkStreamFits(chunk, m_data, size, channelData, table) ? 1 : 0;
    }
    m_entries = m_data + adf::kHeaderSize;
    m_chunks = m_data + chunkTable;
    m_triggers = m_data + triggerTable;
    m_channelData = m_data + channelData;
    m_entryCount = entries;
    m_failure = nullptr;
    return true;
}

tAdfAnimEntry cAdfDataSource::entry(int index) const {
    tAdfAnimEntry row;
    if (index < 0 || index >= m_entryCount) {
        return row;
    }
    const uint8_t* at = m_entries + uint64_t(index) * adf::kEntrySize;
    row.nameHash = big_get(at, 4);
    row.firstChunk = big_get(at + 4, 4);
    row.parts = static_cast<int>(big_get(at + 8, 2));
    row.chunksPerPart = static_cast<int>(big_get(at + 10, 2));
    row.frames = static_cast<int>(big_get(at + 12, 2));
    row.framesPerChunk = static_cast<int>(big_get(at + 14, 2));
    row.firstTrigger = static_cast<int>(big_get(at + 16, 2));
    row.triggerCount = static_cast<int>(big_get(at + 18, 2));
    return row;
}

// An index outside the table yields a zeroed row, and its triggerCount of 0 then refuses every k.
int cAdfDataSource::triggerFrame(int index, int k) const {
    const tAdfAnimEntry row = entry(index);
    if (k < 0 || k >= row.triggerCount) {
        return 0;
    }
    return static_cast<int>(
        big_get(m_triggers + (uint64_t(row.firstTrigger) + k) * adf::kTriggerSize, 2));
}

int cAdfDataSource::partClass(int index, int part) const {
    const tAdfAnimEntry row = entry(index);
    if (part < 0 || part >= row.parts) {
        return 0;
    }
    // The chunks of one part are consecutive: with firstChunk 10 and 3 chunks per part, part 2
    // starts at chunk 16.
    const uint64_t chunk = row.firstChunk + uint64_t(part) * row.chunksPerPart;
    return m_chunks[chunk * adf::kChunkSize + 4];
}

bool cAdfDataSource::chunkDecodes(uint32_t chunk) const {
    return chunk < m_chunkCount && m_chunkOk[chunk] != 0;
}

// Every early return leaves out untouched, so the caller must fill it beforehand with the values
// it wants when nothing is decoded.
void cAdfDataSource::getFramePartData(float* out, const tAnimSourceFrame* frame, int part,
                                      int first, int count) const {
    // The bank bits of the id are not looked at here; the caller must already have chosen this
    // source by them.
    const int index = AnimIDEntry(frame->id);
    if (index >= m_entryCount) {
        return;
    }
    const tAdfAnimEntry row = entry(index);
    if (part < 0 || part >= row.parts) {
        return;
    }
    // At least 1, because populateFromData refuses fewer than 2 frames per chunk, so the division
    // below has a valid divisor.
    const int step = row.framesPerChunk - 1;
    const float last = static_cast<float>(row.frames - 1);
    float g = adf::kFramesPerSecond * frame->time;
    // A clock before the start (or not a number) samples the first frame.
    if (!(g > 0.0f)) {
        g = 0.0f;
    }
    int c = 0;
    // The last frame needs its own case. With 46 frames in 3 chunks of 16, frame 45 divided by 15
    // would give chunk 3, one past the part; instead chunk 2 is sampled at its local time 15.
    if (g >= last) {
        c = row.chunksPerPart - 1;
        g = last;
    } else {
        c = static_cast<int>(g) / step;
    }
    const uint32_t number =
        row.firstChunk + static_cast<uint32_t>(part) * row.chunksPerPart + static_cast<uint32_t>(c);
    if (!chunkDecodes(number)) {
        return;
    }
    uint8_t* chunk = m_chunks + uint64_t(number) * adf::kChunkSize;
    const uint8_t* stream = m_channelData + big_get(chunk, 4);
    // Time local to the chunk, in frames: with a step of 15, frame 37.5 falls in chunk 2 at 7.5.
    const float t = g - static_cast<float>(c * step);
    const int channels = stream[0];
    bool isNew = false;
    tCmpFrameAccessor* acc = cCmpAnimCache::GetAccessor(chunk, chunk[4], channels, &isNew);
    if (acc == nullptr) {
        return;
    }
    if (isNew) {
        dcmpInitFrameAccessor(acc, stream, static_cast<int>(big_get(chunk + 6, 2)));
    }
    // In this branch first has no effect; it counts only when fewer values are asked for than the
    // chunk has channels.
    if (count >= channels) {
        dcmpGetFrame(acc, t, channels, out, count);
    } else {
        dcmpGetFrameRange(acc, t, first, count, out);
    }
}
