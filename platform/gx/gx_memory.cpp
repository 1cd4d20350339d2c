#include "gx/gx_memory.h"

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

void AddressMap::ClearHandles() {
    handles_.clear();
    handleOf_.clear();
}

uint32_t AddressMap::HandleOf(const void* pointer) {
    auto found = handleOf_.find(pointer);
    if (found != handleOf_.end()) {
        return found->second;
    }
    // Handle 0 stays free so that a zeroed field never names memory.
    if (handles_.empty()) {
        handles_.push_back(nullptr);
    }
    uint32_t handle = static_cast<uint32_t>(handles_.size());
    if (handle >= kMaxHandles24) {
        return 0;
    }
    handles_.push_back(const_cast<uint8_t*>(static_cast<const uint8_t*>(pointer)));
    handleOf_.emplace(pointer, handle);
    return handle;
}

uint32_t AddressMap::Encode32(const void* pointer) {
    if (pointer == nullptr) {
        return kHandleFlag32;
    }
    auto* bytes = static_cast<const uint8_t*>(pointer);
    for (const Region& region : regions_) {
        if (bytes >= region.base && bytes < region.base + region.size) {
            return region.physical + static_cast<uint32_t>(bytes - region.base);
        }
    }
    return kHandleFlag32 | HandleOf(pointer);
}

uint32_t AddressMap::Encode24(const void* pointer) {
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
    return kHandleFlag24 | HandleOf(pointer);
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
    if (handle == 0 || handle >= handles_.size()) {
        return {};
    }
    uint8_t* pointer = handles_[handle];
    // A handle inside a region that was declared later still gets its bound.
    for (const Region& region : regions_) {
        if (pointer >= region.base && pointer < region.base + region.size) {
            return {pointer, static_cast<size_t>(region.base + region.size - pointer)};
        }
    }
    return {pointer, SIZE_MAX};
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
