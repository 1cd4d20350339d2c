#pragma once

// A running sound-module runtime for tests: an engine System at 32 kHz, the
// interface registry with a small schema, and bank memory handed out by the
// allocation callback. Passes run by hand: each one is one engine timer
// call, and the module programs run every third.

#include <cstdint>
#include <functional>
#include <vector>

#include "audio/engine/System.h"
#include "bank_writer.h"
#include "core/registry/Orvik.h"
#include "graph_fixture.h"

namespace oplxtest {

namespace ac = qz::audio::core;

constexpr int16_t kSchemaSystem = 9;
// Classes of the schema: "beep" 1, "other" 2, "limited" 3.
// Functions: "trigger" 1 (two arguments). Globals: "volume" 1 (initially
// 40), "out" 2, "announcer_pitch" 3.
oplxasm::tInterfaceRef ClassRef(const char* name);
oplxasm::tInterfaceRef FunctionRef(const char* name);
oplxasm::tInterfaceRef GlobalRef(const char* name);

class Harness {
public:
    explicit Harness(ac::System* system) : mSystem(system) {}
    ~Harness();

    ac::System* System() const { return mSystem; }
    // Loads an image; the memory stays until the harness ends.
    int Load(const std::vector<uint8_t>& image, const char* streamPath = nullptr,
             int streamBase = 0);
    // Begins removal and runs the pass that completes it.
    int Remove(int handle);
    void Pass(int count = 1);

    int32_t Global(const char* name);
    void SetGlobal(const char* name, int32_t value);
    int32_t CallFunction(const char* name, std::vector<int32_t> arguments);
    // Creates a registry instance of a class; null when the registry refuses.
    Orvik::Class* Create(const char* name, std::vector<int32_t> members = {0, 0, 0, 0});

    bool refuseMemory = false;
    // Bank memory from the MEM2 arena, where the host DSP reads samples.
    bool memoryInMem2 = false;

private:
    ac::System* mSystem;
    std::vector<int> mHandles;
};

// A bank loader's allocator taking memory off the low end of the running
// machine's MEM2 arena, where the host DSP reads samples from, as the
// game's banks lie there; null when the arena has no room.
void* AllocateBankInMem2(void* context, int needed, int flags);

// Runs the body with the engine, the registry and the runtime ready; every
// bank still listed is removed afterwards.
void WithRuntime(const std::function<void(Harness&)>& body);

// A voice whose sub-mix is the runtime's dry sub-mix and whose output goes
// into `capture`, set as the runtime's dry sub-mix: what the runtime's
// players send dry. Null when the engine refuses the voice.
ac::Voice* CaptureDrySubMix(Harness& h, graphtest::CaptureLog& capture);

// The state bytes of a module: big-endian words at given offsets.
struct StateBytes {
    std::vector<uint8_t> bytes;
    explicit StateBytes(uint32_t size) : bytes(size, 0) {}
    StateBytes& I32(uint32_t at, int32_t value);
    StateBytes& U16(uint32_t at, uint32_t value);
    StateBytes& U8(uint32_t at, uint32_t value);
    StateBytes& F32(uint32_t at, float value);
    operator const std::vector<uint8_t>&() const { return bytes; }
};

// A one-class bank: `build` adds the modules.
std::vector<uint8_t> OneClassBank(const char* className, int16_t maxInstances,
                                  const std::function<void(oplxasm::ClassBuilder&)>& build,
                                  oplxasm::tRawBank base = {});

}  // namespace oplxtest
