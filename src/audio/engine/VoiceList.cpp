// The System's voice list: an array sorted by voice order, grown 32 entries
// at a time, so that mixing is a linear walk.

#include <cstring>

#include "audio/engine/System.h"
#include "audio/engine/Voice.h"

namespace qz::audio::core {

namespace {

constexpr u16 kVoiceListGrowth = 32;

}  // namespace

void System::AddVoiceToList(Voice* voice) {
    if (mNumVoices >= mMaxVoices) {
        const u32 entries = static_cast<u32>(mMaxVoices) + kVoiceListGrowth;
        auto* grown = entries > 0xFFFFu ? nullptr
                                        : static_cast<VoiceListNode*>(Alloc(
                                              entries * static_cast<u32>(sizeof(VoiceListNode)),
                                              "qz::audio::core::System::mpVoiceListNodes", 16));
        if (grown == nullptr) {
            voice->mExpelState = kExpelStateExpelled;
            voice->mExpelReason = kExpelReasonListFull;
            mExpelledVoices.Push(&voice->mExpelledLink);
            return;
        }
        for (u32 i = 0; i < entries; ++i) {
            new (&grown[i]) VoiceListNode;
        }
        for (u32 i = 0; i < mNumVoices; ++i) {
            grown[i] = mpVoiceListNodes[i];
        }
        Free(mpVoiceListNodes);
        mpVoiceListNodes = grown;
        mMaxVoices = static_cast<u16>(entries);
    }
    // A new voice goes before the voices of its own order.
    u32 index = 0;
    while (index < mNumVoices && mpVoiceListNodes[index].mpVoice->mOrder < voice->mOrder) {
        ++index;
    }
    for (u32 i = mNumVoices; i > index; --i) {
        mpVoiceListNodes[i] = mpVoiceListNodes[i - 1];
    }
    mpVoiceListNodes[index].mpVoice = voice;
    mpVoiceListNodes[index].mSize = voice->mAllocationSize;
    ++mNumVoices;
}

bool Voice::RemoveActiveVoice() {
    System* system = mpSystem;
    for (u32 i = 0; i < system->mNumVoices; ++i) {
        if (system->mpVoiceListNodes[i].mpVoice == this) {
            system->mNumVoices -= 1;
            for (u32 j = i; j < system->mNumVoices; ++j) {
                system->mpVoiceListNodes[j] = system->mpVoiceListNodes[j + 1];
            }
            return true;
        }
    }
    return false;
}

}  // namespace qz::audio::core
