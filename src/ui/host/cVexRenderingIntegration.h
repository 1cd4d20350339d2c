#pragma once

// Turns the UI runtime's drawing callbacks into deferred draws of UI layer
// 14. Each draw step takes a sort key that counts down from 1020, so the
// layer keeps the runtime's drawing order; masks are made with the depth
// buffer: a mask shape writes a nearer depth without changing the picture,
// and the mask's contents are drawn at that depth with a greater-or-equal
// test, so they show only where the mask (or a nearer one) wrote.

#include <cstdint>

#include "core/math/ARGBColour.h"
#include "core/math/Matrix4.h"
#include "ui/vex/VexUserFunctions.h"

class cVexCamera;
struct VexCXForm;
struct VexMatrix;

class cVexRenderingIntegration {
public:
    static constexpr uint32_t kUiLayer = 14;
    static constexpr int32_t kFirstDrawOrder = 1020;
    static constexpr float kDepthStep = 1.0f / 1024.0f;
    static constexpr float kFarDepth = 1023.0f / 1024.0f;
    static constexpr float kNearDepth = 1.0f / 1024.0f;
    static constexpr int32_t kMaxMasks = 4;
    // How far a 16:9 screen reaches beyond each side of the 640-wide UI.
    static constexpr float kWideScreenExtra = 107.0f;

    // Makes the UI camera, which lives as long as this integration.
    cVexRenderingIntegration();
    virtual ~cVexRenderingIntegration();
    cVexRenderingIntegration(const cVexRenderingIntegration&) = delete;
    cVexRenderingIntegration& operator=(const cVexRenderingIntegration&) = delete;

    void PreRender();
    void Render(bool overlayBackground);
    void PostRender();
    void RenderBackground(bool overlayBackground);

    static void ApplyRenderingCallbacks(VexUserFunctions* functions);

    // The runtime's callbacks.
    static void SetColourTransform(VexCXForm* transform);
    static void SetVertexMatrix(VexMatrix* matrix);
    static void SetBackgroundColour(unsigned int argb);
    static void* LoadRenderingUnit(void* animation, int id);
    static void FreeRenderingUnit(void* unit);
    static void DrawRenderingUnit(void* shape, VexMaskRenderOperation op);
    static void DrawString(void* text, VexMaskRenderOperation op);
    static void CustomControlRender(char* type, char* query, void* shape, const char* target);
    static void CustomControlUpdate(void* shape);
    static float GetStageHeight();
    static float GetStageWidth();

    // Depth and order, also for game-drawn elements inside a movie; the
    // flag is the direct protocol that cuts a window into the UI.
    static void SetupZBuffer(VexMaskRenderOperation op, bool direct);
    static void FinishZBuffer(VexMaskRenderOperation op, bool direct);
    static int32_t GetCurrentDrawOrder() { return kFirstDrawOrder - DrawOrder; }
    static void IncrementDrawOrder();
    static void drawFullScreenRect(float depth, const tARGB& colour, int texture);

    // The UI camera of the character views (the newest integration's); null
    // without an integration.
    static inline cVexCamera* VexCamera = nullptr;
    static inline tARGB ColourScale{1.0f, 1.0f, 1.0f, 1.0f};
    static inline tARGB ColourTranslate{0.0f, 0.0f, 0.0f, 0.0f};
    static inline t4Matrix VertexMatrix{t4mat::Zero};
    static inline tARGB BackgroundColour{1.0f, 0.0f, 0.0f, 0.0f};
    static inline int32_t DrawOrder = 0;
    static inline float ZDepth = kFarDepth;
    static inline float MaxZDepth = kFarDepth;
    static inline int32_t StackSize = 0;
    static inline float ZDepthStack[kMaxMasks] = {};

private:
    cVexCamera* mCamera = nullptr;
};
