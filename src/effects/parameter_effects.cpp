#include "effects/parameter_effects.h"

int32_t cCloth::m_EnableTweak = 0;
int32_t cCloth::m_WindResist = 0;
int32_t cCloth::m_NoiseResist = 0;
int32_t cCloth::m_LimitYMin = 20;
int32_t cCloth::m_LimitZMin = 20;
int32_t cCloth::m_LimitYMax = 20;
int32_t cCloth::m_LimitZMax = 20;
int32_t cCloth::m_EnableWindTweak = 0;
float cCloth::m_WindOrientation = 0.0f;
float cCloth::m_WindSpeed = 100.0f;
int32_t cCloth::m_EnableNoiseTweak = 0;
float cCloth::m_WindAmplitude = 1.0f;
float cCloth::m_WindFrequency = 1.0f;
int32_t cCloth::m_WindNbOctaves = 2;
float cCloth::m_WindPersistence = 0.5f;
float cCloth::m_TurbAmplitude = 0.8f;
float cCloth::m_TurbFrequency = 8.0f;
int32_t cCloth::m_TurbNbOctaves = 2;
float cCloth::m_TurbPersistence = 0.6f;
int32_t cCloth::m_OverrideOffset = 0;
float cCloth::m_OffsetX = 0.0f;
float cCloth::m_OffsetY = 0.0f;
float cCloth::m_OffsetZ = 0.0f;
int32_t cCloth::m_NoRotCorrection = 0;
int32_t cCloth::m_DebugRender = 0;

int32_t cCharacterGlitterParams::m_PreviewStage = 2;
int32_t cCharacterGlitterParams::m_Intensity = 255;

int32_t cCharacterIrradiance::m_OverrideWP = 0;
tARGB cCharacterIrradiance::m_Color{1.0f, 1.0f, 1.0f, 1.0f};
float cCharacterIrradiance::m_CelShadingContribution = 0.0f;

int32_t cShadow::m_Preview = 0;
int32_t cShadow::m_ForceBlobsAlways = 0;
int32_t cShadow::m_ForceBlobsInMultiplayer = 1;
