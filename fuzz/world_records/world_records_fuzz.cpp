// Stream files and records from outside. The first byte picks the reader:
// 0 and 0x80 walk the rest as a hull's chunk run (variant A and B, up to 64
// records) and decode every record handed over; any other value decodes the
// rest as one record of the type it picks (value mod 11 in the table below).
// A model that decodes is also played as an animated instance would be: a
// node over it steps its animation, builds its part matrices and answers
// for the motion of every part.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "world/cAnimObjectNode.h"
#include "world/tIntersectInfo.h"
#include "world/world_records.h"

namespace {

// A few updates of the model's animation in each playback mode, with the
// matrices, part velocities and another record's part positions asked for.
void PlayModel(const tModelRecord& model) {
    tInstanceRecord own;
    own.m_matrix = t4mat::Identity;
    own.m_model = &model;
    tInstanceRecord other = own;
    other.m_matrix.setOffset(t4Vector(100.0f, 0.0f, 0.0f, 1.0f));
    for (int32_t mode : {0, 1, 2}) {
        tMakeAnimObjectData data;
        data.m_mode = mode;
        data.m_speed = 90.0f;
        cAnimObjectNode node(1, kObjNodeWorldAnimated, &own, &data);
        node.m_playing = 1;
        for (int update = 0; update < 8 && node.updateNode(); ++update) {
            node.getAnimMats();
        }
        const int parts = static_cast<int>(model.m_parts.size());
        for (int part = 0; part < parts && part < 64; ++part) {
            tIntersectInfo info;
            info.m_instance = part % 2 == 0 ? &own : &other;
            info.m_part = part;
            node.updateIntersectInfo(info);
        }
    }
}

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
                PlayModel(r);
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
