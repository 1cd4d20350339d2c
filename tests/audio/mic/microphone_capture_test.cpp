// The microphone capture over a library stand-in and a recording playthrough
// voice: opening, whole groups of 28 samples, the read clamp, unplugging,
// muting, the hardware gain, the volumes and the buffers the voice holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include "audio/game/cWiiUsbMicrophone.h"
#include "audio/game/mic_playthrough.h"

namespace {

using Audio::cWiiUsbMicrophone;

// What the library stand-in holds: a microphone at one index, the samples
// waiting, and what the capture asked of it.
struct FakeMic {
    bool plugged = true;
    int index = 1;
    int32_t handle = -1;
    int32_t availableBytes = 0;
    int32_t reportBytes = -1000;  // reported instead of the real count when ≥ -5
    int16_t value = 1000;         // the samples delivered alternate ±value
    int opens = 0;
    int closes = 0;
    int reads = 0;
    uint32_t lastReadBytes = 0;
    std::vector<uint16_t> volumes;
    int unmutes = 0;
};
FakeMic gMic;

int32_t FakeInit(MICAllocFunction, MICFreeFunction) {
    return MIC_RESULT_OK;
}
int32_t FakeProbe(int32_t index, MICDescription*) {
    return gMic.plugged && index == gMic.index ? MIC_RESULT_OK : MIC_RESULT_NO_DEVICE;
}
int32_t FakeOpen(int32_t index, const MICOpenParams* params) {
    if (!gMic.plugged || index != gMic.index || params->channels != 1 ||
        params->bitsPerSample != 16 || params->bufferLengthMs != 18 ||
        params->sampleRate != 22050) {
        return MIC_RESULT_INVALID;
    }
    ++gMic.opens;
    gMic.handle = 7;
    return gMic.handle;
}
int32_t FakeClose(int32_t handle) {
    if (handle == gMic.handle) {
        ++gMic.closes;
        gMic.handle = -1;
    }
    return MIC_RESULT_OK;
}
int32_t FakeAvailable(int32_t handle) {
    if (!gMic.plugged || handle != gMic.handle) {
        return MIC_RESULT_UNPLUGGED;
    }
    return gMic.reportBytes >= -5 ? gMic.reportBytes : gMic.availableBytes;
}
int32_t FakeRead(int32_t handle, void* buffer, uint32_t* length) {
    if (!gMic.plugged || handle != gMic.handle) {
        return MIC_RESULT_UNPLUGGED;
    }
    ++gMic.reads;
    gMic.lastReadBytes = *length;
    const uint32_t samples = *length / 2;
    std::vector<int16_t> data(samples);
    for (uint32_t i = 0; i < samples; ++i) {
        data[i] = static_cast<int16_t>(i % 2 == 0 ? gMic.value : -gMic.value);
    }
    std::memcpy(buffer, data.data(), samples * 2);
    gMic.availableBytes -= std::min<int32_t>(gMic.availableBytes, static_cast<int32_t>(*length));
    return MIC_RESULT_OK;
}
int32_t FakeSetVolume(int32_t, uint16_t level) {
    gMic.volumes.push_back(level);
    return MIC_RESULT_OK;
}
int32_t FakeSetMute(int32_t, BOOL mute) {
    if (!mute) {
        ++gMic.unmutes;
    }
    return MIC_RESULT_OK;
}

constexpr Audio::MicLibrary kFakeLibrary = {FakeInit,      FakeProbe, FakeOpen,      FakeClose,
                                            FakeAvailable, FakeRead,  FakeSetVolume, FakeSetMute};

// A playthrough voice that holds what it is given until the test finishes it.
class RecordingVoice : public Audio::iMicPlaythroughVoice {
public:
    struct Held {
        const int16_t* buffer;
        Audio::MicPacketRelease release;
        bool finished = false;
    };
    std::vector<Held> held;
    size_t ringSize = 6;
    bool paused = false;
    float dry = -1.0f;
    float delay = -1.0f;
    int plays = 0;

    void FinishAll() {
        for (Held& h : held) {
            h.finished = true;
        }
    }

    void Play() override { ++plays; }
    void Update() override {}
    void Pause() override { paused = true; }
    void Resume() override { paused = false; }
    void FlushUsedPackets() override {
        if (paused) {
            return;
        }
        std::vector<Held> still;
        for (const Held& h : held) {
            if (h.finished) {
                h.release(h.buffer, nullptr);
            } else {
                still.push_back(h);
            }
        }
        held = still;
    }
    bool SubmitPacket(const int16_t* buffer, int, Audio::MicPacketRelease release) override {
        if (held.size() >= ringSize) {
            return false;
        }
        held.push_back({buffer, release});
        return true;
    }
    void SetDryVolume(float v) override { dry = v; }
    void SetDelayVolume(float v) override { delay = v; }
    void SetReverbTime(float) override {}
    void SetReverbSpaceSize(float) override {}
    void SetReverbBrightness(float) override {}
    void SetDelayTime(float) override {}
    void SetDelayFeedback(float) override {}
    void SetHighPassFrequency(float) override {}
    void SetLowShelfFrequency(float) override {}
    void SetLowShelfGain(float) override {}
    void SetHighShelfFrequency(float) override {}
    void SetHighShelfGain(float) override {}
    void SetPitch(float) override {}
    void SetCompressionThreshold(float) override {}
    void SetCompressionRatio(float) override {}
    void SetCompressionAttackTime(float) override {}
    void SetCompressionReleaseTime(float) override {}
};

class MicrophoneCapture : public ::testing::Test {
protected:
    void SetUp() override {
        gMic = FakeMic{};
        Audio::SetMicLibrary(&kFakeLibrary);
        Audio::SetMicPlaythroughVoice(&voice);
        mic = std::make_unique<cWiiUsbMicrophone>();
    }
    void TearDown() override {
        mic.reset();
        Audio::SetMicPlaythroughVoice(nullptr);
        Audio::SetMicLibrary(nullptr);
    }
    // Opens the microphone: the first update only opens it.
    void Open() {
        mic->update();
        ASSERT_TRUE(mic->isPlugged());
    }
    void Waiting(int samples) { gMic.availableBytes = samples * 2; }

    RecordingVoice voice;
    std::unique_ptr<cWiiUsbMicrophone> mic;
};

TEST_F(MicrophoneCapture, ReadsWholeGroupsOf28) {
    Open();
    struct Step {
        int waiting;  // added before the update
        uint32_t readBytes;
        int left;
    };
    const Step steps[] = {{27, 0, 27}, {1, 56, 0}, {55, 56, 27}, {29, 112, 0}};
    for (const Step& s : steps) {
        gMic.availableBytes += s.waiting * 2;
        const int readsBefore = gMic.reads;
        mic->update();
        if (s.readBytes == 0) {
            EXPECT_EQ(readsBefore, gMic.reads);
        } else {
            EXPECT_EQ(readsBefore + 1, gMic.reads);
            EXPECT_EQ(s.readBytes, gMic.lastReadBytes);
        }
        EXPECT_EQ(s.left * 2, gMic.availableBytes);
    }
    // A library reporting more than a buffer holds gets a read of 146 × 28.
    gMic.reportBytes = 20000;
    mic->update();
    EXPECT_EQ(4088u * 2u, gMic.lastReadBytes);
}

TEST_F(MicrophoneCapture, OpensOnlyWhenPluggedAndReadsAFrameLater) {
    gMic.plugged = false;
    mic->setInGameVolumeMultiplier(1.0f);
    mic->update();  // the ramp's change meets a closed microphone: nothing set
    EXPECT_FALSE(mic->isPlugged());
    EXPECT_TRUE(gMic.volumes.empty());

    gMic.plugged = true;
    Waiting(280);
    mic->update();
    EXPECT_TRUE(mic->isPlugged());
    EXPECT_EQ(std::vector<uint16_t>{203}, gMic.volumes);  // from the held value
    EXPECT_EQ(1, gMic.unmutes);
    EXPECT_EQ(0, gMic.reads);
    mic->update();
    EXPECT_EQ(1, gMic.reads);

    // Unplugged: closed on the next update, probed and reopened after replugging.
    gMic.plugged = false;
    mic->update();
    EXPECT_FALSE(mic->isPlugged());
    mic->update();
    EXPECT_FALSE(mic->isPlugged());
    gMic.plugged = true;
    mic->update();
    EXPECT_TRUE(mic->isPlugged());
    EXPECT_EQ(2, gMic.opens);
}

TEST_F(MicrophoneCapture, InputVolumeLevels) {
    Open();
    gMic.volumes.clear();
    for (float m : {0.0f, 0.4f, 1.0f}) {
        mic->setInputVolume(m);
    }
    EXPECT_EQ((std::vector<uint16_t>{52, 112, 203}), gMic.volumes);
    mic->CloseAllMics();
    EXPECT_FALSE(mic->isPlugged());
    EXPECT_EQ(1, gMic.closes);
    mic->setInputVolume(0.5f);  // closed: nothing to set
    EXPECT_EQ(3u, gMic.volumes.size());
}

TEST_F(MicrophoneCapture, MutedLeavesTheSamplesWithTheLibrary) {
    Open();
    Waiting(280);
    mic->update();
    const float level = mic->getRms();
    EXPECT_NEAR(1000.0f / 32767.0f, level, 1e-6f);
    mic->Mute(true);
    gMic.value = 5000;
    Waiting(280);
    mic->update();
    EXPECT_EQ(1, gMic.reads);
    EXPECT_EQ(560, gMic.availableBytes);
    EXPECT_EQ(level, mic->getRms());
    mic->Mute(false);
    mic->update();
    EXPECT_NEAR(5000.0f / 32767.0f, mic->getRms(), 1e-6f);
}

uint64_t Checksum(const int16_t* samples) {
    uint64_t sum = 1469598103934665603ull;
    for (int i = 0; i < cWiiUsbMicrophone::kBufferSamples; ++i) {
        sum = (sum ^ static_cast<uint16_t>(samples[i])) * 1099511628211ull;
    }
    return sum;
}

TEST_F(MicrophoneCapture, HeldBuffersAreNeverWritten) {
    Open();
    for (int i = 0; i < 6; ++i) {
        gMic.value = static_cast<int16_t>(100 * (i + 1));
        Waiting(364);
        mic->update();
    }
    ASSERT_EQ(6u, voice.held.size());
    std::vector<uint64_t> sums;
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(mic->isBufferInUse(i));
        sums.push_back(Checksum(mic->getBuffer(i)));
    }
    // Paused, closed and reopened, read again: the reads reach the level
    // meter while the held buffers keep their samples.
    mic->Pause();
    gMic.plugged = false;
    mic->update();
    gMic.plugged = true;
    mic->update();
    for (int16_t value : {3000, 4000}) {
        gMic.value = value;
        Waiting(364);
        mic->update();
        EXPECT_NEAR(value / 32767.0f, mic->getRms(), 1e-6f);
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(mic->isBufferInUse(i));
        EXPECT_EQ(sums[static_cast<size_t>(i)], Checksum(mic->getBuffer(i))) << "buffer " << i;
    }
    // Once the voice lets them go the capture uses them again.
    mic->Resume();
    voice.FinishAll();
    gMic.value = 7000;
    Waiting(364);
    mic->update();
    EXPECT_FALSE(mic->isBufferInUse(1));
    mic->update();  // nothing waiting
    Waiting(364);
    mic->update();
    EXPECT_NE(sums[0], Checksum(mic->getBuffer(0)));
    EXPECT_TRUE(mic->isBufferInUse(0));
}

TEST_F(MicrophoneCapture, RefusedPacketLeavesTheBufferFree) {
    Open();
    voice.ringSize = 0;
    Waiting(364);
    mic->update();
    EXPECT_EQ(1, gMic.reads);
    EXPECT_FALSE(mic->isBufferInUse(0));
}

TEST_F(MicrophoneCapture, SabotageFloorsThePlaythroughModifier) {
    EXPECT_EQ(1, voice.plays);
    EXPECT_FLOAT_EQ(cWiiUsbMicrophone::kStandardDryVolume, voice.dry);
    EXPECT_FLOAT_EQ(cWiiUsbMicrophone::kStandardDelayVolume, voice.delay);
    mic->setSabotageActive(true);
    mic->setSabotageEcho();
    EXPECT_FLOAT_EQ(0.22049601f * 2.2029433f, voice.dry);
    EXPECT_FLOAT_EQ(1.9844636f * 2.2029433f, voice.delay);
    mic->setSabotageActive(false);
    mic->Pause();
    mic->Resume();  // re-applies the stored volumes with the modifier of the moment
    EXPECT_FLOAT_EQ(0.22049601f, voice.dry);
    EXPECT_FLOAT_EQ(1.9844636f, voice.delay);
}

}  // namespace
