// Model archives from outside: every header in front of the packed data is
// extracted, validated and resolved; the parts that pass are assembled into
// a model at several levels, with and without the body-shape morph, compiled
// against a small texture dictionary, posed and turned into render records.
// Nothing may be read or written outside the image, the bodies or the
// model's arrays.

#include <cstdint>
#include <memory>
#include <vector>

#include "characters/model/AnimModel.h"
#include "characters/model/MdfArchive.h"

namespace {

constexpr int kMaxParts = 12;

void Exercise(const uint8_t* data, size_t size) {
    // An exact-size copy so that reads past the image show up under ASan.
    std::vector<uint8_t> image(data, data + size);
    cMdfArchive archive;
    if (!archive.linkArchive(image.data(), image.size())) {
        return;
    }
    std::vector<std::unique_ptr<tMdfPart>> parts;
    const int headers = archive.headerCapacity() < kMaxParts ? archive.headerCapacity() : kMaxParts;
    for (int index = 0; index < headers; ++index) {
        auto part = archive.getModelPartByIndex(index);
        if (part != nullptr && cAnimModel::plat_resolveModelPointers(*part) == nullptr) {
            parts.push_back(std::move(part));
        }
    }
    if (parts.empty()) {
        return;
    }
    const int32_t keys[6] = {0x626F6479, 0x616C7068, 0x68617473, 0x626F7264, 0x68656164, 0};
    const float shapes[3] = {0.0f, -0.75f, 1.5f};
    for (float shape : shapes) {
        cAnimModel model;
        model.init(static_cast<int>(parts.size()) * 2);
        for (size_t index = 0; index < parts.size(); ++index) {
            model.addModelPart(static_cast<int>(index % cAnimModel::kLevels), &parts[index]->header,
                               shape, static_cast<int>(index % 3));
            model.addModelPart(7, &parts[index]->header, -shape, 1);
        }
        int32_t textures[8] = {};
        if (!model.compile(keys, textures, true)) {
            continue;
        }
        const tPose roots[4] = {tPose::Identity, tPose::Identity, tPose::Identity, tPose::Identity};
        model.transform(roots, 4, ~uint64_t{0});
        model.applyOffset(t4Vector(1.0f, 2.0f, 3.0f, 0.0f));
        model.buildSkelMatrices();
        model.mirrorSkelMatrices();
        tAnimModelRenderPart records[cAnimModel::kMaxRenderParts];
        const float offsets[6] = {};
        for (int level = 0; level < cAnimModel::kLevels; ++level) {
            (void)model.buildRenderPartList(level, records, cAnimModel::kMaxRenderParts, offsets, 1,
                                            2);
        }
        bool flag = false;
        for (int id = -1; id <= model.maxPartId() + 1; ++id) {
            (void)model.getGraftMask(id, "morph,master,,x");
            (void)model.isPartEnabled(id, -1, &flag);
            (void)model.getBoneSkelIndex(id, 0);
            (void)model.getBoneParentSkelIndex(id, 0);
        }
        model.enableAllParts();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    Exercise(data, size);
    return 0;
}
