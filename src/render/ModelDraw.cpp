// Model drawing of the graphics manager: world instances turned into one
// model element per material group, and for skinned models the bones'
// blended matrices written straight into the matrix cache, the character
// passes and the release of a part header's run-time geometry.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/files/ByteOrder.h"
#include "core/math/skeleton_math.h"
#include "core/shell/gx_colour.h"
#include "core/sync/ngc_sync_man.h"
#include "render/AnimModelRenderPart.h"
#include "render/CharacterElements.h"
#include "render/DeferMan.h"
#include "render/ImmediateTypes.h"
#include "render/RenderElements.h"
#include "render/RenderToggles.h"
#include "render/Viewport.h"
#include "render/mdf_format.h"
#include "render/ngc_graphics_man.h"
#include "rvl/os.h"
#include "world/world_records.h"

namespace {

// Σ (weight / 100) × bone matrix over the record's influences (the weights
// are not normalised), followed by the view. The view comes in the cache's
// GX form, whose depth row is already negated for the projection.
t4Matrix BlendedModelView(const t4Matrix* bones, const tMdfBlendedMatrix& record,
                          const t4mat& view) {
    // Starts at zero because the influences are summed into it. A record with 60 and 40 gives 0.6
    // × the first bone plus 0.4 × the second, and a record with no influences leaves the three
    // summed columns at zero.
    t4mat blended{};
    for (int k = 0; k < record.count && k < mdf::kMaxInfluences; ++k) {
        const tMdfMatrixInfluence& influence = record.influences[k];
        const float weight = static_cast<float>(influence.weight) / 100.0f;
        const t4mat& bone = bones[influence.bone];
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 3; ++c) {
                blended.m[r][c] += weight * bone.m[r][c];
            }
        }
    }
    // The sums touch columns 0 to 2 only, so column 3 is still zero here. This 1 makes the bottom
    // row pick up the view's translation in the product below; without it every blended matrix
    // would lose the camera position.
    blended.m[3][3] = 1.0f;
    t4Matrix out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += blended.m[r][k] * view.m[k][c];
            }
            out.m[r][c] = sum;
        }
    }
    return out;
}

// The current view in the cache's GX form (3 × 4, depth row negated).
void CurrentGxView(cNGCGraphicsMan& man, float rows[3][4]) {
    // A non-negative index means the view already lies in the view manager in GX form, so its rows
    // are copied unchanged. Otherwise the form is built from the current view further down.
    const int index = man.GetDeferredViewIdx();
    if (index >= 0) {
        const float* cached = gViewMan.View(index);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 4; ++c) {
                rows[r][c] = cached[4 * r + c];
            }
        }
        return;
    }
    // The engine's matrices keep the translation in row 3 and GX rows keep it in column 3, hence
    // the swapped indices. Negating the third row makes this path agree with the cached one, so
    // callers need not know which was taken.
    const t4mat& view = *man.GetView();
    for (int c = 0; c < 4; ++c) {
        rows[0][c] = view.m[c][0];
        rows[1][c] = view.m[c][1];
        rows[2][c] = -view.m[c][2];
    }
}

}  // namespace

// Distance in cache entries between two consecutive blended matrices. GenerateBlendedMatrices
// reserves and steps by it but writes only the first entry of each step, so whoever indexes the
// matrices must use the same stride.
int cNGCGraphicsMan::BlendedMatrixStride() const {
    return gDeferMan.mCapture ? 1 : 2;
}

// Supplies the current view and leaves the work to the overload below, whose return values it
// passes on.
int cNGCGraphicsMan::GenerateBlendedMatrices(const t4Matrix* bones, int* unused,
                                             const tMdfBlendedMatrix* blends, int count) {
    float rows[3][4];
    CurrentGxView(*this, rows);
    return GenerateBlendedMatrices(bones, unused, blends, count, rows);
}

// Reserves count × stride entries in the matrix cache, fills them and returns the index of the
// first. With the next position at 10, three records and a stride of 2, the matrices land in 10,
// 12 and 14 and the next position becomes 16. A count of zero or less reserves nothing and returns
// the current position; a full or absent cache gives -1, which callers must not use as an index.
int cNGCGraphicsMan::GenerateBlendedMatrices(const t4Matrix* bones, int* /*unused*/,
                                             const tMdfBlendedMatrix* blends, int count,
                                             const float (*view)[4]) {
    const int stride = BlendedMatrixStride();
    const int first = gMtxCache.mNextPosition;
    if (count <= 0) {
        return first;
    }
    // The sum is made in 64 bits so that a large count cannot wrap around and pass the test.
    // Ending exactly at the capacity is still allowed.
    if (gMtxCache.mPositions == nullptr ||
        static_cast<uint64_t>(first) +
                static_cast<uint64_t>(count) * static_cast<uint64_t>(stride) >
            gMtxCache.mPositionCapacity) {
        return -1;
    }
    // Turns the 3 × 4 rows back into the engine's layout so that the ordinary matrix product
    // works. Starting from identity supplies the column 0, 0, 0, 1 that the GX form does not
    // store.
    t4mat viewRows = t4mat::Identity;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            viewRows.m[c][r] = view[r][c];
        }
    }
    gMtxCache.mNextPosition += count * stride;
    for (int index = 0; index < count; ++index) {
        const t4Matrix m = BlendedModelView(bones, blends[index], viewRows);
        // An entry is twelve floats, three rows of four, so the entry index is multiplied by 12 to
        // reach its start.
        ToGxMatrix(m, reinterpret_cast<MtxPtr>(gMtxCache.mPositions +
                                               12 * static_cast<size_t>(first + stride * index)));
    }
    return first;
}

// Frees the saved base positions, which the header owns and which must come from an array new.
// Clearing the pointer makes a second call harmless and also turns off ApplyMorphTargets for this
// header, since it returns when there is no base to restore.
void cNGCGraphicsMan::PurgeCharModel(tMdfModelHeader* header) {
    if (header == nullptr) {
        return;
    }
    delete[] header->basePositions;
    header->basePositions = nullptr;
}

// ---------------------------------------------------------------------------
// Characters

namespace {

constexpr int kShaderPlayerQOX = 13;
constexpr int kShaderPlayerQOXReflection = 15;
constexpr int kShaderTrainer = 16;
constexpr int kGlitterEffectTexture = 3;
constexpr int kScreenRampTexture = 16;
constexpr float kMorphNarrowScale = 12.7f;

int32_t Trunc(float value) {
    return shell::SaturateToInt(static_cast<double>(value));
}

// Clamps while the value is still a full integer; narrowing first would wrap, so that 300 became
// 44 instead of 255.
uint8_t ByteOf(float value) {
    return static_cast<uint8_t>(std::clamp(Trunc(value), 0, 255));
}

// Restores the saved base positions and adds every target above the
// threshold; positions are big-endian in the vertex buffer.
void ApplyMorphTargets(const tMdfModelHeader& h) {
    if (h.morphCount <= 0 || h.basePositions == nullptr) {
        return;
    }
    uint8_t* vertices = h.Vertices();
    // Six bytes are the three 16-bit coordinates at the start of a vertex; the rest of the vertex
    // is left alone. Restoring before adding keeps the deltas from piling up from one draw to the
    // next.
    for (uint32_t v = 0; v < h.vertexCount; ++v) {
        std::memcpy(vertices + mdf::kVertexSize * v, h.basePositions + 6 * v, 6);
    }
    if (h.morphWeights == nullptr) {
        return;
    }
    for (int t = 0; t < h.morphCount; ++t) {
        const float weight = h.morphWeights[t];
        // Written as a negated comparison so that a NaN weight is skipped along with the small and
        // negative ones.
        if (!(weight > 0.001f)) {
            continue;
        }
        const tMdfMorphTarget& target = h.morphTargets[t];
        // A target stores its deltas either as signed bytes or as big-endian signed 16-bit values.
        // Byte deltas get an extra factor of 12.7: at weight 0.5 a byte delta of 10 moves the
        // coordinate by 63.5 before conversion to an integer, a 16-bit delta of 10 by 5.
        const bool narrow = target.deltaWidth != 0;
        const float scale = narrow ? weight * kMorphNarrowScale : weight;
        for (int32_t k = 0; k < target.count; ++k) {
            const uint32_t vertex = JX::Endian::big_get(h.body + target.indices + 2 * k, 2);
            uint8_t* position = vertices + mdf::kVertexSize * vertex;
            for (int c = 0; c < 3; ++c) {
                const int delta = narrow ? static_cast<int8_t>(h.body[target.deltas + 3 * k + c])
                                         : static_cast<int16_t>(JX::Endian::big_get(
                                               h.body + target.deltas + 6 * k + 2 * c, 2));
                const int32_t change = Trunc(static_cast<float>(delta) * scale);
                // Unsigned arithmetic with the mask below gives the right 16-bit result for either
                // sign without sign extension. A stored 0xFFFE, which is -2, plus 5 makes 0x10003
                // and is written back as 3. A sum outside the 16-bit range wraps.
                const uint32_t moved =
                    JX::Endian::big_get(position + 2 * c, 2) + static_cast<uint32_t>(change);
                JX::Endian::big_put(position + 2 * c, moved & 0xFFFF, 2);
            }
        }
    }
    // The graphics processor reads main memory, not the CPU's data cache, so the changed vertices
    // have to be written back before they are drawn. This variant does not wait for the write-back
    // to finish.
    DCStoreRangeNoSync(vertices, mdf::kVertexSize * h.vertexCount);
}

}  // namespace

// Picks which of the three light sets DrawCharModel reads. Set 0 is filled from the stage light,
// sets 1 and 2 from the screen light in SetupCelShading. An active front end wins over the shader,
// so there even the trainer shader gets set 2.
int cNGCGraphicsMan::SelectCelShading(int shader) const {
    if (mFrontEndActive) {
        return 2;
    }
    return shader == kShaderTrainer ? 1 : 0;
}

// Refreshes the colours, directions and ramp textures that DrawCharModel reads later. A light
// whose callback is unset or returns false leaves its set as it was, so earlier values stay in
// use. Stage -1 skips the stage light but still updates the screen light.
void cNGCGraphicsMan::SetupCelShading(int stage) {
    tCelLight light{};
    if (stage != -1 && mCelStageLight != nullptr && mCelStageLight(light)) {
        for (int c = 0; c < 3; ++c) {
            mCelColours[0][c] = shell::ColourByte(light.colour[c]);
        }
        mCelColours[0][3] = 255;
        mCelDirections[0] = light.direction;
        // Ramp texture for stages without an entry of their own: stage 5 takes 18, while stage 2
        // falls through to 17.
        int slot = 17;
        switch (stage) {
            case 1:
                slot = 15;
                break;
            case 5:
                slot = 18;
                break;
            case 6:
                slot = 19;
                break;
            case 7:
                slot = 20;
                break;
            case 9:
                slot = 21;
                break;
            case 10:
                slot = 22;
                break;
            default:
                break;
        }
        mCelRampIds[0] = getEffectTexMap(slot);
    }
    t3Vector direction(0.0f, 0.0f, 0.0f);
    float level = 0.0f;
    if (mCelScreenLight != nullptr && mCelScreenLight(direction, level)) {
        // Only the set that SelectCelShading can choose in the present front-end state is written;
        // the other screen set keeps its old contents.
        const int set = mFrontEndActive ? 2 : 1;
        mCelDirections[set] = direction;
        const uint8_t v = ByteOf(level);
        // The level goes into all four components, alpha included, unlike the stage light, whose
        // alpha is fixed at 255.
        for (uint8_t& component : mCelColours[set]) {
            component = v;
        }
        mCelRampIds[set] = getEffectTexMap(kScreenRampTexture);
    }
}

// Morphs the vertices, then queues one lit element for each display-list pass in use, from pass 0
// upwards. It works directly on the current draw state without pushing it, so the textures, pixel
// test and sort fields set here are still in force on return.
void cNGCGraphicsMan::DrawCharModel(const tAnimModelRenderPart* part, int shader, bool gpuClock,
                                    float intensity, const t4Vector& tint) {
    if (cRenderToggles::m_DisableCharacters != 0 || part == nullptr || part->header == nullptr) {
        return;
    }
    const tMdfModelHeader& h = *part->header;
    ApplyMorphTargets(h);
    sDrawState& state = *CurrentDrawState();
    // Keeps the caller's depth test and switches only the alpha test off.
    SetPixelTest(static_cast<eGMDepthTestMode>(DS_GET(state, 1, ZTEST)), GM_ATEST_OFF, 20);

    const int set = SelectCelShading(shader);
    const t3Vector& d = mCelDirections[set];
    const t4mat& view = *GetView();
    // Takes the light vector into view space as a point, not a direction: the view's translation
    // row is added, so the result depends on where the camera is.
    float lightPosition[3];
    for (int c = 0; c < 3; ++c) {
        lightPosition[c] =
            d.x * view.m[0][c] + d.y * view.m[1][c] + d.z * view.m[2][c] + view.m[3][c];
    }
    const bool sorted =
        (shader != kShaderPlayerQOX && shader != kShaderPlayerQOXReflection) || mFrontEndActive;
    uint32_t passes = 0;
    // Gathers the passes present as bits, so lists in passes 0 and 2 give 5. The loop below then
    // skips empty passes and queues just one element for a pass however many lists share it.
    for (int32_t k = 0; k < h.displayListCount; ++k) {
        passes |= 1u << h.displayLists[k].Pass();
    }
    // Must be read before the loop, which overwrites this same field on each pass.
    const auto callerKey = static_cast<int32_t>(DS_GET(state, 2, ALPHASORTKEY));
    const int32_t clock = gpuClock ? static_cast<int32_t>(cNGCSyncMan::mNumGPUFrame)
                                   : static_cast<int32_t>(mGameFrame);
    const float t = static_cast<float>(clock);
    const float glitterScale = gpuClock ? 6.0f : 3.0f;
    // Maps the tint's w to one of eight ramp rows, in reverse: 1 gives row 0 and 0 gives row 7.
    // The clamp keeps values of w outside 0 to 1 within the table.
    const int rampRow = std::clamp(Trunc(7.0f * (1.0f - tint.w)), 0, 7);
    const int glitter = getEffectTexMap(kGlitterEffectTexture);

    for (int p = 0; p < 8; ++p) {
        if ((passes & (1u << p)) == 0) {
            continue;
        }
        if (sorted) {
            DS_SET(state, 1, ASORT, 3u);
            DS_SET(state, 2, ALPHASORTKEY, static_cast<uint32_t>(std::max(callerKey, 0)));
        } else if (p == 0) {
            DS_SET(state, 1, ASORT, 1u);
            DS_SET(state, 2, ALPHASORTKEY, 0u);
        } else {
            DS_SET(state, 1, ASORT, 3u);
            // Later passes get lower keys than the caller's: from 40, pass 1 gets 39 and pass 2
            // gets 38. The floor of zero matters because the field is unsigned and a negative key
            // would turn into a very large one.
            DS_SET(state, 2, ALPHASORTKEY, static_cast<uint32_t>(std::max(callerKey - p, 0)));
        }
        auto* element = tDeferredElement::New<tCharacterLitElement>();
        // When no element can be had the remaining passes are dropped; those already queued stay
        // queued.
        if (element == nullptr) {
            return;
        }
        SetTexture(glitter, 0);
        SetTexture(glitter, 6);
        // The clamp bits take two positions per texture slot, so slot 6 is reached by a shift of
        // 12.
        state.words[0] &= ~(DS_CLAMP_MASKf << (2 * 6));  // the glitter repeats
        gDeferMan.FillHeader(*element, shader, -1);
        // The element keeps the header's address and the part's pointers, not the data behind
        // them, so these must stay valid until the element has been drawn.
        element->mHeader = &h;
        element->mMatrixBase = part->matrixBase;
        // A missing stride falls back to 2, the value BlendedMatrixStride gives outside a capture.
        element->mMatrixStride = part->matrixStride > 0 ? part->matrixStride : 2;
        element->mMatrixIndices = part->matrixIndexList;
        element->mTextureTable = part->textureTable;
        element->mPass = p;
        element->mTextureScroll[0] = part->textureOffset[0];
        element->mTextureScroll[1] = part->textureOffset[1];
        element->mTextureVariant = part->kindValue;
        element->mGlitterTexture = glitter;
        element->mGlitterScale = glitterScale;
        // Both glitter layers drift linearly with the clock and in opposing directions. At clock
        // 250 the first has moved by -1.1 and 1.15, the second by 1.1666 and -1.1.
        element->mGlitterOffset1 = t2Vector{-1.1f * t / 250.0f, 1.15f * t / 250.0f};
        element->mGlitterOffset2 = t2Vector{1.1666f * t / 250.0f, -1.1f * t / 250.0f};
        std::copy_n(lightPosition, 3, element->mLightPosition);
        element->mIntensity = intensity;
        element->mTint = tint;
        element->mRampTexture = mCelRampIds[set];
        element->mRampRow = static_cast<uint8_t>(rampRow);
        element->mBaseColour = GXColor{mCelColours[set][0], mCelColours[set][1],
                                       mCelColours[set][2], mCelColours[set][3]};
        if (shader == kShaderPlayerQOXReflection) {
            element->mReflectionColour =
                GXColor{shell::ColourByte(mRenderSettings[kReflectRed][12]),
                        shell::ColourByte(mRenderSettings[kReflectGreen][12]),
                        shell::ColourByte(mRenderSettings[kReflectBlue][12]), 255};
        }
        gDeferMan.Queue(*element);
    }
}

// Queues a single element for the whole part, with no split into passes. It applies no morph
// targets itself and refers to the header's vertices as the last morph left them. The negated test
// also turns away a NaN intensity.
void cNGCGraphicsMan::DrawCharShadowModel(const tAnimModelRenderPart* part, float intensity) {
    if (!(intensity > 0.0f) || part == nullptr || part->header == nullptr) {
        return;
    }
    auto* element = tDeferredElement::New<tCharacterShadowElement>();
    if (element == nullptr) {
        return;
    }
    gDeferMan.FillHeader(*element, 0, -1);
    // Set after FillHeader so that it replaces any texture state index the header was given.
    element->mTextureStateIdx = 0xFFFF;
    element->mHeader = part->header;
    element->mMatrixBase = part->matrixBase;
    element->mMatrixStride = part->matrixStride > 0 ? part->matrixStride : 2;
    const uint8_t i = shell::ColourByte(intensity);
    element->mShadowColour = GXColor{i, i, i, i};
    element->mMatrixIndices = part->matrixIndexList;
    gDeferMan.Queue(*element);
}

// ---------------------------------------------------------------------------
// World instances

namespace {

constexpr int kShaderTEX = 2;
constexpr int kShaderModel = 8;
constexpr int kShaderModelEnvMapped = 11;
constexpr int kShaderModelIncidence = 12;
constexpr uint32_t kGroupForceBlend = 0x8;
constexpr uint32_t kGroupBothFaces = 0x10;
constexpr int kUnfoggedLayer = 2;
// A row is four floats, 16 bytes, so this is the texture buffer's capacity in rows.
constexpr int kTextureRows = static_cast<int>(cNGCGraphicsMan::kTextureBufferBytes / 16);

// True for zero, negative and NaN fades, so a broken value hides the instance.
bool FadeHides(float fade) {
    return !(fade > 0.0f);
}

// Takes `rows` rows of the frame's texture-matrix array; -1 when it is full.
int ReserveTextureRows(int rows) {
    // With room for 100 rows and 2 requested, a next row of 98 is accepted and takes 98 and 99,
    // while 99 is refused. A refusal leaves the counter alone, so a smaller request may still
    // succeed.
    if (gMtxCache.mTextures == nullptr || gMtxCache.mNextTextureRow > kTextureRows - rows) {
        return -1;
    }
    const int row = gMtxCache.mNextTextureRow;
    gMtxCache.mNextTextureRow += rows;
    return row;
}

// The comparison is exact: a matrix that is off by a rounding error counts as not identity and
// takes the longer path in RenderModel.
bool IsIdentity(const float m[4][4]) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (m[r][c] != (r == c ? 1.0f : 0.0f)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// Writes the material's textures, blending, sorting and shader into the current draw state. The
// result is the lighting mode, 1 plain, 2 reflective or 3 incidence, and 0 means the group must
// not be drawn. The state may already have been changed when 0 comes back, so the caller has to
// push it beforehand, as RenderModel does.
int cNGCGraphicsMan::SetMaterialState(const tInstanceRecord* instance,
                                      const tMaterialRecord* material, float /*depth*/,
                                      int /*unused*/, int forceBlend) {
    if (instance == nullptr || material == nullptr) {
        return 0;
    }
    sDrawState& state = *CurrentDrawState();
    const uint32_t flags = material->m_flags;
    SetTexture(material->m_textureIds[0], 0);
    SetTexture(material->m_textureIds[1], 1);

    float u = 0.0f;
    float v = 0.0f;
    if ((flags & kMaterialAnimated) != 0) {
        state.words[0] &= ~DS_CLAMP_MASKf;    // the texture repeats as it scrolls
        const float* a = material->m_values;  // amplitude u, v, period u, v, speed u, v
        // Time in seconds at 60 game frames per second. At frame 30, t is 0.5; with speed 0.5,
        // amplitude 0.1 and period 2 the offset is 0.25 plus 0.1 × sin(π/2), about 0.35.
        const float t = static_cast<float>(mGameFrame) / 60.0f;
        constexpr float kTwoPi = 6.28318530718f;
        u = t * a[4];
        v = t * a[5];
        // A period of zero or less means no oscillation, which also avoids dividing by zero.
        if (a[2] > 0.0f) {
            u += a[0] * FastSin(kTwoPi * t / a[2]);
        }
        if (a[3] > 0.0f) {
            v += a[1] * FastSin(kTwoPi * t / a[3]);
        }
    }
    const int row = ReserveTextureRows(2);
    if (row >= 0) {
        float* rows = gMtxCache.mTextures + 4 * static_cast<size_t>(row);
        // Two rows of a texture matrix that leave the coordinates as they are and add u and v. A
        // material without animation still takes two rows, with both offsets at zero.
        const float scroll[8] = {1.0f, 0.0f, 0.0f, u, 0.0f, 1.0f, 0.0f, v};
        std::copy_n(scroll, 8, rows);
    }
    // When the array is full the draw goes on with row 0 instead of being dropped.
    SetTextureMatrix(static_cast<int16_t>(row >= 0 ? row : 0), 0);

    const tModelRecord* model = instance->m_model;
    // Unfogged models take a fixed state and leave early. Their textures and scrolling above still
    // apply, but blending, cut-out, additive, reflective and incidence flags and the instance's
    // fade have no say in it.
    if (model != nullptr && (model->m_flags & kModelUnfogged) != 0) {
        if (cRenderToggles::m_DisableNonFoggableMeshes != 0) {
            return 0;
        }
        DS_SET(state, 1, ABLEND, 1u);
        SetPixelTest(GM_ZTEST_LEQUAL, GM_ATEST_OFF, 20);
        DS_SET(state, 1, ASORT, 1u);
        DS_SET(state, 2, ALPHASORTKEY, 1000u);
        DS_SET(state, 2, LAYER, static_cast<uint32_t>(kUnfoggedLayer));
        DS_SET(state, 1, ZWRITE, 0u);
        DS_SET(state, 0, SHADER, static_cast<uint32_t>(kShaderTEX));
        return 1;
    }

    const float fade = instance->m_visibility;
    const bool blended = (flags & kMaterialBlended) != 0 || forceBlend != 0 || fade < 1.0f;
    const bool cutOut = (flags & kMaterialCutOut) != 0;
    const bool additive = (flags & kMaterialAdditive) != 0;
    if (blended) {
        // A fading instance needs the threshold at 0. At a fade of 0.05 even an opaque texel has
        // an alpha near 13 of 255, and the usual threshold of 20 would make the mesh vanish before
        // the fade ends.
        SetPixelTest(GM_ZTEST_LEQUAL, GM_ATEST_GREATER, fade < 1.0f ? 0u : 20u);
    } else if (cutOut) {
        SetPixelTest(GM_ZTEST_LEQUAL, GM_ATEST_GREATER, 64);
    } else {
        SetPixelTest(GM_ZTEST_LEQUAL, GM_ATEST_OFF, 20);
    }
    bool drawn = true;
    if (additive) {
        drawn = cRenderToggles::m_DisableAdditiveMeshes == 0;
        DS_SET(state, 2, LAYER, static_cast<uint32_t>(mAdditiveLayer));
        DS_SET(state, 1, ZWRITE, 0u);
    } else {
        DS_SET(state, 2, LAYER, static_cast<uint32_t>(GM_LAYER_WORLD));
    }
    // Four cases: 7 for blended and additive, 5 for blended alone, 2 for additive alone and 1 for
    // neither. A fade below 1 counts as blended, so a fading additive material moves from 2 to 7.
    DS_SET(state, 1, ABLEND, blended ? (additive ? 7u : 5u) : (additive ? 2u : 1u));
    if (blended || additive) {
        DS_SET(state, 1, ASORT, 3u);
        DS_SET(state, 2, ALPHASORTKEY, 70u);
    } else {
        DS_SET(state, 1, ASORT, cutOut ? 2u : 1u);
        DS_SET(state, 2, ALPHASORTKEY, 40u);
    }
    int mode = 1;
    int shader = kShaderModel;
    // Incidence is tested first and wins when a material carries both flags; the third texture is
    // then not set.
    if ((flags & kMaterialIncidence) != 0) {
        mode = 3;
        shader = kShaderModelIncidence;
        drawn = drawn && cRenderToggles::m_DisableIncidenceMeshes == 0;
    } else if ((flags & kMaterialReflective) != 0) {
        mode = 2;
        shader = kShaderModelEnvMapped;
        SetTexture(material->m_textureIds[2], 2);
        state.words[0] |= DS_CLAMP_MASKf << (2 * 2);
        drawn = drawn && cRenderToggles::m_DisableReflectiveMeshes == 0;
    } else {
        drawn = drawn && cRenderToggles::m_DisableNormalMeshes == 0;
    }
    DS_SET(state, 0, SHADER, static_cast<uint32_t>(shader));
    return drawn ? mode : 0;
}

// Draws the instance with its own materials and world matrix at full alpha.
void cNGCGraphicsMan::RenderModel(const tInstanceRecord* instance, const t4Matrix* partMatrices,
                                  const t4Matrix* textureMatrix, int unused) {
    if (instance == nullptr) {
        return;
    }
    RenderModel(instance, instance->m_materialBlock, instance->m_matrix, 1.0f, partMatrices,
                textureMatrix, unused);
}

// Writes one model-view matrix per part into the cache and queues one element per drawable mesh
// group. Given part matrices replace the model's own hierarchy and must number at least as many as
// the model's parts, since they are indexed by part.
void cNGCGraphicsMan::RenderModel(const tInstanceRecord* instance,
                                  const tMaterialBlockRecord* materials, const t4Matrix& world,
                                  float alpha, const t4Matrix* partMatrices,
                                  const t4Matrix* textureMatrix, int /*unused*/) {
    if (instance == nullptr || FadeHides(instance->m_visibility) || instance->m_model == nullptr) {
        return;
    }
    const tModelRecord& model = *instance->m_model;
    const size_t partCount = model.m_parts.size();
    if (partCount == 0) {
        return;
    }
    // A single part with an identity matrix needs no hierarchy and uses the world matrix directly.
    // Two or more parts always build one, unless the caller brings part matrices.
    const bool hierarchy =
        partMatrices == nullptr && (partCount >= 2 || (!model.m_parts[0].m_identity &&
                                                       !IsIdentity(model.m_parts[0].m_matrix)));
    // One cache entry per part, all or none.
    const int first = gMtxCache.mNextPosition;
    if (gMtxCache.mPositions == nullptr ||
        static_cast<uint64_t>(first) + partCount > gMtxCache.mPositionCapacity) {
        return;
    }
    // Parts without a mesh get an entry too, so a part's entry is simply first + p: with first at
    // 20, part 3 uses 23.
    gMtxCache.mNextPosition += static_cast<int>(partCount);
    float gxView[3][4];
    CurrentGxView(*this, gxView);
    t4mat view = t4mat::Identity;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            view.m[c][r] = gxView[r][c];
        }
    }

    // Paired with the pop at the end. The code between leaves its loops only by continue or break,
    // and a return added there would have to pop first.
    PushDrawState();
    int16_t textureRow = 0;
    if (textureMatrix != nullptr) {
        const int row = ReserveTextureRows(3);
        if (row >= 0) {
            ToGxMatrix(*textureMatrix, reinterpret_cast<MtxPtr>(gMtxCache.mTextures +
                                                                4 * static_cast<size_t>(row)));
            textureRow = static_cast<int16_t>(row);
        }
    }
    SetTextureMatrix(textureRow, 0);

    const float scale = instance->m_scale;
    const float fade = instance->m_visibility;
    // Every part's matrix stays for its children (the whole model, however
    // many parts it has).
    std::vector<t4mat> hierarchyMatrices(hierarchy ? partCount : 0);
    for (size_t p = 0; p < partCount; ++p) {
        const tModelPart& part = model.m_parts[p];
        t4mat modelMatrix = world;
        if (hierarchy) {
            t4mat local = t4mat::Identity;
            if (!part.m_identity) {
                for (int r = 0; r < 4; ++r) {
                    for (int c = 0; c < 4; ++c) {
                        local.m[r][c] = part.m_matrix[r][c];
                    }
                }
            }
            // Only the offset is scaled here; the axes are scaled once, on the final matrix. At
            // scale 2 an offset of 3 becomes 6 and a vertex at 1 goes to 2. Scaling the axes here
            // as well would make children inherit the scale again at each level.
            for (int c = 0; c < 3; ++c) {
                local.m[3][c] *= scale;
            }
            // Parents come first; a part naming itself or a later part as
            // its parent is taken as a root.
            const int32_t parent = part.m_parent;
            hierarchyMatrices[p] =
                parent >= 0 && static_cast<size_t>(parent) < p
                    ? skeleton::Multiply(local, hierarchyMatrices[static_cast<size_t>(parent)])
                    : local;
            // Matrices apply from left to right: the part's chain up to its root first, then the
            // world, and the view further down.
            modelMatrix = skeleton::Multiply(hierarchyMatrices[p], world);
        } else if (partMatrices != nullptr) {
            modelMatrix = skeleton::Multiply(partMatrices[p], world);
        }
        const tMeshRecord* mesh =
            part.m_mesh >= 0 && static_cast<size_t>(part.m_mesh) < model.m_meshes.size()
                ? &model.m_meshes[static_cast<size_t>(part.m_mesh)]
                : nullptr;
        // This skip has to follow the hierarchy step, because a part without a mesh can still be
        // the parent of later ones.
        if (mesh == nullptr || mesh->m_groups.empty()) {
            continue;
        }
        t4mat modelView = skeleton::Multiply(modelMatrix, view);
        // Scales the three axis rows and leaves row 3, the position, untouched, so the mesh grows
        // about the part's own origin.
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 4; ++c) {
                modelView.m[r][c] *= scale;
            }
        }
        const int entry = first + static_cast<int>(p);
        ToGxMatrix(modelView, reinterpret_cast<MtxPtr>(gMtxCache.mPositions +
                                                       12 * static_cast<size_t>(entry)));
        const float depth = -modelView.m[3][2];
        for (const tMeshGroup& group : mesh->m_groups) {
            const tMaterialRecord* material =
                materials != nullptr && group.m_material >= 0 &&
                        static_cast<size_t>(group.m_material) < materials->m_records.size()
                    ? materials->m_records[static_cast<size_t>(group.m_material)]
                    : nullptr;
            // Drops a group whose material index is out of range or empty, or whose display list
            // does not lie wholly within the model's data.
            if (material == nullptr || group.m_displayListSize == 0 ||
                !model.m_displayData.has(group.m_displayListOffset, group.m_displayListSize)) {
                continue;
            }
            const int force =
                ((static_cast<uint32_t>(group.m_flags) & kGroupForceBlend) != 0 || alpha < 1.0f)
                    ? 1
                    : 0;
            // The draw state carries over from group to group, so it is set anew for each one
            // before its element is filled.
            const int mode = SetMaterialState(instance, material, depth, 0, force);
            if (mode == 0) {
                continue;
            }
            SetCullingEnabled((static_cast<uint32_t>(group.m_flags) & kGroupBothFaces) == 0);
            auto* element = tDeferredElement::New<tModelElement>();
            if (element == nullptr) {
                // Leaves only this part's groups; the loop goes on to the next part, and the pop
                // is still reached.
                break;
            }
            const sDrawState& state = *CurrentDrawState();
            gDeferMan.FillHeader(*element, static_cast<int>(DS_GET(state, 0, SHADER)), -1);
            element->mMatrixIdx = static_cast<int16_t>(entry);
            element->mPositions = model.m_positions.data;
            element->mTexCoords = model.m_texCoords.data;
            element->mList = model.m_displayData.data + group.m_displayListOffset;
            element->mListSize = group.m_displayListSize;
            // Visibility and the caller's alpha multiply: 0.5 and 0.5 give 0.25. Either one below
            // 1 selects blending, the first inside SetMaterialState and the second through the
            // force argument.
            element->mAlpha = fade * alpha;
            element->mLighting = static_cast<int8_t>(mode);
            gDeferMan.Queue(*element);
        }
    }
    PopDrawState();
}
