#include "effects/cLightGroup.h"

float cLightGroup::m_Speed = 1.0f;
int32_t cLightGroup::m_ForceOverride = 0;
int32_t cLightGroup::m_PatternType = 1;
int32_t cLightGroup::m_SeriesCount = 0;
