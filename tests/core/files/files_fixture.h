#pragma once

// Shared pieces of the file-system tests: a host allocator that counts live
// blocks, a temporary disc directory, and machine runs with the file system
// (and, for the engine layer, the memory system) up.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/memory/AllocatorInterfaces.h"

namespace filestest {

class CountingAllocator final : public JX::Allocator::ICoreAllocator {
public:
    void* Alloc(unsigned long size, const char* name, unsigned int flags) override;
    void* Alloc(unsigned long size, const char* name, unsigned int flags, unsigned int alignment,
                unsigned int alignmentOffset) override;
    void Free(void* block, unsigned long size) override;
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    int Live() const { return mLive.load(); }

private:
    std::atomic<int> mLive{0};
};

// A temporary host directory used as the disc; removed with the object.
class DiscDirectory {
public:
    DiscDirectory();
    ~DiscDirectory();
    DiscDirectory(const DiscDirectory&) = delete;
    DiscDirectory& operator=(const DiscDirectory&) = delete;

    void Write(const std::string& relative, const std::vector<uint8_t>& bytes) const;
    void Write(const std::string& relative, const std::string& text) const;
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

std::vector<uint8_t> Bytes(const std::string& text);
// Bytes 0, 1, 2 ... wrapping, offset by `seed`.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed = 0);

// Runs `body` on a fresh machine with `disc` as the disc root and the file
// system's manager created over `allocator`; the manager is destroyed after.
void RunWithFileSystem(const DiscDirectory& disc, CountingAllocator& allocator,
                       const std::function<void()>& body);

// Runs `body` with the memory system, the main-thread services and the
// engine's file layer (cVKFileSystem::InitFileSystem) up.
void RunWithEngineFiles(const DiscDirectory& disc, const std::function<void()>& body);

}  // namespace filestest
