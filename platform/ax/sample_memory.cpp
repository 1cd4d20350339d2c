#include "ax/sample_memory.h"

#include "host/machine.h"

namespace host::ax {

namespace {

const uint8_t* Inside(const uint8_t* base, uint32_t size, uint32_t offset, uint32_t count) {
    if (base == nullptr || offset > size || count > size - offset) {
        return nullptr;
    }
    return base + offset;
}

}  // namespace

SampleMemory SampleMemory::OfMachine() {
    const MachineConfig& config = Config();
    return SampleMemory(static_cast<const uint8_t*>(FromPhysical(0)), config.mem1Size,
                        static_cast<const uint8_t*>(FromPhysical(kMem2PhysicalBase)),
                        config.mem2Size);
}

const uint8_t* SampleMemory::Bytes(uint32_t physical, uint32_t count) const {
    if (physical >= kMem2PhysicalBase) {
        return Inside(mem2_, mem2Size_, physical - kMem2PhysicalBase, count);
    }
    return Inside(mem1_, mem1Size_, physical, count);
}

}  // namespace host::ax
