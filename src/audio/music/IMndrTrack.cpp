/*
 * Supplies the parts of a playback track that need no audio engine: stored levels are read back,
 * and the sub-bank calls answer as a track without sub-banks until a binding overrides them.
 */
#include "audio/music/IMndrTrack.h"

#include "audio/music/MndrCore.h"

namespace Mndr {

IMndrTrack::IMndrTrack() {
    mStatus.word[kStatusTotalLeft] = -1;
}

IMndrTrack::~IMndrTrack() = default;

void* IMndrTrack::operator new(std::size_t size) noexcept {
    return MNDRI_memalloc(static_cast<int>(size));
}

void IMndrTrack::operator delete(void* block) noexcept {
    MNDRI_memfree(block);
}

// The pointer is kept without a copy, so the info must stay valid while the track can still read
// it, as GetNumSubBanks does.
void IMndrTrack::SetTrackInfo(MNDRTRACKINFO* info) {
    mTrackInfo = info;
}
int IMndrTrack::GetVolume() {
    return mVolume;
}
int IMndrTrack::GetDryLevel() {
    return mDryLevel;
}
// One send level is kept, whatever the bus.
int IMndrTrack::GetFXSendLevel(int) {
    return mFXSendLevel;
}
int IMndrTrack::GetHandle() {
    return mHandle;
}
int IMndrTrack::GetPlayOpts() {
    return mPlayOpts;
}
void IMndrTrack::SetFilePath(char*) {}
int IMndrTrack::ModifyHold(int) {
    return -1;
}
// The count comes from the track info and is 0 until one is set.
int IMndrTrack::GetNumSubBanks() {
    return mTrackInfo != nullptr ? static_cast<int>(mTrackInfo->SubBankCount()) : 0;
}
int IMndrTrack::GetMaxSubBanks() {
    return mSubBankRecordCount;
}
MNDRSUBBANK* IMndrTrack::GetSubBankPtr(int) {
    return nullptr;
}
MNDRSUBBANK* IMndrTrack::GetAvailSubBankPtr() {
    return nullptr;
}
int IMndrTrack::AddSubBank(int, void*) {
    return kNothingSelected;
}
int IMndrTrack::AddSubBankDone(int) {
    return kNothingSelected;
}
int IMndrTrack::DetachSubBankHeader(int, int) {
    return kNothingSelected;
}
int IMndrTrack::RemoveSubBank(int) {
    return kNothingSelected;
}

}  // namespace Mndr
