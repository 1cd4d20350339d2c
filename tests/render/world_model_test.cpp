// Drawing world instances: the draw state each material kind takes, the
// texture scroll, and the model elements RenderModel queues with their
// matrices.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "render/DeferMan.h"
#include "render/RenderElements.h"
#include "render/RenderToggles.h"
#include "render/Viewport.h"
#include "render/ngc_graphics_man.h"
#include "render_fixture.h"
#include "support/queue_probe.h"
#include "world_scenes.h"

namespace {

using renderscene::WorldSquareModel;

// Hides the shared helper of the same name to add an identity view, so the matrices the tests
// expect depend on the model alone. The inner lambda holds `body` by reference, so it has to run
// before this function returns.
void WithManager(const std::function<void(cNGCGraphicsMan&)>& body) {
    render_test::WithManager([&body](cNGCGraphicsMan& man) {
        man.IdentityView();
        body(man);
    });
}

// Vectors are rows here, so the translation sits in the last row of the matrix and not in the last
// column.
t4Matrix Translation(float x, float y, float z) {
    t4Matrix m = t4mat::Identity;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// The row-vector matrix back from a cache entry (GX 3 × 4 form).
t4Matrix CacheMatrix(int entry) {
    // An entry is 12 floats, three rows of four. Reading it transposes it: float 7, row 1 and
    // column 3, becomes m[3][1], the y translation. The fourth column is not stored and stays that
    // of the identity.
    const float* at = gMtxCache.mPositions + 12 * entry;
    t4Matrix m = t4mat::Identity;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            m.m[c][r] = at[4 * r + c];
        }
    }
    return m;
}

// What the identity view makes of a model matrix: the cache's GX form
// negates depth.
t4Matrix WithIdentityView(t4Matrix m) {
    // The depth column is negated in all four rows, the translation included, so a model at z =
    // -50 is expected at +50 in the cache.
    for (int r = 0; r < 4; ++r) {
        m.m[r][2] = -m.m[r][2];
    }
    return m;
}

// Only the first three columns are compared, because the cache form has no fourth one.
void ExpectMatrixNear(const t4Matrix& got, const t4Matrix& want, const char* what) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(got.m[r][c], want.m[r][c], 1e-4f) << what << " [" << r << "][" << c << "]";
        }
    }
}

// The draw state fields are copies, but `element` still points at the queue's own object, so a
// list taken before gDeferMan.Reset() should not be used after it.
struct Queued {
    int layer;
    const tModelElement* element;
    uint32_t asort, key, ablend, atest, ref, zwrite, cull, shader;
};

// Collects the queued model elements by layer and then by place in the layer. It reads the queue
// without drawing it, so a test can look at the states that a draw would use.
std::vector<Queued> QueuedModels() {
    std::vector<Queued> out;
    for (int layer = 0; layer < cDeferMan::kLayerCount; ++layer) {
        for (int i = 0; i < gDeferMan.LayerCount(layer); ++i) {
            // Layers can hold other kinds of element. The cast gives null for those and they are
            // skipped, so the counts in the tests are of model elements only.
            const auto* element =
                dynamic_cast<const tModelElement*>(gDeferMan.Layer(layer)[i].element);
            if (element == nullptr) {
                continue;
            }
            // An element keeps only the index of its draw state. The fields are unpacked from the
            // shared entry, and the number in each DS_GET names the word that holds the field.
            const sDrawState& s = gDrawStateMan.Entry(element->mDrawStateIdx);
            out.push_back({layer, element, DS_GET(s, 1, ASORT), DS_GET(s, 2, ALPHASORTKEY),
                           DS_GET(s, 1, ABLEND), DS_GET(s, 1, ATEST), DS_GET(s, 1, ATESTREF),
                           DS_GET(s, 1, ZWRITE), DS_GET(s, 0, CULL), DS_GET(s, 0, SHADER)});
        }
    }
    return out;
}

// The fields up to `force` are the input, and those from `mode` on are what SetMaterialState must
// return or leave in the draw state.
struct MaterialCase {
    const char* name;
    uint32_t materialFlags;
    uint32_t modelFlags;
    float fade;
    int force;
    int mode;
    uint32_t layer, asort, key, ablend, atest, ref, shader;
};

TEST(WorldModelDraw, EachMaterialKindTakesItsDrawState) {
    // The rows also fix which rule wins. Blending beats cut-out, so the alpha reference is 20 and
    // not 64; incidence beats reflective, giving mode 3 and shader 12; and an unfogged model
    // ignores material flags, fade and force alike and stays opaque on layer 2 with key 1000.
    const MaterialCase cases[] = {
        {"plain", 0, 0, 1.0f, 0, 1, 3, 1, 40, 1, 0, 20, 8},
        {"cut-out", kMaterialCutOut, 0, 1.0f, 0, 1, 3, 2, 40, 1, 3, 64, 8},
        {"blended", kMaterialBlended, 0, 1.0f, 0, 1, 3, 3, 70, 5, 3, 20, 8},
        {"blended cut-out", kMaterialBlended | kMaterialCutOut, 0, 1.0f, 0, 1, 3, 3, 70, 5, 3, 20,
         8},
        {"forced", 0, 0, 1.0f, 1, 1, 3, 3, 70, 5, 3, 20, 8},
        {"faded", 0, 0, 0.5f, 0, 1, 3, 3, 70, 5, 3, 0, 8},
        {"additive", kMaterialAdditive, 0, 1.0f, 0, 1, 7, 3, 70, 2, 0, 20, 8},
        {"blended additive", kMaterialAdditive | kMaterialBlended, 0, 1.0f, 0, 1, 7, 3, 70, 7, 3,
         20, 8},
        {"incidence", kMaterialIncidence, 0, 1.0f, 0, 3, 3, 1, 40, 1, 0, 20, 12},
        {"incidence over reflective", kMaterialIncidence | 0x400000, 0, 1.0f, 0, 3, 3, 1, 40, 1, 0,
         20, 12},
        {"reflective low bit", 0x200000, 0, 1.0f, 0, 2, 3, 1, 40, 1, 0, 20, 11},
        {"reflective high bit", 0x400000, 0, 1.0f, 0, 2, 3, 1, 40, 1, 0, 20, 11},
        {"unfogged", kMaterialBlended | kMaterialAdditive, kModelUnfogged, 0.5f, 1, 1, 2, 1, 1000,
         1, 0, 20, 2},
    };
    WithManager([&](cNGCGraphicsMan& man) {
        for (const MaterialCase& c : cases) {
            WorldSquareModel model(1, 10.0f, c.modelFlags);
            model.m_instance.m_visibility = c.fade;
            tMaterialRecord material;
            material.m_flags = c.materialFlags;
            material.m_textureIds[0] = 5;
            material.m_textureIds[1] = 6;
            material.m_textureIds[2] = 7;
            // Each case works on a pushed state and pops it at the end, so the textures and flags
            // of one row can't carry over into the next.
            man.PushDrawState();
            sDrawState& state = *man.CurrentDrawState();
            DS_SET(state, 1, ZWRITE, 1u);  // the caller's depth writes off
            const int mode = man.SetMaterialState(&model.m_instance, &material, 0.0f, 0, c.force);
            EXPECT_EQ(mode, c.mode) << c.name;
            EXPECT_EQ(DS_GET(state, 2, LAYER), c.layer) << c.name;
            EXPECT_EQ(DS_GET(state, 1, ASORT), c.asort) << c.name;
            EXPECT_EQ(DS_GET(state, 2, ALPHASORTKEY), c.key) << c.name;
            EXPECT_EQ(DS_GET(state, 1, ABLEND), c.ablend) << c.name;
            EXPECT_EQ(DS_GET(state, 1, ATEST), c.atest) << c.name;
            EXPECT_EQ(DS_GET(state, 1, ATESTREF), c.ref) << c.name;
            EXPECT_EQ(DS_GET(state, 1, ZTEST), uint32_t{GM_ZTEST_LEQUAL}) << c.name;
            EXPECT_EQ(DS_GET(state, 0, SHADER), c.shader) << c.name;
            // In this field 1 means that depth writes are off. A material on layer 3 must keep the
            // caller's 1, while layers 7 and 2 overwrite it with 0.
            const bool writesDepth = c.layer != 3;  // additive and unfogged turn writes on
            EXPECT_EQ(DS_GET(state, 1, ZWRITE), writesDepth ? 0u : 1u) << c.name;
            EXPECT_EQ(state.tex.TexId(0), 5) << c.name;
            EXPECT_EQ(state.tex.TexId(1), 6) << c.name;
            // Only the reflective mode binds the third texture. In the other modes the slot must
            // read 0xFFFF, its value for no texture, although the material names texture 7.
            EXPECT_EQ(state.tex.TexId(2), c.mode == 2 ? 7 : 0xFFFF) << c.name;
            man.PopDrawState();
        }
    });
}

TEST(WorldModelDraw, TogglesHideTheirKindOnly) {
    struct ToggleCase {
        int32_t* toggle;
        uint32_t hidden;
        uint32_t modelFlags;
        uint32_t shown;
    };
    // Each row gives a toggle, the material and model flags it must hide, and a material of
    // another kind that must still be drawn. In the last row the two materials are the same and
    // only the model flag tells them apart.
    const ToggleCase cases[] = {
        {&cRenderToggles::m_DisableNormalMeshes, 0, 0, kMaterialIncidence},
        {&cRenderToggles::m_DisableAdditiveMeshes, kMaterialAdditive, 0, 0},
        {&cRenderToggles::m_DisableIncidenceMeshes, kMaterialIncidence, 0, 0x200000},
        {&cRenderToggles::m_DisableReflectiveMeshes, 0x400000, 0, 0},
        {&cRenderToggles::m_DisableNonFoggableMeshes, 0, kModelUnfogged, 0},
    };
    WithManager([&](cNGCGraphicsMan& man) {
        for (const ToggleCase& c : cases) {
            WorldSquareModel hiddenModel(1, 10.0f, c.modelFlags);
            WorldSquareModel shownModel(1, 10.0f, 0);
            tMaterialRecord hidden;
            hidden.m_flags = c.hidden;
            tMaterialRecord shown;
            shown.m_flags = c.shown;
            *c.toggle = 1;
            man.PushDrawState();
            // A hidden kind is reported as mode 0. These are EXPECT and not ASSERT checks so that
            // a failing case still reaches the line that clears the toggle, which is static and
            // would otherwise stay set for later tests.
            EXPECT_EQ(man.SetMaterialState(&hiddenModel.m_instance, &hidden, 0.0f, 0, 0), 0);
            EXPECT_NE(man.SetMaterialState(&shownModel.m_instance, &shown, 0.0f, 0, 0), 0);
            man.PopDrawState();
            *c.toggle = 0;
        }
    });
}

TEST(WorldModelDraw, ScrollingCoordinatesFollowTheGameClock) {
    WithManager([](cNGCGraphicsMan& man) {
        WorldSquareModel model(1, 10.0f);
        tMaterialRecord material;
        material.m_flags = kMaterialAnimated;
        // amplitude u, v; period u, v; speed u, v
        const float values[6] = {0.0f, 0.25f, 0.0f, 2.0f, 0.5f, 0.0f};
        std::copy_n(values, 6, material.m_values);
        // The clock counts 60 frames to the second, so 90 frames are 1.5 s.
        man.mGameFrame = 90;  // t = 1.5 s
        man.PushDrawState();
        sDrawState& state = *man.CurrentDrawState();
        // The clamp bits are set first so that the check below shows the call clearing them. With
        // clamping, a scrolled texture would smear its edge instead of wrapping round.
        state.words[0] |= DS_CLAMP_MASKf;
        man.SetMaterialState(&model.m_instance, &material, 0.0f, 0, 0);
        EXPECT_EQ(state.words[0] & DS_CLAMP_MASKf, 0u) << "a scrolling texture repeats";
        const int row = state.tex.TexMtx(0);
        // The row is used as an index into the matrix cache just below, so a value before the
        // first texture row has to stop the test here.
        ASSERT_GE(row, cMtxCache::kFirstTextureRow);
        const float* m = gMtxCache.mTextures + 4 * row;
        // A row is four floats, so m[3] is the u offset. The u wave has amplitude 0 and period 0,
        // and the result must still be plain speed times time, not a NaN from the zero period.
        EXPECT_NEAR(m[3], 0.75f, 1e-5f);   // 1.5 × 0.5
        // sin(1.5 * pi) is -1, so the v offset is the whole amplitude, downwards. The tolerance is
        // wider than for u because the sine is approximate.
        EXPECT_NEAR(m[7], -0.25f, 2e-3f);  // 0.25 × sin(2π × 1.5 / 2), the fast sine
        EXPECT_EQ(m[0], 1.0f);
        EXPECT_EQ(m[5], 1.0f);
        // Without the flag the matrix is a fresh identity in the next rows.
        material.m_flags = 0;
        man.SetMaterialState(&model.m_instance, &material, 0.0f, 0, 0);
        // A texture matrix takes two rows, one for u and one for v, so the next one starts two
        // rows on. The first is left in place for elements that already refer to it.
        EXPECT_EQ(state.tex.TexMtx(0), row + 2);
        EXPECT_EQ(gMtxCache.mTextures[4 * (row + 2) + 3], 0.0f);
        EXPECT_EQ(gMtxCache.mTextures[4 * (row + 2) + 7], 0.0f);
        man.PopDrawState();
    });
}

TEST(WorldModelDraw, FadeHidesOrBlendsEveryGroup) {
    WithManager([](cNGCGraphicsMan& man) {
        WorldSquareModel model(2, 10.0f);
        model.m_materials[1].m_flags = kMaterialCutOut;
        model.link();
        // Two roots: each part is its own group.
        for (float fade : {0.0f, -1.0f, std::nanf("")}) {
            // A NaN fails each ordered comparison, so a check such as `fade <= 0` would let it
            // through. The test requires it to hide the model just as 0 and -1 do.
            model.m_instance.m_visibility = fade;
            man.RenderModel(&model.m_instance, nullptr, nullptr, 0);
            EXPECT_TRUE(QueuedModels().empty()) << "fade " << fade;
        }
        // One of the two materials is plain and the other a cut-out. Half a fade must send both
        // through the same blended state, so the loop expects the same values for each.
        model.m_instance.m_visibility = 0.5f;
        man.RenderModel(&model.m_instance, nullptr, nullptr, 0);
        auto queued = QueuedModels();
        ASSERT_EQ(queued.size(), 2u) << support::DescribeQueue(gDeferMan);
        for (const Queued& q : queued) {
            EXPECT_EQ(q.layer, 3);
            EXPECT_EQ(q.asort, 3u);
            EXPECT_EQ(q.key, 70u);
            EXPECT_EQ(q.ref, 0u);
            EXPECT_FLOAT_EQ(q.element->mAlpha, 0.5f);
        }
        // The caller's alpha below 1 blends too and multiplies the fade.
        gDeferMan.Reset();
        model.m_instance.m_visibility = 1.0f;
        // This longer form takes the material block, the world matrix and an alpha from the
        // caller. The product 1.0 * 0.5 gives the same element alpha as the fade did above.
        man.RenderModel(&model.m_instance, model.m_instance.m_materialBlock, t4mat::Identity, 0.5f,
                        nullptr, nullptr, 0);
        queued = QueuedModels();
        ASSERT_EQ(queued.size(), 2u);
        for (const Queued& q : queued) {
            EXPECT_EQ(q.key, 70u);
            // Here the two ways of fading differ: the instance's own fade lowers the alpha
            // reference to 0, while the caller's alpha leaves it at 20. The cut-out part gets 20
            // as well and not its 64, since blending wins.
            EXPECT_EQ(q.ref, 20u);
            EXPECT_FLOAT_EQ(q.element->mAlpha, 0.5f);
        }
    });
}

TEST(WorldModelDraw, KindsQueueOnTheirLayersWithTheirKeysAndFaces) {
    WithManager([](cNGCGraphicsMan& man) {
        WorldSquareModel model(4, 10.0f);
        model.m_materials[0].m_flags = kMaterialAdditive;
        model.m_materials[1].m_flags = kMaterialBlended;
        model.m_materials[2].m_flags = 0;
        model.m_materials[3].m_flags = 0;
        model.link();
        // These flags belong to the groups and not to the materials. Parts 2 and 3 have the same
        // plain material, so any difference between them below comes from the group.
        model.m_model.m_meshes[2].m_groups[0].m_flags = 0x10;  // both faces
        model.m_model.m_meshes[3].m_groups[0].m_flags = 0x8;   // forced blending
        man.RenderModel(&model.m_instance, nullptr, nullptr, 0);
        const auto queued = QueuedModels();
        ASSERT_EQ(queued.size(), 4u) << support::DescribeQueue(gDeferMan);
        int additive = 0;
        int blended = 0;
        int opaque = 0;
        // A model's matrices take consecutive cache entries, one for each part in order. The
        // lowest index among the elements is therefore part 0, and the distance from it is the
        // part number.
        int first = queued[0].element->mMatrixIdx;
        for (const Queued& q : queued) {
            first = std::min<int>(first, q.element->mMatrixIdx);
        }
        for (const Queued& q : queued) {
            const int part = q.element->mMatrixIdx - first;
            // A cull value of 0 draws both faces, which only the group with flag 0x10 asks for.
            EXPECT_EQ(q.cull, part == 2 ? 0u : 1u) << "part " << part;
            EXPECT_EQ(q.element->mLighting, 1);
            EXPECT_EQ(q.shader, 8u);
            EXPECT_EQ(q.element->mShader, 8);
            if (q.layer == 7) {
                ++additive;
                EXPECT_EQ(q.key, 70u);
                EXPECT_EQ(q.ablend, 2u);
            } else if (q.key == 70u) {
                ++blended;
                EXPECT_EQ(q.layer, 3);
                EXPECT_EQ(q.ablend, 5u);
            } else {
                ++opaque;
                EXPECT_EQ(q.layer, 3);
                EXPECT_EQ(q.key, 40u);
                // Part 3 has a plain material too, but its group flag 0x8 moved it to the blended
                // kind, so part 2 is the only one left with the opaque key.
                EXPECT_EQ(part, 2);
            }
        }
        EXPECT_EQ(additive, 1);
        EXPECT_EQ(blended, 2) << "the blended material and the forced group";
        EXPECT_EQ(opaque, 1);
        // Every element draws its own group's list over the model's arrays.
        for (const Queued& q : queued) {
            // The pointers themselves are compared: an element refers to the model's arrays and
            // does not copy them, so the model has to outlive the queue's use of it.
            EXPECT_EQ(q.element->mPositions, model.m_model.m_positions.data);
            EXPECT_EQ(q.element->mTexCoords, model.m_model.m_texCoords.data);
            EXPECT_EQ(q.element->mListSize, 32u);
            EXPECT_EQ(q.element->mList[0], kWorldQuadOpcode);
        }
    });
}

TEST(WorldModelDraw, PartMatricesComeFromTheWorldTheHierarchyOrTheCaller) {
    WithManager([](cNGCGraphicsMan& man) {
        const t4Matrix world = Translation(100.0f, 0.0f, -50.0f);
        // One part at the identity: the world matrix alone.
        {
            WorldSquareModel model(1, 10.0f);
            model.m_instance.m_scale = 3.0f;  // scales the model-view, not the world
            // The next free entry is noted before the draw because the new matrices are written
            // from there on.
            const int first = gMtxCache.mNextPosition;
            man.RenderModel(&model.m_instance, model.m_instance.m_materialBlock, world, 1.0f,
                            nullptr, nullptr, 0);
            EXPECT_EQ(gMtxCache.mNextPosition, first + 1);
            t4Matrix want = WithIdentityView(world);
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) {
                    // The scale goes into the upper three rows only. The translation keeps its 100
                    // and -50, so a scaled instance grows where it stands.
                    want.m[r][c] *= 3.0f;
                }
            }
            ExpectMatrixNear(CacheMatrix(first), want, "identity part");
        }
        // A parent and a child: the child's local translation is scaled by
        // the instance scale and follows its parent's.
        {
            WorldSquareModel model(2, 10.0f);
            model.m_instance.m_scale = 2.0f;
            tModelPart& parent = model.m_model.m_parts[0];
            tModelPart& child = model.m_model.m_parts[1];
            // While this flag is set the part counts as the identity, so it has to be cleared for
            // the matrix copied in below to have an effect.
            parent.m_identity = false;
            const t4Matrix p = Translation(10.0f, 0.0f, 0.0f);
            const t4Matrix c = Translation(0.0f, 5.0f, 0.0f);
            std::memcpy(parent.m_matrix, p.m, sizeof p.m);
            child.m_identity = false;
            child.m_parent = 0;
            std::memcpy(child.m_matrix, c.m, sizeof c.m);
            const int first = gMtxCache.mNextPosition;
            man.RenderModel(&model.m_instance, model.m_instance.m_materialBlock, world, 1.0f,
                            nullptr, nullptr, 0);
            EXPECT_EQ(gMtxCache.mNextPosition, first + 2);
            // The parent's 10 is doubled to 20 and added to the world's 100, which gives x = 120.
            // The child's 5 is doubled to y = 10.
            t4Matrix want = WithIdentityView(Translation(120.0f, 10.0f, -50.0f));
            for (int r = 0; r < 3; ++r) {
                for (int k = 0; k < 3; ++k) {
                    want.m[r][k] *= 2.0f;
                }
            }
            ExpectMatrixNear(CacheMatrix(first + 1), want, "child");
            // A parent that comes after its child is not there yet: a root.
            child.m_parent = 1;
            // Now part 0 names part 1, which comes later, and part 1 names itself. Parts are
            // worked out in order, so neither parent is ready; both count as roots and a loop in
            // the data can't hang or read a stale matrix.
            parent.m_parent = 1;
            const int again = gMtxCache.mNextPosition;
            man.RenderModel(&model.m_instance, model.m_instance.m_materialBlock, world, 1.0f,
                            nullptr, nullptr, 0);
            // As a root, part 0 keeps only its own translation: 10 * 2 + 100 = 120 in x, and
            // nothing from the child's y.
            t4Matrix root = WithIdentityView(Translation(120.0f, 0.0f, -50.0f));
            for (int r = 0; r < 3; ++r) {
                for (int k = 0; k < 3; ++k) {
                    root.m[r][k] *= 2.0f;
                }
            }
            ExpectMatrixNear(CacheMatrix(again), root, "parent named after it");
        }
        // The caller's part matrices replace the hierarchy.
        {
            WorldSquareModel model(2, 10.0f);
            // The given matrices are still followed by the world matrix: 1 + 100 = 101 and 3 - 50
            // = -47 for the first, -4 + 100 = 96 for the second.
            const t4Matrix given[2] = {Translation(1.0f, 2.0f, 3.0f),
                                       Translation(-4.0f, 0.0f, 0.0f)};
            const int first = gMtxCache.mNextPosition;
            man.RenderModel(&model.m_instance, model.m_instance.m_materialBlock, world, 1.0f, given,
                            nullptr, 0);
            ExpectMatrixNear(CacheMatrix(first), WithIdentityView(Translation(101, 2, -47)),
                             "given 0");
            ExpectMatrixNear(CacheMatrix(first + 1), WithIdentityView(Translation(96, 0, -50)),
                             "given 1");
        }
    });
}

TEST(WorldModelDraw, MissingPiecesDrawNothingInsteadOfReadingOutside) {
    WithManager([](cNGCGraphicsMan& man) {
        // Each of the three parts is broken in its own way, so the empty queue shows that each
        // fault was caught; one missed check would leave an element.
        WorldSquareModel model(3, 10.0f);
        model.m_model.m_meshes[0].m_groups[0].m_material = 9;            // past the block
        model.m_model.m_meshes[1].m_groups[0].m_displayListOffset = 80;  // past the data
        model.link();
        model.m_model.m_materialBlock.m_records[2] = nullptr;  // not loaded
        man.RenderModel(&model.m_instance, nullptr, nullptr, 0);
        EXPECT_TRUE(QueuedModels().empty()) << support::DescribeQueue(gDeferMan);
        // No model, or a matrix cache without room for every part: nothing.
        WorldSquareModel whole(2, 10.0f);
        // The record is copied so that only the copy loses its model, and `whole` stays complete
        // for the cache check.
        tInstanceRecord bare = whole.m_instance;
        bare.m_model = nullptr;
        man.RenderModel(&bare, nullptr, nullptr, 0);
        const int saved = gMtxCache.mNextPosition;
        // One free entry is left for a model of two parts. The draw must give up before it takes
        // that entry, not queue the first part and run out on the second.
        gMtxCache.mNextPosition = static_cast<int>(gMtxCache.mPositionCapacity) - 1;
        man.RenderModel(&whole.m_instance, nullptr, nullptr, 0);
        EXPECT_EQ(gMtxCache.mNextPosition, static_cast<int>(gMtxCache.mPositionCapacity) - 1);
        // The cache is global, so the counter is put back for whatever draws after this.
        gMtxCache.mNextPosition = saved;
        EXPECT_TRUE(QueuedModels().empty());
    });
}

}  // namespace
