#pragma once

// One loaded animation bank (an ADF file): a table of clips keyed by the
// hash of their game-animation names, each clip split into parts and time
// chunks of compressed channels. The whole file is one writable heap copy,
// because sampling records each chunk's cache slot in the chunk itself.
//
// The image is checked once when it is taken: a bank whose tables do not fit
// its size holds no entries, and a chunk whose stream does not fit decodes to
// nothing.

#include <cstdint>
#include <vector>

#include "characters/anim/AnimID.h"

// One row of the entry table, read out of the image.
struct tAdfAnimEntry {
    uint32_t nameHash = 0;
    uint32_t firstChunk = 0;
    int parts = 0;
    int chunksPerPart = 0;
    int frames = 0;
    int framesPerChunk = 0;
    int firstTrigger = 0;
    int triggerCount = 0;
};

class cAdfDataSource {
public:
    // Loads the whole file ("archive|member" reads from a BIG archive). A
    // file that is missing or fails the checks leaves an empty bank, after
    // one line on the console saying so.
    explicit cAdfDataSource(const char* path);
    // An empty bank, for populateFromData over an image the caller keeps.
    cAdfDataSource() = default;
    ~cAdfDataSource();
    cAdfDataSource(const cAdfDataSource&) = delete;
    cAdfDataSource& operator=(const cAdfDataSource&) = delete;

    // Takes `data` (not owned, written to while sampling) as the image and
    // checks it against `size`. False, with failure() saying why, when the
    // tables do not fit: the bank then holds no entries.
    bool populateFromData(void* data, uint32_t size);

    // Samples part `part` of the clip at frame->time into `out`: every
    // channel at its own output index when count covers the chunk's channels
    // (indices at or past count are dropped), else only indices first ...
    // first + count - 1, written to out[i - first].
    void getFramePartData(float* out, const tAnimSourceFrame* frame, int part, int first,
                          int count) const;

    int entryCount() const { return m_entryCount; }
    // The entry's row; a zeroed row for an index outside the table.
    tAdfAnimEntry entry(int index) const;
    // The clip frame of trigger k of the entry (0 when out of range).
    int triggerFrame(int index, int k) const;
    // The part class of a part: the class of its first chunk.
    int partClass(int index, int part) const;
    bool chunkDecodes(uint32_t chunk) const;
    const char* failure() const { return m_failure; }

private:
    uint8_t* m_ownedBuffer = nullptr;
    uint8_t* m_data = nullptr;
    uint8_t* m_entries = nullptr;
    uint8_t* m_chunks = nullptr;
    const uint8_t* m_triggers = nullptr;
    uint8_t* m_channelData = nullptr;
    uint32_t m_size = 0;
    int m_entryCount = 0;
    uint32_t m_chunkCount = 0;
    // One flag a chunk: its stream passed the checks.
    std::vector<uint8_t> m_chunkOk;
    const char* m_failure = "no image";
};
