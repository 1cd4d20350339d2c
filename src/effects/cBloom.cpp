#include "effects/cBloom.h"

#include "effects/effect_queue.h"
#include "render/DeferMan.h"
#include "render/RenderElements.h"
#include "render/Shader.h"
#include "rvl/gx.h"

int32_t cBloom::m_PreviewStage = 10;
int32_t cBloom::m_OverrideWP = 0;
float cBloom::m_BelinShaderIntensity = 0.5f;
const tScreenGrabHandle* cBloom::s_gameColourGrab = nullptr;
const tScreenGrabHandle* cBloom::s_gameIntensityGrab = nullptr;

namespace {

constexpr float kNoBloom = 0.0001f;
constexpr uint32_t kReplaceBlend = 1;
constexpr uint32_t kAlphaBlend = 5;
constexpr uint32_t kClampBoth = 3;
// Clamp bits of texture slots 0, 1 and 2 (slot i at bits 2i+1, 2i+2 above
// slot 0's pair).
constexpr uint32_t kClampSlots012 = 3u | (3u << 2) | (3u << 4);

void SetQuadState(cNGCGraphicsMan& man, uint32_t blend, uint32_t sortValue) {
    sDrawState& state = *man.CurrentDrawState();
    DS_SET(state, 1, ZWRITE, 1u);
    man.SetPixelTest(GM_ZTEST_ALWAYS, GM_ATEST_OFF, 20);
    DS_SET(state, 1, ABLEND, blend);
    DS_SET(state, 2, LAYER, cBloom::kLayer);
    DS_SET(state, 1, ASORT, 3u);
    DS_SET(state, 2, ALPHASORTKEY, sortValue);
}

// A quad from (0, 0) to (x1, y1) showing the texture from (0, 0) to (u, u).
void QueueChainQuad(cNGCGraphicsMan& man, int textureId, uint32_t sortValue, float x1, float y1,
                    float u) {
    man.PushDrawState();
    man.SetTexture(textureId, 0);
    SetQuadState(man, kReplaceBlend, sortValue);
    DS_SET(*man.CurrentDrawState(), 0, CLAMP, kClampBoth);
    tFXVertex quad[4];
    SetFXRect(quad, 0.0f, 0.0f, x1, y1, u, u);
    if (tListElement* element = QueueFXQuads(eFXVertexKind::kTexture, cShaderMan::kTEX, quad, 4)) {
        auto* tex = static_cast<tTEXElement*>(element);
        for (GXColorS10& colour : tex->mColours) {
            colour = GXColorS10{255, 255, 255, 255};
        }
    }
    man.PopDrawState();
}

void QueueBelinPass(cNGCGraphicsMan& man, int miniature, float w, float h, float intensity) {
    man.PushDrawState();
    man.SetTexture(cBloom::s_gameIntensityGrab->id, 0);
    man.SetTexture(cBloom::s_gameColourGrab->id, 1);
    man.SetTexture(miniature, 2);
    SetQuadState(man, kAlphaBlend, 180);
    DS_SET(*man.CurrentDrawState(), 0, CLAMP, kClampSlots012);
    tFXVertex quad[4];
    SetFXRect(quad, 0.0f, 0.0f, w, h);
    constexpr float kMiniature = 0.0625f;
    for (tFXVertex& vertex : quad) {
        vertex.uv[1][0] = vertex.uv[0][0] * kMiniature;
        vertex.uv[1][1] = vertex.uv[0][1] * kMiniature;
    }
    const int shader = gShaderMan.mBelin >= 0 ? gShaderMan.mBelin : cShaderMan::kTEX;
    if (tListElement* element = QueueFXQuads(eFXVertexKind::kTwoTextures, shader, quad, 4)) {
        static_cast<tBelinElement*>(element)->mIntensity = FXColourByte(intensity);
    }
    man.PopDrawState();
}

}  // namespace

cBloom::cBloom() {
    cNGCGraphicsMan* man = TheGraphicsMan;
    if (man == nullptr) {
        return;
    }
    const uint32_t w = man->GetScreenWidth();
    const uint32_t h = man->GetScreenHeight();
    for (int32_t k = 0; k < kChainHandles; ++k) {
        const uint32_t shift = static_cast<uint32_t>(k) + 2u;
        man->CreateScreenGrabTexture(m_chain[k], w >> shift, h >> shift, -1,
                                     static_cast<eGMTexelFormat>(0),
                                     k == 0 ? nullptr : &m_chain[0]);
        if (tTextureRecord* record =
                m_chain[k].id >= 0 ? man->TextureRecord(m_chain[k].id) : nullptr) {
            GXInitTexObjLOD(&record->texObj, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, FALSE, FALSE,
                            GX_ANISO_1);
        }
    }
}

cBloom::~cBloom() {
    if (TheGraphicsMan == nullptr) {
        return;
    }
    for (tScreenGrabHandle& handle : m_chain) {
        if (handle.id != -1) {
            TheGraphicsMan->RemoveScreenGrabTexture(handle);
        }
    }
}

void cBloom::update() {
    using Core = cGraphicsManCore<cNGCGraphicsMan>;
    if (TheGraphicsMan != nullptr) {
        m_belinIntensity = TheGraphicsMan->mRenderSettings[Core::kBelinIntensity][12];
    }
}

void cBloom::TakeScreenGrabSorted(const tScreenGrabHandle& handle, int32_t sortValue,
                                  bool /*unused*/, int32_t width, int32_t height, bool halve) {
    cNGCGraphicsMan* man = TheGraphicsMan;
    if (man == nullptr || handle.id == -1 || width <= 0 || height <= 0) {
        return;
    }
    width += width & 1;
    height += height & 1;
    man->PushDrawState();
    man->SetTexture(handle.id, 0);
    sDrawState& state = *man->CurrentDrawState();
    DS_SET(state, 0, CLAMP, kClampBoth);
    DS_SET(state, 1, ASORT, 3u);
    DS_SET(state, 2, LAYER, kLayer);
    DS_SET(state, 2, ALPHASORTKEY, static_cast<uint32_t>(sortValue));
    if (auto* element = tDeferredElement::New<tAdvancedScreenCaptureElement>()) {
        gDeferMan.FillHeader(*element, cShaderMan::kTEX, -1);
        element->mWidth = static_cast<uint32_t>(width);
        element->mHeight = static_cast<uint32_t>(height);
        element->mHalve = halve ? 1 : 0;
        element->mClear = 0;
        element->mDestOffset = 0;
        element->mKeepFilter = width != 640 ? 1 : 0;
        gDeferMan.Queue(*element);
    }
    man->PopDrawState();
}

void cBloom::render() {
    cNGCGraphicsMan* man = TheGraphicsMan;
    if (cRenderToggles::m_DisableBlurredOverlay != 0 || !m_Enable || man == nullptr ||
        s_gameColourGrab == nullptr || s_gameIntensityGrab == nullptr) {
        return;
    }
    const float intensity = m_belinIntensity + mStrikeWeight * (1.0f - m_belinIntensity);
    if (!(intensity > kNoBloom)) {
        return;
    }
    const auto w = static_cast<float>(man->GetScreenWidth());
    const auto h = static_cast<float>(man->GetScreenHeight());
    man->PushViewport();
    man->PushView();
    man->SetViewportOrthographic(0.0f, 0.0f, w, h, 0.0f, 1.0f, false, false);
    man->SetViewportWindow(0.0f, 0.0f, w, h, true);
    man->IdentityView();

    const tScreenGrabHandle& colour = *s_gameColourGrab;
    const tScreenGrabHandle& bright = *s_gameIntensityGrab;
    const auto size = [](float v) { return static_cast<int32_t>(v); };
    // Each grab stage with what it copies; a preview stop after one of them
    // shows that texture on screen.
    struct tGrab {
        int32_t stage;
        const tScreenGrabHandle* handle;
        int32_t sort;
        float width, height;
        bool halve;
    };
    const tGrab grabs[] = {
        {1, &colour, 200, w, h, false},
        {2, &bright, 198, w, h, false},
        {3, &m_chain[0], 196, w, h, true},
        {5, &m_chain[1], 192, w * 0.25f, h * 0.25f, true},
        {7, &m_chain[2], 188, w * 0.125f, h * 0.125f, true},
        {9, &m_chain[3], 184, w * 0.0625f, h * 0.0625f, true},
    };
    struct tQuad {
        int32_t stage;
        const tScreenGrabHandle* handle;
        uint32_t sort;
        float x1, y1, u;
    };
    const tQuad quads[] = {
        {4, &m_chain[0], 194, w * 0.25f, h * 0.25f, 1.0f},
        {6, &m_chain[1], 190, w * 0.125f, h * 0.125f, 0.25f},
        {8, &m_chain[2], 186, w * 0.0625f, h * 0.0625f, 0.125f},
        {10, &colour, 182, w * 0.25f, h * 0.25f, 0.25f},
    };
    bool stopped = false;
    for (int32_t stage = 1; stage <= 10 && !stopped; ++stage) {
        for (const tGrab& g : grabs) {
            if (g.stage != stage) {
                continue;
            }
            TakeScreenGrabSorted(*g.handle, g.sort, false, size(g.width), size(g.height), g.halve);
            if (m_PreviewStage < stage) {
                man->BlitTexture(g.handle->id, 1.0f, 0.0f, 0.0f,
                                 static_cast<eGMDrawLayer>(kPreviewLayer));
            }
        }
        for (const tQuad& q : quads) {
            if (q.stage == stage) {
                QueueChainQuad(*man, q.handle->id, q.sort, q.x1, q.y1, q.u);
            }
        }
        stopped = m_PreviewStage < stage;
    }
    if (!stopped) {
        QueueBelinPass(*man, m_chain[3].id, w, h, intensity);
    }
    man->PopView();
    man->PopViewport();
}
