#pragma once

// Fakes for the music engine's bindings: a playback track with scripted
// status and recorded calls, a platform binding on a manual clock with
// scripted file loads, and an audio binding that hands out fake tracks. The
// engine fixture installs them with allocation hooks over the C heap and
// tears the engine down afterwards. Everything runs on a test machine (the
// engine lock is an OS mutex).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio/music/IMndrToKiln.h"
#include "audio/music/IMndrToSnd.h"
#include "audio/music/IMndrTrack.h"
#include "audio/music/Mndr.h"

namespace musictest {

class FakeTrack final : public Mndr::IMndrTrack {
public:
    FakeTrack();
    ~FakeTrack() override;

    void UpdateStatus() override { Record("UpdateStatus"); }
    void Stop() override { Record("Stop"); }
    void Pause(int on) override { Record("Pause " + std::to_string(on)); }
    void CheckStatus() override { Record("CheckStatus"); }
    int GetMndrStatus(Mndr::MNDRSTATUS* out) override;
    int ReadyForNewRequest() override { return ready; }
    int TimeRemaining(int index) override;
    int TimeBuffered() override { return buffered; }
    int Play(int node, unsigned locator, int beat, int reserved, unsigned lengthMs) override;
    int SetVolume(int volume) override;
    int SetDryLevel(int level) override;
    int SetFXSendLevel(int bus, int level) override;
    int GetPitchMult() override { return pitch; }
    int SetPitchMult(int factor) override;
    int GetStretchMult() override { return stretch; }
    int SetStretchMult(int factor) override;
    void SetName(const char* name) override { this->name = name; }
    void StreamCache(char* data, int size) override;
    Mndr::MNDRSUBBANK* GetSubBankPtr(int bank) override;
    Mndr::MNDRSUBBANK* GetAvailSubBankPtr() override;
    int AddSubBank(int bank, void* data) override;
    int AddSubBankDone(int bank) override;
    int DetachSubBankHeader(int bank, int cookie) override;
    int RemoveSubBank(int bank) override;

    void Record(const std::string& call) { calls.push_back(call); }
    // The calls recorded since the last look, then forgotten.
    std::vector<std::string> TakeCalls();
    // Whether a call starting with `prefix` was recorded.
    bool Called(const std::string& prefix) const;
    int Volume() const { return mVolume; }
    void SetStoredVolume(int volume) { mVolume = volume; }

    Mndr::MNDRSTATUS status;
    int ready = 1;
    std::vector<int> remaining;  // TimeRemaining(i), newest first
    int total = 0;               // TimeRemaining(-1)
    int buffered = 0;
    int playResult = 0;
    int pitch = 4096;
    int stretch = 4096;
    std::string name;
    std::vector<std::string> calls;
    // Sub-banks: four records; AddSubBankDone answers this.
    Mndr::MNDRSUBBANK records[4];
    int subBanksDone = 1;
    bool* destroyed = nullptr;
    // Called from SetVolume, inside the engine's public call.
    std::function<void()> onSetVolume;
};

class FakeKiln final : public Mndr::IMndrToKiln {
public:
    uint32_t GetMilliseconds() override { return now; }
    int GetMinStreamBufferSize(int) override { return 0; }
    char* LoadFile(const char* name, int& request, int size) override;
    int LoadFileDone(int request, char*& data) override;
    char* LoadFileSync(const char*, int) override { return nullptr; }
    int FileExists(const char*) override { return 0; }
    int FileSize(const char*) override { return 0; }

    uint32_t now = 1000;
    bool failLoads = false;
    int loadsDone = 1;
    std::vector<std::string> loads;
    char buffer[64] = {};
};

class FakeSnd final : public Mndr::IMndrToSnd {
public:
    int CreateStreamTrack(Mndr::IMndrTrack** out, int queueLength, float bufferSeconds,
                          int bytesPerMs) override;
    int CreateBankTrack(Mndr::IMndrTrack** out, int) override {
        *out = nullptr;
        return -1;
    }
    void GetDefaultPlayOpts(void*) override {}
    void SetDrySubmixPlugin(qz::audio::core::PlugIn*) override {}
    qz::audio::core::PlugIn* GetDrySubmixPlugin() override { return nullptr; }
    void SetFXSubmixPlugin(int, qz::audio::core::PlugIn*) override {}
    qz::audio::core::PlugIn* GetFXSubmixPlugin(int) override { return nullptr; }
    void UnsetFXSubmixPlugin(int) override {}
    qz::audio::core::PlugIn** GetFXSubmixPlugins() override { return nullptr; }

    std::vector<FakeTrack*> created;
    int lastBytesPerMs = -1;
};

// Installs the fakes and hooks; destroys every project and shuts the
// engine down when it goes.
class MusicEngine {
public:
    MusicEngine();
    ~MusicEngine();
    MusicEngine(const MusicEngine&) = delete;
    MusicEngine& operator=(const MusicEngine&) = delete;

    // Compiles a map source (the compiler's grammar) and adds it; the
    // engine's answer.
    int AddMap(const std::string& source);
    // The bytes of a compiled source (kept alive by the fixture).
    std::vector<uint8_t>& Compile(const std::string& source);
    // A stream track with its fake playback track, or null.
    FakeTrack* CreateTrack(uint32_t handle, const char* file = "music/track.mus", int leadMs = 200);
    // Runs a task pass (' ') or a timer pass ('B') at the kiln's clock.
    void TaskPass() { MNDRI_servicetask(); }
    void TimerPass() { MNDRI_servicetimer(); }

    FakeKiln* kiln;
    FakeSnd* snd;

private:
    std::vector<std::vector<uint8_t>*> mMaps;
};

// The handle of track `slot` of instance `instance` of project `project`.
constexpr uint32_t Handle(int instance, int project, int slot) {
    return (0x10000000u << instance) | (0x01000000u << project) | (1u << slot);
}

// Runs `body` with the engine lock held and the first project that matches
// `mask` current.
void WithProject(uint32_t mask, const std::function<void()>& body);

// The engine's generator written again with 64-bit sums, from the seed the
// engine fixture sets.
struct ReferenceRandom {
    uint32_t s[6] = {0xF22D0E56u, 0x883126E9u, 0xC624DD2Fu, 0x0702C49Cu, 0x9E353F7Du, 0x6FDF3B64u};
    uint32_t Next() {
        uint64_t sum = uint64_t{s[4]} + s[5];
        s[4] = static_cast<uint32_t>(sum);
        uint64_t carry = sum >> 32;
        uint32_t previous = s[4];
        for (int word = 3; word >= 1; --word) {
            sum = uint64_t{s[word]} + previous + carry;
            s[word] = static_cast<uint32_t>(sum);
            carry = sum >> 32;
            previous = s[word];
        }
        s[0] = static_cast<uint32_t>(uint64_t{s[0]} + previous + carry);
        uint64_t counter = 1;
        for (int word = 5; word >= 0 && counter != 0; --word) {
            sum = uint64_t{s[word]} + counter;
            s[word] = static_cast<uint32_t>(sum);
            counter = sum >> 32;
        }
        return s[0];
    }
};

}  // namespace musictest
