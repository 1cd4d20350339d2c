// The body-shape morph: a part level of a slimmer or bulkier character gets
// a private copy of its part, without the geo-morph block, moved along the
// part's "small" or "big" target once at build time.

#include <cmath>
#include <cstring>

#include "characters/model/AnimModel.h"
#include "core/files/ByteOrder.h"
#include "core/shell/gx_colour.h"

namespace {

using JX::Endian::big_get;
using JX::Endian::big_put;

int16_t Get16(const uint8_t* at) {
    return static_cast<int16_t>(big_get(at, 2));
}

int32_t Trunc(float value) {
    return shell::SaturateToInt(static_cast<double>(value));
}

}  // namespace

void cAnimModel::applyGeoMorph(tModelPartData* level, float shape) {
    if (level == nullptr || level->header.geoMorphCount == 0) {
        return;
    }
    const tMdfModelHeader& source = *level->source;
    level->copy = tMdfPart::CopyWithoutGeoMorph(source);
    tMdfModelHeader& copy = level->copy->header;
    level->source = &copy;
    level->data = copy.body;
    level->ownsCopy = 1;
    level->header = copy;
    level->header.flags &= static_cast<uint8_t>(~mdf::kFlagResolved);

    const char* wanted = shape < 0.0f ? "small" : "big";
    for (int t = 0; t < source.geoMorphCount; ++t) {
        const tMdfGeoMorphTarg& target = source.geoMorphTargets[t];
        if (std::strstr(target.name, wanted) != nullptr) {
            plat_applyGeoMorph(copy, source.body, &target, std::fabs(shape));
            return;
        }
    }
}

void cAnimModel::plat_applyGeoMorph(tMdfModelHeader& header, const uint8_t* geoBody,
                                    const tMdfGeoMorphTarg* target, float weight) {
    uint8_t* vertices = header.Vertices();
    for (int32_t k = 0; k < target->count; ++k) {
        const uint8_t* delta = geoBody + target->deltas + mdf::kGeoMorphDeltaSize * k;
        const uint32_t vertex = big_get(delta + 0x10, 2);
        uint8_t* position = header.basePositions != nullptr ? header.basePositions + 6 * vertex
                                                            : vertices + mdf::kVertexSize * vertex;
        for (int c = 0; c < 3; ++c) {
            const int32_t change = Trunc(static_cast<float>(Get16(delta + 2 * c)) * weight);
            const auto moved =
                static_cast<uint32_t>(Get16(position + 2 * c)) + static_cast<uint32_t>(change);
            big_put(position + 2 * c, moved & 0xFFFF, 2);
        }
    }
    for (int32_t k = 0; k < target->count; ++k) {
        const uint8_t* delta = geoBody + target->deltas + mdf::kGeoMorphDeltaSize * k;
        uint8_t* vertex = vertices + mdf::kVertexSize * big_get(delta + 0x10, 2);

        const float du = static_cast<float>(Get16(delta + 6)) / 32768.0f * weight * 65535.0f;
        const float dv = static_cast<float>(Get16(delta + 8)) / 32768.0f * weight * 65535.0f;
        float u = static_cast<float>(big_get(vertex + 0x0C, 2)) / 65535.0f +
                  static_cast<float>(Trunc(du)) / 65535.0f;
        float v = static_cast<float>(big_get(vertex + 0x0E, 2)) / 65535.0f -
                  static_cast<float>(Trunc(dv)) / 65535.0f;
        u = std::fmin(std::fmax(u, 0.0f), 1.0f);
        v = std::fmin(std::fmax(v, 0.0f), 1.0f);
        big_put(vertex + 0x0C, static_cast<uint32_t>(Trunc(u * 65535.0f)), 2);
        big_put(vertex + 0x0E, static_cast<uint32_t>(Trunc(v * 65535.0f)), 2);

        float n[3];
        for (int c = 0; c < 3; ++c) {
            const float change =
                static_cast<float>(Get16(delta + 0x0A + 2 * c)) / 32768.0f * weight;
            n[c] = static_cast<float>(Get16(vertex + 6 + 2 * c)) / 16384.0f +
                   static_cast<float>(Trunc(16384.0f * change)) / 16384.0f;
        }
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int c = 0; c < 3; ++c) {
            const float unit = length > 0.0f ? n[c] / length : 0.0f;
            big_put(vertex + 6 + 2 * c, static_cast<uint32_t>(Trunc(16384.0f * unit)) & 0xFFFF, 2);
        }
    }
}
