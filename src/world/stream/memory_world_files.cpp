/*
 * Serves whole files and chunk runs out of a map in memory. A source walks one file at a time with
 * the same chunk parser as the disc reader; a null m_file means no run is open, which is also how
 * the end of the stream is told.
 */
#include "world/stream/memory_world_files.h"

#include "world/stream/cStreamMan.h"

namespace {

using qz::core::filesys::Stream;

class MemoryStreamSource final : public iWorldStreamSource {
public:
    explicit MemoryStreamSource(cMemoryWorldFiles& files) : m_files(files) {}

    int queue(const char* file, uint32_t offset) override {
        // With m_refuse at 2, two calls return 0 and the third goes on to the lookup.
        if (m_files.m_refuse > 0) {
            m_files.m_refuse -= 1;
            return 0;
        }
        auto found = m_files.m_files.find(file);
        if (found == m_files.m_files.end()) {
            return 0;
        }
        m_files.m_queuedOffsets.push_back(offset);
        // Points into the map, so the entry must stay there while the run is read. Queuing again
        // replaces an unfinished run.
        m_file = &found->second;
        m_position = offset;
        return m_nextId++;
    }

    bool getChunk(Chunk& chunk) override {
        if (m_file == nullptr) {
            return false;
        }
        // An offset of 100 in a 60-byte file gives 0 here; the unsigned subtraction alone would
        // wrap.
        const size_t available = m_position < m_file->size() ? m_file->size() - m_position : 0;
        unsigned int size = 0;
        const auto result = cStreamMan::ChunkParser(
            const_cast<uint8_t*>(m_file->data() + m_position), static_cast<unsigned int>(available),
            1, nullptr, nullptr, nullptr, &size);
        if (result == Stream::kParseNoChunk) {
            // The file ends inside a chunk: the request ends with it.
            m_file = nullptr;
            return false;
        }
        // The chunk is a view of the file's own bytes, which is why releaseChunk has nothing to
        // do.
        chunk.data = m_file->data() + m_position;
        chunk.size = size;
        m_position += size;
        // The last chunk is still handed out, though isEndOfStream is already true when the caller
        // gets it.
        if (result == Stream::kParseLastChunk) {
            m_file = nullptr;
        }
        return true;
    }

    void releaseChunk() override {}
    bool isEndOfStream() override { return m_file == nullptr; }

private:
    cMemoryWorldFiles& m_files;
    const std::vector<uint8_t>* m_file = nullptr;
    size_t m_position = 0;
    int m_nextId = 1;
};

}  // namespace

bool cMemoryWorldFiles::load(const char* path, std::vector<uint8_t>& out) {
    auto found = m_files.find(path);
    if (found == m_files.end()) {
        return false;
    }
    out = found->second;
    return true;
}

iWorldStreamSource* cMemoryWorldFiles::openStream(uint8_t*, uint32_t) {
    // The source keeps a reference to this object, which must outlive it; the ring is not needed.
    return new MemoryStreamSource(*this);
}
