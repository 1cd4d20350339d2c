// The flash storage calls of the console, on the host directory of the
// running machine's storage.

#include "rvl/nand.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

#include "host/machine.h"
#include "nand/nand_device.h"
#include "nand/nand_files.h"
#include "nand/nand_path.h"
#include "rvl/os.h"

namespace {

using host::nand::NandDevice;
using host::nand::Operation;
namespace fs = std::filesystem;

NandDevice& Device() {
    return host::State<NandDevice>();
}

// Every call is a scheduling point; a call before NANDInit is the game's
// mistake and ends the run.
NandDevice& Started(const char* call) {
    host::Tick();
    NandDevice& device = Device();
    if (!device.Initialised()) {
        host::Misuse("%s before NANDInit succeeded", call);
    }
    return device;
}

// The host file's size, or -1 when the host lost it.
int64_t HostFileSize(const fs::path& path) {
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    if (error || size > static_cast<uintmax_t>(std::numeric_limits<int32_t>::max())) {
        return -1;
    }
    return static_cast<int64_t>(size);
}

int32_t HostLost(const fs::path& path) {
    OSReport("host: the flash storage file %s cannot be used\n", path.c_str());
    return NAND_RESULT_FATAL_ERROR;
}

}  // namespace

int32_t NANDInit() {
    host::Tick();
    NandDevice& device = Device();
    if (const auto injected = device.TakeInjection(Operation::Init)) {
        return *injected;
    }
    return device.Init();
}

int32_t NANDGetHomeDir(char* path) {
    NandDevice& device = Started("NANDGetHomeDir");
    if (const auto injected = device.TakeInjection(Operation::GetHomeDir)) {
        return *injected;
    }
    if (path == nullptr) {
        return NAND_RESULT_INVALID;
    }
    std::strcpy(path, host::nand::kHomeDirectory);
    return NAND_RESULT_OK;
}

int32_t NANDGetType(const char* path, uint8_t* type) {
    NandDevice& device = Started("NANDGetType");
    if (const auto injected = device.TakeInjection(Operation::GetType)) {
        return *injected;
    }
    const host::nand::ResolvedPath resolved = host::nand::ResolvePath(path);
    if (resolved.result != NAND_RESULT_OK || type == nullptr) {
        return type == nullptr ? NAND_RESULT_INVALID : resolved.result;
    }
    const host::nand::HostEntry entry =
        host::nand::FindHostEntry(device.RootPath(), resolved.names);
    switch (entry.kind) {
        case host::hostpath::EntryKind::File:
            *type = NAND_TYPE_FILE;
            return NAND_RESULT_OK;
        case host::hostpath::EntryKind::Directory:
            *type = NAND_TYPE_DIR;
            return NAND_RESULT_OK;
        case host::hostpath::EntryKind::Missing:
            break;
    }
    return NAND_RESULT_NOEXISTS;
}

int32_t NANDCreate(const char* path, uint8_t /*permission*/, uint8_t /*attribute*/) {
    NandDevice& device = Started("NANDCreate");
    if (const auto injected = device.TakeInjection(Operation::Create)) {
        return *injected;
    }
    host::nand::ResolvedPath resolved = host::nand::ResolvePath(path);
    if (resolved.result != NAND_RESULT_OK) {
        return resolved.result;
    }
    if (resolved.names.empty()) {
        return NAND_RESULT_EXISTS;  // the home directory itself
    }
    const std::string name = resolved.names.back();
    resolved.names.pop_back();
    const host::nand::HostEntry parent =
        host::nand::FindHostEntry(device.RootPath(), resolved.names);
    if (parent.kind != host::hostpath::EntryKind::Directory) {
        return NAND_RESULT_NOEXISTS;
    }
    const host::hostpath::FoundEntry existing = host::hostpath::FindEntry(
        device.RootPath(), parent.path, name, host::nand::kTemporaryPrefix);
    if (existing.kind != host::hostpath::EntryKind::Missing) {
        return NAND_RESULT_EXISTS;
    }
    // A name taken by something the storage does not show (a link leading
    // out, a device) is not replaced.
    std::error_code error;
    if (fs::exists(fs::symlink_status(parent.path / name, error))) {
        return NAND_RESULT_ACCESS;
    }
    if (device.FreeEntries() < 1) {
        return NAND_RESULT_MAXFILES;
    }
    if (!host::nand::ReplaceFile(parent.path / name, {})) {
        return HostLost(parent.path / name);
    }
    return NAND_RESULT_OK;
}

int32_t NANDDelete(const char* path) {
    NandDevice& device = Started("NANDDelete");
    if (const auto injected = device.TakeInjection(Operation::Delete)) {
        return *injected;
    }
    const host::nand::ResolvedPath resolved = host::nand::ResolvePath(path);
    if (resolved.result != NAND_RESULT_OK) {
        return resolved.result;
    }
    if (resolved.names.empty()) {
        return NAND_RESULT_ACCESS;  // the home directory stays
    }
    const host::nand::HostEntry entry =
        host::nand::FindHostEntry(device.RootPath(), resolved.names);
    if (entry.kind == host::hostpath::EntryKind::Missing) {
        return NAND_RESULT_NOEXISTS;
    }
    if (entry.kind == host::hostpath::EntryKind::File && device.IsOpen(entry.path)) {
        return NAND_RESULT_OPENFD;
    }
    std::error_code error;
    if (entry.kind == host::hostpath::EntryKind::Directory && !fs::is_empty(entry.path, error)) {
        return NAND_RESULT_NOTEMPTY;
    }
    if (!fs::remove(entry.path, error) || error) {
        return HostLost(entry.path);
    }
    return NAND_RESULT_OK;
}

int32_t NANDOpen(const char* path, NANDFileInfo* info, uint8_t accessType) {
    NandDevice& device = Started("NANDOpen");
    if (const auto injected = device.TakeInjection(Operation::Open)) {
        return *injected;
    }
    if (info == nullptr || accessType < NAND_ACCESS_READ || accessType > NAND_ACCESS_RW) {
        return NAND_RESULT_INVALID;
    }
    const host::nand::ResolvedPath resolved = host::nand::ResolvePath(path);
    if (resolved.result != NAND_RESULT_OK) {
        return resolved.result;
    }
    const host::nand::HostEntry entry =
        host::nand::FindHostEntry(device.RootPath(), resolved.names);
    if (entry.kind == host::hostpath::EntryKind::Missing) {
        return NAND_RESULT_NOEXISTS;
    }
    if (entry.kind != host::hostpath::EntryKind::File) {
        return NAND_RESULT_ACCESS;
    }
    const int32_t fd = device.AddFile(entry.path, accessType);
    if (fd < 0) {
        return NAND_RESULT_MAXFD;
    }
    info->fd = fd;
    info->accessType = accessType;
    return NAND_RESULT_OK;
}

int32_t NANDClose(NANDFileInfo* info) {
    NandDevice& device = Started("NANDClose");
    if (const auto injected = device.TakeInjection(Operation::Close)) {
        return *injected;
    }
    if (device.File(info) == nullptr) {
        return NAND_RESULT_INVALID;
    }
    device.RemoveFile(info);
    info->fd = -1;
    return NAND_RESULT_OK;
}

int32_t NANDSeek(NANDFileInfo* info, int32_t offset, int32_t whence) {
    NandDevice& device = Started("NANDSeek");
    if (const auto injected = device.TakeInjection(Operation::Seek)) {
        return *injected;
    }
    host::nand::OpenFile* file = device.File(info);
    if (file == nullptr) {
        return NAND_RESULT_INVALID;
    }
    const int64_t size = HostFileSize(file->path);
    if (size < 0) {
        return HostLost(file->path);
    }
    int64_t base = 0;
    switch (whence) {
        case NAND_SEEK_SET:
            base = 0;
            break;
        case NAND_SEEK_CUR:
            base = file->position;
            break;
        case NAND_SEEK_END:
            base = size;
            break;
        default:
            return NAND_RESULT_INVALID;
    }
    const int64_t position = base + offset;
    if (position < 0 || position > size) {
        return NAND_RESULT_INVALID;
    }
    file->position = static_cast<uint32_t>(position);
    return static_cast<int32_t>(position);
}

int32_t NANDRead(NANDFileInfo* info, void* buffer, uint32_t length) {
    NandDevice& device = Started("NANDRead");
    if (const auto injected = device.TakeInjection(Operation::Read)) {
        return *injected;
    }
    host::nand::OpenFile* file = device.File(info);
    if (file == nullptr || (buffer == nullptr && length > 0) ||
        length > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        return NAND_RESULT_INVALID;
    }
    if ((file->accessType & NAND_ACCESS_READ) == 0) {
        return NAND_RESULT_ACCESS;
    }
    const int64_t size = HostFileSize(file->path);
    if (size < 0) {
        return HostLost(file->path);
    }
    const uint32_t wanted = static_cast<uint32_t>(
        std::min<int64_t>(length, std::max<int64_t>(size - file->position, 0)));
    const int descriptor = ::open(file->path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) {
        return HostLost(file->path);
    }
    uint32_t done = 0;
    while (done < wanted) {
        const ssize_t got = ::pread(descriptor, static_cast<uint8_t*>(buffer) + done, wanted - done,
                                    static_cast<off_t>(file->position) + done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<uint32_t>(got);
    }
    ::close(descriptor);
    file->position += done;
    return static_cast<int32_t>(done);
}

int32_t NANDWrite(NANDFileInfo* info, const void* buffer, uint32_t length) {
    NandDevice& device = Started("NANDWrite");
    // The power cut counts every write, before any other answer.
    const std::optional<uint32_t> powerCut = device.TakePowerCut();
    if (!powerCut) {
        if (const auto injected = device.TakeInjection(Operation::Write)) {
            return *injected;
        }
    }
    host::nand::OpenFile* file = device.File(info);
    if (file == nullptr || (buffer == nullptr && length > 0) ||
        length > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        return NAND_RESULT_INVALID;
    }
    if ((file->accessType & NAND_ACCESS_WRITE) == 0) {
        return NAND_RESULT_ACCESS;
    }
    // The bytes' time on the flash passes before they are in the file.
    const OSTime writeTime =
        static_cast<OSTime>(uint64_t{length} * OS_TIMER_CLOCK / host::nand::kWriteBytesPerSecond);
    if (writeTime > 0) {
        OSSleepTicks(writeTime);
    }
    file = device.File(info);
    if (file == nullptr) {
        return NAND_RESULT_INVALID;
    }
    std::string bytes;
    if (!host::nand::ReadWholeFile(file->path, &bytes)) {
        return HostLost(file->path);
    }
    const uint64_t end = uint64_t{file->position} + length;
    if (end > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        return NAND_RESULT_INVALID;
    }
    const uint64_t grownBlocks = host::nand::BlocksFor(std::max<uint64_t>(end, bytes.size())) -
                                 host::nand::BlocksFor(bytes.size());
    if (grownBlocks > device.FreeBlocks()) {
        return NAND_RESULT_MAXBLOCKS;
    }
    const uint32_t kept = powerCut ? std::min(*powerCut, length) : length;
    if (end > bytes.size()) {
        bytes.resize(std::max<size_t>(bytes.size(), file->position + kept), '\0');
    }
    if (kept > 0) {
        std::memcpy(bytes.data() + file->position, buffer, kept);
    }
    if (!host::nand::ReplaceFile(file->path, bytes)) {
        return HostLost(file->path);
    }
    if (powerCut) {
        OSReport("host: power cut during a flash storage write (%u of %u bytes kept)\n", kept,
                 length);
        host::EndRun(host::kExitShutdown);
    }
    file->position += length;
    return static_cast<int32_t>(length);
}

int32_t NANDCheck(uint32_t blocks, uint32_t entries, uint32_t* answer) {
    NandDevice& device = Started("NANDCheck");
    if (const auto injected = device.TakeInjection(Operation::Check)) {
        return *injected;
    }
    if (answer == nullptr) {
        return NAND_RESULT_INVALID;
    }
    *answer = device.Check(blocks, entries);
    return NAND_RESULT_OK;
}
