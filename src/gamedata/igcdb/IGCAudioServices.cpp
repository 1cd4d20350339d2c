#include "gamedata/igcdb/IGCAudioServices.h"

namespace {

class cSilentAudio final : public IIGCAudioServices {
public:
    void VandlishInit() override {}
    void VandlishDeInit() override {}
    void VandlishLoadSpeaker(int) override {}
    void VandlishUnloadAllSpeakers() override {}
    void MndrLoadTrack(const char*, bool) override {}
    void MndrUnloadTrack() override {}
};

cSilentAudio gSilent;
IIGCAudioServices* gServices = &gSilent;

}  // namespace

void IGCSetAudioServices(IIGCAudioServices* services) {
    gServices = services != nullptr ? services : &gSilent;
}

IIGCAudioServices& IGCAudio() {
    return *gServices;
}
