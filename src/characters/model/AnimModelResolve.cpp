// Per-level resolution of a model's parts while the model is compiled: the
// texture slots and draw flags of the display lists (once per loaded part),
// the level's blended matrices merged into the model's table, and the saved
// base positions that blend-shape drawing restores every frame.

#include <cstring>

#include "characters/model/AnimModel.h"
#include "core/files/ByteOrder.h"

namespace {

using JX::Endian::big_get;
using mdf::Tag;

int DrawPassOf(uint32_t tag) {
    switch (tag) {
        case Tag("hats"):
            return 1;
        case Tag("hat1"):
            return 2;
        case Tag("hat2"):
            return 3;
        case Tag("alph"):
            return 4;
        case Tag("alp1"):
            return 5;
        case Tag("alp2"):
            return 6;
        case Tag("hat3"):
            return 7;
        default:
            return 0;
    }
}

uint32_t LookUpKey(uint32_t tag) {
    if (tag == Tag("alp1") || tag == Tag("alp2")) {
        return Tag("alph");
    }
    if (tag == Tag("hat1") || tag == Tag("hat2") || tag == Tag("hat3")) {
        return Tag("hats");
    }
    return tag;
}

int SlotOf(std::span<const int32_t> keys, uint32_t key) {
    for (size_t index = 0; index < keys.size(); ++index) {
        if (static_cast<uint32_t>(keys[index]) == key) {
            return static_cast<int>(index);
        }
    }
    return -1;
}

float MaterialValue(const uint8_t* material) {
    const uint32_t bits = big_get(material + 0x18, 4);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void ResolveDisplayLists(tMdfModelHeader& source, const uint8_t* body,
                         std::span<const int32_t> keys) {
    for (int32_t index = 0; index < source.displayListCount; ++index) {
        tMdfDisplayList& list = source.displayLists[index];
        const uint8_t* material = body + mdf::kMaterialSize * static_cast<uint32_t>(list.material);
        const bool dull = MaterialValue(material) < 0.5f;
        for (int k = 0; k < 5; ++k) {
            const uint32_t tag = big_get(material + 4 * k, 4);
            int slot = SlotOf(keys, LookUpKey(tag));
            if (tag == Tag("bord") || tag == Tag("skis")) {
                list.flags |= mdf::kDrawFlagBorder;
            }
            if (slot != -1) {
                list.flags |= static_cast<uint32_t>(DrawPassOf(tag)) << mdf::kDrawPassShift;
            }
            if (dull) {
                list.flags |= mdf::kDrawFlagDull;
            }
            const uint8_t digit = static_cast<uint8_t>(tag & 0xFF);
            if (k == 4 && (tag >> 8) == (Tag("env ") >> 8) && digit >= '0' && digit <= '9') {
                slot = digit - '0';
            }
            list.slots[k] = static_cast<int16_t>(slot);
        }
    }
}

}  // namespace

bool cAnimModel::plat_resolveCharModel(tMdfModelHeader* destination, tMdfModelHeader* source,
                                       const uint8_t* body, float* weights,
                                       std::span<const int32_t> textureKeys, int& count,
                                       int16_t* list, tBlendedMatrixTable& table) {
    if ((source->flags & mdf::kFlagResolved) == 0) {
        ResolveDisplayLists(*source, body, textureKeys);
        source->flags |= mdf::kFlagResolved;
    }
    if ((destination->flags & mdf::kFlagResolved) != 0) {
        return true;
    }
    destination->morphWeights = weights;
    for (int m = 0; m < destination->blendedMatrixCount; ++m) {
        tMdfBlendedMatrix& record = destination->blendedMatrices[m];
        record.tableIndex = addBlendedMatrix(table, &record);
        if (record.tableIndex < 0) {
            return false;
        }
    }
    for (int g = 0; g < destination->meshGroupCount; ++g) {
        const tMdfMeshGroup& group = destination->meshGroups[g];
        for (int j = 0; j < group.matrixCount; ++j) {
            if (count >= kMaxMatrixReferences) {
                return false;
            }
            list[count++] =
                static_cast<int16_t>(destination->blendedMatrices[group.matrices[j]].tableIndex);
        }
    }
    destination->flags |= mdf::kFlagResolved;
    if (destination->morphCount > 0) {
        if (source->basePositions == nullptr) {
            const uint32_t vertices = source->vertexCount;
            source->basePositions = new uint8_t[6 * vertices + 1];
            const uint8_t* vertex = source->Vertices();
            for (uint32_t v = 0; v < vertices; ++v) {
                std::memcpy(source->basePositions + 6 * v, vertex + mdf::kVertexSize * v, 6);
            }
        }
        destination->basePositions = source->basePositions;
    }
    return true;
}
