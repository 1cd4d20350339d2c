/*
 * Copies renderer calls into vectors for tests to inspect, builds curtains and boxes from plain
 * numbers, and lends the fixture's members to the global object services for one test. SetUp
 * builds the hash on the pool before the services point to it, and TearDown resets the services
 * before the pool is purged. Instance, material and part pointers in a recorded call stay borrowed
 * from the caller.
 */
#include "object_stand_ins.h"

RecordingRenderer::RecordingRenderer() : m_net(t4mat::Identity), m_view(t4mat::Identity) {}

int32_t RecordingRenderer::ClipBoundBox(const tBoundBox& box, const t4Matrix&) {
    // Only the box's low x counts: with a limit of 100, a box from 90 to 120 gives 0 and one from
    // 101 up gives 1.
    return box.min.x > m_viewMaxX ? 1 : 0;
}

void RecordingRenderer::RenderModel(const tInstanceRecord* instance,
                                    const tMaterialBlockRecord* materials,
                                    const t4Matrix& transform, float alpha,
                                    const t4Matrix* partMatrices, const t4Matrix* textureMatrix,
                                    int32_t flags) {
    m_models.push_back({instance, transform, alpha, partMatrices, flags, materials,
                        textureMatrix != nullptr,
                        textureMatrix != nullptr ? *textureMatrix : t4Matrix(t4mat::Identity)});
}

void RecordingRenderer::PushDrawState(const tObjectDrawState& state) {
    m_states.push_back(state);
}

void RecordingRenderer::RenderTriStrip(int32_t count, const tIndicatorVertex* vertices, bool,
                                       bool) {
    m_strips.emplace_back(vertices, vertices + count);
}

tVisCurtain WallCurtain(float wall, float reach) {
    tVisCurtain curtain;
    // The planes are positive on the hidden side: for wall 100, a point at x = 150 gives 150 - 100
    // = 50.
    curtain.m_front = t4Vector(1.0f, 0.0f, 0.0f, -wall);
    curtain.m_sides[0] = t4Vector(0.0f, 1.0f, 0.0f, reach);
    curtain.m_sides[1] = t4Vector(0.0f, -1.0f, 0.0f, reach);
    curtain.m_sides[2] = t4Vector(0.0f, 0.0f, 1.0f, reach);
    curtain.m_sides[3] = t4Vector(0.0f, 0.0f, -1.0f, reach);
    return curtain;
}

tBoundBox Box(float x0, float y0, float z0, float x1, float y1, float z1) {
    tBoundBox box;
    box.min = t4Vector(x0, y0, z0, 1.0f);
    box.max = t4Vector(x1, y1, z1, 1.0f);
    return box;
}

void ObjectWorldTest::SetUp() {
    gBucketMan.init(7);
    gBucketMan.setsortflag(1);
    m_nash = std::make_unique<cVKNash>(m_pool);
    tObjectServices& services = ObjectServices();
    services = tObjectServices{};
    services.m_world = &m_world;
    services.m_nash = m_nash.get();
    services.m_curtains = &m_curtains;
    services.m_renderer = &m_renderer;
    services.m_aiTick = &m_aiTick;
}

void ObjectWorldTest::TearDown() {
    gBucketMan.mergeBucket(1);
    gBucketMan.purge();
    ObjectServices() = tObjectServices{};
    m_pool.purge();
    m_nash->forgetCells();
}

void ObjectWorldTest::file(tInstanceRecord& instance) {
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_TRUE(m_nash->insert(nash::kNashInstance, &instance.m_node, instance.m_box));
}
