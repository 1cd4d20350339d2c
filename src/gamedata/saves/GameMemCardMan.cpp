#include "gamedata/saves/GameMemCardMan.h"

#include <new>

#include "core/memory/MemorySystem.h"
#include "gamedata/backend/GameDataServices.h"
#include "gamedata/saves/FileChoreography.h"
#include "gamedata/saves/FileProfiles.h"
#include "gamedata/saves/GameMemCardMessage.h"
#include "gamedata/saves/MCAllocator.h"
#include "gamedata/saves/MemCardMan.h"
#include "gamedata/saves/SaveLayerLifetime.h"
#include "gamedata/saves/SaveStartup.h"
#include "rvl/hostreport.h"

bool GameMemCardMan::mWasLoadCmd = false;
uint8_t* GameMemCardMan::bannerImageData = nullptr;
int GameMemCardMan::bannerSize = 0;
uint8_t* GameMemCardMan::iconImageData = nullptr;
int GameMemCardMan::iconSize = 0;
GameMemCardMan* GameMemCardMan::mInstance = nullptr;
bool GameMemCardMan::sIsInstancied = false;

namespace {

constexpr const char* kBannerSource = "data/memcard/banner.gci";
constexpr const char* kIconSource = "data/memcard/icon.gci";

GameMemCardMan::tFileLoader gFileLoader = nullptr;

void Pause() {
    OSSleepTicks(OSMillisecondsToTicks(GameMemCardMan::kSavePauseMs));
}

}  // namespace

void GameMemCardMan::SetFileLoader(tFileLoader loader) {
    gFileLoader = loader;
}

GameMemCardMan* GameMemCardMan::GetInstance() {
    if (!sIsInstancied) {
        mInstance = new (Memory::kAllocMem2 | 0x10) GameMemCardMan();
        sIsInstancied = mInstance != nullptr;
        MemCard::TieSaveLayerToMachine();
    }
    return mInstance;
}

GameMemCardMan::GameMemCardMan() {
    mAllocator = new (Memory::kAllocMem2) MCAllocator();
    mMemCardMan = MemCard::MemCardMan::GetInstance(mAllocator);
    mMessage = new (Memory::kAllocMem2 | 0x10) GameMemCardMessage();
    if (mMemCardMan != nullptr) {
        mMemCardMan->SetUserMessageClass(mMessage);
    }
    mChoreoFile = MemCard::FileChoreography::GetInstance();
    mProfilesFile = MemCard::FileProfiles::GetInstance();
    if (mMemCardMan != nullptr) {
        mMemCardMan->AddFileHandle(mChoreoFile);
        mMemCardMan->AddFileHandle(mProfilesFile);
    }
    OSInitMutex(&mMutex);
    OSInitThreadQueue(&mThreadQueue);
    OSInitCond(&mCommandPosted);
    OSCreateThread(&mThread, &GameMemCardMan::RunThread, this, mStack + kStackSize, kStackSize,
                   kWorkerPriority, OS_THREAD_ATTR_DETACH);
    OSResumeThread(&mThread);
}

void GameMemCardMan::LoadBannerFiles() {
    if (gFileLoader == nullptr) {
        return;
    }
    bannerImageData = gFileLoader(kBannerSource, &bannerSize);
    iconImageData = gFileLoader(kIconSource, &iconSize);
    // A missing source leaves its part of a new banner blank; the boot check
    // writes the banner again once a disc has it.
    if (bannerImageData == nullptr) {
        bannerSize = 0;
        HOSTReportProblem(
            "%s is missing from the disc; the save banner is written without its "
            "image",
            kBannerSource);
    }
    if (iconImageData == nullptr) {
        iconSize = 0;
        HOSTReportProblem(
            "%s is missing from the disc; the save banner is written without its "
            "icons",
            kIconSource);
    }
}

// ---------------------------------------------------------------------------
// Posting, on the main thread

bool GameMemCardMan::MayPost(bool checkAvailable) {
    if (checkAvailable && (mMemCardMan == nullptr || !mMemCardMan->mAvailable)) {
        MCOpCancel();
        return false;
    }
    OSLockMutex(&mMutex);
    const bool running = mCommand != kIdle;
    const bool unreported = mCommandDone;
    OSUnlockMutex(&mMutex);
    if (!running && !unreported) {
        return true;
    }
    // The callers wait for the answer to one command before posting the
    // next; a post that breaks that rule is refused, never allowed to take
    // the place of the command in hand.
#ifndef NDEBUG
    OSReport("GameMemCardMan: a command was posted while another is in hand; refused\n");
#endif
    if (!running) {
        MCOpCancel();
    }
    return false;
}

void GameMemCardMan::Post(uint32_t command) {
    OSLockMutex(&mMutex);
    mCommand = command;
    OSSignalCond(&mCommandPosted);
    OSUnlockMutex(&mMutex);
}

void GameMemCardMan::Init() {
    if (!MayPost(false)) {
        return;
    }
    MCInputStatePushAndSet(false);
    Post(kBootCheck);
}

void GameMemCardMan::LoadChoreographyHeaders() {
    if (MayPost(true)) {
        MCInputStatePushAndSet(false);
        Post(kLoadChoreographyHeaders);
    }
}

void GameMemCardMan::LoadChoreography() {
    if (MayPost(true)) {
        MCInputStatePushAndSet(false);
        Post(kLoadChoreography);
    }
}

void GameMemCardMan::LoadProfilesAndOptions() {
    if (MayPost(true)) {
        MCInputStatePushAndSet(false);
        Post(kLoadProfilesAndOptions);
    }
}

void GameMemCardMan::SaveChoreographyHeaders() {
    if (MayPost(true)) {
        MCInputStatePushAndSet(false);
        mMessage->ShowSaveIcon();
        Post(kSaveChoreographyHeaders);
    }
}

void GameMemCardMan::SaveChoreography() {
    if (MayPost(true)) {
        MCInputStatePushAndSet(false);
        mMessage->ShowSaveIcon();
        Post(kSaveChoreography);
    }
}

void GameMemCardMan::SaveProfilesAndOptions() {
    if (!MayPost(true)) {
        return;
    }
    const bool changed = mProfilesFile == nullptr || mProfilesFile->DiffersFromBackEnd();
    MCInputStatePushAndSet(false);
    if (!changed) {
        // Nothing to write: the file already holds this data, which
        // therefore counts as saved.
        if (mProfilesFile != nullptr) {
            mProfilesFile->MarkBackEndSaved();
        }
        CommandIsDone();
        return;
    }
    mMessage->ShowSaveIcon();
    Post(kSaveProfilesAndOptions);
}

// ---------------------------------------------------------------------------
// The worker

void* GameMemCardMan::RunThread(void* manager) {
    static_cast<GameMemCardMan*>(manager)->Run();
}

void GameMemCardMan::Run() {
    uint32_t current = kIdle;
    bool keepActive = false;
    for (;;) {
        if (current != kIdle) {
            Execute(current, keepActive);
        }
        if (mMemCardMan != nullptr && mMemCardMan->mNeedBootCheck) {
            if (current == kLoadChoreographyHeaders || current == kLoadChoreography ||
                current == kLoadProfilesAndOptions) {
                mWasLoadCmd = true;
            }
            current = kBootCheck;
            continue;
        }
        OSLockMutex(&mMutex);
        while (mCommand == kIdle) {
            OSWaitCond(&mCommandPosted, &mMutex);
        }
        current = mCommand;
        OSUnlockMutex(&mMutex);
    }
}

void GameMemCardMan::Execute(uint32_t command, bool& keepActive) {
    MemCard::MemCardMan* layer = mMemCardMan;
    if (layer == nullptr) {
        CommandIsDone();
        return;
    }
    switch (command) {
        case kBootCheck:
            layer->mNeedBootCheck = false;
            layer->mFilesRecreated = false;
            layer->ResetErrors();
            mChoreoFile->mKeepActive = keepActive;
            layer->BootCheck(bannerImageData, bannerSize, kIconCount, iconImageData, iconSize,
                             kSaveBannerTitle, kSaveBannerRights);
            mChoreoFile->mKeepActive = false;
            keepActive = false;
            break;
        case kLoadChoreographyHeaders:
            if (!mChoreoFile->LoadChoreographyHeaders()) {
                layer->CheckAndProcessError();
            }
            break;
        case kLoadChoreography:
            if (!mChoreoFile->LoadChoreography()) {
                layer->CheckAndProcessError();
            }
            break;
        case kLoadProfilesAndOptions:
            if (!mProfilesFile->LoadProfilesAndOptions()) {
                layer->CheckAndProcessError();
            }
            break;
        case kSaveChoreographyHeaders:
        case kSaveChoreography:
        case kSaveProfilesAndOptions: {
            Pause();
            bool saved = false;
            if (command == kSaveChoreographyHeaders) {
                saved = mChoreoFile->SaveChoreographyHeaders();
            } else if (command == kSaveChoreography) {
                saved = mChoreoFile->SaveChoreography();
            } else {
                saved = mProfilesFile->SaveProfilesAndOptions();
            }
            if (!saved) {
                layer->CheckAndProcessError();
                // The file is recreated by the boot check that follows; it
                // keeps the choreography being saved.
                if (command == kSaveChoreography && layer->mNeedBootCheck) {
                    keepActive = true;
                }
            }
            Pause();
            break;
        }
        default:
            break;
    }
    CommandIsDone();
}

void GameMemCardMan::CommandIsDone() {
    if (mMemCardMan != nullptr && mMemCardMan->mNeedBootCheck) {
        return;
    }
    OSLockMutex(&mMutex);
    const uint32_t command = mCommand;
    OSUnlockMutex(&mMutex);
    if (command == kLoadProfilesAndOptions) {
        GameDataServices().ActivateBEOptions();
    }
    OSLockMutex(&mMutex);
    mCommand = kIdle;
    mCommandDone = true;
    OSUnlockMutex(&mMutex);
}

// ---------------------------------------------------------------------------
// The main thread's side

void GameMemCardMan::Update() {
    if (OSTryLockMutex(&mMutex)) {
        if (mCommandDone) {
            mCommandDone = false;
            if (mMessage->mSaveIconCount != 0) {
                mMessage->HideSaveIcon();
            }
            MCInputStatePop();
            MemCard::MemCardMan* layer = mMemCardMan;
            if (layer != nullptr &&
                (layer->mUserCancelled || (layer->mFilesRecreated && mWasLoadCmd))) {
                layer->mFilesRecreated = false;
                MCOpCancel();
                layer->mUserCancelled = false;
                mWasLoadCmd = false;
            } else {
                MCOpComplete();
            }
        }
        OSUnlockMutex(&mMutex);
    }
    mMessage->ShowMessageToUser();
}

bool GameMemCardMan::IsBusy() {
    OSLockMutex(&mMutex);
    bool busy = false;
    if (mMemCardMan != nullptr) {
        busy = mMemCardMan->mBlockReset || mMemCardMan->mBlockPowerOff;
    }
    if (mChoreoFile != nullptr) {
        busy = busy || mChoreoFile->mSaving || mChoreoFile->mWriting;
    }
    if (mProfilesFile != nullptr) {
        busy = busy || mProfilesFile->mSaving || mProfilesFile->mWriting;
    }
    OSUnlockMutex(&mMutex);
    return busy;
}

void GameMemCardMan::MCOpComplete() {
    GameDataServices().VexCallFunction("_level0._root.gblMCOPComplete", 0, nullptr);
}

void GameMemCardMan::MCOpCancel() {
    GameDataServices().VexCallFunction("_level0._root.gblMCOPCancel", 0, nullptr);
}

void GameMemCardMan::MCInputStatePushAndSet(bool enable) {
    iGameDataServices& services = GameDataServices();
    services.PushInputState();
    services.SetActiveStatus(-1, enable);
    services.ReleaseAll();
}

void GameMemCardMan::MCInputStatePop() {
    iGameDataServices& services = GameDataServices();
    services.PopInputState(-1);
    services.ReleaseAll();
}
