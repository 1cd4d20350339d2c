#pragma once

// The records of a cutscene script: cameras, camera splines and character
// locators, and the enumerations shared with the game flow and speech code.

#include <cstdint>

#include "core/math/Vector4.h"

struct CatmullRomSpline;

// 0 intro, 1 end.
enum eCutScenesType : int32_t { kCutSceneIntro = 0, kCutSceneEnd = 1 };

// A cutscene character and speech speaker; 4 is the announcer.
enum eIGCCharacter : int32_t { kIGCCharacterAnnouncer = 4 };

// 0 any, 1 and 2 the two genders of the cutscene animation sets.
enum tIGCAnimGender : int32_t { kIGCAnimGenderAny = 0 };

// The camera record of the stage cameras: positions and targets in world
// units (the script's values x 100).
struct IGCCamera {
    int32_t id;
    float position[3];
    float target[3];
    float fov;
};

struct IGCSpline {
    int32_t id;
    float duration;           // seconds
    CatmullRomSpline* curve;  // owned by the database; null when none
};

struct CharacterLocator {
    int32_t id;
    t4Vector position;
    float rotation;  // radians
};
