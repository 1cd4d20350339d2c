#include "gamedata/saves/FileNand.h"

#include <cstring>

#include "gamedata/backend/BEImage.h"
#include "rvl/os.h"

namespace MemCard {

namespace {

bool IsRetryable(int32_t result) {
    return result == NAND_RESULT_ALLOC_FAILED || result == NAND_RESULT_BUSY;
}

// Appends `text` to the path, never past its 64 bytes.
void AppendLimited(char* path, const char* text) {
    const size_t used = strnlen(path, FileNand::kNameSize - 1);
    const size_t room = FileNand::kNameSize - 1 - used;
    const size_t length = strnlen(text, room);
    std::memcpy(path + used, text, length);
    path[used + length] = '\0';
}

}  // namespace

bool FileNand::sStorageInitialised = false;

template <typename Call>
int32_t FileNand::CallWithRetry(Call call) {
    int32_t result = NAND_RESULT_OK;
    for (int attempt = 1; attempt <= kMaxCalls; ++attempt) {
        result = call();
        if (!IsRetryable(result)) {
            return result;
        }
        OSSleepTicks(OSMillisecondsToTicks(kRetryWaitMs));
    }
    return result;
}

// A count or position other than the one asked for is kept as the error; a
// zero would read as "no error", so it is kept as the platform's catch-all.
static int32_t CountError(int32_t result) {
    return result == 0 ? NAND_RESULT_UNKNOWN : result;
}

void FileNand::RecordError(int32_t result) {
    if (mLastError == 0) {
        mLastError = result;
    }
}

uint32_t FileNand::GetFileSize() {
    return mBlocks * kBlockSize;
}

void FileNand::FileCreated(const void*, unsigned long) {}

bool FileNand::SetFileName(const char* name) {
    const size_t length = strnlen(name, kNameSize - 1);
    std::memcpy(mFileName, name, length);
    mFileName[length] = '\0';
    mFullPath[0] = '\0';
    if (!sStorageInitialised) {
        // No storage to ask: the file keeps its name and no path, and the
        // layer, which knows the storage is unusable, never touches it.
        return false;
    }

    char home[NAND_MAX_PATH] = {};
    const int32_t result = NANDGetHomeDir(home);
    if (result != NAND_RESULT_OK) {
        mLastError = result;
        return false;
    }
    AppendLimited(mFullPath, home);
    AppendLimited(mFullPath, "/");
    AppendLimited(mFullPath, mFileName);
    return true;
}

bool FileNand::FileExist() {
    uint8_t type = 0;
    const int32_t result = CallWithRetry([&] { return NANDGetType(mFullPath, &type); });
    if (result == NAND_RESULT_OK) {
        return type != NAND_TYPE_DIR;
    }
    if (result == NAND_RESULT_NOEXISTS) {
        return false;
    }
    mLastError = result;
    return false;
}

bool FileNand::Create() {
    // Owner read and write, group read.
    constexpr uint8_t kPermissions = 0x34;
    const int32_t result = CallWithRetry([&] { return NANDCreate(mFileName, kPermissions, 0); });
    if (result != NAND_RESULT_OK) {
        mLastError = result;
        return false;
    }
    return true;
}

bool FileNand::CheckFreeSpace() {
    uint32_t answer = 0;
    const int32_t result = CallWithRetry([&] { return NANDCheck(mBlocks, 1, &answer); });
    if (result != NAND_RESULT_OK) {
        mLastError = result;
        return false;
    }
    constexpr uint32_t kShortage = NAND_CHECK_HOME_INSSPACE | NAND_CHECK_HOME_INSINODE |
                                   NAND_CHECK_SYS_INSSPACE | NAND_CHECK_SYS_INSINODE;
    if ((answer & kShortage) != 0) {
        // The boot check's own space test has already told the user.
        mLastError = 0;
        return false;
    }
    return true;
}

bool FileNand::Create(const void* buffer, uint32_t size) {
    if (!CheckFreeSpace() || !Create()) {
        return false;
    }
    if (!Open()) {
        NANDClose(&mFileInfo);
        RemoveUnfinished();
        return false;
    }
    if (!Write(buffer, size, 0)) {
        NANDClose(&mFileInfo);
        mFileInfo.fd = -1;
        RemoveUnfinished();
        return false;
    }
    if (!Close()) {
        RemoveUnfinished();
        return false;
    }
    return true;
}

void FileNand::RemoveUnfinished() {
    // One try, and its result is not recorded: the failure that got here is
    // the one to report. Should the removal fail too, the boot check treats
    // the short file it finds as missing.
    NANDDelete(mFullPath);
}

bool FileNand::Open() {
    const int32_t result =
        CallWithRetry([&] { return NANDOpen(mFullPath, &mFileInfo, NAND_ACCESS_RW); });
    if (result != NAND_RESULT_OK) {
        mFileInfo.fd = -1;
        mLastError = result;
        return false;
    }
    return true;
}

bool FileNand::Close() {
    const int32_t result = CallWithRetry([&] { return NANDClose(&mFileInfo); });
    mFileInfo.fd = -1;
    if (result != NAND_RESULT_OK) {
        RecordError(result);
        return false;
    }
    return true;
}

bool FileNand::Read(void* buffer, uint32_t size, uint32_t offset) {
    const int32_t position = CallWithRetry(
        [&] { return NANDSeek(&mFileInfo, static_cast<int32_t>(offset), NAND_SEEK_SET); });
    if (position < 0 || static_cast<uint32_t>(position) != offset) {
        mLastError = CountError(position);
        return false;
    }
    const int32_t read = CallWithRetry([&] { return NANDRead(&mFileInfo, buffer, size); });
    if (read < 0 || static_cast<uint32_t>(read) != size) {
        mLastError = CountError(read);
        return false;
    }
    return true;
}

bool FileNand::Write(const void* buffer, uint32_t size, uint32_t offset) {
    const int32_t position = CallWithRetry(
        [&] { return NANDSeek(&mFileInfo, static_cast<int32_t>(offset), NAND_SEEK_SET); });
    if (position < 0 || static_cast<uint32_t>(position) != offset) {
        mLastError = CountError(position);
        return false;
    }
    const int32_t written = CallWithRetry([&] { return NANDWrite(&mFileInfo, buffer, size); });
    if (written < 0 || static_cast<uint32_t>(written) != size) {
        mLastError = CountError(written);
        return false;
    }
    return true;
}

bool FileNand::Delete() {
    if (!FileExist()) {
        return false;
    }
    const int32_t result = CallWithRetry([&] { return NANDDelete(mFullPath); });
    if (result != NAND_RESULT_OK) {
        mLastError = result;
        return false;
    }
    return true;
}

bool FileNand::IsDataFileDamaged(uint32_t version) {
    alignas(32) uint8_t head[32] = {};
    const bool read = Open() && Read(head, sizeof(head), 0);
    const bool closed = Close();
    if (!read || !closed) {
        return true;
    }
    return mForceCorrupt || BEImage::Get32(head) != version;
}

int64_t FileNand::StoredLength() {
    int64_t length = -1;
    if (Open()) {
        const int32_t end = CallWithRetry([&] { return NANDSeek(&mFileInfo, 0, NAND_SEEK_END); });
        if (end < 0) {
            mLastError = end;
        } else {
            length = end;
        }
    }
    const bool closed = Close();
    return closed ? length : -1;
}

bool FileNand::IsWhole() {
    const int64_t length = StoredLength();
    return length >= 0 && static_cast<uint64_t>(length) >= GetFileSize();
}

}  // namespace MemCard
