/*
 * Expands the region type list into per-type tables and runs the blending, comparing and default
 * setting of the parameter sets over them. Each parameter's description links a byte offset in the
 * big-endian payload to an index in the set's float, integer or name array, so one loop serves
 * every type. The set classes pass in their descriptions, count and payload size; lookups by type
 * number give callers the tables, sizes, names and new sets.
 */
#include "world/painter/tWPInGameData.h"

#include <bit>
#include <cmath>
#include <iterator>

#include "core/files/ByteOrder.h"

using JX::Endian::big_get;

namespace {

// OFF locates the value in the payload, while IDX counts within its own kind, so the two run
// independently. NAME is dropped here; the tables with names add it separately.
#define WP_DESC(NAME, K, OFF, DEF, IDX)                        \
    tWPParamDesc {                                             \
        tWPParamDesc::k##K, OFF, IDX, static_cast<double>(DEF) \
    }

float FloatAt(const uint8_t* bytes) {
    return std::bit_cast<float>(big_get(bytes, 4));
}

// The cast keeps the bit pattern, so bytes FF FF FF FF read as -1.
int32_t IntAt(const uint8_t* bytes) {
    return static_cast<int32_t>(big_get(bytes, 4));
}

tWPNameField NameAt(const uint8_t* bytes) {
    tWPNameField name;
    for (int word = 0; word < 4; ++word) {
        name.words[word] = big_get(bytes + 4 * word, 4);
    }
    return name;
}

// Checking the whole type's size once lets the loops below read without a test per parameter,
// provided each description's field ends within that size.
bool Covers(const tWPData* payload, uint32_t payloadBytes) {
    return payload != nullptr && payload->bytes != nullptr && payload->size >= payloadBytes;
}

}  // namespace

namespace {
#define WP_DESC_ITEM(NAME, K, OFF, DEF, IDX) WP_DESC(NAME, K, OFF, DEF, IDX),
#define WP_DESC_TABLE(NUM, TYPE, BYTES, NF, NI, NN) \
    const tWPParamDesc kDescs##TYPE[] = {WP_PARAMS_##TYPE(WP_DESC_ITEM)};
WP_REGION_TYPES(WP_DESC_TABLE)
#undef WP_DESC_TABLE
#undef WP_DESC_ITEM
}  // namespace

// The table is indexed by position, so the type list must run in number order from 0; the switches
// further down go by the number itself.
const tWPParamDesc* WPDescs(uint32_t typeNumber) {
    static constexpr const tWPParamDesc* kTables[] = {
#define WP_DESC_POINTER(NUM, TYPE, BYTES, NF, NI, NN) kDescs##TYPE,
        WP_REGION_TYPES(WP_DESC_POINTER)
#undef WP_DESC_POINTER
    };
    return typeNumber < kWPRegionTypeCount ? kTables[typeNumber] : nullptr;
}

float tWPData::blendValue() const {
    return size >= 4 && bytes != nullptr ? FloatAt(bytes) : 0.0f;
}

uint32_t WPPayloadBytes(uint32_t typeNumber) {
    static constexpr uint32_t kBytes[] = {
#define WP_BYTES(NUM, TYPE, BYTES, NF, NI, NN) BYTES,
        WP_REGION_TYPES(WP_BYTES)
#undef WP_BYTES
    };
    return typeNumber < kWPRegionTypeCount ? kBytes[typeNumber] : 0;
}

// Floats move by the square of the weight: at 0.5, t is 0.25, so a value of 10 with target 20
// becomes 20 * 0.25 + 10 * 0.75 = 12.5. Integers and names cannot be mixed and are replaced at any
// weight, even 0.
void WPBlend(const tWPParamDesc* descs, uint32_t count, uint32_t payloadBytes, tWPParamView set,
             const tWPData* payload, float weight) {
    // A payload shorter than its type was refused when the image loaded.
    if (!Covers(payload, payloadBytes)) {
        // The set keeps its previous values.
        return;
    }
    const float t = weight * weight;
    const float keep = 1.0f - t;
    for (uint32_t i = 0; i < count; ++i) {
        const tWPParamDesc& d = descs[i];
        const uint8_t* at = payload->bytes + d.offset;
        switch (d.kind) {
            case tWPParamDesc::kI:
                set.ints[d.index] = IntAt(at);
                break;
            case tWPParamDesc::kN: {
                tWPNameField name = NameAt(at);
                name.words[2] = 0;
                name.words[3] = 0;
                set.names[d.index] = name;
                break;
            }
            case tWPParamDesc::kF: {
                const float target = FloatAt(at);
                float& value = set.floats[d.index];
                // Full weight copies the target, so the result is exact and an infinite or NaN old
                // value cannot leak through the multiplication by zero.
                value = weight == 1.0f ? target : std::fmaf(target, t, value * keep);
                break;
            }
        }
    }
}

// False also covers a missing or short payload, so it does not prove that the values differ.
bool WPIsEqual(const tWPParamDesc* descs, uint32_t count, uint32_t payloadBytes, tWPParamView set,
               const tWPData* payload) {
    if (!Covers(payload, payloadBytes)) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const tWPParamDesc& d = descs[i];
        const uint8_t* at = payload->bytes + d.offset;
        switch (d.kind) {
            case tWPParamDesc::kI:
                if (set.ints[d.index] != IntAt(at))
                    return false;
                break;
            case tWPParamDesc::kN:
                if (set.names[d.index] != NameAt(at))
                    return false;
                break;
            case tWPParamDesc::kF:
                // There is no tolerance: a float still approaching its target counts as different,
                // and so does NaN on either side.
                if (!(set.floats[d.index] == FloatAt(at)))
                    return false;
                break;
        }
    }
    return true;
}

// Touches the parameters alone; the set class resets its travelled distance itself.
void WPSetDefaults(const tWPParamDesc* descs, uint32_t count, tWPParamView set) {
    for (uint32_t i = 0; i < count; ++i) {
        const tWPParamDesc& d = descs[i];
        switch (d.kind) {
            case tWPParamDesc::kI:
                set.ints[d.index] = static_cast<int32_t>(d.def);
                break;
            case tWPParamDesc::kN:
                set.names[d.index] = kNullNameField;
                break;
            case tWPParamDesc::kF:
                set.floats[d.index] = static_cast<float>(d.def);
                break;
        }
    }
}

// The caller owns the returned set. Its constructor has already applied the defaults and marked it
// fresh, so it can be blended into at once.
tWPInGameData* NewWPInGameData(uint32_t typeNumber) {
    switch (typeNumber) {
#define WP_NEW(NUM, TYPE, BYTES, NF, NI, NN) \
    case NUM:                                \
        return new tWPInGameData_##TYPE();
        WP_REGION_TYPES(WP_NEW)
#undef WP_NEW
        default:
            return nullptr;
    }
}

namespace {
// Stringizing the getter's name keeps the text used for lookup in step with the getter generated
// from the same list entry.
#define WP_INFO(NAME, K, OFF, DEF, IDX) tWPParamInfo{#NAME, WP_DESC(NAME, K, OFF, DEF, IDX)},
#define WP_INFO_TABLE(NUM, TYPE, BYTES, NF, NI, NN) \
    const tWPParamInfo kInfo##TYPE[] = {WP_PARAMS_##TYPE(WP_INFO)};
WP_REGION_TYPES(WP_INFO_TABLE)
#undef WP_INFO_TABLE
#undef WP_INFO
}  // namespace

// The returned pointer refers to a static table and needs no freeing. An unknown number gives
// count 0, so callers can loop without a null check.
tWPParamTable WPParams(uint32_t typeNumber) {
    switch (typeNumber) {
#define WP_TABLE_CASE(NUM, TYPE, BYTES, NF, NI, NN) \
    case NUM:                                       \
        return {kInfo##TYPE, static_cast<uint32_t>(std::size(kInfo##TYPE))};
        WP_REGION_TYPES(WP_TABLE_CASE)
#undef WP_TABLE_CASE
        default:
            return {};
    }
}

// Unlike the parameter table, an unknown number gives null here, which callers must test before
// using the text.
const char* WPRegionTypeName(uint32_t typeNumber) {
    static constexpr const char* kNames[] = {
#define WP_NAME(NUM, TYPE, BYTES, NF, NI, NN) #TYPE,
        WP_REGION_TYPES(WP_NAME)
#undef WP_NAME
    };
    return typeNumber < kWPRegionTypeCount ? kNames[typeNumber] : nullptr;
}
