#pragma once

// The game's side of the storage dialogs and the save icon. The storage
// layer, on the save worker thread, asks for a dialog and waits for the
// answer; the main thread's save-manager update opens it in the UI movie,
// and the front end's answer functions release the worker. Save-icon
// requests are counted: the icon shows while exactly one is outstanding and
// hides when none is.

#include <cstdint>

#include "gamedata/saves/MemCardMessage.h"

class GameMemCardMessage final : public MemCard::MemCardMessage {
public:
    static constexpr int kTextUnits = 512;
    static constexpr int kTextUtf8Size = 1'024;
    static constexpr int kButtonUtf8Size = 512;
    static constexpr int kTaggedTextSize = 512;
    static constexpr int64_t kAnswerPollMs = 100;

    GameMemCardMessage() = default;
    virtual ~GameMemCardMessage() = default;

    // Worker thread: asks for the dialog and sleeps until it is answered.
    void SendMessageToUser(MessageList id, int param) override;
    void GotCallback() override { mCallbackReceived = true; }
    void ShowSaveIcon() override { ++mSaveIconCount; }
    void HideSaveIcon() override;

    // Main thread, every save-manager update: the save icon, then the dialog
    // waiting to be opened, if any (opened once).
    void ShowMessageToUser();
    // Opens a dialog of the UI movie; null buttons are absent.
    void ShowMessage(const char16_t* text, const char* response, const char16_t* firstButton,
                     const char16_t* secondButton, bool flag);
    void StopProcessingInput();
    // A dialog is shown because a save operation failed: the host's error
    // output gets one line saying what failed and what the game does now
    // (waits for one of the choices, or stays until the power is off), so
    // that a run with nobody at the screen shows it; the input script's
    // answer then answers it like the front end.
    struct tDialogChoice {
        const char* key;      // the button's label key
        const char* outcome;  // what the game does on it
    };
    void ReportDialog(const char* failure, const char* key, const char16_t* text,
                      const tDialogChoice* first, const tDialogChoice* second);
    void TakeScriptAnswer();

    uint32_t mMessageId = kNone;
    int32_t mMessageParam = 0;
    bool mCallbackReceived = false;
    uint32_t mSaveIconCount = 0;
    bool mSaveIconShown = false;
    // The dialog waiting for an answer: its response and number of choices
    // (0: none is waiting).
    uint32_t mOpenResponse = 0;
    int32_t mOpenChoices = 0;

    static char16_t translatedMessage[kTextUnits];
};

// The front end's answers to the storage dialogs, called with the index of
// the chosen button (0 = the first).
enum class eMCPopupResponse {
    kInsufficientSpace,    // "PopupResponseINSSPACE"
    kInsufficientEntries,  // "PopupResponseINSINODE"
    kCorrupt,              // "PopupResponseCorrupt"
    kDelete,               // "PopupResponseDelete"
    kNoButtons,            // "PopupResponseCB"
};

void MCPopupResponse(eMCPopupResponse response, int button);

// The "FEMemoryCard" native that answers `response` (the names above); the
// dialog movie calls the one its message names.
const char* MCPopupResponseNative(eMCPopupResponse response);

// The responses the storage messages name as their dialog's answer; the
// others are never asked for.
inline constexpr eMCPopupResponse kMCDialogAnswers[] = {
    eMCPopupResponse::kInsufficientSpace, eMCPopupResponse::kInsufficientEntries,
    eMCPopupResponse::kCorrupt, eMCPopupResponse::kNoButtons};

// UTF-16 text (one unit per character) as UTF-8 into `out`, at most
// `outSize` bytes with the terminator; a character that would not fit ends
// the text there.
void MCTextToUtf8(const char16_t* text, char* out, int outSize);
