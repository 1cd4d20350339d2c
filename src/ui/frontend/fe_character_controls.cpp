/*
 * Forwards character requests to the custom controls held by the integration: body, colour and
 * animation calls go to the 3D dancer, palette and coordinate calls to a colour picker chosen by
 * number. The control is looked up again on each call and no pointer to it is kept, so a control
 * may come or go between calls. Without a control, the commands do nothing and the queries give a
 * fixed answer: false, or zero coordinates.
 */
#include "ui/frontend/fe_character_controls.h"

#include "ui/frontend/VexColorPickerCustomControl.h"
#include "ui/frontend/cVex3DCharacterCustomControl.h"
#include "ui/frontend/cVexCustomControlIntegration.h"

void cFECharacterControls::Set3DCharacter(int32_t slot) {
    if (cVex3DCharacterCustomControl* dancer = mControls.get3DControl()) {
        dancer->Set3DCharacter(slot);
    }
}

void cFECharacterControls::Load() {
    if (cVex3DCharacterCustomControl* dancer = mControls.get3DControl()) {
        dancer->Load();
    }
}

void cFECharacterControls::Unload(int32_t modelSlot) {
    if (cVex3DCharacterCustomControl* dancer = mControls.get3DControl()) {
        dancer->Unload(modelSlot);
    }
}

bool cFECharacterControls::IsCurrentCharacterLoaded() {
    const cVex3DCharacterCustomControl* dancer = mControls.get3DControl();
    // False means either that no dancer control exists or that its character is not loaded; a
    // caller that waits on this cannot tell the two apart.
    return dancer != nullptr && dancer->IsCurrentCharacterLoaded();
}

void cFECharacterControls::SetSkinColor(const t3Vector& coord) {
    if (cVex3DCharacterCustomControl* dancer = mControls.get3DControl()) {
        dancer->SetSkinColor(coord);
    }
}

void cFECharacterControls::UpdateBodyPartColors(eBodyPart part, const t3Vector& primary,
                                                const t3Vector& secondary) {
    if (cVex3DCharacterCustomControl* dancer = mControls.get3DControl()) {
        dancer->UpdateBodyPartColors(part, primary, secondary);
    }
}

void cFECharacterControls::SetAnimationType(int32_t animation) {
    if (cVex3DCharacterCustomControl* dancer = mControls.get3DControl()) {
        // The number is cast without a range check, so the caller must pass a value that
        // eFE_3D_Animation has.
        dancer->SetAnimationType(static_cast<eFE_3D_Animation>(animation));
    }
}

void cFECharacterControls::SetAnimationCallback(int32_t animation) {
    if (cVex3DCharacterCustomControl* dancer = mControls.get3DControl()) {
        dancer->SetAnimationCallback(static_cast<eFE_3D_Animation>(animation));
    }
}

void cFECharacterControls::SetColors(int32_t picker, const tRGB& a, const tRGB& b, const tRGB& c) {
    if (VexColorPickerCustomControl* control = mControls.getColorPickerControl(picker)) {
        control->SetColors(a, b, c);
    }
}

bool cFECharacterControls::GetBarycentricCoords(int32_t picker, int32_t x, int32_t y,
                                                t3Vector& weights) {
    const VexColorPickerCustomControl* control = mControls.getColorPickerControl(picker);
    // With no picker the && stops before the call, so weights keeps what the caller had in it.
    return control != nullptr && control->GetBarycentricCoords(x, y, weights);
}

void cFECharacterControls::GetVexCoords(int32_t picker, const t3Vector& weights, int32_t& x,
                                        int32_t& y) {
    const VexColorPickerCustomControl* control = mControls.getColorPickerControl(picker);
    if (control == nullptr) {
        // Both outputs are written on this path too, so a caller may pass uninitialised variables.
        x = 0;
        y = 0;
        return;
    }
    // The results pass through int locals because an int reference cannot bind to an int32_t on a
    // platform where that is another type, such as long.
    int px = 0;
    int py = 0;
    control->GetVexCoords(weights, px, py);
    x = px;
    y = py;
}
