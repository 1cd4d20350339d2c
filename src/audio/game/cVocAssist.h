#pragma once

// The vocal assist lets the song's guide vocal follow the singer: from the
// singer's level it looks up how loud the guide vocal should be and eases the
// guide level towards it every update. The assist type (a user option) also
// sets the modifier the microphone applies to its playthrough volumes.

#include "audio/game/cInterpolator.h"
#include "audio/game/cLookupTable.h"

namespace Audio {

class cVocAssist {
public:
    enum eAssistType : int {
        kAssistStandard = 0,
        kAssistAssisted = 1,
        kAssistGuideOff = 2,
        kAssistNoPlaythrough = 3,
    };

    static constexpr const char* kStandardTablePath = "data/audio/Tables/StandardKaraokeTable.tbl";
    static constexpr const char* kAssistedTablePath = "data/audio/Tables/AssistedKaraokeTable.tbl";
    static constexpr float kTendRate = 0.2f;
    static constexpr float kLargestStep = 0.055f;

    cVocAssist() = default;
    virtual ~cVocAssist() = default;

    void LoadTables();
    // The guide level at full at once.
    void Init();
    void DeInit() {}
    // Takes effect at the next Update and the next playthrough change.
    void SetAssistType(eAssistType type) { mAssistType = type; }
    eAssistType GetAssistType() const { return mAssistType; }
    void Update();
    float GetMicModifier() const;

    // Written by the microphone after each read (0..1).
    void SetSingerLevel(float level) { mSingerLevel = level; }
    float GetGuideLevel() const { return mGuideLevel.GetValue(); }
    cInterpolator& GuideLevel() { return mGuideLevel; }
    cLookupTable& StandardTable() { return mStandardTable; }
    cLookupTable& AssistedTable() { return mAssistedTable; }

private:
    cLookupTable mStandardTable;
    cLookupTable mAssistedTable;
    cInterpolator mGuideLevel;
    eAssistType mAssistType = kAssistStandard;
    float mSingerLevel = 0.0f;
};

}  // namespace Audio
