#pragma once

// The flash storage of one machine: its open files, its room, and the results
// and power cuts injected into it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "host/nand.h"
#include "rvl/nand.h"

namespace host::nand {

// The storage keeps this many files open at once.
constexpr int32_t kMaxOpenFiles = 16;

// How fast the storage takes written bytes. A write keeps its caller waiting
// for the bytes' time before they are in the file, as the console's flash
// does, so that other threads run meanwhile (a 1.5 MB save takes 0.7 s).
constexpr uint64_t kWriteBytesPerSecond = 2 * 1024 * 1024;

struct OpenFile {
    bool used = false;
    std::filesystem::path path;
    uint8_t accessType = 0;
    uint32_t position = 0;
};

class NandDevice {
public:
    int32_t Init();
    bool Initialised() const { return initialised_; }
    const std::filesystem::path& RootPath() const { return root_; }

    // An injected result for this call of `operation`, if one is due.
    std::optional<int32_t> TakeInjection(Operation operation);
    // The bytes a write may keep before the power goes, if this write is cut.
    std::optional<uint32_t> TakePowerCut();

    void InjectResult(Operation operation, uint32_t nth, int32_t result, uint32_t count);
    void InjectPowerCut(uint32_t nthWrite, uint32_t bytesKept);
    void ClearInjections();
    uint32_t PendingInjections() const;

    // Room: free blocks and entries (home quota and storage, the smaller).
    uint64_t FreeBlocks() const;
    uint64_t FreeEntries() const;
    // The NAND_CHECK_* bits for a request.
    uint32_t Check(uint32_t blocks, uint32_t entries) const;

    OpenFile* File(const NANDFileInfo* info);
    int32_t AddFile(const std::filesystem::path& path, uint8_t accessType);
    bool IsOpen(const std::filesystem::path& path) const;
    void RemoveFile(const NANDFileInfo* info);

private:
    struct Injection {
        Operation operation;
        uint32_t skip;
        uint32_t count;
        int32_t result;
    };
    struct PowerCut {
        uint32_t skip;
        uint32_t bytesKept;
    };

    bool initialised_ = false;
    std::filesystem::path root_;
    uint64_t storageBlocks_ = 0;  // blocks the home directory may reach on the storage
    uint64_t storageEntries_ = 0;
    std::vector<OpenFile> files_ = std::vector<OpenFile>(kMaxOpenFiles);
    std::vector<Injection> injections_;
    std::vector<PowerCut> powerCuts_;
};

}  // namespace host::nand
