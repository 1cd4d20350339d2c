// Stream files and records from outside. The first byte picks the reader:
// 0 and 0x80 walk the rest as a hull's chunk run (variant A and B, up to 64
// records) and decode every record handed over; any other value decodes the
// rest as one record of the type it picks (value mod 11 in the table below).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "world/world_records.h"

namespace {

void Decode(uint32_t type, tRecordBytes bytes) {
    std::string error;
    switch (type) {
        case kStreamMaterial: {
            tMaterialRecord r;
            DecodeMaterial(bytes, r, &error);
            break;
        }
        case kStreamPatch: {
            tPatchRecord r;
            DecodePatch(bytes, r, &error);
            break;
        }
        case kStreamModel: {
            tModelRecord r;
            if (DecodeModel(bytes, r, &error)) {
                for (const tModelPart& part : r.m_parts) {
                    if (part.m_animation != 0) {
                        tAnimRecord anim;
                        DecodeAnimation(bytes, part.m_animation, anim, &error);
                    }
                }
            }
            break;
        }
        case kStreamInstance: {
            tInstanceRecord r;
            DecodeInstance(bytes, r, &error);
            break;
        }
        case kStreamParticleModel: {
            tParticleModelRecord r;
            DecodeParticleModel(bytes, r, &error);
            break;
        }
        case kStreamParticleInstance: {
            tParticleInstanceRecord r;
            DecodeParticleInstance(bytes, r, &error);
            break;
        }
        case kStreamLight: {
            tLightRecord r;
            DecodeLight(bytes, r, &error);
            break;
        }
        case kStreamHalo: {
            tHaloRecord r;
            DecodeHalo(bytes, r, &error);
            break;
        }
        case kStreamSpline: {
            tSplineRecord r;
            DecodeSpline(bytes, r, &error);
            break;
        }
        case kStreamCollisionModel: {
            tCollisionModelRecord r;
            DecodeCollisionModel(bytes, r, &error);
            break;
        }
        case kStreamParticle: {
            tParticleRecord r;
            DecodeParticle(bytes, r, &error);
            break;
        }
        default:
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::vector<uint8_t> rest(data + 1, data + size);
    const uint8_t mode = data[0];
    if (mode == 0 || mode == 0x80) {
        WalkHullRun(
            rest.data(), rest.size(), 0, 64, mode == 0,
            [](const tStreamRecord& record) {
                // The record's bytes alone, so a decoder reading past them is seen.
                const std::vector<uint8_t> copy(record.data, record.data + record.header.size);
                Decode(record.header.type, {copy.data(), static_cast<uint32_t>(copy.size())});
            },
            nullptr);
        return 0;
    }
    const uint32_t types[] = {kStreamMaterial,       kStreamPatch,         kStreamModel,
                              kStreamInstance,       kStreamParticleModel, kStreamParticleInstance,
                              kStreamLight,          kStreamHalo,          kStreamSpline,
                              kStreamCollisionModel, kStreamParticle};
    Decode(types[mode % 11], {rest.data(), static_cast<uint32_t>(rest.size())});
    return 0;
}
