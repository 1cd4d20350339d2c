#include "audio/game/cVocAssist.h"

#include <algorithm>

namespace Audio {

void cVocAssist::LoadTables() {
    mStandardTable.Load(kStandardTablePath);
    mAssistedTable.Load(kAssistedTablePath);
}

void cVocAssist::Init() {
    mGuideLevel.SetValue(1.0f);
}

void cVocAssist::Update() {
    switch (mAssistType) {
        case kAssistStandard:
        case kAssistAssisted:
        case kAssistNoPlaythrough: {
            const cLookupTable& table =
                mAssistType == kAssistStandard ? mStandardTable : mAssistedTable;
            // Only an upper limit: a negative table value is used as it is.
            const float target = std::min(table.LookupValue(mSingerLevel), 1.0f);
            mGuideLevel.SetTendTowardsTarget(target, kTendRate, 0.0f, kLargestStep);
            break;
        }
        case kAssistGuideOff:
            mGuideLevel.SetValue(0.0f);
            break;
        default:
            mGuideLevel.SetValue(1.0f);
            break;
    }
    mGuideLevel.Update();
}

float cVocAssist::GetMicModifier() const {
    switch (mAssistType) {
        case kAssistAssisted:
            return 0.5000792f;
        case kAssistNoPlaythrough:
            return 0.0f;
        default:
            return 1.0f;
    }
}

}  // namespace Audio
