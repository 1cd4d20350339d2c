#pragma once

// Fixtures for the audio engine tests: an allocator that checks alignment,
// counts live blocks and fails on request; a System made on a test machine;
// and small plug-ins whose behaviour a test scripts and records.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "audio/engine/Mixer.h"
#include "audio/engine/PlugIn.h"
#include "audio/engine/PlugInConfig.h"
#include "audio/engine/PlugInDesc.h"
#include "audio/engine/System.h"
#include "audio/engine/Voice.h"
#include "core/memory/AllocatorInterfaces.h"

namespace enginetest {

namespace ac = qz::audio::core;

class TestAllocator final : public JX::Allocator::ICoreAllocator {
public:
    void* Alloc(unsigned long size, const char* name, unsigned int flags) override;
    void* Alloc(unsigned long size, const char* name, unsigned int flags, unsigned int alignment,
                unsigned int alignmentOffset) override;
    void Free(void* block, unsigned long size) override;
    int AddRef() override { return 1; }
    int Release() override { return 1; }

    struct Record {
        std::string name;
        unsigned long size;
        unsigned int alignment;
    };

    int mCalls = 0;
    int mFailAtCall = 0;    // 1-based call that fails; 0 never
    std::string mFailName;  // allocations of this name fail
    std::set<void*> mLive;
    std::vector<Record> mLog;
    bool mMisaligned = false;  // a block missed its requested alignment
};

// Runs `body` on a test machine with a fresh System (command buffer of
// `commandBytes`), then releases it and checks nothing leaked.
void WithSystem(const std::function<void(ac::System*, TestAllocator&)>& body,
                int commandBytes = static_cast<int>(ac::System::kDefaultCommandBufferBytes));

// Creates a voice under the System lock.
ac::Voice* MakeVoice(ac::System* system, ac::u32 order,
                     const std::vector<ac::PlugInConfig1>& chain);

// Shared record of plug-in lifecycle events ("release 3", "destroy 3").
std::vector<std::string>& ProbeLog();

// Probe (class 4): constructor (fail flag, tag); attributes (float 0.5,
// float 48000); event 0 is a query (float in; float out = 2x; double out =
// 3x), event 1 has no parameters. Passes blocks through.
ac::PlugInDescRunTime* ProbeDesc();
std::vector<ac::Param> ProbeParams(ac::u32 tag, bool fail = false);

// A scripted source (class 0) that delivers, per Process call, the next count
// of its script (negative: no data). Samples count up from 1 so tests can
// see where each one landed.
struct SourceScript {
    std::vector<int> deliveries;
    size_t next = 0;
    float nextValue = 1.0f;
    ac::u8 channels = 1;
    std::vector<bool> firstFlags;
    std::vector<double> blockTimes;
    std::vector<int> requests;
    int released = 0;
};
ac::PlugInDescRunTime* ScriptDesc();

// A recorder (class 4): keeps its first flags and channel 0 of each block.
struct RecordLog {
    std::vector<bool> firstFlags;
    std::vector<std::vector<float>> blocks;
};
ac::PlugInDescRunTime* RecordDesc();

// One Param holding a pointer, for the pointer-taking fixtures.
std::vector<ac::Param> PointerParam(const void* pointer);

// Registers the fixture descriptors with the System's registry.
void RegisterFixturePlugIns(ac::System* system);

}  // namespace enginetest
