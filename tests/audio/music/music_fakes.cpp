/*
 * Test doubles that stand between the music engine and a real platform. MusicEngine installs the
 * heap hooks, the fixed random seed and the two bindings. When the engine then asks FakeSnd for a
 * stream track it gets a FakeTrack, which answers from fields a test sets and logs its control
 * calls as text for TakeCalls and Called to inspect. The fixture also owns the compiled maps it
 * feeds to the engine, so it has to outlive their use.
 */
#include "music_fakes.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "audio/music/MndrCore.h"
#include "music_writer.h"

namespace musictest {

namespace {

// Blocks come back zero-filled, and a size of zero or less gives null rather than an empty block.
void* HeapAlloc(int size) {
    return size > 0 ? std::calloc(1, static_cast<size_t>(size)) : nullptr;
}
void HeapFree(void* block) {
    std::free(block);
}

// Must stay equal to the starting words of ReferenceRandom in the header, or its sequence no
// longer predicts the engine's.
constexpr uint32_t kInitialSeed[6] = {0xF22D0E56u, 0x883126E9u, 0xC624DD2Fu,
                                      0x0702C49Cu, 0x9E353F7Du, 0x6FDF3B64u};

}  // namespace

FakeTrack::FakeTrack() {
    mSubBankRecordCount = 4;
    mSubBankRecords = records;
}

FakeTrack::~FakeTrack() {
    if (destroyed != nullptr) {
        *destroyed = true;
    }
}

int FakeTrack::GetMndrStatus(Mndr::MNDRSTATUS* out) {
    *out = status;
    return 1;
}

// A negative index asks for the total. With remaining = {500, 200}, index 1 gives 200 and index 2
// gives -1.
int FakeTrack::TimeRemaining(int index) {
    if (index < 0) {
        return total;
    }
    return static_cast<size_t>(index) < remaining.size() ? remaining[static_cast<size_t>(index)]
                                                         : -1;
}

int FakeTrack::Play(int node, unsigned locator, int beat, int reserved, unsigned lengthMs) {
    Record("Play " + std::to_string(node) + " " + std::to_string(locator) + " " +
           std::to_string(beat) + " " + std::to_string(reserved) + " " + std::to_string(lengthMs));
    return playResult;
}

int FakeTrack::SetVolume(int volume) {
    Record("SetVolume " + std::to_string(volume));
    mVolume = volume;
    // Runs after the new volume is stored and logged, so the hook already sees both.
    if (onSetVolume) {
        onSetVolume();
    }
    return 0;
}
int FakeTrack::SetDryLevel(int level) {
    Record("SetDryLevel " + std::to_string(level));
    mDryLevel = level;
    return 0;
}
int FakeTrack::SetFXSendLevel(int bus, int level) {
    Record("SetFXSendLevel " + std::to_string(bus) + " " + std::to_string(level));
    mFXSendLevel = level;
    return 0;
}
int FakeTrack::SetPitchMult(int factor) {
    Record("SetPitchMult " + std::to_string(factor));
    pitch = factor;
    return 0;
}
int FakeTrack::SetStretchMult(int factor) {
    Record("SetStretchMult " + std::to_string(factor));
    stretch = factor;
    return 0;
}
void FakeTrack::StreamCache(char*, int size) {
    Record("StreamCache " + std::to_string(size));
}

Mndr::MNDRSUBBANK* FakeTrack::GetSubBankPtr(int bank) {
    for (Mndr::MNDRSUBBANK& record : records) {
        // A negative bank marks a free record, so asking for bank -1 must not match one.
        if (record.bank == bank && bank >= 0) {
            return &record;
        }
    }
    return nullptr;
}
Mndr::MNDRSUBBANK* FakeTrack::GetAvailSubBankPtr() {
    for (Mndr::MNDRSUBBANK& record : records) {
        if (record.bank < 0) {
            return &record;
        }
    }
    return nullptr;
}
int FakeTrack::AddSubBank(int bank, void*) {
    // Only logs and returns a fixed cookie; no record is claimed, so a test that needs an attached
    // bank fills in records itself.
    Record("AddSubBank " + std::to_string(bank));
    return 77;
}
int FakeTrack::AddSubBankDone(int) {
    return subBanksDone;
}
int FakeTrack::DetachSubBankHeader(int bank, int cookie) {
    Record("DetachSubBankHeader " + std::to_string(bank) + " " + std::to_string(cookie));
    return 0;
}
int FakeTrack::RemoveSubBank(int bank) {
    // Logged before the look-up, so removing an absent bank is recorded too.
    Record("RemoveSubBank " + std::to_string(bank));
    Mndr::MNDRSUBBANK* record = GetSubBankPtr(bank);
    if (record == nullptr) {
        return Mndr::kNothingSelected;
    }
    *record = Mndr::MNDRSUBBANK{};
    return 0;
}

std::vector<std::string> FakeTrack::TakeCalls() {
    std::vector<std::string> taken;
    taken.swap(calls);
    return taken;
}

bool FakeTrack::Called(const std::string& prefix) const {
    for (const std::string& call : calls) {
        // Plain text prefix match: "Play 1" also matches a call starting "Play 12".
        if (call.rfind(prefix, 0) == 0) {
            return true;
        }
    }
    return false;
}

char* FakeKiln::LoadFile(const char* name, int& request, int size) {
    // Failed loads are listed as well, but they leave request untouched.
    loads.push_back(std::string(name) + " " + std::to_string(size));
    if (failLoads) {
        return nullptr;
    }
    request = 5;
    return buffer;
}

int FakeKiln::LoadFileDone(int, char*&) {
    return loadsDone;
}

int FakeSnd::CreateStreamTrack(Mndr::IMndrTrack** out, int, float, int bytesPerMs) {
    auto* track = new FakeTrack();
    created.push_back(track);
    lastBytesPerMs = bytesPerMs;
    *out = track;
    return track != nullptr ? 0 : -1;
}

MusicEngine::MusicEngine() {
    Mndr::memalloc = &HeapAlloc;
    Mndr::memfree = &HeapFree;
    for (int i = 0; i < 6; ++i) {
        seedMNDR.mState[i] = kInitialSeed[i];
    }
    Mndr::volscale = 100;
    kiln = new FakeKiln();
    snd = new FakeSnd();
    Mndr::IMndrToKiln::realimp = kiln;
    Mndr::IMndrToSnd::sndimp = snd;
}

MusicEngine::~MusicEngine() {
    // The engine is torn down while the free hook is still installed, and the maps go last because
    // AddMap gave the engine pointers into them.
    MNDR_destroy(-1);
    MNDR_shutdown();
    MNDR_callbacks(nullptr, nullptr, nullptr);
    Mndr::volscale = 100;
    Mndr::memalloc = nullptr;
    Mndr::memfree = nullptr;
    for (std::vector<uint8_t>* map : mMaps) {
        delete map;
    }
}

std::vector<uint8_t>& MusicEngine::Compile(const std::string& source) {
    // Each map has its own heap vector, so returned references stay valid as mMaps grows. A
    // compile error fails the test but still returns the map.
    auto* map = new std::vector<uint8_t>();
    std::vector<uint8_t> names;
    std::string error;
    if (!musicmap::CompileMapText(source, "test.txt", map, &names, &error)) {
        ADD_FAILURE() << error;
    }
    mMaps.push_back(map);
    return *map;
}

int MusicEngine::AddMap(const std::string& source) {
    std::vector<uint8_t>& map = Compile(source);
    return MNDR_addmapfile(reinterpret_cast<char*>(map.data()), static_cast<uint32_t>(map.size()));
}

FakeTrack* MusicEngine::CreateTrack(uint32_t handle, const char* file, int leadMs) {
    if (MNDR_createstreamtrack(static_cast<int>(handle), file, leadMs) != 0) {
        return nullptr;
    }
    // The downcast holds because FakeSnd creates nothing but FakeTrack objects.
    return static_cast<FakeTrack*>(MNDR_createstreamimp(static_cast<int>(handle), 2, 1.0f));
}

void WithProject(uint32_t mask, const std::function<void()>& body) {
    MNDRI_lock(Mndr::kLockWaitForever);
    for (int slot = 0; slot < Mndr::kProjectSlots; ++slot) {
        // Stops at the first slot that matches; with no match the body still runs, under the lock.
        if (MNDRI_switchproject(slot, mask) != 0) {
            break;
        }
    }
    body();
    MNDRI_unlock();
}

}  // namespace musictest
