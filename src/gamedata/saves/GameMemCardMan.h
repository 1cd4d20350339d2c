#pragma once

// The game's single way to its saved data. The front end and the
// choreography index post one command at a time; a worker thread runs it
// against the storage layer and the three save files, so the main thread
// never waits on storage. Once per main-loop pass, Update tells the UI movie
// that a command has completed or was cancelled and lets the dialog object
// open the dialogs the worker asks for.

#include <cstdint>

#include "rvl/os.h"

namespace MemCard {
class FileChoreography;
class FileProfiles;
class MemCardMan;
}  // namespace MemCard

class GameMemCardMessage;
class MCAllocator;

class GameMemCardMan {
public:
    enum eCommand : uint32_t {
        kIdle = 0,
        kBootCheck = 1,
        kLoadChoreographyHeaders = 2,
        kLoadChoreography = 3,
        kSaveChoreographyHeaders = 4,
        kSaveChoreography = 5,
        kLoadProfilesAndOptions = 6,
        kSaveProfilesAndOptions = 7,
    };

    static constexpr int32_t kWorkerPriority = 15;
    static constexpr uint32_t kStackSize = 16 * 1024;
    static constexpr int64_t kSavePauseMs = 500;
    static constexpr uint16_t kIconCount = 8;

    // Reads a whole disc file into the engine heap: the bytes and their
    // count, or null. The engine's file layer supplies it.
    using tFileLoader = uint8_t* (*)(const char* path, int* size);
    static void SetFileLoader(tFileLoader loader);

    // The manager, made on the first call with its worker thread.
    static GameMemCardMan* GetInstance();
    // The banner image and icon frames for a new "banner.bin". A missing
    // source leaves its part of the banner zero, with a line on the host's
    // error output naming it.
    static void LoadBannerFiles();

    // Posts the boot check (whether or not storage is available).
    void Init();
    void LoadChoreographyHeaders();
    void LoadChoreography();
    void LoadProfilesAndOptions();
    void SaveChoreographyHeaders();
    void SaveChoreography();
    // Posts the save only when the profiles or options changed since they
    // were last loaded or saved; otherwise reports completion at once.
    void SaveProfilesAndOptions();

    void Update();
    // Storage work is in progress: files being deleted, created or written,
    // or a storage error guarding the console.
    bool IsBusy();

    static void MCOpComplete();
    static void MCOpCancel();
    static void MCInputStatePushAndSet(bool enable);
    static void MCInputStatePop();

    bool mCommandDone = false;
    uint32_t mCommand = kIdle;
    bool mReturnToMenu = false;
    MemCard::FileChoreography* mChoreoFile = nullptr;
    MemCard::FileProfiles* mProfilesFile = nullptr;
    MemCard::MemCardMan* mMemCardMan = nullptr;
    GameMemCardMessage* mMessage = nullptr;
    MCAllocator* mAllocator = nullptr;
    OSThread mThread{};
    OSThreadQueue mThreadQueue{};
    OSMutex mMutex{};
    // Wakes the worker when a command is posted; a wake-up is never lost
    // between the worker's look at the command and its sleep.
    OSCond mCommandPosted{};
    uint8_t mStack[kStackSize];

    static bool mWasLoadCmd;
    static uint8_t* bannerImageData;
    static int bannerSize;
    static uint8_t* iconImageData;
    static int iconSize;
    static GameMemCardMan* mInstance;
    static bool sIsInstancied;

private:
    GameMemCardMan();
    static void* RunThread(void* manager);
    [[noreturn]] void Run();
    void Execute(uint32_t command, bool& keepActive);
    void CommandIsDone();
    // The checks before a command goes to the worker. False when it must not
    // be posted: storage unavailable (cancel reported), or another command
    // still running or unreported (refused).
    bool MayPost(bool checkAvailable);
    void Post(uint32_t command);
};
