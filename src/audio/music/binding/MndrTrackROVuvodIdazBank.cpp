#include <cstring>
#include <new>

#include "audio/engine/Param.h"
#include "audio/engine/PlugIn.h"
#include "audio/engine/SndPlayer1.h"
#include "audio/engine/Voice.h"
#include "audio/music/MndrCore.h"
#include "audio/music/MndrMap.h"
#include "audio/music/binding/AudioCoreLock.h"
#include "audio/music/binding/MndrTrackROVuvodIdaz.h"

namespace Mndr {

namespace ac = qz::audio::core;

namespace {

constexpr int32_t kAttachedPriority = 100;

// What a sub-bank's data may hold: the memory figures its entry gives, in KB.
uint32_t SubBankBytes(const MNDRSUBBANK& record) {
    const uint64_t bytes = (uint64_t{record.entry[2]} + record.entry[3]) * 1024;
    return bytes > 0x7FFFFFFF ? 0x7FFFFFFFu : static_cast<uint32_t>(bytes);
}

}  // namespace

MndrTrackROVuvodIdazBank::MndrTrackROVuvodIdazBank(int maxSubBanks)
    : MndrTrackROVuvodIdaz(1, 1, 1) {
    const int count = maxSubBanks < 0 ? 0 : maxSubBanks;
    void* block =
        count > 0 ? MNDRI_memalloc(static_cast<int>(sizeof(MNDRSUBBANK)) * count) : nullptr;
    if (block == nullptr) {
        return;
    }
    mSubBankRecords = static_cast<MNDRSUBBANK*>(block);
    mSubBankRecordCount = count;
    for (int i = 0; i < count; ++i) {
        new (&mSubBankRecords[i]) MNDRSUBBANK{};
        mSubBankRecords[i].bank = -1;
    }
}

MndrTrackROVuvodIdazBank::~MndrTrackROVuvodIdazBank() {
    const int count = GetNumSubBanks();
    for (int bank = 0; bank < count; ++bank) {
        RemoveSubBank(bank);
    }
    // Banks the track record does not list, attached from outside.
    for (int i = 0; i < mSubBankRecordCount; ++i) {
        if (mSubBankRecords[i].bank >= 0) {
            RemoveSubBank(mSubBankRecords[i].bank);
        }
    }
    MNDRI_memfree(mSubBankRecords);
    mSubBankRecords = nullptr;
    mSubBankRecordCount = 0;
}

MndrTrackROVuvodIdaz::VoiceData* MndrTrackROVuvodIdazBank::GetVoice() {
    ReleaseExpelledVoices();
    if (mpVoices == nullptr) {
        return nullptr;
    }
    for (int v = 0; v < mMaxVoices; ++v) {
        if (mpVoices[v].voice != nullptr) {
            continue;
        }
        // The free record comes to the front; those before it move back.
        VoiceData free = mpVoices[v];
        for (int earlier = v; earlier > 0; --earlier) {
            mpVoices[earlier] = mpVoices[earlier - 1];
        }
        mpVoices[0] = free;
        CreateVoice(mpVoices[0]);
        break;
    }
    return mpVoices[0].voice != nullptr ? &mpVoices[0] : nullptr;
}

int MndrTrackROVuvodIdazBank::Play(int node, unsigned locator, int beat, int, unsigned lengthMs) {
    const int bank = static_cast<int>(locator >> 16);
    MNDRSUBBANK* record = GetSubBankPtr(bank);
    if (record == nullptr || record->usable < 0 || record->data == nullptr) {
        return kRefused;
    }
    const uint32_t sample = locator & 0xFFFFu;
    mLastCue = static_cast<int32_t>(sample) + beat - 1;
    Map::SeekEntry entry{};
    if (Map::FindSubBankEntry(reinterpret_cast<const uint8_t*>(record->data), SubBankBytes(*record),
                              sample, static_cast<uint32_t>(beat - 1), &entry) != 0) {
        return kRefused;
    }
    VoiceData* voice = GetVoice();
    if (voice == nullptr) {
        return kNoRoom;
    }
    float id = -1.0f;
    {
        AudioCoreLock lock;
        lock.Lock();
        ac::Param params[7] = {ac::Param::FromDouble(kStartTimeSeconds),
                               ac::Param::FromDouble(static_cast<double>(entry.fileOffset)),
                               ac::Param::FromPointer(nullptr),
                               ac::Param::FromPointer(record->data + entry.headerOffset),
                               ac::Param::FromU32(0),
                               ac::Param::FromFloat(1.0f),
                               ac::Param::FromFloat(-1.0f)};
        voice->plugIns[kPlayer]->Event1(ac::SndPlayer1::kEventPlay, params);
        id = params[6].GetFloat();
    }
    if (id >= 0.0f) {
        PushRequest(id, lengthMs, node);
    }
    mStatusStale = 1;
    int32_t bits = 0;
    std::memcpy(&bits, &id, sizeof bits);
    return bits;
}

void MndrTrackROVuvodIdazBank::Stop() {
    if (mpVoices == nullptr || mpVoices[0].voice == nullptr) {
        return;
    }
    AudioCoreLock lock;
    lock.Lock();
    mpVoices[0].plugIns[kPlayer]->Event1(ac::SndPlayer1::kEventStop, nullptr);
    mStatus.word[kStatusAcceptsRequest] = 1;
    if (mpQueue != nullptr && mQueueLength > 0) {
        mpQueue[0] = MNDRQUEUEINFO{0, -1.0f, 0, -1, -1};
    }
    mHandle = -1;
    mStatusStale = 1;
}

int MndrTrackROVuvodIdazBank::TimeRemaining(int index) {
    return index == 0 ? mStatus.word[kStatusTotalLeft] : kRefused;
}

MNDRSUBBANK* MndrTrackROVuvodIdazBank::GetSubBankPtr(int bank) {
    for (int i = 0; i < mSubBankRecordCount && bank >= 0; ++i) {
        if (mSubBankRecords[i].bank == bank) {
            return &mSubBankRecords[i];
        }
    }
    return nullptr;
}

MNDRSUBBANK* MndrTrackROVuvodIdazBank::GetAvailSubBankPtr() {
    for (int i = 0; i < mSubBankRecordCount; ++i) {
        if (mSubBankRecords[i].bank == -1) {
            return &mSubBankRecords[i];
        }
    }
    return nullptr;
}

int MndrTrackROVuvodIdazBank::AddSubBank(int bank, void*) {
    return GetSubBankPtr(bank) != nullptr ? 0 : kNothingSelected;
}

int MndrTrackROVuvodIdazBank::AddSubBankDone(int bank) {
    MNDRSUBBANK* record = GetSubBankPtr(bank);
    if (record == nullptr) {
        return 0;
    }
    record->usable = bank;
    return 1;
}

int MndrTrackROVuvodIdazBank::DetachSubBankHeader(int, int) {
    return kNothingSelected;
}

int MndrTrackROVuvodIdazBank::RemoveSubBank(int bank) {
    MNDRSUBBANK* record = GetSubBankPtr(bank);
    if (record != nullptr && record->usable >= 0) {
        if (!record->attached) {
            MNDRI_memfree(record->data);
        }
        *record = MNDRSUBBANK{};
        record->usable = -1;
        record->bank = -1;
    }
    return 0;
}

int MndrTrackROVuvodIdazBank::AttachSubBank(int bank, char* data) {
    if (GetSubBankPtr(bank) != nullptr) {
        return kAlreadyThere;
    }
    MNDRSUBBANK* record = GetAvailSubBankPtr();
    if (record == nullptr) {
        return kNoRoom;
    }
    record->bank = bank;
    record->ready = 1;
    record->attached = 1;
    record->usable = bank;
    record->data = data;
    record->entry[1] = kAttachedPriority;
    return 0;
}

int MndrTrackROVuvodIdazBank::DetachSubBank(int bank) {
    MNDRSUBBANK* record = GetSubBankPtr(bank);
    if (record == nullptr) {
        return kNothingSelected;
    }
    const int state = record->usable;
    RemoveSubBank(bank);
    return state;
}

}  // namespace Mndr
