#pragma once

// The characters and particle emitters a cutscene script places on stage.

#include <cstdint>

#include "core/math/Vector4.h"
#include "gamedata/characters/CharacterTypes.h"
#include "gamedata/igcdb/IGCEmitter.h"
#include "gamedata/igcdb/IGCTypes.h"

class cRider;

class cIGCActor {
public:
    cIGCActor(eIGCCharacter id, const tBECustomCharacterData& character,
              const CharacterLocator& locator)
        : mId(id), mCustomCharacter(character), mLocator(locator) {}

    eIGCCharacter mId;
    tBECustomCharacterData mCustomCharacter;
    CharacterLocator mLocator;
    cRider* mRider = nullptr;  // the on-stage character, set by the game flow
};

class cIGCParticles {
public:
    // Creates the emitter at once.
    cIGCParticles(int id, const t4Vector& position);
    ~cIGCParticles();
    cIGCParticles(const cIGCParticles&) = delete;
    cIGCParticles& operator=(const cIGCParticles&) = delete;

    void init();

    int32_t mId;
    t4Vector mPosition;
    cIGCEmitter* mEmitter = nullptr;
    tIGCEmitterParams* mParams = nullptr;
};
