#pragma once

// Stand-ins for what the object nodes reach through their seams: a renderer
// that records its calls, a set of vis curtains, a world with one model, and
// a fixture that gives each test fresh buckets, a fresh hash and services.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "world/cBucketMan.h"
#include "world/cObjectInterface.h"
#include "world/cSortObjNode.h"
#include "world/cVKNash.h"
#include "world/host_cell_pool.h"
#include "world/world_records.h"

struct RecordedModel {
    const tInstanceRecord* instance;
    t4Matrix transform;
    float alpha;
    const t4Matrix* partMatrices;
    int32_t flags;
    const tMaterialBlockRecord* materials;
    bool textured;           // a texture matrix came
    t4Matrix textureMatrix;  // as it came
};

class RecordingRenderer : public iObjectRenderer {
public:
    RecordingRenderer();
    int32_t ClipBoundBox(const tBoundBox& box, const t4Matrix& netMatrix) override;
    const t4Matrix& GetNetMatrix() override { return m_net; }
    const t4Matrix& GetView() override { return m_view; }
    void RenderModel(const tInstanceRecord* instance, const tMaterialBlockRecord* materials,
                     const t4Matrix& transform, float alpha, const t4Matrix* partMatrices,
                     const t4Matrix* textureMatrix, int32_t flags) override;
    void PushDrawState(const tObjectDrawState& state) override;
    void PopDrawState() override { ++m_pops; }
    void RenderTriStrip(int32_t count, const tIndicatorVertex* vertices, bool first,
                        bool second) override;

    // Boxes are outside the view when they lie wholly at x above this.
    float m_viewMaxX = 1.0e30f;
    t4Matrix m_net;
    t4Matrix m_view;
    std::vector<RecordedModel> m_models;
    std::vector<tObjectDrawState> m_states;
    int m_pops = 0;
    std::vector<std::vector<tIndicatorVertex>> m_strips;
};

class StandInCurtains : public iActiveCurtains {
public:
    uint32_t activeMask() const override { return m_mask; }
    int32_t curtainCount() const override { return static_cast<int32_t>(m_curtains.size()); }
    const tVisCurtain& curtain(int32_t index) const override {
        return m_curtains[static_cast<size_t>(index)];
    }

    uint32_t m_mask = 0;
    std::vector<tVisCurtain> m_curtains;
};

// A curtain hiding everything beyond x = wall with |y|, |z| below reach.
tVisCurtain WallCurtain(float wall, float reach);

class StandInWorld : public iObjectWorld {
public:
    void freeCustomInstance(tInstanceRecord* instance) override { m_freed.push_back(instance); }
    const tModelRecord* findModel(tResourceID model) override {
        return model == m_modelId ? &m_model : nullptr;
    }
    bool splineEndPoint(tResourceID spline, t4Vector& end) override {
        if (spline != m_splineId) {
            return false;
        }
        end = m_splineEnd;
        return true;
    }

    std::vector<tInstanceRecord*> m_freed;
    tResourceID m_splineId = 0x20003;
    t4Vector m_splineEnd = t4Vector(0.0f, 0.0f, 0.0f, 1.0f);
    tResourceID m_modelId = 0x10001;
    tModelRecord m_model;
};

// A node of the given class whose bounds a modifier would own.
template <typename Node>
class BoxedNode : public Node {
public:
    BoxedNode(int bucket, tInstanceRecord* instance, const tBoundBox& box)
        : Node(bucket, kObjNodeWorldAnimated, instance), m_box(box) {}
    bool hasBoundBox() override { return true; }
    const tBoundBox* getBoundBox() const override { return &m_box; }
    tBoundBox m_box;
};

tBoundBox Box(float x0, float y0, float z0, float x1, float y1, float z1);

// Fresh buckets (7, bucket 1 sorted), a fresh hash and services per test.
class ObjectWorldTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Files an instance record under its box.
    void file(tInstanceRecord& instance);

    nash::HostCellPool m_pool{256};
    std::unique_ptr<cVKNash> m_nash;
    RecordingRenderer m_renderer;
    StandInCurtains m_curtains;
    StandInWorld m_world;
    int32_t m_aiTick = 0;
};
