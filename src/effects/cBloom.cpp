#include "effects/cBloom.h"

int32_t cBloom::m_PreviewStage = 10;
int32_t cBloom::m_OverrideWP = 0;
float cBloom::m_BelinShaderIntensity = 0.5f;
