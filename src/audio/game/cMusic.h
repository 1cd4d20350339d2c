#pragma once

// The interface the song player shares with the interactive-music player.

namespace Audio {

class cMusic {
public:
    virtual ~cMusic() = default;
    virtual void Start() {}
    virtual void Stop() {}
    virtual void Pause() {}
    virtual void Resume() {}
    virtual void Update() {}
    virtual float GetSongTime(bool /*karaoke*/) { return 0.0f; }
    virtual float GetSongLength() { return 0.0f; }
    virtual int GetSongTimeMS(bool /*karaoke*/) { return 0; }
    virtual bool IsPlaying() { return false; }
    virtual void ProcessMessages() {}
    virtual void OnSongFinished() {}
    virtual void OnMusicPlayOut() {}
};

}  // namespace Audio
