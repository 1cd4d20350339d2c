#pragma once

// Logical animations: what game code asks a character to play. Each has play
// attributes (its layer, fades, and the rules that advance and end it) and
// variant rows, each a game animation (GAD) for some characters with a
// weight; the map picks one variant for a character's filter.

#include <cstdint>

// 0-308; kAIAnimNone (310) plays nothing. 309 is not used.
using tAIAnimID = int32_t;
constexpr tAIAnimID kAIAnimNone = 310;
constexpr tAIAnimID kAIAnimCSIdle = 308;
constexpr int kAIAnimCount = 309;
constexpr int kAnimProbVarCount = 452;
// The GAD returned when a logical animation has no game animation.
constexpr uint32_t kNoGameAnim = 452;

// A character's animation layer, 0-3.
using tAIAnimSequencerID = int32_t;

enum eAnimUpdateRule : int32_t {
    kUpdateFwd = 0,
    kUpdateHoldLast = 1,
    kUpdateCycle = 2,
};

enum eAnimExpireRule : int32_t {
    kExpireNop = 0,
    kExpireIntoIdle = 1,
    kExpireCsIntoIdle = 2,
    kExpireHookEnding = 3,
    kExpireIntoTrans = 4,
};

struct tAnimPlayAttr {
    int32_t category;    // what the dance controls read back
    int32_t updateRule;  // eAnimUpdateRule
    int32_t expireRule;  // eAnimExpireRule; other values run no rule
    int32_t layer;       // tAIAnimSequencerID
    float blendTime;     // s, when play is given a negative blend time
    float fadeInTime;    // s, when the sequence starts alone on its layer
    float fadeOutTime;   // s, ramp at the clip's end
};

struct tAnimProbVar {
    uint32_t gad;
    uint32_t weight;
    uint32_t filter;  // the characters' filter bits this variant plays on
};

class cAIAnimEventMap {
public:
    struct tRange {
        int16_t first;
        int16_t count;
    };

    // Finds each logical animation's run of rows in the variant table.
    void initMaps();
    // The attributes of an id 0-308; null for any other id.
    static const tAnimPlayAttr* getAnimPlayAttr(tAIAnimID id);
    // The GAD of the variant chosen for a character filter; kNoGameAnim for
    // an id without rows or outside 0-308. Draws the gameplay generator once
    // whenever the id has two or more rows.
    uint32_t mapAIDToGAD(tAIAnimID id, uint32_t filter) const;

    const tRange& range(tAIAnimID id) const { return m_ranges[id]; }

    static const tAnimPlayAttr AnimPlayAttr[kAIAnimCount];
    static const tAnimProbVar AnimProbVar[kAnimProbVarCount];
    // The logical animation each variant row belongs to.
    static const int32_t AnimProbVarOwner[kAnimProbVarCount];

private:
    tRange m_ranges[kAIAnimCount] = {};
};
