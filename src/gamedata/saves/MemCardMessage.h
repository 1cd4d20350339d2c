#pragma once

// How the storage layer reaches the user: storage dialogs, each shown until
// the user answers, and the save icon. The game implements it
// (GameMemCardMessage).

namespace MemCard {

class MemCardMessage {
public:
    enum MessageList : unsigned {
        kInsufficientSpace = 1,    // parameter: blocks needed, in eight-block units
        kInsufficientEntries = 2,  // parameter: files to create
        kTooManyBlocks = 4,
        kTooManyFiles = 5,
        kDamagedFile = 6,
        kStorageCorrupt = 7,
        kStorageBusy = 10,
        kUnknownError = 11,
        kNone = 12,
    };

    // Returns once the user has answered the dialog.
    virtual void SendMessageToUser(MessageList id, int param) = 0;
    virtual void GotCallback() = 0;
    virtual void ShowSaveIcon() = 0;
    virtual void HideSaveIcon() = 0;

protected:
    ~MemCardMessage() = default;
};

}  // namespace MemCard
