#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "audio/engine/PlugInRegistry.h"
#include "support/machine.h"

namespace enginetest {

using namespace qz::audio::core;

void* TestAllocator::Alloc(unsigned long size, const char* name, unsigned int flags) {
    return Alloc(size, name, flags, 8, 0);
}

void* TestAllocator::Alloc(unsigned long size, const char* name, unsigned int /*flags*/,
                           unsigned int alignment, unsigned int /*alignmentOffset*/) {
    ++mCalls;
    const std::string label = name != nullptr ? name : "";
    mLog.push_back({label, size, alignment});
    if (mCalls == mFailAtCall || (!mFailName.empty() && label == mFailName)) {
        return nullptr;
    }
    const unsigned long align = std::max<unsigned long>(alignment, 16);
    const unsigned long bytes = ((size == 0 ? 1 : size) + align - 1) / align * align;
    void* block = std::aligned_alloc(align, bytes);
    if (block != nullptr && reinterpret_cast<uintptr_t>(block) % std::max(alignment, 1u) != 0) {
        mMisaligned = true;
    }
    // Fresh blocks are dirty, as on the console.
    std::memset(block, 0xA5, bytes);
    mLive.insert(block);
    return block;
}

void TestAllocator::Free(void* block, unsigned long /*size*/) {
    if (block == nullptr) {
        return;
    }
    EXPECT_EQ(mLive.erase(block), 1u) << "freed a block that is not live";
    std::free(block);
}

void WithSystem(const std::function<void(System*, TestAllocator&)>& body, int commandBytes) {
    TestAllocator allocator;
    const int code = support::RunOnMachine([&] {
        System* system = System::CreateInstance(&allocator, commandBytes);
        ASSERT_NE(system, nullptr);
        RegisterFixturePlugIns(system);
        body(system, allocator);
        system->Release();
        EXPECT_EQ(System::spInstance, nullptr);
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(allocator.mLive.empty()) << allocator.mLive.size() << " blocks leaked";
    EXPECT_FALSE(allocator.mMisaligned);
}

Voice* MakeVoice(System* system, u32 order, const std::vector<PlugInConfig1>& chain) {
    system->Lock();
    Voice* voice = Voice::CreateInstanceBody(system, order, static_cast<u32>(chain.size()),
                                             chain.data(), false);
    system->Unlock();
    return voice;
}

std::vector<std::string>& ProbeLog() {
    static std::vector<std::string> log;
    return log;
}

namespace {

ParameterDescRunTime Parameter(u8 type, double value, u8 output = 0) {
    ParameterDescRunTime parameter;
    parameter.mType = type;
    parameter.mOutput = output;
    parameter.mDefault = Param::FromDouble(value);
    return parameter;
}

// ---------------------------------------------------------------------------
// Probe

class ProbePlugIn final : public PlugIn {
public:
    ProbePlugIn(const PlugInBase& base, const Param* params) : PlugIn(base) {
        mTag = params != nullptr ? params[1].GetU32() : 0;
        DefaultAttributes(mpDesc, mAttributeValues);
        mpAttributes = mAttributeValues;
    }
    ~ProbePlugIn() override { ProbeLog().push_back("destroy " + std::to_string(mTag)); }
    void ReleaseEvent() override { ProbeLog().push_back("release " + std::to_string(mTag)); }
    void EventEvent(unsigned event, Param* params) override {
        ProbeLog().push_back("event " + std::to_string(event));
        if (event == 0 && params != nullptr) {
            const float in = params[0].GetFloat();
            params[1].SetFloat(in * 2.0f);
            params[2].SetDouble(static_cast<double>(in) * 3.0);
        }
    }

    static u32 GetSize(const PlugInConfig1*) { return sizeof(ProbePlugIn); }
    static int Create(PlugIn* slot, const Param* params) {
        PlugIn::Construct<ProbePlugIn>(slot, params);
        return params != nullptr && params[0].GetU32() != 0 ? 0 : 1;
    }
    static BufferStatus Process(PlugIn*, Mixer*, bool) { return kBufferAvailable; }

    Param mAttributeValues[2];
    u32 mTag;
};

// ---------------------------------------------------------------------------
// Scripted source

class ScriptPlugIn final : public PlugIn {
public:
    ScriptPlugIn(const PlugInBase& base, const Param* params) : PlugIn(base) {
        mpScript = static_cast<SourceScript*>(params[0].GetPointer());
    }
    void ReleaseEvent() override { ++mpScript->released; }

    static u32 GetSize(const PlugInConfig1*) { return sizeof(ScriptPlugIn); }
    static int Create(PlugIn* slot, const Param* params) {
        PlugIn::Construct<ScriptPlugIn>(slot, params);
        return 1;
    }
    static int PreProcess(PlugIn* plugIn, Mixer*, bool, int outputSamples) {
        static_cast<ScriptPlugIn*>(plugIn)->mpScript->requests.push_back(outputSamples);
        return outputSamples;
    }
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool first) {
        SourceScript& script = *static_cast<ScriptPlugIn*>(plugIn)->mpScript;
        script.firstFlags.push_back(first);
        script.blockTimes.push_back(mixer->mBlockTime);
        if (script.next >= script.deliveries.size()) {
            return kBufferUnavailable;
        }
        const int count = script.deliveries[script.next++];
        if (count < 0) {
            return kBufferUnavailable;
        }
        for (int i = 0; i < count; ++i) {
            for (u32 c = 0; c < script.channels; ++c) {
                mixer->mpInput->LockChannel(c)[i] = script.nextValue;
            }
            script.nextValue += 1.0f;
        }
        mixer->mSampleCount = static_cast<u32>(count);
        mixer->mSampleRate = 32000.0f;
        mixer->mChannelCount = script.channels;
        return kBufferAvailable;
    }

    SourceScript* mpScript;
};

// ---------------------------------------------------------------------------
// Recorder

class RecordPlugIn final : public PlugIn {
public:
    RecordPlugIn(const PlugInBase& base, const Param* params) : PlugIn(base) {
        mpLog = static_cast<RecordLog*>(params[0].GetPointer());
    }
    static u32 GetSize(const PlugInConfig1*) { return sizeof(RecordPlugIn); }
    static int Create(PlugIn* slot, const Param* params) {
        PlugIn::Construct<RecordPlugIn>(slot, params);
        return 1;
    }
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool first) {
        RecordLog& log = *static_cast<RecordPlugIn*>(plugIn)->mpLog;
        log.firstFlags.push_back(first);
        const float* row = mixer->mpInput->LockChannel(0);
        log.blocks.emplace_back(row, row + kBlockSamples);
        return kBufferAvailable;
    }

    RecordLog* mpLog;
};

}  // namespace

PlugInDescRunTime* ProbeDesc() {
    static ParameterDescRunTime parameters[] = {
        Parameter(kParamUnsigned, 0.0),  Parameter(kParamUnsigned, 0.0),
        Parameter(kParamFloat, 0.5),     Parameter(kParamFloat, 48000.0),
        Parameter(kParamFloat, 1.0),     Parameter(kParamFloat, 0.0, 1),
        Parameter(kParamDouble, 0.0, 1),
    };
    static const PlugInEventDesc events[] = {{3, 0}, {0, 0}};
    static PlugInDescRunTime desc = [] {
        PlugInDescRunTime d;
        d.mpName = "Probe";
        d.mGetSize = &ProbePlugIn::GetSize;
        d.mCreateInstance = &ProbePlugIn::Create;
        d.mProcess = &ProbePlugIn::Process;
        d.mpParameters = parameters;
        d.mpEvents = events;
        d.mId = MakePlugInId('P', 'r', 'b', '0');
        d.mClass = kPlugInClassOther;
        d.mConstructorParamCount = 2;
        d.mAttributeCount = 2;
        d.mEventCount = 2;
        return d;
    }();
    return &desc;
}

std::vector<Param> ProbeParams(u32 tag, bool fail) {
    return {Param::FromU32(fail ? 1u : 0u), Param::FromU32(tag)};
}

PlugInDescRunTime* ScriptDesc() {
    static ParameterDescRunTime parameters[] = {Parameter(kParamPointer, 0.0)};
    static PlugInDescRunTime desc = [] {
        PlugInDescRunTime d;
        d.mpName = "Script";
        d.mGetSize = &ScriptPlugIn::GetSize;
        d.mCreateInstance = &ScriptPlugIn::Create;
        d.mPreProcess = &ScriptPlugIn::PreProcess;
        d.mProcess = &ScriptPlugIn::Process;
        d.mpParameters = parameters;
        d.mId = MakePlugInId('S', 'c', 'r', '0');
        d.mClass = kPlugInClassPlayer;
        d.mConstructorParamCount = 1;
        d.mPlayer = 1;
        return d;
    }();
    return &desc;
}

PlugInDescRunTime* RecordDesc() {
    static ParameterDescRunTime parameters[] = {Parameter(kParamPointer, 0.0)};
    static PlugInDescRunTime desc = [] {
        PlugInDescRunTime d;
        d.mpName = "Record";
        d.mGetSize = &RecordPlugIn::GetSize;
        d.mCreateInstance = &RecordPlugIn::Create;
        d.mProcess = &RecordPlugIn::Process;
        d.mpParameters = parameters;
        d.mId = MakePlugInId('R', 'e', 'c', '0');
        d.mClass = kPlugInClassOther;
        d.mConstructorParamCount = 1;
        return d;
    }();
    return &desc;
}

std::vector<Param> PointerParam(const void* pointer) {
    return {Param::FromPointer(pointer)};
}

void RegisterFixturePlugIns(System* system) {
    system->Lock();
    PlugInRegistry* registry = system->GetPlugInRegistry();
    registry->RegisterPlugInRunTime(ProbeDesc());
    registry->RegisterPlugInRunTime(ScriptDesc());
    registry->RegisterPlugInRunTime(RecordDesc());
    system->Unlock();
}

}  // namespace enginetest
