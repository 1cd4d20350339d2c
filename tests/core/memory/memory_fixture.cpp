#include "memory_fixture.h"

#include <gtest/gtest.h>

#include "core/memory/MemoryCheck.h"
#include "core/memory/MemoryReport.h"
#include "core/memory/MemorySystem.h"
#include "rvl/os.h"
#include "support/machine.h"

namespace memtest {

namespace {
std::vector<std::string> g_corruptions;
int g_reports[8] = {};

void recordCorruption(const char* allocator, const char* problem, const void*) {
    g_corruptions.push_back(std::string(allocator) + ": " + problem);
}

void recordReport(Memory::eDisplayLevel level) {
    int index = static_cast<int>(level);
    if (index >= 0 && index < 8) {
        ++g_reports[index];
    }
}

void* alignUp(void* p, uintptr_t alignment) {
    auto address = reinterpret_cast<uintptr_t>(p);
    return reinterpret_cast<void*>((address + alignment - 1) & ~(alignment - 1));
}

void* alignDown(void* p, uintptr_t alignment) {
    auto address = reinterpret_cast<uintptr_t>(p);
    return reinterpret_cast<void*>(address & ~(alignment - 1));
}
}  // namespace

Region::Region(uint32_t length) : m_storage(new char[length + 32]()), m_length(length) {
    m_data = static_cast<char*>(alignUp(m_storage.get(), 32));
}

ReportRecorder::ReportRecorder() {
    clear();
    Memory::setChecksEnabled(true);
    Memory::setCorruptionHandler(&recordCorruption);
    Memory::setMemoryReportObserver(&recordReport);
    Memory::setMemoryReportPrinting(false);
}

ReportRecorder::~ReportRecorder() {
    Memory::setCorruptionHandler(nullptr);
    Memory::setMemoryReportObserver(nullptr);
    Memory::setMemoryReportPrinting(true);
}

const std::vector<std::string>& ReportRecorder::corruptions() const {
    return g_corruptions;
}

int ReportRecorder::reportsAtLevel(int level) const {
    return g_reports[level];
}

void ReportRecorder::clear() {
    g_corruptions.clear();
    for (int& count : g_reports) {
        count = 0;
    }
}

void startMemorySystem() {
    OSSetMEM1ArenaLo(alignUp(OSGetMEM1ArenaLo(), 32));
    OSSetMEM1ArenaHi(alignDown(OSGetMEM1ArenaHi(), 32));
    OSSetMEM2ArenaLo(alignUp(OSGetMEM2ArenaLo(), 32));
    OSSetMEM2ArenaHi(alignDown(OSGetMEM2ArenaHi(), 32));
    vkInitMemorySystem();
    OSSetMEM1ArenaLo(OSGetMEM1ArenaHi());
    OSSetMEM2ArenaLo(OSGetMEM2ArenaHi());
}

bool isAligned(const void* p, uintptr_t alignment, uintptr_t offset) {
    return (reinterpret_cast<uintptr_t>(p) + offset) % alignment == 0;
}

void runWithMemory(const std::function<void()>& body) {
    ReportRecorder recorder;
    int code = support::RunOnMachine([&] {
        startMemorySystem();
        body();
        vkValidateMemory();
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(recorder.corruptions().empty()) << recorder.corruptions().front();
}

Memory::tAllocatorInterfacePtr* ownerOf(void* p) {
    return Memory::_getInterfacePtr(static_cast<char*>(p));
}

}  // namespace memtest
