#include "gx/gx_memory.h"

#include <algorithm>
#include <cstdio>

namespace gx {

namespace {
constexpr uint32_t kHandleFlag32 = 0x80000000u;
constexpr uint32_t kHandleFlag24 = 0xC00000u;
constexpr uint32_t kMaxHandles24 = 0x400000u;
}  // namespace

void AddressMap::AddRegion(void* base, size_t size, uint32_t physical) {
    regions_.push_back({static_cast<uint8_t*>(base), size, physical});
}

void AddressMap::ClearRegions() {
    regions_.clear();
}

void AddressMap::AddHostBlock(const void* base, size_t size) {
    Block block{const_cast<uint8_t*>(static_cast<const uint8_t*>(base)), size};
    if (std::find(hostBlocks_.begin(), hostBlocks_.end(), block) == hostBlocks_.end()) {
        hostBlocks_.push_back(block);
    }
}

void AddressMap::NoteShortRead(const char* what) const {
    shortReads_.fetch_add(1, std::memory_order_relaxed);
    if (!shortReadReported_.exchange(true)) {
        std::fprintf(stderr,
                     "gx: a %s reaches past the end of its memory: the rest reads as zeros or is "
                     "skipped (this and later ones are counted in the GX statistics)\n",
                     what);
    }
}

void AddressMap::ClearHandles() {
    std::lock_guard<std::mutex> lock(handlesMutex_);
    handles_.clear();
    handleOf_.clear();
}

MemorySpan AddressMap::InHostBlock(const uint8_t* pointer) const {
    for (const Block& block : hostBlocks_) {
        if (pointer >= block.data && pointer < block.data + block.size) {
            return {const_cast<uint8_t*>(pointer),
                    static_cast<size_t>(block.data + block.size - pointer)};
        }
    }
    return {};
}

bool AddressMap::Bounded(const void* pointer) const {
    auto* bytes = static_cast<const uint8_t*>(pointer);
    for (const Region& region : regions_) {
        if (bytes >= region.base && bytes < region.base + region.size) {
            return true;
        }
    }
    return InHostBlock(bytes).valid();
}

uint32_t AddressMap::HandleOf(const void* pointer, size_t size) {
    Block key{const_cast<uint8_t*>(static_cast<const uint8_t*>(pointer)), size};
    std::lock_guard<std::mutex> lock(handlesMutex_);
    auto found = handleOf_.find(key);
    if (found != handleOf_.end()) {
        return found->second;
    }
    // Handle 0 stays free so that a zeroed field never names memory.
    if (handles_.empty()) {
        handles_.push_back({nullptr, 0});
    }
    uint32_t handle = static_cast<uint32_t>(handles_.size());
    if (handle >= kMaxHandles24) {
        return 0;
    }
    handles_.push_back(key);
    handleOf_.emplace(key, handle);
    return handle;
}

uint32_t AddressMap::Encode32(const void* pointer, size_t size) {
    if (pointer == nullptr) {
        return kHandleFlag32;
    }
    auto* bytes = static_cast<const uint8_t*>(pointer);
    for (const Region& region : regions_) {
        if (bytes >= region.base && bytes < region.base + region.size) {
            return region.physical + static_cast<uint32_t>(bytes - region.base);
        }
    }
    return kHandleFlag32 | HandleOf(pointer, size);
}

uint32_t AddressMap::Encode24(const void* pointer, size_t size) {
    if (pointer == nullptr) {
        return kHandleFlag24;
    }
    auto* bytes = static_cast<const uint8_t*>(pointer);
    for (const Region& region : regions_) {
        if (bytes >= region.base && bytes < region.base + region.size) {
            uint32_t physical = region.physical + static_cast<uint32_t>(bytes - region.base);
            if ((physical & 31u) == 0 && physical < 0x20000000u) {
                return physical >> 5;
            }
        }
    }
    return kHandleFlag24 | HandleOf(pointer, size);
}

MemorySpan AddressMap::FromPhysical(uint64_t physical) const {
    for (const Region& region : regions_) {
        if (physical >= region.physical && physical < uint64_t{region.physical} + region.size) {
            size_t offset = static_cast<size_t>(physical - region.physical);
            return {region.base + offset, region.size - offset};
        }
    }
    return {};
}

MemorySpan AddressMap::FromHandle(uint32_t handle) const {
    Block block{};
    {
        std::lock_guard<std::mutex> lock(handlesMutex_);
        if (handle == 0 || handle >= handles_.size()) {
            return {};
        }
        block = handles_[handle];
    }
    uint8_t* pointer = block.data;
    // Memory the host declared bounds the handle by its own end (a region
    // declared after the handle was made included).
    for (const Region& region : regions_) {
        if (pointer >= region.base && pointer < region.base + region.size) {
            return {pointer, static_cast<size_t>(region.base + region.size - pointer)};
        }
    }
    if (MemorySpan declared = InHostBlock(pointer); declared.valid()) {
        return declared;
    }
    // Otherwise the size the call that made the handle knew; none reads empty.
    return {pointer, block.size};
}

MemorySpan AddressMap::Resolve32(uint32_t address) const {
    if (address & kHandleFlag32) {
        return FromHandle(address & ~kHandleFlag32);
    }
    return FromPhysical(address);
}

MemorySpan AddressMap::Resolve24(uint32_t address) const {
    address &= 0xFFFFFFu;
    if ((address & kHandleFlag24) == kHandleFlag24) {
        return FromHandle(address & ~kHandleFlag24);
    }
    return FromPhysical(uint64_t{address} << 5);
}

}  // namespace gx
