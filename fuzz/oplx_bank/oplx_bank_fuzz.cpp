// Feeds arbitrary bytes to the sound-module bank loader. A bank it accepts
// is run: an instance of every class of the game's sound schema is made,
// the module programs run for a while (players come from a factory that
// reads the sample header and the inputs it is given), and the bank is
// removed again. Nothing may read or write outside the image, the bank's
// memory or an instance.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/engine/SndPlayer1.h"
#include "audio/engine/System.h"
#include "audio/legacy/Oplx.h"
#include "core/registry/Orvik.h"
#include "engine_worker.h"
#include "host_allocator.h"
#include "oplx_source.h"

namespace {

namespace ac = qz::audio::core;

// Players that read what a real one reads and finish after a few runs.
struct ProbePlayer final : Aur9::IOplxSamplePlayer {
    int runs = 0;
    void Release() override { delete this; }
    void Pause() override {}
    void Unpause() override {}
    void SetInput(InputSelector, int) override {}
    void SetAzimuth(int, const int (*)[6][6]) override {}
    void GetOutputs(int count, int* out) override {
        for (int i = 0; i < count; ++i) {
            out[i] = i;
        }
        out[0] = ++runs < 4 ? 1 : 0;
    }
};

struct ProbeFactory final : Aur9::IOplxSamplePlayerFactory {
    Aur9::IOplxSamplePlayer* CreateInstance(void* sample, int, const int* azimuths, const char*,
                                            int,
                                            const Aur9::OplxPlayerInputAccessor* inputs) override {
        ac::SndPlayer1::FileInfo info;
        ac::SndPlayer1::GetFileInfo(sample, &info);
        volatile int sink = info.mChannels + azimuths[5];
        for (uint32_t i = 0; i <= inputs->count; ++i) {
            sink =
                sink + inputs->GetType(static_cast<int>(i)) + inputs->GetValue(static_cast<int>(i));
        }
        (void)sink;
        return new ProbePlayer();
    }
    void Release() override {}
};

std::vector<void*> gMemories;

void* Allocate(void*, int needed, int) {
    // Exactly the bytes asked for, so a read past them is seen.
    void* memory = std::malloc(needed > 0 ? static_cast<size_t>(needed) : 1);
    gMemories.push_back(memory);
    return memory;
}

struct Setup {
    ac::System* system = nullptr;
    std::vector<uint8_t> schema;
    std::vector<Orvik::ClassHandle> classes;
    ProbeFactory factory;
};

Setup& Prepare() {
    static Setup setup = [] {
        Setup made;
        static hostsupport::HostAllocator allocator;
        made.system = ac::System::CreateInstance(&allocator, 32768);
        made.system->SetSampleRate(32000.0f);
        Orvik::System::SetAllocator(&allocator);
        Orvik::System::Init();
        oplxasm::tSchema schema;
        oplxasm::ReadSchemaFile(
            std::string(ENCORE_CONTENT_DIR) + "/data/audio/SFX/schema/qox_sfx.csi.registry-source",
            schema);
        made.schema = oplxasm::SchemaBlock(schema);
        Orvik::System::Subscribe(made.schema.data(), static_cast<uint32_t>(made.schema.size()));
        for (const auto& [name, code] : schema.classes) {
            Orvik::ClassHandle handle;
            // The names live in the schema block, which stays for the run.
            handle.Set({name.c_str(), schema.systemId, code});
            made.classes.push_back(handle);
        }
        return made;
    }();
    return setup;
}

void Exercise(const uint8_t* data, size_t size) {
    Setup& setup = Prepare();
    Aur9::Oplx::SetSamplePlayerFactory(&setup.factory);
    std::vector<uint8_t> image(data, data + size);
    const int handle =
        SNDOPLX_addmodulebank(image.empty() ? nullptr : image.data(),
                              static_cast<uint32_t>(image.size()), "stream.ast", 0, &Allocate);
    if (handle > 0) {
        std::vector<Orvik::Class*> instances;
        for (Orvik::ClassHandle& klass : setup.classes) {
            Orvik::Class* instance = nullptr;
            if (Orvik::Class::CreateInstance(klass, nullptr, &instance) >= 0 &&
                instance != nullptr) {
                instances.push_back(instance);
            }
        }
        for (int pass = 0; pass < 12; ++pass) {
            setup.system->ExecuteCommandsLock();
            setup.system->ExecuteCommands();
            setup.system->ExecuteCommandsUnlock();
        }
        Aur9::Oplx::BeginRemoveModuleBank(handle);
        setup.system->ExecuteCommandsLock();
        setup.system->ExecuteCommands();
        setup.system->ExecuteCommandsUnlock();
        for (Orvik::Class* instance : instances) {
            instance->Release();
        }
    }
    for (void* memory : gMemories) {
        std::free(memory);
    }
    gMemories.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 18)) {
        return 0;
    }
    static auto* worker = new fuzzsupport::EngineWorker(&Exercise);
    worker->Run(data, size);
    return 0;
}
