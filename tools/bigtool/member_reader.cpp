#include "member_reader.h"

#include <filesystem>
#include <system_error>

#include "core/files/big/BigFile.h"
#include "core/files/big/BigHandler.h"
#include "core/files/filesys/AsyncOp.h"
#include "core/files/filesys/Handle.h"
#include "core/files/filesys/Manager.h"
#include "core/memory/AllocatorInterfaces.h"
#include "host/disc.h"
#include "host/machine.h"
#include "host_allocator.h"

namespace bigtool {

namespace {

using qz::core::filesys::AsyncOp;
using qz::core::filesys::Handle;

void CloseMember(Handle* handle) {
    AsyncOp op;
    op.Close(handle, nullptr, nullptr, 0);
    op.GetStatus(AsyncOp::kWaitForever);
}

// Runs on the machine's main thread, with the file system up.
void ReadOnMachine(const std::string& archiveName, const std::string& member, MemberRead& read) {
    cBigFile::initDevice();
    cBigFile archive;
    if (!archive.open(archiveName.c_str(), 0)) {
        read.status = MemberReadStatus::kNoArchive;
    } else if (archive.archiveId() == nullptr) {
        read.status = MemberReadStatus::kBadArchive;
    } else {
        const std::string name = "big:" + archiveName + "|" + member;
        AsyncOp op;
        op.Open(name.c_str(), 0, nullptr, nullptr, 0);
        Handle* handle = op.GetResultHandle();
        if (handle == nullptr) {
            read.status = MemberReadStatus::kNoMember;
        } else {
            read.declaredSize = handle->mSize;
            if (handle->mpDriver == cBigFile::BigFileHandler) {
                read.storedSize =
                    static_cast<const qz::core::BigHandler::MemberFileStruct*>(handle->mpDriverFile)
                        ->mStoredSize;
            }
            // A packed member's header is outside data: its claim is held
            // against what the stored bytes can give before any allocation.
            if (qz::core::OverClaimedMember(handle)) {
                read.status = MemberReadStatus::kOverClaimed;
            } else {
                read.bytes.resize(read.declaredSize);
                uint64_t at = 0;
                while (at < read.bytes.size()) {
                    op.Read(handle, read.bytes.data() + at, at, read.bytes.size() - at, nullptr,
                            nullptr, 0);
                    const uint64_t moved = op.GetResultSize();
                    if (moved == 0) {
                        break;
                    }
                    at += moved;
                }
                read.status =
                    at == read.bytes.size() ? MemberReadStatus::kOk : MemberReadStatus::kShort;
                if (read.status != MemberReadStatus::kOk) {
                    read.bytes.clear();
                }
            }
            CloseMember(handle);
        }
    }
    archive.close();
    cBigFile::closeDevice();
}

}  // namespace

MemberRead ReadArchiveMember(const std::string& archivePath, const std::string& member) {
    MemberRead read;
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(archivePath, error);
    const std::string archiveName = path.filename().string();
    // The archive is named on the machine's disc by its file name alone; a
    // name the file system would take for a device or a member is not one.
    if (error || archiveName.empty() || archiveName.find_first_of(":|") != std::string::npos ||
        !std::filesystem::is_regular_file(path, error)) {
        return read;
    }
    host::disc::SetRoot(path.parent_path().string());
    host::MachineConfig config;
    config.mem1Size = 8u << 20;
    config.mem2Size = 16u << 20;
    config.watchdogSeconds = 0;
    config.trace = false;
    host::Run(config, [&] {
        hostsupport::HostAllocator allocator;
        qz::core::filesys::Options options;
        options.mpAllocator = &allocator;
        qz::core::filesys::Manager::CreateInstance(options);
        ReadOnMachine(archiveName, member, read);
        qz::core::filesys::Manager::DestroyInstance();
        return 0;
    });
    host::disc::ResetHostSettings();
    return read;
}

}  // namespace bigtool
