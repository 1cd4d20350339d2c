/*
 * Keeps the message hooks and the synch mode for a platform binding that derives from it, and
 * takes the memory of such objects from the engine's allocator.
 */
#include "audio/music/IMndrToKiln.h"

#include "audio/music/MndrCore.h"

namespace Mndr {

IMndrToKiln* IMndrToKiln::realimp = nullptr;

IMndrToKiln::~IMndrToKiln() = default;

// Being noexcept, a null result here makes the new expression yield null without running the
// constructor.
void* IMndrToKiln::operator new(std::size_t size) noexcept {
    return MNDRI_memalloc(static_cast<int>(size));
}
void IMndrToKiln::operator delete(void* block) noexcept {
    MNDRI_memfree(block);
}

void IMndrToKiln::SetAbortMessageFunc(AbortMessageFunc function) {
    mAbortMessage = function;
}
void IMndrToKiln::SetDebugPrintFunc(PrintFunc function) {
    mDebugPrint = function;
}
void IMndrToKiln::SetLogPrintFunc(PrintFunc function) {
    mLogPrint = function;
}
void IMndrToKiln::SetSynchMode(SynchMode mode) {
    mSynchMode = mode;
}
SynchMode IMndrToKiln::GetSynchMode() {
    return mSynchMode;
}

}  // namespace Mndr
