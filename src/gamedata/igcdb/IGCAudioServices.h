#pragma once

// What a cutscene asks of the audio code while it is read and destroyed:
// the speech system and the announcer's bank, and the interactive-music song
// of the script. The audio root installs its implementation while it exists;
// without it, the requests go nowhere.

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
    // A music event of the script: the song's track volume, then the event
    // of that name.
    virtual void MndrMusicEvent(const char* /*name*/) {}
};

// Null puts back the default, which does nothing.
void IGCSetAudioServices(IIGCAudioServices* services);
IIGCAudioServices& IGCAudio();
