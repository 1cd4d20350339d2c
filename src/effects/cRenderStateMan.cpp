#include "effects/cRenderStateMan.h"

#include "world/painter/cWorldPainterMan.h"

const tWorldPainterRegionType tRenderState::kSlotTypes[kSlotCount] = {
    kWPR_Camera,    kWPR_Fog,         kWPR_LightGlow,         kWPR_ScreenTint,
    kWPR_SkyBox,    kWPR_Sun,         kWPR_Surface,           kWPR_Weather,
    kWPR_SnowBlow,  kWPR_ToneMapping, kWPR_SpecularHighlight, kWPR_Bloom,
    kWPR_Character,
};

tRenderState cRenderStateMan::m_state[kRenderStateRecords];
bool cRenderStateMan::m_initialized = false;
int32_t cRenderStateMan::m_weatherType = 0;

namespace {

using tFloatGetter = const WPKindF* (tWPInGameData::*)() const;
using tIntGetter = const WPKindI* (tWPInGameData::*)() const;

// The parameter sets a record reads while it is unbound: each type's
// defaults, made on first use.
const tWPInGameData& DefaultSet(int32_t slot) {
    static const tWPInGameData_Camera camera;
    static const tWPInGameData_Fog fog;
    static const tWPInGameData_LightGlow lightGlow;
    static const tWPInGameData_ScreenTint screenTint;
    static const tWPInGameData_SkyBox skyBox;
    static const tWPInGameData_Sun sun;
    static const tWPInGameData_Surface surface;
    static const tWPInGameData_Weather weather;
    static const tWPInGameData_SnowBlow snowBlow;
    static const tWPInGameData_ToneMapping toneMapping;
    static const tWPInGameData_SpecularHighlight specularHighlight;
    static const tWPInGameData_Bloom bloom;
    static const tWPInGameData_Character character;
    static const tWPInGameData* const sets[tRenderState::kSlotCount] = {
        &camera,  &fog,      &lightGlow,   &screenTint,        &skyBox, &sun,       &surface,
        &weather, &snowBlow, &toneMapping, &specularHighlight, &bloom,  &character,
    };
    return *sets[slot];
}

bool ValidId(eRenderStateQueryId id) {
    return id >= 0 && id < kRenderStateRecords;
}

// The live set of one query of a record, or the type's defaults when the
// record is unbound (or the id names no record).
const tWPInGameData& LiveSet(eRenderStateQueryId id, int32_t slot) {
    if (ValidId(id)) {
        const cWorldPainterQuery* query = cRenderStateMan::m_state[id].m_queries[slot];
        if (query != nullptr && query->set() != nullptr) {
            return *query->set();
        }
    }
    return DefaultSet(slot);
}

float ReadFloat(eRenderStateQueryId id, int32_t slot, tFloatGetter getter) {
    const WPKindF* value = (LiveSet(id, slot).*getter)();
    return value != nullptr ? *value : 0.0f;
}

int32_t ReadInt(eRenderStateQueryId id, int32_t slot, tIntGetter getter) {
    const WPKindI* value = (LiveSet(id, slot).*getter)();
    return value != nullptr ? *value : 0;
}

int32_t Variant() {
    const int32_t type = cRenderStateMan::m_weatherType;
    return type >= 0 && type <= 3 ? type : 0;
}

float ReadVariant(eRenderStateQueryId id, int32_t slot, const tFloatGetter (&getters)[4]) {
    return ReadFloat(id, slot, getters[Variant()]);
}

// The painted tint offsets are scaled down harder the milder the weather
// variant.
constexpr float kTintOffsetFactor[4] = {0.2f, 0.12f, 0.22f, 0.32f};

constexpr tFloatGetter kFogDensity[4] = {&tWPInGameData::FogDensity, &tWPInGameData::FogDensity1,
                                         &tWPInGameData::FogDensity2, &tWPInGameData::FogDensity3};
constexpr tFloatGetter kFogNear[4] = {&tWPInGameData::FogNear, &tWPInGameData::FogNear1,
                                      &tWPInGameData::FogNear2, &tWPInGameData::FogNear3};
constexpr tFloatGetter kFogFar[4] = {&tWPInGameData::FogFar, &tWPInGameData::FogFar1,
                                     &tWPInGameData::FogFar2, &tWPInGameData::FogFar3};
constexpr tFloatGetter kFogColourR[4] = {&tWPInGameData::FogColourR, &tWPInGameData::FogColourR1,
                                         &tWPInGameData::FogColourR2, &tWPInGameData::FogColourR3};
constexpr tFloatGetter kFogColourG[4] = {&tWPInGameData::FogColourG, &tWPInGameData::FogColourG1,
                                         &tWPInGameData::FogColourG2, &tWPInGameData::FogColourG3};
constexpr tFloatGetter kFogColourB[4] = {&tWPInGameData::FogColourB, &tWPInGameData::FogColourB1,
                                         &tWPInGameData::FogColourB2, &tWPInGameData::FogColourB3};
constexpr tIntGetter kFogExponent[4] = {&tWPInGameData::FogExponent, &tWPInGameData::FogExponent1,
                                        &tWPInGameData::FogExponent2, &tWPInGameData::FogExponent3};
constexpr tFloatGetter kTintScaleR[4] = {
    &tWPInGameData::ScreenTintScaleR, &tWPInGameData::ScreenTintScaleR1,
    &tWPInGameData::ScreenTintScaleR2, &tWPInGameData::ScreenTintScaleR3};
constexpr tFloatGetter kTintScaleG[4] = {
    &tWPInGameData::ScreenTintScaleG, &tWPInGameData::ScreenTintScaleG1,
    &tWPInGameData::ScreenTintScaleG2, &tWPInGameData::ScreenTintScaleG3};
constexpr tFloatGetter kTintScaleB[4] = {
    &tWPInGameData::ScreenTintScaleB, &tWPInGameData::ScreenTintScaleB1,
    &tWPInGameData::ScreenTintScaleB2, &tWPInGameData::ScreenTintScaleB3};

}  // namespace

void tRenderState::reset() {
    for (cWorldPainterQuery* query : m_queries) {
        if (query != nullptr) {
            query->reset();
        }
    }
}

void cRenderStateMan::init() {
    // A second bind without a purge would otherwise lose the first queries.
    if (m_initialized) {
        purge();
    }
    for (tRenderState& state : m_state) {
        for (int32_t slot = 0; slot < tRenderState::kSlotCount; ++slot) {
            state.m_queries[slot] = cWorldPainterMan::getQuery(tRenderState::kSlotTypes[slot]);
        }
        state.m_snowSparkleAttenuation = 0.0f;
    }
    m_initialized = true;
}

void cRenderStateMan::purge() {
    if (m_initialized) {
        for (tRenderState& state : m_state) {
            for (cWorldPainterQuery*& query : state.m_queries) {
                delete query;
                // Cleared so that nothing reads a destroyed query before the
                // next bind.
                query = nullptr;
            }
        }
    }
    m_initialized = false;
}

void cRenderStateMan::update(eRenderStateQueryId id, float x, float y, float z) {
    if (!ValidId(id)) {
        return;
    }
    for (cWorldPainterQuery* query : m_state[id].m_queries) {
        if (query != nullptr) {
            query->queryPosition(x, y, z);
        }
    }
}

void cRenderStateMan::reset(eRenderStateQueryId id) {
    if (ValidId(id)) {
        m_state[id].reset();
    }
}

// The draw distance is a parameter of the Camera regions: a Fog set has none.
float cRenderStateMan::DrawDistance(eRenderStateQueryId id) {
    return ReadFloat(id, tRenderState::kSlotCamera, &tWPInGameData::DrawDistance);
}

float cRenderStateMan::LightningChance(eRenderStateQueryId id) {
    return ReadFloat(id, tRenderState::kSlotWeather, &tWPInGameData::LightningChance);
}

float cRenderStateMan::FogDensity(eRenderStateQueryId id) {
    return ReadVariant(id, tRenderState::kSlotFog, kFogDensity);
}

float cRenderStateMan::FogNear(eRenderStateQueryId id) {
    return ReadVariant(id, tRenderState::kSlotFog, kFogNear);
}

float cRenderStateMan::FogFar(eRenderStateQueryId id) {
    return ReadVariant(id, tRenderState::kSlotFog, kFogFar);
}

float cRenderStateMan::FogColourR(eRenderStateQueryId id) {
    return ReadVariant(id, tRenderState::kSlotFog, kFogColourR);
}

float cRenderStateMan::FogColourG(eRenderStateQueryId id) {
    return ReadVariant(id, tRenderState::kSlotFog, kFogColourG);
}

float cRenderStateMan::FogColourB(eRenderStateQueryId id) {
    return ReadVariant(id, tRenderState::kSlotFog, kFogColourB);
}

int32_t cRenderStateMan::FogExponent(eRenderStateQueryId id) {
    return ReadInt(id, tRenderState::kSlotFog, kFogExponent[Variant()]);
}

float cRenderStateMan::ScreenTintScaleR(eRenderStateQueryId id) {
    return ReadVariant(id, tRenderState::kSlotScreenTint, kTintScaleR);
}

float cRenderStateMan::ScreenTintScaleG(eRenderStateQueryId id) {
    return ReadVariant(id, tRenderState::kSlotScreenTint, kTintScaleG);
}

float cRenderStateMan::ScreenTintScaleB(eRenderStateQueryId id) {
    return ReadVariant(id, tRenderState::kSlotScreenTint, kTintScaleB);
}

float cRenderStateMan::ScreenTintOffsetR(eRenderStateQueryId id) {
    return ReadFloat(id, tRenderState::kSlotScreenTint, &tWPInGameData::ScreenTintOffsetR) *
           kTintOffsetFactor[Variant()];
}

float cRenderStateMan::ScreenTintOffsetG(eRenderStateQueryId id) {
    return ReadFloat(id, tRenderState::kSlotScreenTint, &tWPInGameData::ScreenTintOffsetG) *
           kTintOffsetFactor[Variant()];
}

float cRenderStateMan::ScreenTintOffsetB(eRenderStateQueryId id) {
    return ReadFloat(id, tRenderState::kSlotScreenTint, &tWPInGameData::ScreenTintOffsetB) *
           kTintOffsetFactor[Variant()];
}

float cRenderStateMan::SnowSparkleDensity(eRenderStateQueryId id) {
    const float attenuation = ValidId(id) ? m_state[id].m_snowSparkleAttenuation : 0.0f;
    return ReadFloat(id, tRenderState::kSlotSurface, &tWPInGameData::SnowSparkleDensity) *
           (1.0f - attenuation);
}

float cRenderStateMan::SnowBlowDensity(eRenderStateQueryId id) {
    return ReadFloat(id, tRenderState::kSlotSnowBlow, &tWPInGameData::SnowBlowDensity);
}

float cRenderStateMan::BelinShaderIntensity(eRenderStateQueryId id) {
    return ReadFloat(id, tRenderState::kSlotBloom, &tWPInGameData::BelinShaderIntensity);
}

float cRenderStateMan::ReflectionTintR(eRenderStateQueryId id) {
    return ReadFloat(id, tRenderState::kSlotCharacter, &tWPInGameData::ReflectionTintR);
}

float cRenderStateMan::ReflectionTintG(eRenderStateQueryId id) {
    return ReadFloat(id, tRenderState::kSlotCharacter, &tWPInGameData::ReflectionTintG);
}

float cRenderStateMan::ReflectionTintB(eRenderStateQueryId id) {
    return ReadFloat(id, tRenderState::kSlotCharacter, &tWPInGameData::ReflectionTintB);
}

float cRenderStateMan::IrradianceR(eRenderStateQueryId id) {
    return ReadFloat(id, tRenderState::kSlotCharacter, &tWPInGameData::IrradianceR);
}

float cRenderStateMan::IrradianceG(eRenderStateQueryId id) {
    return ReadFloat(id, tRenderState::kSlotCharacter, &tWPInGameData::IrradianceG);
}

float cRenderStateMan::IrradianceB(eRenderStateQueryId id) {
    return ReadFloat(id, tRenderState::kSlotCharacter, &tWPInGameData::IrradianceB);
}

float cRenderStateMan::CelShadingContribution(eRenderStateQueryId id) {
    return ReadFloat(id, tRenderState::kSlotCharacter, &tWPInGameData::CelShadingContribution);
}
