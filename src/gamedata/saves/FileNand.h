#pragma once

// One save file on the flash storage: its name and path, its size in 16 KB
// storage blocks, the open-file record and the last error. Every platform
// call goes through one retry rule: an allocation failure or a busy storage
// is tried again after 100 ms, at most three calls in all; any other failure
// is kept in mLastError at once. The save files derive from it.

#include <cstdint>

#include "rvl/nand.h"

namespace MemCard {

class FileNand {
public:
    static constexpr uint32_t kNameSize = 64;
    static constexpr uint32_t kBlockSize = 16 * 1024;
    static constexpr int kMaxCalls = 3;
    static constexpr int64_t kRetryWaitMs = 100;

    FileNand() = default;
    virtual ~FileNand() = default;
    FileNand(const FileNand&) = delete;
    FileNand& operator=(const FileNand&) = delete;

    // True when the file is damaged; a failure to look at it counts too,
    // with the platform result in mLastError.
    virtual bool IsCorrupted() = 0;
    virtual void UpdateVersion() = 0;
    // Fills the contents of a new file; `buffer` holds at least GetFileSize().
    virtual void CreateFileDefaultBuffer(void* buffer, unsigned long size) = 0;
    virtual uint32_t GetFileSize();
    // Called after the boot check created the file from its default buffer.
    virtual void FileCreated(const void* buffer, unsigned long size);
    // False when the stored file is shorter than a whole one: only a creation
    // cut short leaves such a file, and it holds nothing worth keeping, so the
    // boot check replaces it like a missing one. False with mLastError set
    // when the storage could not tell.
    virtual bool IsWhole();

    // Names the file; its path needs the home directory, which only a
    // storage that initialised can give (false otherwise, no storage call).
    bool SetFileName(const char* name);
    // True when the file exists. False with mLastError 0 when it is absent;
    // false with mLastError set when the storage could not tell.
    bool FileExist();
    bool Create();
    bool CheckFreeSpace();
    // Check, create, open, write the whole buffer, close: a new file of
    // exactly `size` bytes. A failure after the file was made removes it
    // again, so no empty or part-written file is left behind.
    bool Create(const void* buffer, uint32_t size);
    bool Open();
    bool Close();
    bool Read(void* buffer, uint32_t size, uint32_t offset);
    bool Write(const void* buffer, uint32_t size, uint32_t offset);
    bool Delete();

    NANDFileInfo mFileInfo{-1, 0};
    int32_t mLastError = 0;
    bool mForceCorrupt = false;
    bool mSaving = false;
    bool mWriting = false;
    char mFileName[kNameSize] = {};
    char mFullPath[kNameSize] = {};
    uint32_t mBlocks = 0;

    // Whether NANDInit succeeded on this machine; set by the storage layer
    // before any file is named.
    static bool sStorageInitialised;

protected:
    // Runs a platform call under the retry rule and answers its last result.
    template <typename Call>
    int32_t CallWithRetry(Call call);
    // The damage test of the data files: the file opens and reads, starts
    // with `version`, and was not marked damaged.
    bool IsDataFileDamaged(uint32_t version);
    // The stored file's length in bytes (the file is opened and closed), or
    // -1 with mLastError set.
    int64_t StoredLength();
    // Keeps the first failure of an operation: a close after a failed open
    // must not hide why the open failed.
    void RecordError(int32_t result);
    // Removes the file a failed creation made.
    void RemoveUnfinished();
};

}  // namespace MemCard
