#pragma once

// What the characters ask of the renderer, behind one object: drawing a
// skinned part (lit or as a shadow), the draw-state edits around a body, the
// view-volume test, the named shaders and the render-settings values the
// reflection reads. The default answers from the graphics manager (nothing
// is drawn while none exists); tests install a recorder.

#include <cstdint>

#include "core/math/Matrix4.h"
#include "core/math/Vector4.h"

struct tAnimModelRenderPart;

// The three shaders a character body is drawn with.
enum eRiderShader : int32_t {
    kRiderShaderPlayer = 0,      // the cel-shaded player
    kRiderShaderTrainer = 1,     // the in-game trainer
    kRiderShaderReflection = 2,  // the floor reflection
};

// The fields of the current draw state a body sets.
struct tRiderDrawState {
    int32_t layer = 0;
    bool culling = false;
    int32_t alphaSort = 0;
    int32_t alphaSortKey = 0;
    int32_t alphaBlend = -1;  // -1 leaves the field as it is
};

class iRiderRenderer {
public:
    virtual ~iRiderRenderer() = default;

    virtual void DrawCharModel(const tAnimModelRenderPart& part, int32_t shader, float intensity,
                               const t4Vector& tint) = 0;
    virtual void DrawCharShadowModel(const tAnimModelRenderPart& part, float strength) = 0;
    // Pushes the draw state and sets the fields; PopDrawState restores it.
    virtual void PushDrawState(const tRiderDrawState& state) = 0;
    virtual void PopDrawState() = 0;
    // 1 when the box lies wholly outside the current view volume.
    virtual int32_t ClipBoundBox(const t4Vector& min, const t4Vector& max) = 0;
    // The shader table index of a body shader.
    virtual int32_t ShaderIndex(eRiderShader shader) = 0;
    // Render-settings record 0's reflection tint (red, green, blue).
    virtual void ReflectionTint(float rgb[3]) = 0;
    // The debug switch that turns every character reflection off.
    virtual bool CharacterReflectionsDisabled() = 0;
    // Copies the default draw state into the current one.
    virtual void ResetDrawState() = 0;
};

// The installed renderer; the graphics manager's when none is installed.
iRiderRenderer& RiderRenderer();
// Installs `renderer` (borrowed); null puts the graphics manager's back.
void SetRiderRenderer(iRiderRenderer* renderer);
