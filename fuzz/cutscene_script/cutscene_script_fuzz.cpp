// Cut-scene scripts from outside, read as the show reads them and then
// played: the script and the files it includes are served from memory, the
// audio and play services answer quietly, and the cutscene runs until it
// ends or for 40 s of its clock. Input: byte 0 bit 0 reads the end script
// instead of the intro; bits 1-7 release the pad's buttons every that many
// updates (0: never), so dialogue waits and the skip button are both met.
// The rest is split at form feeds into the script and up to two include
// files: any include path ending "_1.xml" gets the second part, "_2.xml"
// the third. Every text the cutscene hands the HUD or the speech is walked
// to its end.

#include <cstdint>
#include <cstring>
#include <string>

#include "core/hash/Random.h"
#include "engine_worker.h"
#include "gamedata/igcdb/IGCAudioServices.h"
#include "gamedata/igcdb/IGCDB.h"
#include "gamedata/igcdb/IGCPlayServices.h"
#include "gamedata/igcdb/IGCScriptSource.h"

namespace {

constexpr int kParts = 3;
constexpr int kMaxUpdates = 40 * 60;

std::string gParts[kParts];
volatile uint32_t gSink;

void Walk(const char16_t* text) {
    for (const char16_t* unit = text; unit != nullptr && *unit != 0; ++unit) {
        gSink = gSink + *unit;
    }
}

const char* ServeScript(const char* path, int* size) {
    const size_t length = std::strlen(path);
    int part = -1;
    if (std::strcmp(path, "data/igcdb/INTRO/INTRO.xml") == 0 ||
        std::strcmp(path, "data/igcdb/END/END.xml") == 0) {
        part = 0;
    } else if (length > 6 && std::strcmp(path + length - 6, "_1.xml") == 0) {
        part = 1;
    } else if (length > 6 && std::strcmp(path + length - 6, "_2.xml") == 0) {
        part = 2;
    }
    if (part < 0 || gParts[part].empty()) {
        return nullptr;
    }
    *size = static_cast<int>(gParts[part].size());
    return gParts[part].data();
}

class cQuietAudio final : public IIGCAudioServices {
public:
    void VandlishInit() override {}
    void VandlishDeInit() override {}
    void VandlishLoadSpeaker(int) override {}
    void VandlishUnloadAllSpeakers() override {}
    void MndrLoadTrack(const char* path, bool) override { gSink = gSink + std::strlen(path); }
    void MndrUnloadTrack() override {}
    void MndrMusicEvent(const char* name) override { gSink = gSink + std::strlen(name); }
};

// No characters on stage and no emitter; the pad releases every button on
// every `mPeriod`-th question.
class cProbePlay final : public IIGCPlayServices {
public:
    explicit cProbePlay(int period) : mPeriod(period) {}
    bool PadButtonReleased(int) override { return mPeriod != 0 && ++mAsked % mPeriod == 0; }
    void HudEnableAllElements(int) override {}
    void HudDisplayElement(int, int, const char16_t* text, int32_t) override { Walk(text); }
    void HudRemoveElement(int, int) override {}
    int32_t RiderCharacter(cRider*) override { return -1; }
    void RiderPlay(cRider*, int32_t, bool, float) override {}
    void CameraCut(IGCCameraController*, const IGCCamera&) override {}
    void CameraSpline(IGCCameraController*, CatmullRomSpline*, CatmullRomSpline*, float) override {}
    cDynamicColourEmitter* CreateEmitter(const tParticleData*) override { return nullptr; }
    void DestroyEmitter(cDynamicColourEmitter*) override {}
    void UpdateEmitter(cDynamicColourEmitter*, const t4Vector&, float) override {}
    void RenderEmitter(cDynamicColourEmitter*, int, float) override {}
    void SpeechStart(const char16_t* text, int, int, float) override { Walk(text); }
    void SpeechStop() override {}
    int32_t CrowdWetAmount() override { return 0; }

private:
    int mPeriod;
    int mAsked = 0;
};

void Exercise(const uint8_t* data, size_t size) {
    if (size < 1) {
        return;
    }
    size_t start = 1;
    for (int part = 0; part < kParts; ++part) {
        gParts[part].clear();
        if (start > size) {
            continue;
        }
        const void* cut =
            part + 1 < kParts ? std::memchr(data + start, '\f', size - start) : nullptr;
        const size_t end =
            cut != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(cut) - data) : size;
        gParts[part].assign(reinterpret_cast<const char*>(data) + start, end - start);
        start = end + 1;
    }
    // An include picks its file with the engine's generator: every input
    // starts it afresh, so a finding replays alone as it ran.
    VKrandom.init();
    AIrandom.init();
    cQuietAudio audio;
    cProbePlay play(data[0] >> 1);
    IGCSetScriptSource(&ServeScript);
    IGCSetAudioServices(&audio);
    IGCSetPlayServices(&play);
    {
        auto* cutscene = new (0) IGCDB((data[0] & 1) != 0 ? kCutSceneEnd : kCutSceneIntro);
        if (cutscene != nullptr) {
            static const char16_t* const kNames[4] = {u"Ann", u"Bo", nullptr, u"Dee"};
            cutscene->InitTags(kNames, 4);
            const t4Vector position = cutscene->getInitialCameraPos();
            const t4Vector target = cutscene->getInitialCameraDir();
            gSink = gSink + static_cast<uint32_t>(position.x == target.x);
            for (int update = 0; update < kMaxUpdates && !cutscene->isDone(); ++update) {
                cutscene->Update();
            }
            cutscene->end();
            delete cutscene;
        }
    }
    IGCSetPlayServices(nullptr);
    IGCSetAudioServices(nullptr);
    IGCSetScriptSource(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (64u << 10)) {
        return 0;
    }
    // Never destroyed: the machine's thread serves until the process ends.
    static auto* worker = new fuzzsupport::EngineWorker(&Exercise);
    worker->Run(data, size);
    return 0;
}
