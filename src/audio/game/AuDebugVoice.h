#pragma once

// A voice slot kept for debugging builds: this game builds no voice in it.

namespace qz::audio::core {
class Voice;
}

class AuDebugVoice {
public:
    void Init() {}
    void Release();

private:
    qz::audio::core::Voice* mpVoice = nullptr;
    bool mInitialised = false;
};
