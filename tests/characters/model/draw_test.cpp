// Drawing skinned models: blended matrices in the matrix cache, morph
// targets, the lit passes and the shadow part the character queues, and the
// cel-shading sets.

#include <gtest/gtest.h>

#include <vector>

#include "characters/model/AnimModel.h"
#include "core/files/ByteOrder.h"
#include "host/gx_call_log.h"
#include "mdf_writer.h"
#include "model_fixture.h"
#include "render/CharacterElements.h"
#include "render/DeferMan.h"
#include "render/Viewport.h"
#include "render/ngc_graphics_man.h"
#include "render_scenes.h"
#include "support/machine.h"

namespace {

using model_test::Chain;
using model_test::Load;
using model_test::SimplePart;

// Runs the body on the machine with a newly started graphics manager and an identity view. An
// ASSERT that fails inside the body returns only from the body, so the global manager pointer is
// still cleared afterwards. The lambda holds the body by reference and so must finish before this
// function returns.
void WithManager(const std::function<void(cNGCGraphicsMan&)>& body) {
    support::RunOnMachine([&body] {
        cNGCGraphicsMan& man = *renderscene::StartGraphicsManager();
        man.IdentityView();
        body(man);
        GrMan = nullptr;
    });
}

// Row-vector convention: the offset sits in row 3, where the weighted sums below are read back
// from.
t4Matrix Translation(float x, float y, float z) {
    t4Matrix m = t4mat::Identity;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// The row-vector matrix back from a cache entry (GX 3 × 4 form).
t4Matrix CacheMatrix(int entry) {
    // Each entry takes 12 floats, so entry 2 starts at float 24.
    const float* at = gMtxCache.mPositions + 12 * entry;
    // The cache holds only three values per axis, so the last column (0, 0, 0, 1) has to come from
    // the identity.
    t4Matrix m = t4mat::Identity;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Indices are swapped because the cache stores the transpose: the fourth float of
            // cached row r is the translation m[3][r].
            m.m[c][r] = at[4 * r + c];
        }
    }
    return m;
}

// Each influence starts with a weight in percent and then a bone index. The list must fit the
// record's fixed influence array, as nothing here checks its length; unused slots stay zero.
tMdfBlendedMatrix Record(std::vector<tMdfMatrixInfluence> influences) {
    tMdfBlendedMatrix record{};
    record.count = static_cast<int32_t>(influences.size());
    for (size_t k = 0; k < influences.size(); ++k) {
        record.influences[k] = influences[k];
    }
    return record;
}

TEST(ModelDraw, BlendedMatricesWeighBonesAndReserveTwoEntriesUnlessCapturing) {
    WithManager([](cNGCGraphicsMan& man) {
        // The bones move along different axes, so each bone's share of a blend can be read
        // separately: x comes only from bone 0 and y only from bone 1.
        const t4Matrix bones[2] = {Translation(10, 0, 0), Translation(0, 20, 0)};
        const tMdfBlendedMatrix records[3] = {Record({{50, 0, 0}, {50, 1, 0}}),
                                              Record({{60, 0, 0}, {60, 1, 0}}),
                                              Record({{100, 1, 0}})};
        // Read before the call, since generating matrices advances this counter.
        const int first = gMtxCache.mNextPosition;
        const int base = man.GenerateBlendedMatrices(bones, nullptr, records, 3);
        ASSERT_EQ(base, first);
        // Three records advance the counter by six, which puts them at base, base + 2 and base +
        // 4.
        EXPECT_EQ(gMtxCache.mNextPosition, first + 6);
        const t4Matrix average = CacheMatrix(base);
        // Half of 10 from bone 0; the y value below is half of 20 from bone 1.
        EXPECT_FLOAT_EQ(average.m[3][0], 5.0f);
        EXPECT_FLOAT_EQ(average.m[3][1], 10.0f);
        EXPECT_FLOAT_EQ(average.m[0][0], 1.0f);
        const t4Matrix scaled = CacheMatrix(base + 2);  // 60 + 60 is not normalised
        // The weights add up as 0.6 + 0.6, so the diagonal grows to 1.2, while x gets 0.6 × 10 =
        // 6.
        EXPECT_FLOAT_EQ(scaled.m[0][0], 1.2f);
        EXPECT_FLOAT_EQ(scaled.m[3][0], 6.0f);
        EXPECT_FLOAT_EQ(CacheMatrix(base + 4).m[3][1], 20.0f);

        // While capturing, the entries are packed one per record, so the second record is found at
        // captured + 1 instead of base + 2. The flag is on a global and must be cleared again at
        // the end.
        gDeferMan.mCapture = true;
        EXPECT_EQ(man.BlendedMatrixStride(), 1);
        const int captured = man.GenerateBlendedMatrices(bones, nullptr, records, 3);
        EXPECT_EQ(gMtxCache.mNextPosition, captured + 3);
        EXPECT_FLOAT_EQ(CacheMatrix(captured + 1).m[0][0], 1.2f);
        gDeferMan.mCapture = false;
    });
}

// Keeps a part together with the model compiled from it. Members are destroyed in reverse order,
// so the model goes before the part it was compiled from.
struct DrawnModel {
    std::unique_ptr<tMdfPart> part;
    std::unique_ptr<cAnimModel> model;
    tAnimModelRenderPart records[cAnimModel::kMaxRenderParts];
    int count = 0;
};

// One part whose two lists use passes 0 and 2, with a narrow morph target
// on vertex 1.
void BuildModel(DrawnModel& drawn) {
    mdfgen::Part part = SimplePart(0, Chain({"root"}));
    part.groups[0].lists.push_back(part.groups[0].lists[0]);
    // Puts 2 in the flag bits from bit 11 up, which is the pass number the lit element later
    // reports; the copied first list stays in pass 0.
    part.groups[0].lists[1].flags = 2u << 11;
    // Three distinct values, so the morph test can tell the components apart and notice a wrong
    // offset.
    part.vertices[1].position = {100, 200, 300};
    part.morphTargets.push_back(mdfgen::MorphTarget{true, {{10, -10, 0}}, {1}, -1});
    drawn.part = Load(part);
    drawn.model = model_test::Compile({drawn.part.get()});
    // The skeleton matrices are made here, before a test asks for the render list, because that
    // call blends them into the matrix cache.
    drawn.model->buildSkelMatrices();
}

// Reads one big-endian 16-bit position component. Vertices are 16 bytes apart and components 2, so
// y of vertex 1 is at byte 18; the cast restores the sign of negative values.
int16_t PositionOf(const tMdfModelHeader& h, int vertex, int c) {
    return static_cast<int16_t>(JX::Endian::big_get(h.Vertices() + 16 * vertex + 2 * c, 2));
}

// Picks the lit elements out of a layer in queue order; the cast gives null for other element
// types, which are left out. The pointers are borrowed from the queue, so they must not be used
// once it has been reset.
std::vector<tCharacterLitElement*> LitElements(int layer) {
    std::vector<tCharacterLitElement*> out;
    for (int k = 0; k < gDeferMan.LayerCount(layer); ++k) {
        if (auto* lit = dynamic_cast<tCharacterLitElement*>(gDeferMan.Layer(layer)[k].element)) {
            out.push_back(lit);
        }
    }
    return out;
}

TEST(ModelDraw, RenderRecordsExpandTheLevelsMatricesEvenWithNothingToDraw) {
    WithManager([](cNGCGraphicsMan& man) {
        DrawnModel drawn;
        BuildModel(drawn);
        const int first = gMtxCache.mNextPosition;
        ASSERT_EQ(drawn.model->buildRenderPartList(0, drawn.records, 32, nullptr, 0, 0), 1);
        EXPECT_EQ(drawn.records[0].matrixBase, first);
        EXPECT_EQ(gMtxCache.mNextPosition, first + 2);
        // The model exposes its parts as const, so the test casts that away to switch the level
        // off. The list then comes back empty, yet the counter still moves on by another two
        // entries.
        const_cast<cAnimModel::tModelPart&>(drawn.model->part(0)).levels[0]->enabled = 0;
        EXPECT_EQ(drawn.model->buildRenderPartList(0, drawn.records, 32, nullptr, 0, 0), 0);
        EXPECT_EQ(gMtxCache.mNextPosition, first + 4);

        // The screen rectangle through the manager's projection: a box in
        // front of the camera is on screen, one far to its left is not.
        man.SetViewportPerspective(1.0f, 1.0f, 1000.0f, 640.0f / 448.0f);
        t2Vector min{0, 0};
        t2Vector max{0, 0};
        float depth = 0.0f;
        drawn.model->mBoundBox.min = t4Vector(-1, -1, 9, 1);
        drawn.model->mBoundBox.max = t4Vector(1, 1, 11, 1);
        const bool front = drawn.model->getModelScreenBRect(min, max, &depth);
        EXPECT_TRUE(front);
        EXPECT_GT(min.x, 0.0f);
        EXPECT_LT(max.x, 640.0f);
        // The reported depth is that of the box's minimum corner, at z = 9, and not of its centre.
        EXPECT_EQ(depth, man.GetScreenCoord(t4Vector(-1, -1, 9, 1)).z);
        drawn.model->mBoundBox.min = t4Vector(-5000, -1, 9, 1);
        drawn.model->mBoundBox.max = t4Vector(-4000, 1, 11, 1);
        // The depth pointer may be null. The rectangle is written even when the answer is false,
        // which the check on max.x relies on.
        EXPECT_FALSE(drawn.model->getModelScreenBRect(min, max, nullptr));
        EXPECT_LT(max.x, 0.0f);
    });
}

TEST(ModelDraw, CharacterPassesSortKeysRampRowsAndGlitter) {
    WithManager([](cNGCGraphicsMan& man) {
        DrawnModel drawn;
        BuildModel(drawn);
        drawn.count = drawn.model->buildRenderPartList(0, drawn.records, 32, nullptr, 0, 0);
        ASSERT_EQ(drawn.count, 1);
        EXPECT_EQ(drawn.records[0].matrixStride, 2);
        EXPECT_GE(drawn.records[0].matrixBase, 0);

        // Fixes the frame number before the draw; the glitter offsets of −1.1 expected below go
        // with it.
        man.mGameFrame = 250;
        sDrawState& state = *man.CurrentDrawState();
        // Layer and sort key reach the queue through the draw state, so they must be set before
        // the draw call.
        DS_SET(state, 2, LAYER, 5u);
        DS_SET(state, 2, ALPHASORTKEY, 100u);
        // Callers push and pop around the call: its draw-state changes stay.
        man.PushDrawState();
        man.DrawCharModel(&drawn.records[0], 13, false, 1.0f, t4Vector(1, 1, 1, 1));
        man.PopDrawState();
        std::vector<tCharacterLitElement*> lit = LitElements(5);
        ASSERT_EQ(lit.size(), 2u);
        EXPECT_EQ(lit[0]->mPass, 0);
        EXPECT_EQ(lit[1]->mPass, 2);
        // In game the PlayerQOX passes sort by pass: pass 0 opaque, pass 2
        // blended with the caller's key − 2.
        EXPECT_EQ(gDeferMan.Layer(5)[0].key >> 20, 1u);
        // Blended keys are stored inverted from bit 20 up: 100 − 2 = 98, and 1023 − 98 = 925.
        EXPECT_EQ(gDeferMan.Layer(5)[1].key >> 20, 1023u - 98u);
        EXPECT_EQ(lit[0]->mRampRow, 0);
        EXPECT_FLOAT_EQ(lit[0]->mGlitterScale, 3.0f);
        EXPECT_FLOAT_EQ(lit[0]->mGlitterOffset1.x, -1.1f);
        EXPECT_FLOAT_EQ(lit[0]->mGlitterOffset2.y, -1.1f);
        // The element points at the record's own index list instead of a copy, so that list must
        // stay valid until the element is drawn.
        EXPECT_EQ(lit[0]->mMatrixIndices, drawn.records[0].matrixIndexList);

        // Tint alpha 0 selects the last ramp row; other shaders sort every
        // pass by the caller's key.
        DS_SET(state, 2, LAYER, 6u);
        man.PushDrawState();
        man.DrawCharModel(&drawn.records[0], 14, true, 0.5f, t4Vector(1, 1, 1, 0));
        man.PopDrawState();
        lit = LitElements(6);
        ASSERT_EQ(lit.size(), 2u);
        EXPECT_EQ(lit[1]->mRampRow, 7);
        // Twice the 3 of the first draw, with the fourth argument halved from 1 to 0.5; the shader
        // and the flag differ between the two draws as well.
        EXPECT_FLOAT_EQ(lit[1]->mGlitterScale, 6.0f);
        EXPECT_EQ(gDeferMan.Layer(6)[0].key >> 20, 1023u - 100u);
        EXPECT_EQ(gDeferMan.Layer(6)[1].key >> 20, 1023u - 100u);

        // The toggle is global, so it is put back straight after the check; left on, it would
        // suppress later character draws.
        cRenderToggles::m_DisableCharacters = 1;
        DS_SET(state, 2, LAYER, 8u);
        man.DrawCharModel(&drawn.records[0], 13, false, 1.0f, t4Vector(1, 1, 1, 1));
        EXPECT_EQ(gDeferMan.LayerCount(8), 0);
        cRenderToggles::m_DisableCharacters = 0;

        // Draws what is still queued while the model and its records are in scope.
        man.DrawFrame();
    });
}

TEST(ModelDraw, MorphTargetsMoveListedVerticesAboveTheThreshold) {
    WithManager([](cNGCGraphicsMan& man) {
        DrawnModel drawn;
        BuildModel(drawn);
        drawn.model->buildRenderPartList(0, drawn.records, 32, nullptr, 0, 0);
        const tMdfModelHeader& h = *drawn.records[0].header;
        ASSERT_NE(h.basePositions, nullptr);
        // The header points into the model's weight vector, so a weight written after the list was
        // built still reaches the draw. Resizing that vector would break the link.
        ASSERT_EQ(h.morphWeights, drawn.model->mMorphWeights.data());
        // The first weight is under the threshold and leaves the vertex alone. At 0.5, x rises by
        // 63 and y falls by 63. The final zero must bring back the original position, which shows
        // that offsets start from the base positions and do not pile up from draw to draw.
        const struct {
            float weight;
            int16_t x, y;
        } cases[] = {{0.0005f, 100, 200}, {0.5f, 163, 137}, {0.0f, 100, 200}};
        for (const auto& c : cases) {
            drawn.model->mMorphWeights[0] = c.weight;
            man.DrawCharModel(&drawn.records[0], 13, false, 1.0f, t4Vector(1, 1, 1, 1));
            EXPECT_EQ(PositionOf(h, 1, 0), c.x) << c.weight;
            EXPECT_EQ(PositionOf(h, 1, 1), c.y) << c.weight;
            EXPECT_EQ(PositionOf(h, 1, 2), 300) << c.weight;
        }
        // Discards the queued elements without drawing them, before the model they refer to goes
        // out of scope.
        gDeferMan.Reset();
    });
}

// Two pass-0 lists, only the first with a glitter texture ("env0": slot 0
// of the texture table): the glittering pass draws the first alone and
// puts its glitter texture on map 5; the plain pass draws both.
TEST(ModelDraw, GlitteringPassSkipsListsWithoutAGlitterTexture) {
    WithManager([](cNGCGraphicsMan& man) {
        mdfgen::Part source = SimplePart(0, Chain({"root"}));
        // Tag 4 is the glitter texture: a named one resolves to a table slot, here 0, and the
        // empty tag of the second material to −1.
        source.materials[0].tags[4] = "env0";
        source.materials.push_back(mdfgen::Material{{"body", "", "", "", ""}, 1.0f});
        source.groups[0].lists.push_back(mdfgen::DisplayList{{0x99, 0x00, 0x00}, 1, 0});
        DrawnModel drawn;
        drawn.part = Load(source);
        drawn.model = model_test::Compile({drawn.part.get()});
        drawn.model->buildSkelMatrices();
        ASSERT_EQ(drawn.model->buildRenderPartList(0, drawn.records, 32, nullptr, 0, 0), 1);
        const tMdfModelHeader& h = *drawn.records[0].header;
        ASSERT_EQ(h.displayLists[0].slots[4], 0);
        ASSERT_EQ(h.displayLists[1].slots[4], -1);
        // 8 × 4 texels at one byte each make 32 bytes.
        uint8_t texels[32] = {};
        // One entry is enough, because slot 0 is the only glitter slot the lists refer to.
        const int32_t table[1] = {man.AddTexture(reinterpret_cast<const char*>(texels), "sparkle",
                                                 8, 4, 0, GM_TEXFMT_I8, GM_CLUT_NONE, nullptr,
                                                 GM_TEXLOCK_NONE, true, true, -1)};
        drawn.records[0].textureTable = table;

        struct Case {
            int shader;
            size_t lists;
            bool glitterMap;
        };
        for (const Case c : {Case{14, 1, true}, Case{13, 2, false}}) {
            DS_SET(*man.CurrentDrawState(), 2, LAYER, 5u);
            man.PushDrawState();
            man.DrawCharModel(&drawn.records[0], c.shader, false, 1.0f, t4Vector(1, 1, 1, 1));
            man.PopDrawState();
            const std::vector<tCharacterLitElement*> lit = LitElements(5);
            // One element per pass is queued for either shader, so the skipped list only shows in
            // the calls made while rendering.
            ASSERT_EQ(lit.size(), 1u) << c.shader;
            // Logging covers just this element's Render. The expected counts rely on the log being
            // empty when it starts.
            host::gx::EnableCallLog(true);
            lit[0]->Render();
            size_t lists = 0;
            bool map5 = false;
            for (const auto& call : host::gx::CallLog()) {
                lists += call.call == host::gx::LoggedCall::CallDisplayList ? 1 : 0;
                // The first argument of a texture load is the map number.
                map5 = map5 || (call.call == host::gx::LoggedCall::LoadTexObj && call.args[0] == 5);
            }
            host::gx::EnableCallLog(false);
            EXPECT_EQ(lists, c.lists) << "shader " << c.shader;
            EXPECT_EQ(map5, c.glitterMap) << "shader " << c.shader;
            // Empties layer 5, so the next shader again finds exactly one lit element there.
            gDeferMan.Reset();
        }
    });
}

TEST(ModelDraw, ShadowPartsQueueInTheirColourAndDrawAsStrips) {
    WithManager([](cNGCGraphicsMan& man) {
        DrawnModel drawn;
        BuildModel(drawn);
        drawn.model->buildRenderPartList(0, drawn.records, 32, nullptr, 0, 0);
        sDrawState& state = *man.CurrentDrawState();
        DS_SET(state, 2, LAYER, 9u);
        // A shadow of zero strength is not queued at all.
        man.DrawCharShadowModel(&drawn.records[0], 0.0f);
        EXPECT_EQ(gDeferMan.LayerCount(9), 0);
        const tMdfModelHeader& h = *drawn.records[0].header;
        // Changes the first list's leading byte from outside, so the check after the frame can
        // tell that drawing sets it to 0x99.
        h.body[h.displayLists[0].list] = 0x98;
        man.DrawCharShadowModel(&drawn.records[0], 0.5f);
        // The model has lists in passes 0 and 2, yet its shadow is a single element.
        ASSERT_EQ(gDeferMan.LayerCount(9), 1);
        auto* shadow = dynamic_cast<tCharacterShadowElement*>(gDeferMan.Layer(9)[0].element);
        ASSERT_NE(shadow, nullptr);
        // 0.5 × 255 = 127.5, cut down to 127; the strength goes into the colour as well as the
        // alpha.
        EXPECT_EQ(shadow->mShadowColour.r, 127);
        EXPECT_EQ(shadow->mShadowColour.a, 127);
        EXPECT_EQ(shadow->mTextureStateIdx, 0xFFFF);
        EXPECT_EQ(shadow->mHeader, &h);
        man.DrawFrame();
        EXPECT_EQ(h.body[h.displayLists[0].list], 0x99);
        EXPECT_EQ(h.body[h.displayLists[1].list], 0x99);
    });
}

TEST(ModelDraw, CelShadingSetsFollowTheStageAndTheScreenLight) {
    WithManager([](cNGCGraphicsMan& man) {
        for (int slot = 15; slot <= 22; ++slot) {
            // Each slot gets the id 100 + slot, so a ramp id names the slot it came from: 118
            // means slot 18.
            man.setEffectTexMap(slot, 100 + slot);
        }
        EXPECT_EQ(man.SelectCelShading(13), 0);
        EXPECT_EQ(man.SelectCelShading(16), 1);
        // Stands in for the stage's light with known values, so the colour and direction stored in
        // set 0 can be checked.
        man.mCelStageLight = [](cNGCGraphicsMan::tCelLight& light) {
            light.colour[0] = 1.0f;
            light.colour[1] = 0.5f;
            light.colour[2] = 0.0f;
            light.direction = t3Vector(0.0f, -1.0f, 0.0f);
            return true;
        };
        man.SetupCelShading(-1);
        // Stage −1 has no ramp and leaves the colour at full 255, although the stage light hook is
        // already installed and would give 127 for green.
        EXPECT_EQ(man.mCelRampIds[0], -1);
        EXPECT_EQ(man.mCelColours[0][1], 255);
        // Stages 0, 8 and 11 share slot 17, while the others listed have a slot of their own.
        const struct {
            int stage;
            int ramp;
        } stages[] = {{1, 115},  {5, 118}, {6, 119}, {7, 120}, {9, 121},
                      {10, 122}, {0, 117}, {8, 117}, {11, 117}};
        for (const auto& s : stages) {
            man.SetupCelShading(s.stage);
            EXPECT_EQ(man.mCelRampIds[0], s.ramp) << s.stage;
        }
        EXPECT_EQ(man.mCelColours[0][0], 255);
        // 0.5 × 255 = 127.5 is truncated, not rounded up.
        EXPECT_EQ(man.mCelColours[0][1], 127);
        EXPECT_FLOAT_EQ(man.mCelDirections[0].y, -1.0f);

        // The screen light fills a different set from the stage light, so it can be checked with
        // stage −1.
        man.mCelScreenLight = [](t3Vector& direction, float& level) {
            direction = t3Vector(1.0f, 0.0f, 0.0f);
            level = 200.7f;
            return true;
        };
        man.SetupCelShading(-1);
        EXPECT_EQ(man.mCelRampIds[1], 116);
        // The level is stored as the fourth colour component with its fraction dropped, 200.7
        // becoming 200.
        EXPECT_EQ(man.mCelColours[1][3], 200);
        // With the front end active the same shader moves from set 1 to set 2, which must then be
        // given the screen-light ramp from slot 16 too.
        man.mFrontEndActive = true;
        EXPECT_EQ(man.SelectCelShading(16), 2);
        man.SetupCelShading(-1);
        EXPECT_EQ(man.mCelRampIds[2], 116);
        man.mFrontEndActive = false;
    });
}

}  // namespace
