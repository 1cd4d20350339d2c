#pragma once

// The character natives' way to the UI host's custom controls: the 3D dancer
// and the two colour pickers of the host's custom-control integration.
// Installed by the integration while it lives.

#include "ui/natives/fe_character_links.h"

class cVexCustomControlIntegration;

class cFECharacterControls final : public iFECharacterControls {
public:
    explicit cFECharacterControls(cVexCustomControlIntegration& controls) : mControls(controls) {}

    void Set3DCharacter(int32_t slot) override;
    void Load() override;
    void Unload(int32_t modelSlot) override;
    bool IsCurrentCharacterLoaded() override;
    void SetSkinColor(const t3Vector& coord) override;
    void UpdateBodyPartColors(eBodyPart part, const t3Vector& primary,
                              const t3Vector& secondary) override;
    void SetAnimationType(int32_t animation) override;
    void SetAnimationCallback(int32_t animation) override;
    void SetColors(int32_t picker, const tRGB& a, const tRGB& b, const tRGB& c) override;
    bool GetBarycentricCoords(int32_t picker, int32_t x, int32_t y, t3Vector& weights) override;
    void GetVexCoords(int32_t picker, const t3Vector& weights, int32_t& x, int32_t& y) override;

private:
    cVexCustomControlIntegration& mControls;
};
