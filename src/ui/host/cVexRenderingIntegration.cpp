#include "ui/host/cVexRenderingIntegration.h"

#include <algorithm>

#include "render/DeferMan.h"
#include "render/DrawState.h"
#include "render/ImmediateTypes.h"
#include "render/ngc_graphics_man.h"
#include "ui/frontend/cVexCamera.h"
#include "ui/frontend/cVexCustomControl.h"
#include "ui/frontend/cVexCustomControlIntegration.h"
#include "ui/host/cKVTVexString.h"
#include "ui/host/cVexAnimation.h"
#include "ui/host/cVexIntegration.h"
#include "ui/vex/VexMatrix.h"
#include "ui/vex/VexRuntime.h"

namespace {

// The blend that leaves the frame buffer's colour as it is (zero, one).
constexpr uint32_t kBlendKeepDestination = 3;

// A begin-mask past the four the depth stack holds is ignored: it pushes
// nothing, and its shape and its end are not drawn or counted.
int32_t gIgnoredMasks = 0;
bool gSkipMaskShape = false;

sDrawState& State() {
    return *TheGraphicsMan->CurrentDrawState();
}

void SetMaskWriteState() {
    DS_SET(State(), 1, ABLEND, kBlendKeepDestination);
    TheGraphicsMan->SetPixelTest(GM_ZTEST_ALWAYS, GM_ATEST_OFF, 0);
}

void SetSortKey() {
    DS_SET(State(), 1, ASORT, 3u);
    DS_SET(State(), 2, ALPHASORTKEY,
           static_cast<uint32_t>(std::max(0, cVexRenderingIntegration::GetCurrentDrawOrder())));
}

bool Drawing() {
    return TheGraphicsMan != nullptr && TheGraphicsMan->CurrentDrawState() != nullptr;
}

}  // namespace

cVexRenderingIntegration::cVexRenderingIntegration() : mCamera(new cVexCamera()) {
    VexCamera = mCamera;
}

cVexRenderingIntegration::~cVexRenderingIntegration() {
    if (VexCamera == mCamera) {
        VexCamera = nullptr;
    }
    delete mCamera;
}

void cVexRenderingIntegration::ApplyRenderingCallbacks(VexUserFunctions* f) {
    f->SetBackgroundColour = &SetBackgroundColour;
    f->DrawString = &DrawString;
    f->LoadRenderingUnit = &LoadRenderingUnit;
    f->FreeRenderingUnit = &FreeRenderingUnit;
    f->SetVertexMatrix = &SetVertexMatrix;
    f->SetColourTransform = &SetColourTransform;
    f->DrawRenderingUnit = &DrawRenderingUnit;
    f->CustomControlRender = &CustomControlRender;
    f->CustomControlUpdate = &CustomControlUpdate;
    f->ShapeHitTest = nullptr;
    f->GetStageHeight = &GetStageHeight;
    f->GetStageWidth = &GetStageWidth;
}

void cVexRenderingIntegration::PreRender() {
    DrawOrder = 0;
    ZDepth = MaxZDepth = kFarDepth;
    StackSize = 0;
    gIgnoredMasks = 0;
    gSkipMaskShape = false;
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.PushViewport();
    man.PushView();
    man.PushDrawState();
    man.SetViewportWindow(0.0f, 0.0f, static_cast<float>(man.GetScreenWidth()),
                          static_cast<float>(man.GetScreenHeight()), false);
    man.SetViewportOrthographicFE(0.0f, 0.0f, 640.0f, 480.0f, kNearDepth, kFarDepth, false, false);
    man.IdentityView();
    *man.CurrentDrawState() = sDrawState::s_defaultDrawState;
    DS_SET(State(), 2, LAYER, kUiLayer);
    IncrementDrawOrder();
}

void cVexRenderingIntegration::Render(bool overlayBackground) {
    RenderBackground(overlayBackground);
    VexRender();
}

void cVexRenderingIntegration::RenderBackground(bool overlayBackground) {
    if (overlayBackground) {
        // The far depth over the whole screen, the picture unchanged: the
        // game's depths can neither hide nor clip the overlay.
        TheGraphicsMan->PushDrawState();
        SetMaskWriteState();
        drawFullScreenRect(ZDepth, tARGB(1.0f, 0.0f, 0.0f, 0.0f), -1);
        TheGraphicsMan->PopDrawState();
        return;
    }
    drawFullScreenRect(ZDepth, BackgroundColour, -1);
}

void cVexRenderingIntegration::PostRender() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    for (; StackSize > 0; --StackSize) {
        man.PopDrawState();
    }
    man.PopDrawState();
    man.PopView();
    man.PopViewport();
}

void cVexRenderingIntegration::IncrementDrawOrder() {
    ++DrawOrder;
    if (Drawing()) {
        SetSortKey();
    }
}

void cVexRenderingIntegration::drawFullScreenRect(float depth, const tARGB& colour, int texture) {
    const bool wide = TheGraphicsMan->GetTVDisplayFormat()->format == 1;
    const float e = wide ? kWideScreenExtra : 0.0f;
    IncrementDrawOrder();
    const float xs[4] = {-e, 640.0f + e, -e, 640.0f + e};
    const float ys[4] = {0.0f, 0.0f, 480.0f, 480.0f};
    const float us[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    const float vs[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const auto byte = [](float c) {
        return static_cast<uint32_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f);
    };
    tVkVertex v[4];
    for (int i = 0; i < 4; ++i) {
        v[i].pos = t4Vector(xs[i], ys[i], depth, 1.0f);
        v[i].uv[0] = us[i];
        v[i].uv[1] = vs[i];
        v[i].uv[2] = 1.0f;
        v[i].uv[3] = 0.0f;
        v[i].colour[0] = byte(colour.r);
        v[i].colour[1] = byte(colour.g);
        v[i].colour[2] = byte(colour.b);
        v[i].colour[3] = byte(colour.a);
    }
    SetSortKey();
    TheGraphicsMan->SetTexture(texture, 0);
    TheGraphicsMan->RenderTriStrip(4, v, false, false);
    IncrementDrawOrder();
}

void cVexRenderingIntegration::SetupZBuffer(VexMaskRenderOperation op, bool direct) {
    IncrementDrawOrder();
    gSkipMaskShape = false;
    cNGCGraphicsMan& man = *TheGraphicsMan;
    if (direct) {
        if (op == 1) {
            man.PushDrawState();
            ZDepth = kNearDepth;
            DS_SET(State(), 1, ABLEND, kBlendKeepDestination);
            DS_SET(State(), 1, ATEST, GM_ATEST_OFF);
            drawFullScreenRect(kNearDepth, tARGB(1.0f, 0.0f, 0.0f, 0.0f), -1);
            ZDepth = kFarDepth;
            DS_SET(State(), 1, ZTEST, GM_ZTEST_ALWAYS);
        } else if (op == -1) {
            man.PushDrawState();
            ZDepth = kFarDepth;
            SetMaskWriteState();
            drawFullScreenRect(kFarDepth, tARGB(1.0f, 0.0f, 0.0f, 0.0f), -1);
            man.PopDrawState();
        }
        return;
    }
    if (op == 1) {
        MaxZDepth -= kDepthStep;
        if (StackSize >= kMaxMasks || gIgnoredMasks > 0) {
            ++gIgnoredMasks;
            gSkipMaskShape = true;
            return;
        }
        ZDepthStack[StackSize] = ZDepth;
        ZDepth = MaxZDepth;
        man.PushDrawState();
        SetMaskWriteState();
        ++StackSize;
    } else if (op == -1) {
        if (gIgnoredMasks > 0) {
            --gIgnoredMasks;
            return;
        }
        if (StackSize > 0) {
            --StackSize;
            if (StackSize == 0) {
                man.PopDrawState();
                ZDepth = MaxZDepth;
                IncrementDrawOrder();
            } else {
                ZDepth = ZDepthStack[StackSize];
            }
        }
    }
}

void cVexRenderingIntegration::FinishZBuffer(VexMaskRenderOperation op, bool direct) {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    if (direct) {
        if (op == 1) {
            man.PopDrawState();
            IncrementDrawOrder();
        } else if (op == -1) {
            IncrementDrawOrder();
        }
        return;
    }
    if (op == 1) {
        if (gSkipMaskShape) {
            gSkipMaskShape = false;
            IncrementDrawOrder();
            return;
        }
        man.PopDrawState();
        if (StackSize == 1) {
            man.PushDrawState();
            DS_SET(State(), 1, ZTEST, GM_ZTEST_GEQUAL);
        }
        IncrementDrawOrder();
    } else if (op == -1) {
        IncrementDrawOrder();
    }
}

void cVexRenderingIntegration::SetColourTransform(VexCXForm* form) {
    if (form == nullptr) {
        return;
    }
    ColourScale =
        tARGB(form->multiplier[0], form->multiplier[1], form->multiplier[2], form->multiplier[3]);
    ColourTranslate = tARGB(form->term[0], form->term[1], form->term[2], form->term[3]);
}

void cVexRenderingIntegration::SetVertexMatrix(VexMatrix* matrix) {
    if (matrix != nullptr) {
        cVexIntegration::SetVexMatrix(VertexMatrix, matrix);
    }
}

void cVexRenderingIntegration::SetBackgroundColour(unsigned int argb) {
    BackgroundColour = cVexIntegration::ConvertColour(argb);
}

void* cVexRenderingIntegration::LoadRenderingUnit(void* handle, int id) {
    auto* animation = static_cast<cVexAnimation*>(handle);
    if (animation == nullptr || animation->mGeometry == nullptr) {
        return nullptr;
    }
    return animation->mGeometry->GetGEO(id);
}

void cVexRenderingIntegration::FreeRenderingUnit(void*) {}

void cVexRenderingIntegration::DrawRenderingUnit(void* shape, VexMaskRenderOperation op) {
    if (!Drawing()) {
        return;
    }
    SetupZBuffer(op, false);
    if (op != -1 && !gSkipMaskShape && shape != nullptr) {
        SetSortKey();
        static_cast<cVexShape*>(shape)->Draw(VertexMatrix, ZDepth, ColourScale, ColourTranslate);
    }
    FinishZBuffer(op, false);
}

void cVexRenderingIntegration::DrawString(void* text, VexMaskRenderOperation op) {
    if (!Drawing()) {
        return;
    }
    SetupZBuffer(op, false);
    if (text != nullptr && !gSkipMaskShape) {
        TheGraphicsMan->PushDrawState();
        DS_SET(State(), 1, ZWRITE, 1u);
        SetSortKey();
        static_cast<cKVTVexString*>(text)->Draw(VertexMatrix, ZDepth, ColourScale, ColourTranslate);
        TheGraphicsMan->PopDrawState();
    }
    FinishZBuffer(op, false);
}

// The runtime hands the marked clip's type, its members encoded as a query
// ("_Loc=1&_BEID=0"), the clip's first shape and its "_target".
void cVexRenderingIntegration::CustomControlRender(char* type, char* query, void* shape,
                                                   const char* target) {
    const cVexIntegration* host = VexHost();
    cVexCustomControlIntegration* controls =
        host != nullptr ? host->GetCustomControlIntegration() : nullptr;
    if (controls == nullptr) {
        return;
    }
    cVexCustomControl* control = controls->FindCustomControl(type, target, query);
    if (control == nullptr) {
        return;
    }
    if (!control->IsPropertiesUpdated()) {
        control->UpdateCustomControlProperties(query);
    }
    control->Render(static_cast<cVexShape*>(shape), VertexMatrix, ZDepth, ColourScale,
                    ColourTranslate);
}

void cVexRenderingIntegration::CustomControlUpdate(void*) {}

float cVexRenderingIntegration::GetStageHeight() {
    return 0.0f;
}

float cVexRenderingIntegration::GetStageWidth() {
    return 0.0f;
}
