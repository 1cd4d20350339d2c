/*
 * Turns a description of slots, regions and tree nodes into the big-endian bytes of a painter
 * image, and builds the payloads those regions carry. A payload starts from its type's defaults,
 * can then have numeric values overwritten by name, and is copied unchanged into the image. Each
 * layer is assembled in its own buffer, so the offsets inside it count from the layer's start,
 * while the slot table counts from the image's start.
 */
#include "world/painter/painter_image_writer.h"

#include <bit>
#include <cstring>

#include "core/files/ByteOrder.h"
#include "core/shell/gx_colour.h"

using JX::Endian::big_put;
#include "world/painter/tWPInGameData.h"

namespace {

// Overwrites bytes that must already exist; the buffer is not grown here.
void Put32(std::vector<uint8_t>& out, uint32_t at, uint32_t value) {
    big_put(&out[at], value, 4);
}
void Put16(std::vector<uint8_t>& out, uint32_t at, uint32_t value) {
    big_put(&out[at], value, 2);
}
void PutF(std::vector<uint8_t>& out, uint32_t at, float value) {
    Put32(out, at, std::bit_cast<uint32_t>(value));
}

// The payload must already reach the end of the field: four bytes for a number, sixteen for a
// name, which ignores the value and is zeroed.
void StoreParam(std::vector<uint8_t>& payload, const tWPParamDesc& d, double value) {
    if (d.kind == tWPParamDesc::kF) {
        PutF(payload, d.offset, static_cast<float>(value));
    } else if (d.kind == tWPParamDesc::kI) {
        // Saturating, so a huge or NaN value from a source file stays defined.
        Put32(payload, d.offset, static_cast<uint32_t>(shell::SaturateToInt(value)));
    } else {
        for (uint32_t word = 0; word < 4; ++word) {
            Put32(payload, d.offset + 4 * word, 0);
        }
    }
}

}  // namespace

// An unknown type number has size 0 and an empty parameter table, so the result is four bytes
// holding just the blend value.
std::vector<uint8_t> WPDefaultPayload(uint32_t typeNumber, float blendValue) {
    std::vector<uint8_t> payload(WPPayloadBytes(typeNumber) < 4 ? 4 : WPPayloadBytes(typeNumber));
    PutF(payload, 0, blendValue);
    const tWPParamTable table = WPParams(typeNumber);
    for (uint32_t i = 0; i < table.count; ++i) {
        StoreParam(payload, table.params[i].desc, table.params[i].desc.def);
    }
    return payload;
}

// Also false for a name-kind parameter or a payload too short for the field; the payload then
// stays unchanged.
bool WPSetPayloadParam(std::vector<uint8_t>& payload, uint32_t typeNumber, const std::string& name,
                       double value) {
    const tWPParamTable table = WPParams(typeNumber);
    for (uint32_t i = 0; i < table.count; ++i) {
        const tWPParamDesc& d = table.params[i].desc;
        if (name == table.params[i].name && d.kind != tWPParamDesc::kN &&
            payload.size() >= d.offset + 4u) {
            StoreParam(payload, d, value);
            return true;
        }
    }
    return false;
}

std::vector<uint8_t> WritePainterImage(const tWPImageSource& source) {
    const auto slotCount = static_cast<uint32_t>(source.slots.size());
    std::vector<uint8_t> out(8 + 4 * slotCount);
    Put32(out, 0, source.version);
    Put32(out, 4, slotCount);
    for (uint32_t slot = 0; slot < slotCount; ++slot) {
        if (!source.slots[slot]) {
            Put32(out, 8 + 4 * slot, 0xFFFFFFFFu);
            continue;
        }
        const tWPImageLayer& layer = *source.slots[slot];
        const auto layerAt = static_cast<uint32_t>(out.size());
        Put32(out, 8 + 4 * slot, layerAt);
        // Layer head, region table, payloads, then the tree: the node array
        // runs to the end of what the layer holds.
        const uint32_t tableAt = 12;
        const auto regionCount = static_cast<uint32_t>(layer.regions.size());
        // Two regions need a 16-byte table, so the first payload lands at 12 + 16 = 28; if it is 8
        // bytes long, the next starts at 36.
        uint32_t payloadAt = tableAt + 8 * regionCount;
        std::vector<uint8_t> body(payloadAt);
        Put32(body, 4, regionCount);
        Put32(body, 8, tableAt);
        for (uint32_t r = 0; r < regionCount; ++r) {
            const tWPImageRegion& region = layer.regions[r];
            Put32(body, tableAt + 8 * r, region.type);
            if (!region.payload) {
                Put32(body, tableAt + 8 * r + 4, 0xFFFFFFFFu);
                continue;
            }
            Put32(body, tableAt + 8 * r + 4, payloadAt);
            body.insert(body.end(), region.payload->begin(), region.payload->end());
            payloadAt = static_cast<uint32_t>(body.size());
        }
        const uint32_t treeAt = payloadAt;
        Put32(body, 0, treeAt);
        body.resize(treeAt + 40 + 8 * layer.nodes.size());
        PutF(body, treeAt, layer.scale);
        PutF(body, treeAt + 4, layer.originX);
        PutF(body, treeAt + 8, layer.originY);
        Put16(body, treeAt + 20, layer.root);
        Put32(body, treeAt + 28, layer.outsideRegion);
        for (uint32_t n = 0; n < layer.nodes.size(); ++n) {
            const tWPImageNode& node = layer.nodes[n];
            const uint32_t at = treeAt + 40 + 8 * n;
            if (node.internal) {
                for (uint32_t c = 0; c < 4; ++c) {
                    // The low bit of the first entry marks an internal node. Indices sit above it,
                    // which limits them to 32767: children 1, 2, 3, 4 are stored as 3, 4, 6, 8.
                    Put16(body, at + 2 * c, (uint32_t{node.children[c]} << 1) | (c == 0 ? 1u : 0u));
                }
            } else {
                // The first four bytes stay zero from the resize, so the marker bit is clear and
                // the node is a leaf.
                Put32(body, at + 4, node.region);
            }
        }
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}
