#include "world/stream/stream_block.h"

#include "core/memory/Allocators.h"
#include "core/memory/MemorySystem.h"

tStreamBlockPlacement StreamBlockPlacement(uint32_t type) {
    switch (type) {
        case kStreamPatch:
        case kStreamInstance:
        case kStreamParticleModel:
        case kStreamParticleInstance:
        case kStreamVisCurtain:
        case kStreamCollisionModel:
            return {16, false};
        case kStreamModel:
            return {32, false};
        case kStreamImage:
        case kStreamLightPage:
        case kStreamAudioBank:
            // Textures and sound data sit where the graphics and audio
            // processors read them.
            return {32, true};
        default:
            return {};
    }
}

tStreamDataBlock* tStreamDataBlock::create(uint32_t type, tResourceID id, uint32_t size) {
    const tStreamBlockPlacement placement = StreamBlockPlacement(type);
    const uint32_t alignment = placement.alignment != 0 ? placement.alignment : 8;
    uint8_t* bytes = nullptr;
    if (size != 0 && type == kStreamModel && Memory::generalAllocator_Mem1.isInitialised()) {
        // The graphics processor reads a model's display lists and vertex
        // arrays from its bytes, so they live in the engine's arenas (array
        // delete releases them, marked by alignment 0).
        bytes = new (0, 32) uint8_t[size];
        if (bytes == nullptr) {
            return nullptr;
        }
        auto* block = new (std::nothrow) tStreamDataBlock(type, id, bytes, size, 0);
        if (block == nullptr) {
            delete[] bytes;
        }
        return block;
    }
    if (size != 0) {
        bytes =
            static_cast<uint8_t*>(::operator new (size, std::align_val_t{alignment}, std::nothrow));
        if (bytes == nullptr) {
            return nullptr;
        }
    }
    auto* block = new (std::nothrow) tStreamDataBlock(type, id, bytes, size, alignment);
    if (block == nullptr && bytes != nullptr) {
        ::operator delete (bytes, std::align_val_t{alignment});
    }
    return block;
}

tStreamDataBlock::~tStreamDataBlock() {
    // The record first: its views point into the bytes.
    m_record = std::monostate{};
    if (m_bytes != nullptr && m_alignment == 0) {
        delete[] m_bytes;
    } else if (m_bytes != nullptr) {
        ::operator delete (m_bytes, std::align_val_t{m_alignment});
    }
}
