#include "core/memory/Allocators.h"

// The objects are defined in the order of the allocator tree: a node's
// construction links it into its parent's list of children (or the pending
// list), and siblings keep their construction order.

namespace Memory {

tSystemAllocator systemAllocator_Mem1(kGeneralHeap_Mem1, "Sys_Mem1");
tGeneralAllocatorInterface generalAllocator_Mem1(systemAllocator_Mem1, "Gen_Mem1");
tSystemAllocator systemAllocator_Mem2(kGeneralHeap_Mem2, "Sys_Mem2");
tGeneralAllocatorInterface generalAllocator_Mem2(systemAllocator_Mem2, "Gen_Mem2");

}  // namespace Memory

using Memory::eLockPolicy;
using Memory::generalAllocator_Mem1;

Memory::iSA fixedSizeAllocator_VK_8(generalAllocator_Mem1, "Fixed_Size_VK_8", 8, 600,
                                    eLockPolicy::kRealMutex);
Memory::iSA fixedSizeAllocator_VK_16(generalAllocator_Mem1, "Fixed_Size_VK_16", 16, 1000,
                                     eLockPolicy::kRealMutex);
Memory::iSA fixedSizeAllocator_VK_32(generalAllocator_Mem1, "Fixed_Size_VK_32", 32, 4000,
                                     eLockPolicy::kRealMutex);
Memory::iSA fixedSizeAllocator_VK_48(generalAllocator_Mem1, "Fixed_Size_VK_48", 48, 1400,
                                     eLockPolicy::kRealMutex);
Memory::iSA fixedSizeAllocator_VK_64(generalAllocator_Mem1, "Fixed_Size_VK_64", 64, 400,
                                     eLockPolicy::kRealMutex);
Memory::iSA fixedSizeAllocator_VK_96(generalAllocator_Mem1, "Fixed_Size_VK_96", 96, 300,
                                     eLockPolicy::kRealMutex);
Memory::iSA fixedSizeAllocator_VK_128(generalAllocator_Mem1, "Fixed_Size_VK_128", 128, 700,
                                      eLockPolicy::kRealMutex);
Memory::iSA fixedSizeAllocator_VK_192(generalAllocator_Mem1, "Fixed_Size_VK_192", 192, 700,
                                      eLockPolicy::kRealMutex);
Memory::iSA fixedSizeAllocator_VK_256(generalAllocator_Mem1, "Fixed_Size_VK_256", 256, 1000,
                                      eLockPolicy::kRealMutex);
Memory::iSA fixedSizeAllocator_VK_432(generalAllocator_Mem1, "Fixed_Size_VK_432", 432, 400,
                                      eLockPolicy::kRealMutex);
Memory::iSA fixedSizeAllocator_VK_512(generalAllocator_Mem1, "Fixed_Size_VK_512", 512, 300,
                                      eLockPolicy::kRealMutex);
Memory::iSA fixedSizeAllocator_VK_576(generalAllocator_Mem1, "Fixed_Size_VK_576", 576, 200,
                                      eLockPolicy::kRealMutex);
Memory::iSA fixedSizeAllocator_NashCellAllocator(generalAllocator_Mem1, "Nash", 96, 2048,
                                                 eLockPolicy::kNullMutex);
Memory::iSA fixedSizeAllocator_MenuItemAllocator(generalAllocator_Mem1, "MenuItemAllocator", 256,
                                                 128, eLockPolicy::kNullMutex);

namespace Memory {

iSA* const* poolChain() {
    static iSA* const chain[kPoolChainLength] = {
        &fixedSizeAllocator_VK_8,   &fixedSizeAllocator_VK_16,  &fixedSizeAllocator_VK_32,
        &fixedSizeAllocator_VK_48,  &fixedSizeAllocator_VK_64,  &fixedSizeAllocator_VK_96,
        &fixedSizeAllocator_VK_128, &fixedSizeAllocator_VK_192, &fixedSizeAllocator_VK_256,
        &fixedSizeAllocator_VK_432, &fixedSizeAllocator_VK_512, &fixedSizeAllocator_VK_576,
    };
    return chain;
}

iAIB* const* allAllocators() {
    static iAIB* const all[kAllocatorCount] = {
        &systemAllocator_Mem1,
        &generalAllocator_Mem1,
        &systemAllocator_Mem2,
        &generalAllocator_Mem2,
        &fixedSizeAllocator_VK_8,
        &fixedSizeAllocator_VK_16,
        &fixedSizeAllocator_VK_32,
        &fixedSizeAllocator_VK_48,
        &fixedSizeAllocator_VK_64,
        &fixedSizeAllocator_VK_96,
        &fixedSizeAllocator_VK_128,
        &fixedSizeAllocator_VK_192,
        &fixedSizeAllocator_VK_256,
        &fixedSizeAllocator_VK_432,
        &fixedSizeAllocator_VK_512,
        &fixedSizeAllocator_VK_576,
        &fixedSizeAllocator_NashCellAllocator,
        &fixedSizeAllocator_MenuItemAllocator,
    };
    return all;
}

}  // namespace Memory
