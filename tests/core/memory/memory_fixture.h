#pragma once

// Helpers shared by the memory tests: a region buffer for a heap of its own,
// a recorder of corruption reports and failed-request reports, the start-up
// steps that hand the arenas to the memory system, and a booted machine with
// the memory system running for a test body.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/memory/AllocatorInterfacePtr.h"
#include "core/memory/MemoryTypes.h"

namespace memtest {

// A 32-byte aligned region of host memory.
class Region {
public:
    explicit Region(uint32_t length);
    char* data() const { return m_data; }
    uint32_t length() const { return m_length; }

private:
    std::unique_ptr<char[]> m_storage;
    char* m_data;
    uint32_t m_length;
};

// Turns the checks on, records every corruption report and every memory
// report (by display level) while alive, and keeps failed requests quiet.
class ReportRecorder {
public:
    ReportRecorder();
    ~ReportRecorder();
    ReportRecorder(const ReportRecorder&) = delete;
    ReportRecorder& operator=(const ReportRecorder&) = delete;

    const std::vector<std::string>& corruptions() const;
    int reportsAtLevel(int level) const;
    void clear();
};

// What start-up does around vkInitMemorySystem: align both arenas to 32
// bytes, hand them over, then close them.
void startMemorySystem();

bool isAligned(const void* p, uintptr_t alignment, uintptr_t offset = 0);

// Boots a test machine, starts the memory system and runs `body` on the main
// thread; afterwards validates every heap and expects the run to end cleanly
// with no corruption reported.
void runWithMemory(const std::function<void()>& body);

// The allocator that owns the block at `p`.
Memory::tAllocatorInterfacePtr* ownerOf(void* p);

}  // namespace memtest
