#pragma once

// What the "FEAudio" natives ask of the audio root. The song player, the
// playlist, the preview fade flag, the interactive music player and the
// microphone are the real ones by default (nothing happens while the audio
// root is absent). The speech generator and the two interface sound maps are
// the audio root's: the game's links install them with SetFEAudioLinks
// (src/gameflow/links/audio_root_link.cpp). Without those links (tests,
// tools) the default says nothing and holds no sound names, so every sound
// name matches nothing.

#include <cstdint>

namespace Orvik {
class Class;
}

// A running persistent sound: its registry instance and the member data
// handed to it (sound value, parameter 1, parameter 2).
struct tFEPersistentSound {
    Orvik::Class* instance;
    int32_t memberData[3];
};

// One entry of an interface sound map: a name, a sound value and, in the
// persistent map, the running sound (null while silent).
struct tFESoundEntry {
    const char* name = nullptr;
    int32_t value = 0;
    tFEPersistentSound* handle = nullptr;
};

enum class eFESoundMap : int32_t { kSingle = 0, kPersistent = 1 };

class iFEAudioLinks {
public:
    virtual ~iFEAudioLinks() = default;

    // The interactive music player of the front end.
    virtual void MusicLoadTrack(const char* folder, bool synchronous);
    virtual void MusicCallEvent(const char* event);
    virtual void MusicUnloadTrack();
    virtual void MusicPlay();
    virtual void MusicStop();
    virtual void MusicFePause();
    virtual void MusicFeResume();
    virtual bool MusicIsPlaying();
    // The audio root's music-faded-for-preview flag.
    virtual void SetPreviewFade(bool faded);

    // The song player and the playlist.
    virtual void PreviewStart(int32_t itemDbId);
    virtual void PreviewEnd();
    virtual bool SongIsPlaying();
    virtual void SongGotoEnd();
    virtual float SongTimeSeconds();
    virtual int32_t AltTrackId(int32_t itemDbId);

    // The microphone.
    virtual void MuteMicrophone(bool muted);

    // The speech generator.
    virtual void SpeechStart(const char16_t* /*text*/, int32_t /*tone*/, int32_t /*speaker*/,
                             float /*delay*/) {}
    virtual void SpeechStop() {}
    virtual bool SpeechIsFinished() { return true; }

    // The first entry of `map` named exactly `name` (case-sensitive), or
    // null.
    virtual tFESoundEntry* FindSound(eFESoundMap /*map*/, const char* /*name*/) { return nullptr; }
};

iFEAudioLinks& FEAudioLinks();
// Null puts the default back. The object must outlive its use.
void SetFEAudioLinks(iFEAudioLinks* links);
