// Feeds arbitrary bytes to the parts-database loader on a booted machine with
// the engine heap. An image it accepts must survive every placement and a
// recipe build for both genders without reading outside itself.
#include <cstdint>
#include <cstring>

#include "engine_worker.h"
#include "gamedata/characters/CharAssembly.h"

namespace {

void Exercise(const uint8_t* data, size_t size) {
    auto* image = new (0) uint8_t[size == 0 ? 1 : size];
    if (image == nullptr) {
        return;
    }
    std::memcpy(image, data, size);
    cBECAC assembly;
    if (assembly.LoadImage(image, static_cast<uint32_t>(size)) != eCACLoadResult::kOk) {
        return;
    }
    const cBECACDB& db = *assembly.GetDatabase();
    for (int pass = 0; pass < 2; ++pass) {
        assembly.ClearParts();
        for (int32_t i = 0; i < db.PartCount() && i < 256; ++i) {
            assembly.AddPartToZone(&db.Part(i), pass == 1);
        }
        cCharRecipe recipe;
        if (recipe.SetMax(100, 100)) {
            recipe.SetCharacter(static_cast<eCharacter>(pass == 0 ? 4 : 1));
            assembly.GenerateRecipeFromCurrentZoneState(&recipe, recipe.GetGender(), 255);
        }
    }
    tBECustomCharacterData record;
    std::memset(&record, 0, sizeof(record));
    record.character = static_cast<eCharacter>(9);
    delete assembly.CreateCustomRecipe(&record, 255);
    delete assembly.CreateNPCRecipe(static_cast<eCharacter>(10), 255, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    // Never destroyed: the machine's thread serves until the process ends.
    static auto* worker = new fuzzsupport::EngineWorker(&Exercise);
    worker->Run(data, size);
    return 0;
}
