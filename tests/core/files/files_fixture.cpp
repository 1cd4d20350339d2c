#include "files_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/files/VKFileSystem.h"
#include "core/files/filesys/Manager.h"
#include "core/memory/MemorySystem.h"
#include "core/system/system_thread.h"
#include "host/disc.h"
#include "rvl/os.h"
#include "support/machine.h"

namespace filestest {

void* CountingAllocator::Alloc(unsigned long size, const char* name, unsigned int flags) {
    return Alloc(size, name, flags, 4, 0);
}

void* CountingAllocator::Alloc(unsigned long size, const char*, unsigned int,
                               unsigned int alignment, unsigned int) {
    if (alignment < 16) {
        alignment = 16;
    }
    void* block =
        std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment + alignment);
    if (block != nullptr) {
        ++mLive;
    }
    return block;
}

void CountingAllocator::Free(void* block, unsigned long) {
    if (block != nullptr) {
        --mLive;
        std::free(block);
    }
}

DiscDirectory::DiscDirectory() {
    char pattern[] = "/tmp/encore-files-XXXXXX";
    const char* made = mkdtemp(pattern);
    mPath = made != nullptr ? made : "";
}

DiscDirectory::~DiscDirectory() {
    std::error_code error;
    std::filesystem::remove_all(mPath, error);
}

void DiscDirectory::Write(const std::string& relative, const std::vector<uint8_t>& bytes) const {
    const std::filesystem::path path = std::filesystem::path(mPath) / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void DiscDirectory::Write(const std::string& relative, const std::string& text) const {
    Write(relative, Bytes(text));
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t index = 0; index < size; ++index) {
        bytes[index] = static_cast<uint8_t>((index * 7 + seed + index / 251) & 0xFF);
    }
    return bytes;
}

void RunWithFileSystem(const DiscDirectory& disc, CountingAllocator& allocator,
                       const std::function<void()>& body) {
    host::disc::SetRoot(disc.Path());
    const int code = support::RunOnMachine([&] {
        qz::core::filesys::Options options;
        options.mpAllocator = &allocator;
        qz::core::filesys::Manager::CreateInstance(options);
        body();
        qz::core::filesys::Manager::DestroyInstance();
    });
    host::disc::ResetHostSettings();
    (void)code;
}

namespace {
void* AlignUp(void* p, uintptr_t alignment) {
    auto address = reinterpret_cast<uintptr_t>(p);
    return reinterpret_cast<void*>((address + alignment - 1) & ~(alignment - 1));
}
void* AlignDown(void* p, uintptr_t alignment) {
    return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(p) & ~(alignment - 1));
}
}  // namespace

void RunWithEngineFiles(const DiscDirectory& disc, const std::function<void()>& body) {
    host::disc::SetRoot(disc.Path());
    support::RunOnMachine([&] {
        OSSetMEM1ArenaLo(AlignUp(OSGetMEM1ArenaLo(), 32));
        OSSetMEM1ArenaHi(AlignDown(OSGetMEM1ArenaHi(), 32));
        OSSetMEM2ArenaLo(AlignUp(OSGetMEM2ArenaLo(), 32));
        OSSetMEM2ArenaHi(AlignDown(OSGetMEM2ArenaHi(), 32));
        vkInitMemorySystem();
        OSSetMEM1ArenaLo(OSGetMEM1ArenaHi());
        OSSetMEM2ArenaLo(OSGetMEM2ArenaHi());
        THREAD_init();
        cVKFileSystem::InitFileSystem();
        body();
        cVKFileSystem::CloseFileSystem();
    });
    host::disc::ResetHostSettings();
}

}  // namespace filestest
