#pragma once

// The live parameter sets of the painted region types. A query keeps one set
// per type and moves it towards the payloads of the regions it walks into;
// consumers read the values through the getters, which answer null for a
// parameter of another type so that one declaration serves every caller.

#include <array>
#include <cstdint>

#include "world/painter/wp_param_table.h"

// Bits 24-31 the layer slot, bits 0-23 the type number.
using tWorldPainterRegionType = uint32_t;

constexpr tWorldPainterRegionType WPRegionCode(uint32_t number) {
    return (number << 24) | number;
}

#define WP_CODE_CONSTANT(NUM, TYPE, BYTES, NF, NI, NN) \
    constexpr tWorldPainterRegionType kWPR_##TYPE = WPRegionCode(NUM);
WP_REGION_TYPES(WP_CODE_CONSTANT)
#undef WP_CODE_CONSTANT

constexpr uint32_t kWPRegionTypeCount = 19;
// Marks a set fresh: the next region found is taken at once.
constexpr float kWPFreshDistance = -99999.0f;

// Payload size of a region type, 0 for a number outside the 19.
uint32_t WPPayloadBytes(uint32_t typeNumber);

struct tWPNameField {
    std::array<uint32_t, 4> words{};
};
inline bool operator!=(const tWPNameField& a, const tWPNameField& b) {
    return a.words != b.words;
}
inline bool operator==(const tWPNameField& a, const tWPNameField& b) {
    return a.words == b.words;
}
constexpr tWPNameField kNullNameField{};

// A region payload as it lies in the painter image: big-endian, blend value
// first. The view carries its size so that no read leaves the image.
struct tWPData {
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;

    float blendValue() const;
};

using WPKindF = float;
using WPKindI = int32_t;
using WPKindN = tWPNameField;

class tWPInGameData {
public:
    virtual ~tWPInGameData() = default;

#define WP_BASE_GETTER(NAME, K, OFF, DEF, IDX) \
    virtual const WPKind##K* NAME() const {    \
        return nullptr;                        \
    }
    WP_ALL_PARAMS(WP_BASE_GETTER)
#undef WP_BASE_GETTER

    virtual void blend(const tWPData* payload, float weight) = 0;
    virtual void debugBlend() {}
    virtual bool isEqual(const tWPData* payload) const = 0;
    virtual void setDefaults() = 0;

    float m_travelled = kWPFreshDistance;
};

// One parameter of a type: its kind, payload offset, index among the
// parameters of its kind and default (exact for both floats and integers).
struct tWPParamDesc {
    enum Kind : uint8_t { kF, kI, kN };
    Kind kind;
    uint16_t offset;
    uint16_t index;
    double def;
};

struct tWPParamView {
    float* floats;
    int32_t* ints;
    tWPNameField* names;
};

// The parameter descriptions of a type number in slot order.
const tWPParamDesc* WPDescs(uint32_t typeNumber);

void WPBlend(const tWPParamDesc* descs, uint32_t count, uint32_t payloadBytes, tWPParamView set,
             const tWPData* payload, float weight);
bool WPIsEqual(const tWPParamDesc* descs, uint32_t count, uint32_t payloadBytes, tWPParamView set,
               const tWPData* payload);
void WPSetDefaults(const tWPParamDesc* descs, uint32_t count, tWPParamView set);

template <uint32_t NUM, uint32_t BYTES, std::size_t NF, std::size_t NI, std::size_t NN>
class tWPInGameDataStore : public tWPInGameData {
public:
    void blend(const tWPData* payload, float weight) override {
        debugBlend();
        WPBlend(WPDescs(NUM), kCount, BYTES, view(), payload, weight);
        debugBlend();
    }
    bool isEqual(const tWPData* payload) const override {
        return WPIsEqual(WPDescs(NUM), kCount, BYTES, const_cast<tWPInGameDataStore*>(this)->view(),
                         payload);
    }
    void setDefaults() override {
        WPSetDefaults(WPDescs(NUM), kCount, view());
        m_travelled = kWPFreshDistance;
    }

protected:
    static constexpr uint32_t kCount = NF + NI + NN;
    tWPParamView view() { return {m_F.data(), m_I.data(), m_N.data()}; }

    std::array<float, NF> m_F{};
    std::array<int32_t, NI> m_I{};
    std::array<tWPNameField, NN> m_N{};
};

#define WP_GETTER(NAME, K, OFF, DEF, IDX)    \
    const WPKind##K* NAME() const override { \
        return &m_##K[IDX];                  \
    }
#define WP_SET_CLASS(NUM, TYPE, BYTES, NF, NI, NN)                                         \
    class tWPInGameData_##TYPE final : public tWPInGameDataStore<NUM, BYTES, NF, NI, NN> { \
    public:                                                                                \
        tWPInGameData_##TYPE() { setDefaults(); }                                          \
        WP_PARAMS_##TYPE(WP_GETTER)                                                        \
    };
WP_REGION_TYPES(WP_SET_CLASS)
#undef WP_SET_CLASS
#undef WP_GETTER

// The parameters of a type number in slot order with their getter names, for
// the content tools and the dump; an empty table for a number outside the 19.
struct tWPParamInfo {
    const char* name;
    tWPParamDesc desc;
};
struct tWPParamTable {
    const tWPParamInfo* params = nullptr;
    uint32_t count = 0;
};
tWPParamTable WPParams(uint32_t typeNumber);
const char* WPRegionTypeName(uint32_t typeNumber);

// A new set for a type number 0-18 from the general heap; null for any other.
tWPInGameData* NewWPInGameData(uint32_t typeNumber);
