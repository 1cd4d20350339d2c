/*
 * Supplies the world's default file access, from the engine's file system, and holds the one table
 * of installed services. The disc source adapts a Stream to the polled interface: queue a run,
 * then take and release one chunk at a time.
 */
#include "world/stream/cWorldInterface.h"

#include <cstring>

#include "core/files/VKFileSystem.h"
#include "core/files/stream/Stream.h"
#include "world/stream/cStreamMan.h"

namespace {

using qz::core::filesys::Stream;

class DiscStreamSource final : public iWorldStreamSource {
public:
    explicit DiscStreamSource(Stream* stream) : m_stream(stream) {}
    // The source owns the stream it was given.
    ~DiscStreamSource() override { m_stream->Destroy(); }

    int queue(const char* file, uint32_t offset) override {
        return m_stream->QueueFile(file, offset, &cStreamMan::ChunkParser, nullptr, 0);
    }
    bool getChunk(Chunk& chunk) override {
        // Only one chunk pointer is kept, so a chunk has to be released before the next is taken,
        // or its pointer is lost.
        m_chunk = m_stream->GetChunk();
        if (m_chunk == nullptr) {
            return false;
        }
        chunk.data = m_chunk->mpData;
        chunk.size = m_chunk->mSize;
        return true;
    }
    void releaseChunk() override {
        // Clearing the pointer makes a second release do nothing.
        if (m_chunk != nullptr) {
            m_stream->ReleaseChunk(m_chunk);
            m_chunk = nullptr;
        }
    }
    bool isEndOfStream() override { return m_stream->IsEndOfStream(); }

private:
    Stream* m_stream;
    Stream::ChunkInfo* m_chunk = nullptr;
};

class DiscFiles final : public iWorldFiles {
public:
    bool load(const char* path, std::vector<uint8_t>& out) override {
        uint32_t size = 0;
        auto* image = static_cast<uint8_t*>(cVKFileSystem::Load(path, &size, 0, false));
        if (image == nullptr) {
            return false;
        }
        // The bytes are copied out because Load returns an array that this function must free.
        out.assign(image, image + size);
        delete[] image;
        return true;
    }
    iWorldStreamSource* openStream(uint8_t* ring, uint32_t ringSize) override {
        return CreateDiscStreamSource(ring, ringSize);
    }
};

tWorldServices gServices;
DiscFiles gDiscFiles;

}  // namespace

tWorldServices& cWorldInterface::services() {
    return gServices;
}

iWorldFiles& cWorldInterface::files() {
    // Looked up on every call, so files installed later take effect from the next call on.
    return gServices.m_files != nullptr ? *gServices.m_files : gDiscFiles;
}

iWorldStreamSource* CreateDiscStreamSource(uint8_t* ring, uint32_t ringSize) {
    // Two request records, the default read size; flags 1 as the world has
    // always opened its stream.
    Stream* stream = Stream::Create(2, ring, ringSize, 0, &cStreamMan::ChunkParser,
                                    const_cast<uint8_t*>(kChunkEndID), 1);
    if (stream == nullptr) {
        return nullptr;
    }
    // From here the stream's lifetime is tied to the source, whose destructor destroys it.
    return new DiscStreamSource(stream);
}
