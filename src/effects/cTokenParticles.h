#pragma once

// Particles for tokens: ten records sharing one emitter. An active token
// emits from its position during its first 13 updates and moves until age
// 180. Nothing in the game activates a token yet; the records, their
// lifetimes and the block serve a caller that does.

#include <cstdint>
#include <memory>

#include "core/math/Vector4.h"
#include "render/RenderToggles.h"

class cDynamicColourEmitter;
struct tParticleData;

class cTokenParticles final : public cVisualEffect {
public:
    static constexpr int32_t kTokens = 10;
    static constexpr int32_t kNoEmitter = 1;
    static constexpr int32_t kEmitAges = 13;
    static constexpr int32_t kLastAge = 180;
    static constexpr uint32_t kSortKey = 30;
    static constexpr int32_t kLayer = 5;

    struct tTokenRecord {
        bool active = false;
        bool setUp = false;
        int32_t emitterIndex = kNoEmitter;
        t4Vector position{0.0f, 0.0f, 0.0f, 0.0f};
        int32_t age = 0;
    };

    // Edited by the tuning menus; nothing reads it.
    static int32_t m_Unused;

    cTokenParticles();
    ~cTokenParticles() override;

    void update() override;
    void render() override;
    void reset() override;

    std::unique_ptr<cDynamicColourEmitter[]> m_emitter;
    std::unique_ptr<tParticleData[]> m_block;
    tTokenRecord m_tokens[kTokens];
};
