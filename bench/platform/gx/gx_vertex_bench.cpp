// The vertex stage of a primitive (`LoadTransformedVertices`: the plan made
// once a primitive, values read straight out of their arrays) against its
// peer, the vertex-at-a-time code it replaced, kept as the reference
// (`LoadTransformedVerticesPerVertex`: `LoadVertex` and `TransformVertex`
// per vertex), on the same primitives in the same run. Three kinds of draw:
//   0 indexed: 16-bit indexes of s16 positions, s8 normals and s16 texture
//     coordinates, two lights on the colour channel, one generated
//     coordinate through a 2 x 4 matrix (a lit model);
//   1 direct: f32 positions, RGBA8 colours and f32 texture coordinates in
//     the stream, no lighting, one generated coordinate (sprites, text);
//   2 skinned: a matrix index per vertex, indexed positions and normals,
//     four lights on colour and alpha, two generated coordinates (one from
//     the position through a 3 x 4 matrix, normalised, then a post-matrix).
// The `ratio` counter is the stage's processor time over the peer's.
//
// BM_OffScreenPrimitives: the same kinds drawn as quads (four vertices a
// primitive, as most of a game frame's are) wholly past the guard band's
// right edge, where the stage places the vertices and leaves their colours
// and coordinates unset (nothing draws them), against its peer
// `LoadTransformedVerticesShadingAll`, the stage as it was before, shading
// every vertex. `ratio` again the stage's time over the peer's.
//
// BM_ParticleBatches: the game's particle batches (256 camera-facing quads a
// primitive: f32 positions and RGBA8 colours in the stream, an 8-bit index
// into the four corners' texture coordinates, the vertex colour unlit, the
// coordinate through the identity) on screen, through the command
// processor's form (`LoadTransformedVertices` of the vertices where they lie
// in the FIFO) against its peer, the stream's form, which copies them out a
// batch at a time and tests every vertex for whether to shade it. `ratio`
// the processor's form's time over the peer's; the outputs are compared.
//
// BM_MatrixLoads: the matrix loads the game makes before its draws through
// the command processor (per draw a position matrix and a normal matrix
// from the indexed arrays, a texture matrix and a position matrix in the
// stream), 2,000 draws' worth, stored as they come against the general
// forms that write XF memory word by word as registers
// (`gx::UseGeneralStreamPaths`), the same commands in the same binary.
// `ratio` the shortcuts' time over the general forms'; the XF memory both
// leave is compared.
//
// BM_RunPrimitives: a command run of 2,000 lit quads as the game frame's
// models draw them (each with its position and normal matrices loaded from
// the indexed arrays, its vertices 16-bit indexes into position, normal and
// coordinate arrays in host memory outside the arenas, addressed by handle),
// one in eight on screen (the rest past the guard band, as most of an
// anti-aliased pass's are), drawing off: the command stream and the vertex
// stage without the pixels. The processor's shortcuts (the layout looked up
// once a primitive, the arrays' memory kept for the run) against its general
// forms (`gx::UseGeneralStreamPaths`); `ratio` the shortcuts' time over the
// general forms', and the pixels counted and short reads of both compared.
//
// BM_ScreenVertices: the renderer's mapping of a primitive's vertices to the
// screen (`gx::ToScreen` into an array, 1,024 vertices of one colour and one
// coordinate), inline against the call it was (`gx::ToScreenCalled`, its
// result copied into the array); `ratio` inline over the call, the arrays
// compared.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bench_clock.h"
#include "gx/clipper.h"
#include "gx/command_processor.h"
#include "gx/gx_regs.h"
#include "gx/renderer.h"
#include "gx/transform.h"
#include "gx/vertex_loader.h"
#include "rvl/gx.h"

namespace {

constexpr uint32_t kPhysical = 0x10000;
constexpr uint32_t kArenaSize = 1 << 16;
constexpr uint32_t kPrimitives = 400;
constexpr uint32_t kVerticesPerPrimitive = 24;
constexpr uint32_t kElements = 1024;  // per array

struct Scene {
    std::vector<uint8_t> arena = std::vector<uint8_t>(kArenaSize);
    gx::AddressMap memory;
    gx::GpuState state;
    uint32_t stride = 0;
    std::vector<uint8_t> stream;  // every primitive's vertices, one after another
};

uint32_t Next(uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void PutF32(std::vector<uint8_t>& out, float f) {
    const uint32_t v = std::bit_cast<uint32_t>(f);
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<uint8_t>(v >> s));
}

void Matrices(gx::GpuState& s, uint32_t& seed) {
    for (uint32_t i = 0; i < gx::kXfLights; ++i) {
        s.xfMemory[i] = static_cast<float>(Next(seed) % 2001) / 1000.0f - 1.0f;
    }
    for (int light = 0; light < 8; ++light) {
        const uint32_t base = gx::kXfLights + static_cast<uint32_t>(light) * 16u;
        s.xfMemory[base + gx::kXfLightColour] = std::bit_cast<float>(Next(seed) | 0xFFu);
        for (int i = 0; i < 3; ++i)
            s.xfMemory[base + gx::kXfLightPosition + i] =
                static_cast<float>(Next(seed) % 200) - 100.0f;
    }
    s.projectionType = 0;
    const float projection[6] = {1.2f, 0.0f, 1.6f, 0.0f, -1.0001f, -0.10001f};
    for (int i = 0; i < 6; ++i)
        s.projection[i] = projection[i];
}

void MakeScene(Scene& scene, int kind) {
    uint32_t seed = 99u + static_cast<uint32_t>(kind);
    for (uint8_t& b : scene.arena)
        b = static_cast<uint8_t>(Next(seed));
    scene.memory.AddRegion(scene.arena.data(), scene.arena.size(), kPhysical);
    gx::GpuState& s = scene.state;
    Matrices(s, seed);
    gx::VertexFormat& f = s.vat[0];
    s.arrays[0] = {kPhysical, 6};
    s.arrays[1] = {kPhysical + 8192, 3};
    s.arrays[4] = {kPhysical + 16384, 4};
    s.positionMatrix = 3;
    if (kind == 1) {
        s.vcd.position = GX_DIRECT;
        s.vcd.colour[0] = GX_DIRECT;
        s.vcd.texCoord[0] = GX_DIRECT;
        f.position = {GX_POS_XYZ, GX_F32, 0};
        f.colour[0] = {GX_CLR_RGBA, GX_RGBA8, 0};
        f.texCoord[0] = {GX_TEX_ST, GX_F32, 0};
        s.numColours = 1;
        s.channel[0].materialSource = 1;
        s.channel[2].materialSource = 1;
        s.numTexGens = 1;
        s.texGen[0] = {1, 4, false, 125};
        s.projectionType = 1;
    } else {
        s.vcd.positionMatrixIndex = kind == 2;
        s.vcd.position = GX_INDEX16;
        s.vcd.normal = GX_INDEX16;
        s.vcd.texCoord[0] = kind == 0 ? GX_INDEX16 : GX_NONE;
        f.position = {GX_POS_XYZ, GX_S16, 8};
        f.normal = {GX_NRM_XYZ, GX_S8, 0};
        f.texCoord[0] = {GX_TEX_ST, GX_S16, 10};
        s.numColours = 1;
        s.material[0] = {200, 180, 160, 255};
        s.ambient[0] = {40, 40, 40, 255};
        for (int part = 0; part < 2; ++part) {
            gx::ChannelControl& c = s.channel[2 * part];
            c.lighting = kind == 2 || part == 0;
            c.lightMask = kind == 2 ? 0x0F : 0x03;
            c.diffuse = 2;
        }
        if (kind == 0) {
            s.numTexGens = 1;
            s.texMatrix[0] = 30;
            s.texGen[0] = {1, 4, false, 125};
        } else {
            s.numTexGens = 2;
            s.texMatrix[0] = 30;
            s.texMatrix[1] = 60;
            s.texGen[0] = {0, 0, true, 70};
            s.texGen[1] = {1, 1, false, 125};
        }
    }
    scene.stride = gx::VertexStride(s, 0);
    for (uint32_t p = 0; p < kPrimitives; ++p) {
        for (uint32_t v = 0; v < kVerticesPerPrimitive; ++v) {
            if (kind == 1) {
                for (int i = 0; i < 3; ++i)
                    PutF32(scene.stream, static_cast<float>(Next(seed) % 640));
                for (int i = 0; i < 4; ++i)
                    scene.stream.push_back(static_cast<uint8_t>(Next(seed)));
                PutF32(scene.stream, static_cast<float>(Next(seed) % 1000) / 1000.0f);
                PutF32(scene.stream, static_cast<float>(Next(seed) % 1000) / 1000.0f);
                continue;
            }
            if (kind == 2)
                scene.stream.push_back(static_cast<uint8_t>(3 * (Next(seed) % 8)));
            Put16(scene.stream, Next(seed) % kElements);
            Put16(scene.stream, Next(seed) % kElements);
            if (kind == 0)
                Put16(scene.stream, Next(seed) % kElements);
        }
    }
}

using gxbench::ThreadSeconds;

double Run(const Scene& scene, bool reference, std::vector<gx::ClipVertex>& out) {
    const double start = ThreadSeconds();
    const size_t bytes = size_t{kVerticesPerPrimitive} * scene.stride;
    for (uint32_t p = 0; p < kPrimitives; ++p) {
        gx::ByteReader in(scene.stream.data() + p * bytes, bytes);
        if (reference) {
            gx::LoadTransformedVerticesPerVertex(scene.state, scene.memory, 0, scene.stride,
                                                 kVerticesPerPrimitive, in, out);
        } else {
            gx::LoadTransformedVertices(scene.state, scene.memory, 0, scene.stride,
                                        kVerticesPerPrimitive, in, out);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    return ThreadSeconds() - start;
}

void BM_VertexStage(benchmark::State& state) {
    Scene scene;
    MakeScene(scene, static_cast<int>(state.range(0)));
    const bool reference = state.range(1) == 0;
    std::vector<gx::ClipVertex> own, peer;
    double ownTime = 0.0, peerTime = 0.0;
    for (auto _ : state) {
        ownTime += Run(scene, reference, own);
        if (!reference) {
            state.PauseTiming();
            peerTime += Run(scene, true, peer);
            state.ResumeTiming();
        }
    }
    if (!reference && peerTime > 0.0) {
        state.counters["ratio"] = ownTime / peerTime;
    }
    state.SetItemsProcessed(state.iterations() * kPrimitives * kVerticesPerPrimitive);
}
// Kinds 0-2 above; 0 the peer (a vertex at a time), 1 the primitive's plan.
BENCHMARK(BM_VertexStage)
    ->ArgNames({"kind", "planned"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

constexpr uint32_t kQuadVertices = 4;

double RunQuads(const Scene& scene, bool peer, std::vector<gx::ClipVertex>& out) {
    const double start = ThreadSeconds();
    const size_t bytes = size_t{kQuadVertices} * scene.stride;
    const uint32_t quads = kPrimitives * kVerticesPerPrimitive / kQuadVertices;
    for (uint32_t p = 0; p < quads; ++p) {
        gx::ByteReader in(scene.stream.data() + p * bytes, bytes);
        if (peer) {
            gx::LoadTransformedVerticesShadingAll(scene.state, scene.memory, 0, scene.stride,
                                                  kQuadVertices, in, out);
        } else {
            gx::LoadTransformedVertices(scene.state, scene.memory, 0, scene.stride, kQuadVertices,
                                        in, out);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    return ThreadSeconds() - start;
}

void BM_OffScreenPrimitives(benchmark::State& state) {
    Scene scene;
    MakeScene(scene, static_cast<int>(state.range(0)));
    // An orthographic projection far to the right: every vertex inside the
    // near and far planes and past the guard band's right edge.
    scene.state.projectionType = 1;
    const float projection[6] = {1.0f, 1.0e6f, 1.0f, 0.0f, 0.0f, -0.5f};
    for (int i = 0; i < 6; ++i)
        scene.state.projection[i] = projection[i];
    const bool peer = state.range(1) == 0;
    std::vector<gx::ClipVertex> own, other;
    double ownTime = 0.0, peerTime = 0.0;
    for (auto _ : state) {
        ownTime += RunQuads(scene, peer, own);
        if (!peer) {
            state.PauseTiming();
            peerTime += RunQuads(scene, true, other);
            state.ResumeTiming();
        }
    }
    if (!peer && peerTime > 0.0) {
        state.counters["ratio"] = ownTime / peerTime;
        // The clip positions are the stage's either way.
        for (size_t v = 0; v < own.size(); ++v) {
            for (int i = 0; i < 4; ++i) {
                if (std::bit_cast<uint32_t>(own[v].clip[i]) !=
                    std::bit_cast<uint32_t>(other[v].clip[i])) {
                    state.SkipWithError("the clip positions differ from the peer's");
                    return;
                }
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kPrimitives * kVerticesPerPrimitive);
}
// Kinds 0-2 above; 0 the peer (every primitive shaded), 1 placed only.
BENCHMARK(BM_OffScreenPrimitives)
    ->ArgNames({"kind", "placed"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// Four corners' coordinates, as the particle element's table holds them.
constexpr float kCorners[8] = {0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
constexpr uint32_t kBatchVertices = 4 * 256;
constexpr uint32_t kBatches = 12;

struct ParticleScene {
    std::vector<uint8_t> arena = std::vector<uint8_t>(64);
    gx::AddressMap memory;
    gx::GpuState state;
    uint32_t stride = 0;
    std::vector<uint8_t> stream;
};

void MakeParticleScene(ParticleScene& scene) {
    uint32_t seed = 7u;
    for (int i = 0; i < 8; ++i) {
        const uint32_t v = std::bit_cast<uint32_t>(kCorners[i]);
        for (int b = 0; b < 4; ++b)
            scene.arena[static_cast<size_t>(4 * i + b)] = static_cast<uint8_t>(v >> (24 - 8 * b));
    }
    scene.memory.AddRegion(scene.arena.data(), scene.arena.size(), kPhysical);
    gx::GpuState& s = scene.state;
    Matrices(s, seed);
    // A camera at the origin looking down -z: the identity view.
    for (int i = 0; i < 12; ++i)
        s.xfMemory[i] = i % 5 == 0 ? 1.0f : 0.0f;
    s.positionMatrix = 0;
    // Depths between the near and far planes: every quad on screen.
    s.projection[4] = 0.5f;
    s.projection[5] = -1.0f;
    s.vcd.position = GX_DIRECT;
    s.vcd.colour[0] = GX_DIRECT;
    s.vcd.texCoord[0] = GX_INDEX8;
    gx::VertexFormat& f = s.vat[0];
    f.position = {GX_POS_XYZ, GX_F32, 0};
    f.colour[0] = {GX_CLR_RGBA, GX_RGBA8, 0};
    f.texCoord[0] = {GX_TEX_ST, GX_F32, 0};
    s.arrays[4] = {kPhysical, 8};
    s.numColours = 1;
    s.channel[0].materialSource = 1;
    s.channel[2].materialSource = 1;
    s.numTexGens = 1;
    s.texMatrix[0] = 60;
    s.texGen[0] = {1, 4, false, 125};
    scene.stride = gx::VertexStride(s, 0);
    for (uint32_t v = 0; v < kBatches * kBatchVertices; ++v) {
        PutF32(scene.stream, static_cast<float>(Next(seed) % 200) - 100.0f);
        PutF32(scene.stream, static_cast<float>(Next(seed) % 200) - 100.0f);
        PutF32(scene.stream, -200.0f - static_cast<float>(Next(seed) % 400));
        for (int i = 0; i < 4; ++i)
            scene.stream.push_back(static_cast<uint8_t>(Next(seed)));
        scene.stream.push_back(static_cast<uint8_t>(v & 3));
    }
}

double RunBatches(const ParticleScene& scene, bool peer, std::vector<gx::ClipVertex>& out) {
    const double start = ThreadSeconds();
    const size_t bytes = size_t{kBatchVertices} * scene.stride;
    for (uint32_t p = 0; p < kBatches; ++p) {
        const uint8_t* batch = scene.stream.data() + p * bytes;
        if (peer) {
            gx::ByteReader in(batch, bytes);
            gx::LoadTransformedVertices(scene.state, scene.memory, 0, scene.stride, kBatchVertices,
                                        in, out);
        } else {
            gx::LoadTransformedVertices(scene.state, scene.memory, 0, scene.stride, kBatchVertices,
                                        batch, bytes, out);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    return ThreadSeconds() - start;
}

void BM_ParticleBatches(benchmark::State& state) {
    ParticleScene scene;
    MakeParticleScene(scene);
    const bool peer = state.range(0) == 0;
    std::vector<gx::ClipVertex> own, other;
    double ownTime = 0.0, peerTime = 0.0;
    for (auto _ : state) {
        ownTime += RunBatches(scene, peer, own);
        if (!peer) {
            state.PauseTiming();
            peerTime += RunBatches(scene, true, other);
            state.ResumeTiming();
        }
    }
    if (!peer && peerTime > 0.0) {
        state.counters["ratio"] = ownTime / peerTime;
        if (own.size() != other.size() ||
            std::memcmp(own.data(), other.data(), own.size() * sizeof(gx::ClipVertex)) != 0) {
            state.SkipWithError("the vertices differ from the peer's");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatches * kBatchVertices);
}
// 0 the peer (the stream's form), 1 the processor's.
BENCHMARK(BM_ParticleBatches)->ArgName("inPlace")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

constexpr uint32_t kMatrixDraws = 2000;
constexpr uint32_t kMatrixSlots = 64;

struct MatrixStream {
    std::vector<uint8_t> arena = std::vector<uint8_t>(kMatrixSlots * 48);
    std::vector<uint8_t> stream;
};

void MakeMatrixStream(MatrixStream& m) {
    uint32_t seed = 3u;
    for (size_t i = 0; i + 4 <= m.arena.size(); i += 4) {
        const float f = static_cast<float>(Next(seed) % 2001) / 1000.0f - 1.0f;
        std::memcpy(m.arena.data() + i, &f, 4);
    }
    auto cp = [&](uint8_t address, uint32_t value) {
        m.stream.push_back(gx::kOpLoadCp);
        m.stream.push_back(address);
        Put16(m.stream, value >> 16);
        Put16(m.stream, value & 0xFFFF);
    };
    auto indexed = [&](uint8_t opcode, uint32_t index, uint32_t count, uint32_t address) {
        m.stream.push_back(opcode);
        Put16(m.stream, index);
        Put16(m.stream, (count - 1) << 12 | address);
    };
    auto xf = [&](uint32_t address, uint32_t count) {
        m.stream.push_back(gx::kOpLoadXf);
        Put16(m.stream, count - 1);
        Put16(m.stream, address);
        for (uint32_t i = 0; i < count; ++i)
            PutF32(m.stream, static_cast<float>(Next(seed) % 2001) / 1000.0f - 1.0f);
    };
    for (int array = 12; array < 14; ++array) {
        cp(static_cast<uint8_t>(gx::kCpArrayBase + array), kPhysical);
        cp(static_cast<uint8_t>(gx::kCpArrayStride + array), 48);
    }
    for (uint32_t d = 0; d < kMatrixDraws; ++d) {
        const uint32_t slot = Next(seed) % kMatrixSlots;
        indexed(gx::kOpLoadIndexA, slot, 12, 0);
        indexed(gx::kOpLoadIndexB, slot, 9, 0x400);
        xf(0x078, 8);
        xf(0x00C, 12);
    }
}

double RunMatrixLoads(const MatrixStream& m, bool general, gx::GpuState& state) {
    gx::Efb efb;
    gx::AddressMap memory;
    memory.AddRegion(const_cast<uint8_t*>(m.arena.data()), m.arena.size(), kPhysical);
    gx::ResetGpuState(state);
    gx::CommandProcessor processor(state, efb, memory);
    gx::UseGeneralStreamPaths(general);
    const double start = ThreadSeconds();
    const size_t used = processor.Execute(m.stream.data(), m.stream.size());
    const double seconds = ThreadSeconds() - start;
    gx::UseGeneralStreamPaths(false);
    benchmark::DoNotOptimize(used);
    return seconds;
}

void BM_MatrixLoads(benchmark::State& state) {
    MatrixStream m;
    MakeMatrixStream(m);
    auto own = std::make_unique<gx::GpuState>();
    auto peer = std::make_unique<gx::GpuState>();
    double ownTime = 0.0, peerTime = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        peerTime += RunMatrixLoads(m, true, *peer);
        state.ResumeTiming();
        ownTime += RunMatrixLoads(m, false, *own);
    }
    if (std::memcmp(own->xfMemory.data(), peer->xfMemory.data(),
                    sizeof(float) * own->xfMemory.size()) != 0) {
        state.SkipWithError("XF memory differs from the general forms'");
        return;
    }
    state.counters["ratio"] = peerTime > 0.0 ? ownTime / peerTime : 0.0;
    const double draws = static_cast<double>(state.iterations()) * kMatrixDraws;
    state.counters["ns_a_draw"] = 1e9 * ownTime / draws;
    state.counters["peer_ns_a_draw"] = 1e9 * peerTime / draws;
}
BENCHMARK(BM_MatrixLoads)->Unit(benchmark::kMicrosecond);

constexpr uint32_t kRunQuads = 2000;

struct PrimitiveRun {
    Scene scene;  // the lit model's state (kind 0)
    std::vector<uint8_t> host = std::vector<uint8_t>(kArenaSize);
    std::vector<uint8_t> matrices = std::vector<uint8_t>(kMatrixSlots * 48);
    std::vector<uint8_t> stream;
};

void MakePrimitiveRun(PrimitiveRun& r) {
    MakeScene(r.scene, 0);
    uint32_t seed = 17u;
    std::memcpy(r.host.data(), r.scene.arena.data(), kArenaSize);
    for (size_t i = 0; i + 4 <= r.matrices.size(); i += 4) {
        // Rows of a view matrix, the translation of x far right or near
        // the centre.
        const size_t word = (i / 4) % 12;
        float f = word % 5 == 0 ? 1.0f : 0.0f;
        if (word == 3) {
            f = (i / 48) % 8 == 0 ? 0.0f : 100000.0f;
        } else if (word == 11) {
            f = -4000.0f;
        }
        std::memcpy(r.matrices.data() + i, &f, 4);
    }
    for (uint32_t q = 0; q < kRunQuads; ++q) {
        const uint32_t slot = q % kMatrixSlots;
        r.stream.push_back(gx::kOpLoadIndexA);
        Put16(r.stream, slot);
        Put16(r.stream, 11u << 12 | 0);
        r.stream.push_back(gx::kOpLoadIndexB);
        Put16(r.stream, slot);
        Put16(r.stream, 8u << 12 | 0x400);
        r.stream.push_back(static_cast<uint8_t>(GX_QUADS));
        Put16(r.stream, 4);
        for (int v = 0; v < 4; ++v) {
            for (int a = 0; a < 3; ++a)
                Put16(r.stream, Next(seed) % kElements);
        }
    }
}

struct RunResult {
    double seconds = 0.0;
    uint64_t pixels = 0;
    uint64_t shortReads = 0;
};

RunResult RunPrimitives(const PrimitiveRun& r, bool general) {
    auto state = std::make_unique<gx::GpuState>(r.scene.state);
    gx::Efb efb;
    gx::AddressMap memory;
    memory.AddHostBlock(r.host.data(), r.host.size());
    memory.AddHostBlock(r.matrices.data(), r.matrices.size());
    // The model's arrays by handle, as the game's outside the arenas.
    state->arrays[0].base = memory.Encode32(r.host.data(), 0);
    state->arrays[1].base = memory.Encode32(r.host.data() + 8192, 0);
    state->arrays[4].base = memory.Encode32(r.host.data() + 16384, 0);
    for (int array = 12; array < 14; ++array) {
        state->arrays[array] = {memory.Encode32(r.matrices.data(), 0), 48};
    }
    state->positionMatrix = 0;
    // The screen's viewport: 640 x 448 about its centre, depths 0 to 2^24 - 1.
    const float viewport[6] = {320.0f, -224.0f, 16777215.0f, 662.0f, 566.0f, 16777215.0f};
    std::copy(viewport, viewport + 6, state->viewport);
    // Depths between the near and far planes.
    state->projection[4] = 0.5f;
    state->projection[5] = -1.0f;
    gx::CommandProcessor processor(*state, efb, memory);
    gx::UseGeneralStreamPaths(general);
    const double start = ThreadSeconds();
    const size_t used = processor.Execute(r.stream.data(), r.stream.size());
    RunResult result;
    result.seconds = ThreadSeconds() - start;
    gx::UseGeneralStreamPaths(false);
    benchmark::DoNotOptimize(used);
    result.pixels = processor.pixels();
    result.shortReads = memory.ShortReads();
    return result;
}

void BM_RunPrimitives(benchmark::State& state) {
    PrimitiveRun r;
    MakePrimitiveRun(r);
    gx::SetDrawingPixels(false);
    double ownTime = 0.0, peerTime = 0.0;
    RunResult own, peer;
    for (auto _ : state) {
        state.PauseTiming();
        peer = RunPrimitives(r, true);
        peerTime += peer.seconds;
        state.ResumeTiming();
        own = RunPrimitives(r, false);
        ownTime += own.seconds;
    }
    gx::SetDrawingPixels(true);
    if (own.pixels != peer.pixels || own.shortReads != peer.shortReads) {
        state.SkipWithError("the pixels counted differ from the general forms'");
        return;
    }
    state.counters["ratio"] = peerTime > 0.0 ? ownTime / peerTime : 0.0;
    state.counters["pixels"] = static_cast<double>(own.pixels);
    const double quads = static_cast<double>(state.iterations()) * kRunQuads;
    state.counters["ns_a_quad"] = 1e9 * ownTime / quads;
    state.counters["peer_ns_a_quad"] = 1e9 * peerTime / quads;
}
BENCHMARK(BM_RunPrimitives)->Unit(benchmark::kMicrosecond);

constexpr uint32_t kScreenVertices = 1024;

template <bool kCalled>
double MapToScreen(const gx::GpuState& state, const std::vector<gx::ClipVertex>& in,
                   std::vector<gx::ScreenVertex>& out) {
    const double start = ThreadSeconds();
    for (int pass = 0; pass < 16; ++pass) {
        for (uint32_t i = 0; i < kScreenVertices; ++i) {
            out[i] = kCalled ? gx::ToScreenCalled(state, in[i]) : gx::ToScreen(state, in[i]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    return ThreadSeconds() - start;
}

void BM_ScreenVertices(benchmark::State& state) {
    gx::GpuState s;
    const float viewport[6] = {320.0f, -224.0f, 16777215.0f, 662.0f, 566.0f, 16777215.0f};
    std::copy(viewport, viewport + 6, s.viewport);
    uint32_t seed = 23u;
    std::vector<gx::ClipVertex> in(kScreenVertices);
    for (gx::ClipVertex& v : in) {
        v.clip[3] = 1.0f + static_cast<float>(Next(seed) % 1000) / 10.0f;
        for (int i = 0; i < 2; ++i)
            v.clip[i] = (static_cast<float>(Next(seed) % 2001) / 1000.0f - 1.0f) * v.clip[3];
        v.clip[2] = -static_cast<float>(Next(seed) % 1000) / 1000.0f * v.clip[3];
        for (int i = 0; i < 4; ++i)
            v.colour[0][i] = static_cast<float>(Next(seed) % 256);
        for (int i = 0; i < 3; ++i)
            v.texCoord[0][i] = static_cast<float>(Next(seed) % 1000) / 1000.0f;
    }
    std::vector<gx::ScreenVertex> own(kScreenVertices), peer(kScreenVertices);
    double ownTime = 0.0, peerTime = 0.0;
    for (auto _ : state) {
        ownTime += MapToScreen<false>(s, in, own);
        state.PauseTiming();
        peerTime += MapToScreen<true>(s, in, peer);
        state.ResumeTiming();
    }
    if (std::memcmp(own.data(), peer.data(), sizeof(gx::ScreenVertex) * kScreenVertices) != 0) {
        state.SkipWithError("the screen vertices differ from the call's");
        return;
    }
    state.counters["ratio"] = peerTime > 0.0 ? ownTime / peerTime : 0.0;
    state.SetItemsProcessed(state.iterations() * 16 * kScreenVertices);
}
BENCHMARK(BM_ScreenVertices)->Unit(benchmark::kMicrosecond);

}  // namespace
