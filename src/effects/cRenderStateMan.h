#pragma once

// Render parameters by position: one record per point that matters each
// frame (every dancer on stage and the camera of every view), each holding one
// world-painter query per region type the effects read. Whoever moves a point
// refreshes its record; the scene-effects manager and the dancer renderer read
// the blended values back. All state is class-wide: no instance exists.
//
// The records are bound by `init` when a stage's world is loaded (on the load
// thread, while the main thread still runs the outgoing module; nothing reads
// them until the game gains focus, so no lock is taken) and unbound by
// `purge`. While unbound, refreshes and resets do nothing and every value is
// the painter's default for its parameter, so code that draws a dancer
// outside the game sees neutral light.

#include <cstdint>

#include "world/painter/tWPInGameData.h"

class cWorldPainterQuery;

// 0 to 11: a dancer's peep index; 12 + n: the camera of view n.
enum eRenderStateQueryId : int32_t {
    kRenderStateFirstDancer = 0,
    kRenderStateView0 = 12,
    kRenderStateView1 = 13,
};

inline constexpr int32_t kRenderStateRecords = 14;

struct tRenderState {
    // The region types a record queries, in its slot order.
    enum eSlot : int32_t {
        kSlotCamera,
        kSlotFog,
        kSlotLightGlow,
        kSlotScreenTint,
        kSlotSkyBox,
        kSlotSun,
        kSlotSurface,
        kSlotWeather,
        kSlotSnowBlow,
        kSlotToneMapping,
        kSlotSpecularHighlight,
        kSlotBloom,
        kSlotCharacter,
        kSlotCount,
    };
    static const tWorldPainterRegionType kSlotTypes[kSlotCount];

    // Snaps every query to the values of the region at the next refresh.
    void reset();

    cWorldPainterQuery* m_queries[kSlotCount];
    float m_snowSparkleAttenuation;
};

class cRenderStateMan {
public:
    static void init();
    static void purge();
    static void update(eRenderStateQueryId id, float x, float y, float z);
    static void reset(eRenderStateQueryId id);

    static float DrawDistance(eRenderStateQueryId id);
    static float LightningChance(eRenderStateQueryId id);
    static float FogDensity(eRenderStateQueryId id);
    static float FogNear(eRenderStateQueryId id);
    static float FogFar(eRenderStateQueryId id);
    static float FogColourR(eRenderStateQueryId id);
    static float FogColourG(eRenderStateQueryId id);
    static float FogColourB(eRenderStateQueryId id);
    static int32_t FogExponent(eRenderStateQueryId id);
    static float ScreenTintScaleR(eRenderStateQueryId id);
    static float ScreenTintScaleG(eRenderStateQueryId id);
    static float ScreenTintScaleB(eRenderStateQueryId id);
    static float ScreenTintOffsetR(eRenderStateQueryId id);
    static float ScreenTintOffsetG(eRenderStateQueryId id);
    static float ScreenTintOffsetB(eRenderStateQueryId id);
    static float SnowSparkleDensity(eRenderStateQueryId id);
    static float SnowBlowDensity(eRenderStateQueryId id);
    static float BelinShaderIntensity(eRenderStateQueryId id);
    static float ReflectionTintR(eRenderStateQueryId id);
    static float ReflectionTintG(eRenderStateQueryId id);
    static float ReflectionTintB(eRenderStateQueryId id);
    static float IrradianceR(eRenderStateQueryId id);
    static float IrradianceG(eRenderStateQueryId id);
    static float IrradianceB(eRenderStateQueryId id);
    static float CelShadingContribution(eRenderStateQueryId id);

    static tRenderState m_state[kRenderStateRecords];
    static bool m_initialized;
    // Which of the four painted variants of the fog and tint values is read
    // (0 to 3; any other value reads variant 0).
    static int32_t m_weatherType;
};
