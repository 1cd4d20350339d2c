#pragma once

// What a resource-table entry holds once a record has arrived: the record's
// stream bytes (kept for as long as the record lives, since pass-through
// views point into them) and the native record decoded from them. The block
// is created by the resource test before the bytes arrive, filled by the
// stream reader, resolved in place, and freed through the deferred-free
// collector after its last user lets go.

#include <cstdint>
#include <memory>
#include <new>
#include <variant>

#include "world/painter/cWorldPainterMan.h"
#include "world/world_format.h"
#include "world/world_records.h"

// Where the console would place a type's block: alignment and heap.
struct tStreamBlockPlacement {
    uint32_t alignment = 0;  // 0: the allocator's default
    bool mem2 = false;
};
tStreamBlockPlacement StreamBlockPlacement(uint32_t type);

// The records that are handed whole to their owners keep only the bytes.
struct tOpaqueRecord {};

class tStreamDataBlock {
public:
    using Record = std::variant<std::monostate, tMaterialRecord, tPatchRecord, tModelRecord,
                                tInstanceRecord, tParticleModelRecord, tParticleInstanceRecord,
                                tLightRecord, tHaloRecord, tSplineRecord, tCollisionModelRecord,
                                tParticleRecord, tWPHeader, tOpaqueRecord>;

    // Null when the bytes cannot be had.
    static tStreamDataBlock* create(uint32_t type, tResourceID id, uint32_t size);
    ~tStreamDataBlock();
    tStreamDataBlock(const tStreamDataBlock&) = delete;
    tStreamDataBlock& operator=(const tStreamDataBlock&) = delete;

    uint32_t type() const { return m_type; }
    tResourceID id() const { return m_id; }
    uint8_t* bytes() { return m_bytes; }
    const uint8_t* bytes() const { return m_bytes; }
    uint32_t size() const { return m_size; }
    tRecordBytes view() const { return {m_bytes, m_size}; }

    template <typename R>
    R* as() {
        return std::get_if<R>(&m_record);
    }
    template <typename R>
    const R* as() const {
        return std::get_if<R>(&m_record);
    }
    bool decoded() const { return !std::holds_alternative<std::monostate>(m_record); }

    Record m_record;

private:
    tStreamDataBlock(uint32_t type, tResourceID id, uint8_t* bytes, uint32_t size,
                     uint32_t alignment)
        : m_type(type), m_id(id), m_bytes(bytes), m_size(size), m_alignment(alignment) {}

    uint32_t m_type;
    tResourceID m_id;
    uint8_t* m_bytes;
    uint32_t m_size;
    uint32_t m_alignment;
};
