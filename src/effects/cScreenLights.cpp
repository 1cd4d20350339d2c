#include "effects/cScreenLights.h"

int32_t cScreenLights::m_Enable = 1;
float cScreenLights::m_MaxIntensity = 2.0f;
int32_t cScreenLights::m_Spawn = 0;
float cScreenLights::m_TintColourR = 1.0f;
float cScreenLights::m_TintColourG = 1.0f;
float cScreenLights::m_TintColourB = 1.0f;
float cScreenLights::m_FillColourR = 0.0f;
float cScreenLights::m_FillColourG = 0.0f;
float cScreenLights::m_FillColourB = 0.0f;
float cScreenLights::m_BrightnessVariation = 0.5f;
float cScreenLights::m_EmitterLifeTime = 1.0f;
float cScreenLights::m_EmitterStartDelay = 0.0f;
float cScreenLights::m_EmmiterSpeed = 10.0f;
float cScreenLights::m_EmmiterSpeedVariation = 10.0f;
int32_t cScreenLights::m_unused1 = 0;
float cScreenLights::m_Time_FadeIn = 0.05f;
float cScreenLights::m_Time_FullEffect = 0.1f;
float cScreenLights::m_Time_FadeOut = 0.2f;
