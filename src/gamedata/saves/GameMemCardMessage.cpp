#include "gamedata/saves/GameMemCardMessage.h"

#include <cstdio>
#include <cstring>

#include "core/string/UString.h"
#include "gamedata/backend/GameDataServices.h"
#include "gamedata/saves/ChoreoManager.h"
#include "gamedata/saves/GameMemCardMan.h"
#include "gamedata/saves/MemCardMan.h"
#include "gamedata/saves/SaveStartup.h"
#include "rvl/hostreport.h"
#include "rvl/os.h"

char16_t GameMemCardMessage::translatedMessage[kTextUnits] = {};

namespace {

const char16_t kEmptyText[] = u"";

const char16_t* TextOf(const char* key) {
    const char16_t* text = GameDataServices().GetStringByName(key, true);
    return text != nullptr ? text : kEmptyText;
}

// A text with one tag replaced, fetched as 8-bit text and widened.
const char16_t* TaggedTextOf(const char* key, const char* tag, const char* value, char16_t* out) {
    tSwitchableTags tags{};
    std::snprintf(tags.tag, sizeof(tags.tag), "%s", tag);
    std::snprintf(tags.value, sizeof(tags.value), "%s", value);
    char narrow[GameMemCardMessage::kTaggedTextSize] = {};
    GameDataServices().GetStringByName(key, &tags, 1, narrow, sizeof(narrow), true);
    narrow[sizeof(narrow) - 1] = '\0';
    // Widening never makes more units than there are bytes.
    USTR_strcpyA(out, narrow);
    return out;
}

}  // namespace

void MCTextToUtf8(const char16_t* text, char* out, int outSize) {
    if (out == nullptr || outSize <= 0) {
        return;
    }
    int used = 0;
    for (const char16_t* unit = text; unit != nullptr && *unit != u'\0'; ++unit) {
        const uint32_t code = *unit;
        char bytes[3];
        int count = 0;
        if (code < 0x80) {
            bytes[count++] = static_cast<char>(code);
        } else if (code < 0x800) {
            bytes[count++] = static_cast<char>(0xC0 | (code >> 6));
            bytes[count++] = static_cast<char>(0x80 | (code & 0x3F));
        } else {
            bytes[count++] = static_cast<char>(0xE0 | (code >> 12));
            bytes[count++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            bytes[count++] = static_cast<char>(0x80 | (code & 0x3F));
        }
        if (used + count > outSize - 1) {
            break;
        }
        std::memcpy(out + used, bytes, static_cast<size_t>(count));
        used += count;
    }
    out[used] = '\0';
}

void GameMemCardMessage::SendMessageToUser(MessageList id, int param) {
    // The parameter is in place before the main thread can see the id.
    mMessageParam = param;
    mMessageId = id;
    while (!mCallbackReceived) {
        OSSleepTicks(OSMillisecondsToTicks(kAnswerPollMs));
    }
    mCallbackReceived = false;
}

void GameMemCardMessage::HideSaveIcon() {
    if (mSaveIconCount != 0) {
        --mSaveIconCount;
    }
}

void GameMemCardMessage::ReportDialog(const char* failure, const char* key, const char16_t* text,
                                      const tDialogChoice* first, const tDialogChoice* second) {
    // The text in quotes after the key; without a translation, the key alone.
    char text8[kTextUtf8Size + 3] = "";
    MCTextToUtf8(text, text8 + 2, kTextUtf8Size);
    if (text8[2] != '\0') {
        text8[0] = ' ';
        text8[1] = '"';
        std::strcat(text8, "\"");
    }
    // Control characters of a translated text stay out of the report.
    for (char* at = text8 + 2; *at != '\0'; ++at) {
        if (static_cast<unsigned char>(*at) < 0x20) {
            *at = ' ';
        }
    }
    char files[300] = "";
    const MemCard::MemCardMan* layer = MemCard::MemCardMan::mInstance;
    if (mMessageId == kDamagedFile && layer != nullptr) {
        std::snprintf(files, sizeof(files), " (deleting removes %s; %s kept)", layer->mDamagedNames,
                      layer->mKeptNames[0] != '\0' ? layer->mKeptNames : "no other file");
    }
    if (first == nullptr) {
        HOSTReportProblem("%s; the game shows %s%s%s and stays there until the power is off",
                          failure, key, text8, files);
    } else if (second == nullptr) {
        HOSTReportProblem("%s; the game shows %s%s%s and waits for choice 1 %s (%s)", failure, key,
                          text8, files, first->key, first->outcome);
    } else {
        HOSTReportProblem("%s; the game shows %s%s%s and waits for choice 1 %s (%s) or 2 %s (%s)",
                          failure, key, text8, files, first->key, first->outcome, second->key,
                          second->outcome);
    }
}

void GameMemCardMessage::TakeScriptAnswer() {
    if (mOpenChoices == 0) {
        return;
    }
    const int32_t answer = HOSTTakeDialogAnswer();
    if (answer >= 1 && answer <= mOpenChoices) {
        MCPopupResponse(static_cast<eMCPopupResponse>(mOpenResponse), answer - 1);
        // The dialog movie closes itself after its answer; the root's key
        // listener hands every key to the dialog while one is open, so a
        // dialog left open here would keep them from the screen below.
        GameDataServices().VexCallFunction("_level0._root.gblCloseDialog", 0, nullptr);
    }
}

void GameMemCardMessage::ShowMessageToUser() {
    TakeScriptAnswer();
    iGameDataServices& services = GameDataServices();
    const bool northAmerica = services.GetLanguage() == 0;

    if (mSaveIconCount == 1 && !mSaveIconShown) {
        services.VexCallFunction("_level0._root.gblMCShowIcon", 0, nullptr);
        mSaveIconShown = true;
    } else if (mSaveIconCount == 0 && mSaveIconShown) {
        services.VexCallFunction("_level0._root.gblMCHideIcon", 0, nullptr);
        mSaveIconShown = false;
    }

    static char16_t tagged[kTaggedTextSize];
    const char* returnKey = northAmerica ? "MC_NA_RETURN_WII_MENU" : "MC_RETURN_WII_MENU";
    switch (mMessageId) {
        case kInsufficientSpace: {
            GameMemCardMan::MCInputStatePushAndSet(true);
            char blocks[16];
            std::snprintf(blocks, sizeof(blocks), "%d", static_cast<int>(mMessageParam));
            const char* key = northAmerica ? "MC_NA_NAND02" : "MC_NAND02";
            const char16_t* text = TaggedTextOf(key, "<BLOCK>", blocks, tagged);
            const tDialogChoice goOn{"MC_CONTINUE_WITHOUT_SAVING", "goes on without saving"};
            const tDialogChoice leave{returnKey, "returns to the console menu"};
            ReportDialog("the flash storage has too little free space for the save files", key,
                         text, &goOn, &leave);
            ShowMessage(text, MCPopupResponseNative(eMCPopupResponse::kInsufficientSpace),
                        TextOf("MC_CONTINUE_WITHOUT_SAVING"), TextOf(returnKey), false);
            mOpenResponse = static_cast<uint32_t>(eMCPopupResponse::kInsufficientSpace);
            mOpenChoices = 2;
            break;
        }
        case kInsufficientEntries: {
            GameMemCardMan::MCInputStatePushAndSet(true);
            const char* key = northAmerica ? "MC_NA_NAND03" : "MC_NAND03";
            const tDialogChoice goOn{"MC_CONTINUE_WITHOUT_SAVING", "goes on without saving"};
            const tDialogChoice leave{returnKey, "returns to the console menu"};
            ReportDialog("the flash storage has too few free file entries for the save files", key,
                         TextOf(key), &goOn, &leave);
            ShowMessage(TextOf(key), MCPopupResponseNative(eMCPopupResponse::kInsufficientEntries),
                        TextOf("MC_CONTINUE_WITHOUT_SAVING"), TextOf(returnKey), false);
            mOpenResponse = static_cast<uint32_t>(eMCPopupResponse::kInsufficientEntries);
            mOpenChoices = 2;
            break;
        }
        case kDamagedFile: {
            GameMemCardMan::MCInputStatePushAndSet(true);
            const char16_t* text = nullptr;
            if (northAmerica) {
                char title[100];
                USTR_strcpyW(title, sizeof(title), kSaveBannerTitle);
                text = TaggedTextOf("MC_NA_NAND07", "<GameTitle>", title, tagged);
            } else {
                text = TextOf("MC_NAND07");
            }
            const tDialogChoice goOn{"MC_CONTINUE_WITHOUT_SAVING_LOADING",
                                     "goes on without loading or saving"};
            const tDialogChoice remove{"MC_DELETE_FILE", "deletes it and creates it anew"};
            ReportDialog("a save file is damaged", northAmerica ? "MC_NA_NAND07" : "MC_NAND07",
                         text, &goOn, &remove);
            ShowMessage(text, MCPopupResponseNative(eMCPopupResponse::kCorrupt),
                        TextOf("MC_CONTINUE_WITHOUT_SAVING_LOADING"), TextOf("MC_DELETE_FILE"),
                        false);
            mOpenResponse = static_cast<uint32_t>(eMCPopupResponse::kCorrupt);
            mOpenChoices = 2;
            break;
        }
        case kTooManyBlocks:
        case kTooManyFiles:
        case kStorageCorrupt:
        case kStorageBusy: {
            StopProcessingInput();
            const char* key = nullptr;
            const char* failure = nullptr;
            switch (mMessageId) {
                case kTooManyBlocks:
                    key = northAmerica ? "MC_NA_NAND05" : "MC_NAND05";
                    failure = "the flash storage holds too many blocks";
                    break;
                case kTooManyFiles:
                    key = northAmerica ? "MC_NA_NAND06" : "MC_NAND06";
                    failure = "the flash storage holds too many files";
                    break;
                case kStorageCorrupt:
                    key = northAmerica ? "MC_NA_NAND08" : "MC_NAND08";
                    failure = "the flash storage is damaged";
                    break;
                default:
                    key = northAmerica ? "MC_NA_NAND11" : "MC_NAND11";
                    failure = "the flash storage cannot be reached";
                    break;
            }
            ReportDialog(failure, key, TextOf(key), nullptr, nullptr);
            ShowMessage(TextOf(key), MCPopupResponseNative(eMCPopupResponse::kNoButtons), nullptr,
                        nullptr, false);
            break;
        }
        case kUnknownError:
            StopProcessingInput();
            ReportDialog("a save operation failed", "MC_UNKNOWN", TextOf("MC_UNKNOWN"), nullptr,
                         nullptr);
            ShowMessage(TextOf("MC_UNKNOWN"), MCPopupResponseNative(eMCPopupResponse::kNoButtons),
                        nullptr, nullptr, false);
            break;
        default:
            // 0, 3, 8 and 9 open nothing; 12 means no dialog is waiting.
            break;
    }
    mMessageId = kNone;
    mMessageParam = 0;
}

void GameMemCardMessage::ShowMessage(const char16_t* text, const char* response,
                                     const char16_t* firstButton, const char16_t* secondButton,
                                     bool flag) {
    // A backspace takes back the unit before it; a line break reaches the
    // movie as two backslashes.
    int length = 0;
    for (const char16_t* unit = text; unit != nullptr && *unit != u'\0'; ++unit) {
        if (*unit == u'\b') {
            if (length > 0) {
                --length;
            }
        } else if (*unit == u'\n') {
            if (length + 2 > kTextUnits - 1) {
                break;
            }
            translatedMessage[length++] = u'\\';
            translatedMessage[length++] = u'\\';
        } else {
            if (length + 1 > kTextUnits - 1) {
                break;
            }
            translatedMessage[length++] = *unit;
        }
    }
    translatedMessage[length] = u'\0';

    static char text8[kTextUtf8Size];
    static char first8[kButtonUtf8Size];
    static char second8[kButtonUtf8Size];
    MCTextToUtf8(translatedMessage, text8, sizeof(text8));
    MCTextToUtf8(firstButton, first8, sizeof(first8));
    MCTextToUtf8(secondButton, second8, sizeof(second8));

    const char* flagText = flag ? "1" : "0";
    if (firstButton != nullptr && secondButton != nullptr) {
        const char* arguments[] = {"~MC_DIALOGTITLE", text8,  response, "2",
                                   flagText,          first8, second8};
        GameDataServices().VexCallFunction("_level0._root.gblMCOpenDialog", 7, arguments);
    } else if (firstButton != nullptr) {
        const char* arguments[] = {"~MC_DIALOGTITLE", text8, response, "1", flagText, first8};
        GameDataServices().VexCallFunction("_level0._root.gblMCOpenDialog", 6, arguments);
    } else {
        const char* arguments[] = {"~MC_DIALOGTITLE", text8, response, "0", flagText};
        GameDataServices().VexCallFunction("_level0._root.gblMCOpenDialog", 5, arguments);
    }
}

void GameMemCardMessage::StopProcessingInput() {
    GameDataServices().ClearLockedControllers();
    if (mSaveIconCount != 0) {
        HideSaveIcon();
    }
    GameDataServices().VexCallFunction("_level0._root.gblMCStopProcessingInput", 0, nullptr);
}

const char* MCPopupResponseNative(eMCPopupResponse response) {
    switch (response) {
        case eMCPopupResponse::kInsufficientSpace:
            return "PopupResponseINSSPACE";
        case eMCPopupResponse::kInsufficientEntries:
            return "PopupResponseINSINODE";
        case eMCPopupResponse::kCorrupt:
            return "PopupResponseCorrupt";
        case eMCPopupResponse::kDelete:
            return "PopupResponseDelete";
        case eMCPopupResponse::kNoButtons:
            break;
    }
    return "PopupResponseCB";
}

void MCPopupResponse(eMCPopupResponse response, int button) {
    if (response == eMCPopupResponse::kNoButtons) {
        return;
    }
    GameMemCardMan* manager = GameMemCardMan::GetInstance();
    if (manager == nullptr) {
        return;
    }
    if (button == 0) {
        if (MemCard::MemCardMan* layer = manager->mMemCardMan) {
            layer->mAvailable = false;
        }
        if (ChoreoManager* choreo = ChoreoManager::GetInstance()) {
            choreo->CreateEmptyUserCreatedIndex(false);
        }
    } else if (response == eMCPopupResponse::kInsufficientSpace ||
               response == eMCPopupResponse::kInsufficientEntries) {
        manager->mReturnToMenu = true;
    }
    GameMemCardMan::MCInputStatePop();
    if (manager->mMessage != nullptr) {
        manager->mMessage->mOpenChoices = 0;
        manager->mMessage->GotCallback();
    }
}
