#pragma once

// The storage layer's manager: the list of save files, the boot check that
// verifies, deletes and recreates them, the free-space check, and the one
// place where a platform result becomes a storage dialog or a request for a
// new boot check. It runs on the save worker thread; the flags are single
// bytes that other threads read without a lock.

#include <cstdint>

#include "core/memory/AllocatorInterfaces.h"
#include "gamedata/saves/FileNand.h"
#include "gamedata/saves/MemCardMessage.h"

namespace MemCard {

class FileBanner;

class MemCardMan {
public:
    static constexpr int kMaxFiles = 32;
    static constexpr int64_t kCreationPauseMs = 500;

    // The manager, made on first use with `allocator` (later calls ignore it).
    static MemCardMan* GetInstance(JX::Allocator::IAllocator* allocator);
    static MemCardMan* GetInstance() { return GetInstance(nullptr); }

    void SetUserMessageClass(MemCardMessage* message) { mMessage = message; }
    void AddFileHandle(FileNand* file) { AddFileHandle(file, false); }
    // Appends the file; one already listed moves to the end when asked.
    void AddFileHandle(FileNand* file, bool moveToEnd);

    void BootCheck(const void* bannerImage, int bannerSize, uint16_t iconCount,
                   const void* iconImages, int iconSize, const char16_t* line1,
                   const char16_t* line2);
    bool DeleteAllFiles();
    void ResetErrors();
    void CheckAndProcessError();
    void ProcessError(int32_t result);
    // A data file whose contents cannot be used: the next boot check offers
    // to delete it, as after a critical storage error.
    void ReportDamagedFile(FileNand* file);
    static uint32_t ConvertToExternalBlockSize(uint32_t blocks) { return (blocks + 7) >> 3; }

    int FileCount() const { return mFileCount; }
    FileNand* File(int index) const;

    bool mBlockReset = false;
    bool mBlockPowerOff = false;
    bool mBlockHomeMenu = false;
    bool mAvailable = true;
    bool mUserCancelled = false;
    bool mFilesRecreated = false;
    bool mNeedBootCheck = false;
    FileNand** mFiles = nullptr;
    int32_t mFileCount = 0;
    // One bit per listed file (list order) that the boot check must create.
    uint32_t mCreateFiles = 0;
    FileBanner* mBanner = nullptr;
    MemCardMessage* mMessage = nullptr;
    // The files the damaged-file dialog offers to delete and those it keeps,
    // by name, for the dialog's text while it is up.
    char mDamagedNames[128] = {};
    char mKeptNames[128] = {};

    static MemCardMan* mInstance;
    static bool sIsInstancied;

private:
    MemCardMan();
    char mFileNames[128] = {};
    void ShowError(MemCardMessage::MessageList id);
    void SendMessage(MemCardMessage::MessageList id, int param);
    // What the boot check finds of one file.
    enum class eFileState { kPresent, kAbsent, kIncomplete, kDamaged, kFailed };
    eFileState Examine(FileNand* file);
    // Asks the user once about the damaged files (one bit per listed file)
    // and deletes them, and only them, for recreation: the save files refer
    // to one another nowhere, so the good ones are kept. False when the user
    // chose to go on without saving.
    bool ConfirmDamagedFiles(uint32_t damaged);
    // Deletes the listed files (one bit each) with reset and power held off.
    void DeleteFiles(uint32_t files);
    // The names of the listed files that are in `files` (or not in it, with
    // `others`), separated by commas, into mFileNames.
    const char* NamesOf(uint32_t files, bool others);
    void CreateListedFiles();
};

}  // namespace MemCard
