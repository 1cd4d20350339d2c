#include "nand/nand_device.h"

#include <algorithm>
#include <string>

#include "dvd/host_path.h"
#include "nand/nand_files.h"
#include "rvl/hostreport.h"
#include "rvl/os.h"

namespace host::nand {

int32_t NandDevice::Init() {
    if (initialised_) {
        return NAND_RESULT_OK;
    }
    std::error_code error;
    const std::filesystem::path configured = Root();
    // One line says why the storage is unusable; the game then runs without
    // saves.
    if (configured.empty()) {
        HOSTReportProblem(
            "the flash storage is unusable (no directory is set); the game runs "
            "without saves");
        return NAND_RESULT_FATAL_ERROR;
    }
    std::filesystem::create_directories(configured, error);
    root_ = hostpath::CanonicalDirectory(configured);
    if (root_.empty()) {
        std::error_code probe;
        std::string reason;
        if (std::filesystem::exists(configured, probe) &&
            !std::filesystem::is_directory(configured, probe)) {
            reason = "it is not a directory";
        } else if (error) {
            reason = "it cannot be created: " + error.message();
        } else {
            reason = "it cannot be opened";
        }
        HOSTReportProblem(
            "the flash storage --nand %s is unusable (%s); the game runs without "
            "saves",
            configured.c_str(), reason.c_str());
        return NAND_RESULT_FATAL_ERROR;
    }
    RemoveTemporaryFiles(root_);
    const Usage usage = MeasureUsage(root_);
    const Capacity& capacity = GetCapacity();
    storageBlocks_ = usage.blocks + capacity.freeBlocks;
    storageEntries_ = usage.entries + capacity.freeEntries;
    initialised_ = true;
    return NAND_RESULT_OK;
}

std::optional<int32_t> NandDevice::TakeInjection(Operation operation) {
    std::optional<int32_t> result;
    for (Injection& injection : injections_) {
        if (injection.operation != Operation::Any && injection.operation != operation) {
            continue;
        }
        if (injection.skip > 0) {
            --injection.skip;
        } else if (!result) {
            result = injection.result;
            --injection.count;
        }
    }
    std::erase_if(injections_, [](const Injection& injection) { return injection.count == 0; });
    return result;
}

std::optional<uint32_t> NandDevice::TakePowerCut() {
    for (auto it = powerCuts_.begin(); it != powerCuts_.end(); ++it) {
        if (it->skip > 0) {
            --it->skip;
            continue;
        }
        const uint32_t kept = it->bytesKept;
        powerCuts_.erase(it);
        return kept;
    }
    return std::nullopt;
}

void NandDevice::InjectResult(Operation operation, uint32_t nth, int32_t result, uint32_t count) {
    if (count == 0) {
        return;
    }
    injections_.push_back(Injection{operation, nth > 0 ? nth - 1 : 0, count, result});
}

void NandDevice::InjectPowerCut(uint32_t nthWrite, uint32_t bytesKept) {
    powerCuts_.push_back(PowerCut{nthWrite > 0 ? nthWrite - 1 : 0, bytesKept});
}

uint32_t NandDevice::PendingInjections() const {
    uint32_t pending = 0;
    for (const Injection& injection : injections_) {
        pending += injection.count;
    }
    return pending;
}

void NandDevice::ClearInjections() {
    injections_.clear();
    powerCuts_.clear();
}

uint64_t NandDevice::FreeBlocks() const {
    const Usage usage = MeasureUsage(root_);
    const Capacity& capacity = GetCapacity();
    const uint64_t limit = std::min<uint64_t>(storageBlocks_, capacity.homeQuotaBlocks);
    return usage.blocks >= limit ? 0 : limit - usage.blocks;
}

uint64_t NandDevice::FreeEntries() const {
    const Usage usage = MeasureUsage(root_);
    const Capacity& capacity = GetCapacity();
    const uint64_t limit = std::min<uint64_t>(storageEntries_, capacity.homeQuotaEntries);
    return usage.entries >= limit ? 0 : limit - usage.entries;
}

uint32_t NandDevice::Check(uint32_t blocks, uint32_t entries) const {
    const Usage usage = MeasureUsage(root_);
    const Capacity& capacity = GetCapacity();
    uint32_t answer = 0;
    if (usage.blocks + blocks > capacity.homeQuotaBlocks) {
        answer |= NAND_CHECK_HOME_INSSPACE;
    }
    if (usage.entries + entries > capacity.homeQuotaEntries) {
        answer |= NAND_CHECK_HOME_INSINODE;
    }
    if (usage.blocks + blocks > storageBlocks_) {
        answer |= NAND_CHECK_SYS_INSSPACE;
    }
    if (usage.entries + entries > storageEntries_) {
        answer |= NAND_CHECK_SYS_INSINODE;
    }
    return answer;
}

OpenFile* NandDevice::File(const NANDFileInfo* info) {
    if (info == nullptr || info->fd < 0 || info->fd >= kMaxOpenFiles) {
        return nullptr;
    }
    OpenFile& file = files_[static_cast<size_t>(info->fd)];
    return file.used ? &file : nullptr;
}

int32_t NandDevice::AddFile(const std::filesystem::path& path, uint8_t accessType) {
    for (size_t i = 0; i < files_.size(); ++i) {
        if (!files_[i].used) {
            files_[i] = OpenFile{true, path, accessType, 0};
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

bool NandDevice::IsOpen(const std::filesystem::path& path) const {
    return std::any_of(files_.begin(), files_.end(),
                       [&path](const OpenFile& file) { return file.used && file.path == path; });
}

void NandDevice::RemoveFile(const NANDFileInfo* info) {
    if (OpenFile* file = File(info)) {
        *file = OpenFile{};
    }
}

}  // namespace host::nand
