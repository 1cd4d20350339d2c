#pragma once

// What a cutscene asks of the audio code while it is read and destroyed:
// the speech system and the announcer's bank, and the interactive-music song
// of the script. The audio code installs its implementation; until it does,
// the requests go nowhere.

class IIGCAudioServices {
public:
    virtual ~IIGCAudioServices() = default;
    virtual void VandlishInit() = 0;
    virtual void VandlishDeInit() = 0;
    virtual void VandlishLoadSpeaker(int speaker) = 0;
    virtual void VandlishUnloadAllSpeakers() = 0;
    // Returns when the song is loaded.
    virtual void MndrLoadTrack(const char* path, bool fromCutscene) = 0;
    virtual void MndrUnloadTrack() = 0;
};

// Null puts back the default, which does nothing.
void IGCSetAudioServices(IIGCAudioServices* services);
IIGCAudioServices& IGCAudio();
