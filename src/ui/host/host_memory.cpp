#include "ui/host/host_memory.h"

#include "rvl/os.h"

namespace vexhost {

uint8_t* NewBytes(uint32_t count, int flags, int alignment) {
    auto* bytes = new (flags, alignment) uint8_t[count != 0 ? count : 1];
    if (bytes == nullptr) {
        OutOfMemory("UI buffer", count);
    }
    return bytes;
}

void OutOfMemory(const char* what, uint64_t bytes) {
    OSPanic(__FILE__, __LINE__, "UI host: out of memory for a %s of %llu bytes", what,
            static_cast<unsigned long long>(bytes));
}

}  // namespace vexhost
