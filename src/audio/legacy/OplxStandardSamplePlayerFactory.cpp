#include "audio/legacy/OplxStandardSamplePlayerFactory.h"

namespace oplx {
Aur9::OplxStandardSamplePlayerFactory gOplxStandardSamplePlayerFactory;
bool gOplxPlugInsRegistered = false;
}  // namespace oplx

namespace Aur9 {

// The voices come with the next step; until then no player is made.
IOplxSamplePlayer* OplxStandardSamplePlayerFactory::CreateInstance(void*, int, const int*,
                                                                   const char*, int,
                                                                   const OplxPlayerInputAccessor*) {
    return nullptr;
}

void OplxStandardSamplePlayerFactory::Release() {
    oplx::gOplxPlugInsRegistered = false;
}

void OplxStandardSamplePlayerFactory::RegisterOplxPlugIns() {}

}  // namespace Aur9
