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

    static MemCardMan* mInstance;
    static bool sIsInstancied;

private:
    MemCardMan();
    void ShowError(MemCardMessage::MessageList id);
    void SendMessage(MemCardMessage::MessageList id, int param);
    // What the boot check does with a file the storage calls damaged: ask the
    // user once, then delete every save file for recreation. False when the
    // user chose to go on without saving.
    bool ConfirmDamagedFile(bool& dialogShown);
    void CreateListedFiles();
};

}  // namespace MemCard
