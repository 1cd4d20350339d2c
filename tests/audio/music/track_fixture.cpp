#include "track_fixture.h"

#include <gtest/gtest.h>

#include "audio/engine/PlugInDesc.h"
#include "audio/engine/PlugInRegistry.h"
#include "audio/music/IMndrToSnd.h"
#include "audio/music/Mndr.h"
#include "audio/music/binding/MndrToROVuvodIdaz.h"

namespace tracktest {

namespace {

using ac::Param;

void PutWord(std::vector<char>& bytes, size_t at, uint32_t value) {
    bytes[at] = static_cast<char>(value >> 24);
    bytes[at + 1] = static_cast<char>(value >> 16);
    bytes[at + 2] = static_cast<char>(value >> 8);
    bytes[at + 3] = static_cast<char>(value);
}

class StandInPlayer final : public ac::PlugIn {
public:
    StandInPlayer(const ac::PlugInBase& base, const Param* params) : PlugIn(base) {
        Player().slots = params != nullptr ? params[0].GetFloat() : -1.0f;
        DefaultAttributes(mpDesc, mAttributeValues);
        mpAttributes = mAttributeValues;
    }
    void EventEvent(unsigned event, Param* params) override {
        PlayerScript& script = Player();
        if (event == 1) {
            ++script.stops;
            return;
        }
        if (event != 0 || params == nullptr) {
            return;
        }
        const char* name = params[2].GetString();
        script.plays.push_back({params[0].GetDouble(), params[1].GetDouble(),
                                name != nullptr ? name : "", params[3].GetPointer(),
                                params[4].GetU32(), params[5].GetFloat()});
        params[6].SetFloat(script.nextId);
        script.nextId += 1.0f;
    }

    static ac::u32 GetSize(const ac::PlugInConfig1*) { return sizeof(StandInPlayer); }
    static int Create(ac::PlugIn* slot, const Param* params) {
        PlugIn::Construct<StandInPlayer>(slot, params);
        return 1;
    }
    static ac::BufferStatus Process(ac::PlugIn*, ac::Mixer*, bool) {
        return ac::kBufferUnavailable;
    }

    Param mAttributeValues[3];
};

ac::ParameterDescRunTime Parameter(ac::u8 type) {
    ac::ParameterDescRunTime parameter;
    parameter.mType = type;
    parameter.mDefault = Param::FromDouble(0.0);
    return parameter;
}

ac::PlugInDescRunTime* StandInPlayerDesc() {
    static ac::ParameterDescRunTime parameters[] = {
        Parameter(ac::kParamFloat), Parameter(ac::kParamFloat), Parameter(ac::kParamDouble),
        Parameter(ac::kParamDouble)};
    static const ac::PlugInEventDesc events[6] = {};
    static ac::PlugInDescRunTime desc = [] {
        ac::PlugInDescRunTime d;
        d.mpName = "StandInPlayer";
        d.mGetSize = &StandInPlayer::GetSize;
        d.mCreateInstance = &StandInPlayer::Create;
        d.mProcess = &StandInPlayer::Process;
        d.mpParameters = parameters;
        d.mpEvents = events;
        d.mId = ac::MakePlugInId('S', 'n', 'P', '1');
        d.mClass = ac::kPlugInClassPlayer;
        d.mConstructorParamCount = 1;
        d.mAttributeCount = 3;
        d.mEventCount = 6;
        d.mPlayer = 1;
        return d;
    }();
    return &desc;
}

}  // namespace

PlayerScript& Player() {
    static PlayerScript script;
    return script;
}

void SetPlaying(ac::PlugIn* plugIn, float id, double position, double duration) {
    auto* player = static_cast<StandInPlayer*>(plugIn);
    player->mAttributeValues[0].SetFloat(id);
    player->mAttributeValues[1].SetDouble(position);
    player->mAttributeValues[2].SetDouble(duration);
}

void WithMusicAudio(const std::function<void(ac::System*, enginetest::TestAllocator&)>& body,
                    const filestest::DiscDirectory* disc) {
    Player() = PlayerScript{};
    filestest::DiscDirectory empty;
    filestest::CountingAllocator files;
    enginetest::TestAllocator allocator;
    filestest::RunWithFileSystem(disc != nullptr ? *disc : empty, files, [&] {
        ac::System* system = ac::System::CreateInstance(&allocator, 32768);
        ASSERT_NE(system, nullptr);
        system->Lock();
        system->GetPlugInRegistry()->RegisterPlugInRunTime(StandInPlayerDesc());
        system->Unlock();
        MNDR_setcoreallocator(&allocator, 0);
        MNDR_vectortoqzaudiocore();
        body(system, allocator);
        // Removes the bindings and the engine's lock.
        MNDR_shutdown();
        RunCommands(system);
        MNDR_setcoreallocator(nullptr, 0);
        system->Release();
    });
    EXPECT_EQ(files.Live(), 0) << "file-system records leaked";
    EXPECT_TRUE(allocator.mLive.empty()) << allocator.mLive.size() << " blocks leaked";
}

void RunCommands(ac::System* system) {
    system->ExecuteCommands();
}

std::vector<char> StreamHead(const std::vector<SeekEntrySpec>& entries, uint32_t size) {
    std::vector<char> bytes(size, 0);
    size_t at = 8;
    for (const SeekEntrySpec& entry : entries) {
        PutWord(bytes, at + 4, static_cast<uint32_t>(entry.headerOffset));
        PutWord(bytes, at + 8, static_cast<uint32_t>(entry.fileOffset));
        at += 12;
    }
    return bytes;
}

std::vector<char> SubBankData(const std::vector<SubBankEntrySpec>& entries, uint32_t size) {
    std::vector<char> bytes(size, 0);
    size_t at = 8;
    for (const SubBankEntrySpec& entry : entries) {
        PutWord(bytes, at, (uint32_t{entry.sample} << 16) | entry.beat);
        PutWord(bytes, at + 4, entry.headerOffset);
        at += 12;
    }
    return bytes;
}

float FloatAttribute(ac::PlugIn* plugIn, int index) {
    float value = -1.0f;
    plugIn->GetAttribute(index, &value);
    return value;
}

}  // namespace tracktest
