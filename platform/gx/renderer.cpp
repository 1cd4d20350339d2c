#include "gx/renderer.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

#include "gx/clipper.h"
#include "gx/raster_workers.h"
#include "gx/texture_sampler.h"

namespace gx {

namespace {

// More draws than this between synchronisation points wait for the queued
// ones, so the draw states do not pile up.
constexpr size_t kMaxQueuedDraws = 4096;

std::atomic<uint64_t> gSerial{0};
std::atomic<bool> gDrawingPixels{true};
std::atomic<bool> gShadingBesideCpu{false};

uint64_t NextSerial() {
    return gSerial.fetch_add(1) + 1;
}

}  // namespace

bool DrawingPixels() {
    return gDrawingPixels.load(std::memory_order_relaxed);
}

void SetDrawingPixels(bool on) {
    gDrawingPixels.store(on, std::memory_order_relaxed);
}

bool ShadingBesideCpu() {
    return gShadingBesideCpu.load(std::memory_order_relaxed);
}

void SetShadingBesideCpu(bool on) {
    gShadingBesideCpu.store(on, std::memory_order_relaxed);
}

void Renderer::InvalidateTextures() {
    epoch_ = NextSerial();
}

Renderer::~Renderer() {
    Finish();
}

DrawState& Renderer::NewDraw() {
    if (drawsUsed_ == kMaxQueuedDraws) {
        uint64_t epoch = epoch_;
        Finish();
        epoch_ = epoch;  // nothing outside the processor ran
    }
    if (drawsUsed_ == draws_.size()) {
        draws_.push_back(std::make_unique<DrawState>());
    }
    return *draws_[drawsUsed_++];
}

void Renderer::BeginDraw() {
    if (state_.antiAlias && !efb_.hasSamples()) {
        // The sample planes copy the pixels: no raster thread may be
        // writing them meanwhile.
        uint64_t epoch = epoch_;
        Finish();
        epoch_ = epoch;
        efb_.EnsureSamples();
    }
    if (draw_ != nullptr && draw_->epoch == epoch_ && (!stateChanged_ || SameSources(*draw_))) {
        stateChanged_ = false;
        return;
    }
    stateChanged_ = false;
    DrawState& d = NewDraw();
    draw_ = &d;
    if (epoch_ == 0) {
        epoch_ = NextSerial();
    }
    d.serial = NextSerial();
    d.epoch = epoch_;
    d.pixel = PixelStateOf(state_);
    CompileTev(state_, d.tev);
    d.stages = std::clamp<int>(state_.numTevStages, 1, 16);
    std::copy(state_.stages, state_.stages + 16, d.tevStages);
    std::memcpy(d.tevRegister, state_.tevRegister, sizeof d.tevRegister);
    std::copy(state_.konst, state_.konst + 4, d.konst);
    d.bounds = Bounds();
    d.texCoords = std::min<int>(state_.numTexGens, 8);
    d.colours = 0;
    d.derivatives = false;
    d.sampledMaps = 0;
    for (int n = 0; n < d.stages; ++n) {
        const TevStageConfig& stage = state_.stages[n];
        DrawState::StageInput& in = d.stage[n];
        in.texEnabled = stage.texEnabled;
        in.map = static_cast<uint8_t>(stage.texMap & 7);
        in.coord = static_cast<uint8_t>(stage.texCoord & 7);
        in.channel = stage.channel <= 5 ? static_cast<int8_t>(stage.channel & 1) : int8_t{-1};
        if (stage.channel <= 5) {
            d.colours = std::max(d.colours, (stage.channel & 1) + 1);
        }
        in.lod = stage.texEnabled && NeedsLod(state_.textures[in.map]);
        d.derivatives = d.derivatives || in.lod;
        in.sameSample = -1;
        for (int k = 0; k < n && stage.texEnabled; ++k) {
            const TevStageConfig& earlier = state_.stages[k];
            if (earlier.texEnabled && (earlier.texMap & 7) == in.map &&
                (earlier.texCoord & 7) == in.coord) {
                in.sameSample = static_cast<int8_t>(k);
                break;
            }
        }
        if (stage.texEnabled) {
            d.sampledMaps = static_cast<uint8_t>(d.sampledMaps | 1u << in.map);
        }
    }
    for (int m = 0; m < 8; ++m) {
        const TextureMap& map = state_.textures[m];
        d.textures[m] = map;
        TextureImage& image = d.images[m];
        image = TextureImage{};
        if (!(d.sampledMaps & (1u << m))) {
            continue;
        }
        const MemorySpan span = ResolveImage(map);
        image.data = span.data;
        image.size = span.size;
        image.format = map.format;
        image.width = map.width;
        image.height = map.height;
        if (map.colourIndexed) {
            d.tluts[m] = state_.tluts[map.tlut & 15];
            image.tlut = &d.tluts[m];
        }
    }
}

MemorySpan Renderer::ResolveImage(const TextureMap& map) const {
    MemorySpan span = memory_.Resolve24(map.image);
    // Texels past the image's memory read as transparent black.
    if (LevelSize(map.format, map.width, map.height) > span.size) {
        memory_.NoteShortRead("texture");
    }
    return span;
}

namespace {

bool SameFloat(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

bool SameCombiner(const TevStageConfig::Combiner& a, const TevStageConfig::Combiner& b) {
    return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.bias == b.bias &&
           a.subtract == b.subtract && a.clamp == b.clamp && a.scale == b.scale && a.dest == b.dest;
}

bool SameStage(const TevStageConfig& a, const TevStageConfig& b) {
    return SameCombiner(a.colour, b.colour) && SameCombiner(a.alpha, b.alpha) &&
           a.texMap == b.texMap && a.texCoord == b.texCoord && a.texEnabled == b.texEnabled &&
           a.channel == b.channel && a.konstColourSelect == b.konstColourSelect &&
           a.konstAlphaSelect == b.konstAlphaSelect;
}

bool SameTextureMap(const TextureMap& a, const TextureMap& b) {
    return a.image == b.image && a.width == b.width && a.height == b.height &&
           a.format == b.format && a.wrapS == b.wrapS && a.wrapT == b.wrapT &&
           a.magFilter == b.magFilter && a.minFilter == b.minFilter && a.edgeLod == b.edgeLod &&
           a.biasClamp == b.biasClamp && a.mipmapped == b.mipmapped &&
           a.colourIndexed == b.colourIndexed && a.tlut == b.tlut &&
           SameFloat(a.lodBias, b.lodBias) && SameFloat(a.minLod, b.minLod) &&
           SameFloat(a.maxLod, b.maxLod);
}

bool SamePixelState(const PixelState& a, const PixelState& b) {
    return a.depthEnable == b.depthEnable && a.depthFunction == b.depthFunction &&
           a.depthUpdate == b.depthUpdate && a.depthBeforeTexturing == b.depthBeforeTexturing &&
           a.blendEnable == b.blendEnable && a.blendSubtract == b.blendSubtract &&
           a.blendSource == b.blendSource && a.blendDestination == b.blendDestination &&
           a.colourUpdate == b.colourUpdate && a.alphaUpdate == b.alphaUpdate &&
           a.pixelFormat == b.pixelFormat && a.alphaComp[0] == b.alphaComp[0] &&
           a.alphaComp[1] == b.alphaComp[1] && a.alphaRef[0] == b.alphaRef[0] &&
           a.alphaRef[1] == b.alphaRef[1] && a.alphaOp == b.alphaOp && a.fogType == b.fogType &&
           SameFloat(a.fogA, b.fogA) && SameFloat(a.fogB, b.fogB) && SameFloat(a.fogC, b.fogC) &&
           a.fogColour == b.fogColour && a.scissorOffsetX == b.scissorOffsetX &&
           a.scissorOffsetY == b.scissorOffsetY && a.antiAlias == b.antiAlias &&
           std::memcmp(a.samples, b.samples, sizeof a.samples) == 0;
}

}  // namespace

bool Renderer::SameSources(const DrawState& d) const {
    // Everything BeginDraw reads, against what `d` was made from: commands
    // between two draws (a matrix for each instance, a material written
    // again as it was) often leave it all as it was.
    if (d.stages != std::clamp<int>(state_.numTevStages, 1, 16) ||
        d.texCoords != std::min<int>(state_.numTexGens, 8)) {
        return false;
    }
    const RasterBounds bounds = Bounds();
    if (bounds.left != d.bounds.left || bounds.top != d.bounds.top ||
        bounds.right != d.bounds.right || bounds.bottom != d.bounds.bottom) {
        return false;
    }
    if (std::memcmp(d.tevRegister, state_.tevRegister, sizeof d.tevRegister) != 0 ||
        !std::equal(d.konst, d.konst + 4, state_.konst)) {
        return false;
    }
    for (int n = 0; n < d.stages; ++n) {
        if (!SameStage(d.tevStages[n], state_.stages[n])) {
            return false;
        }
    }
    if (!SamePixelState(d.pixel, PixelStateOf(state_))) {
        return false;
    }
    for (int m = 0; m < 8; ++m) {
        if (!(d.sampledMaps & (1u << m))) {
            continue;
        }
        const TextureMap& map = state_.textures[m];
        if (!SameTextureMap(d.textures[m], map)) {
            return false;
        }
        if (map.colourIndexed) {
            const Tlut& tlut = state_.tluts[map.tlut & 15];
            if (tlut.format != d.tluts[m].format || tlut.entries != d.tluts[m].entries ||
                tlut.data != d.tluts[m].data) {
                return false;
            }
        }
    }
    for (int m = 0; m < 8; ++m) {
        if (d.sampledMaps & (1u << m)) {
            const MemorySpan span = memory_.Resolve24(state_.textures[m].image);
            if (span.data != d.images[m].data || span.size != d.images[m].size) {
                return false;
            }
        }
    }
    // The draw goes on with `d`: a short image is counted as a draw of its
    // own would count it.
    for (int m = 0; m < 8; ++m) {
        if (d.sampledMaps & (1u << m)) {
            ResolveImage(state_.textures[m]);
        }
    }
    return true;
}

void Renderer::CollectPixels() {
    if (workers_ != nullptr) {
        pixelsShaded_ += workers_->CollectPixels();
    }
}

void Renderer::Finish() {
    if (workers_ != nullptr) {
        workers_->Finish();
        CollectPixels();
        ReleaseRasterWorkers();
        workers_ = nullptr;
    }
    mode_ = Mode::Undecided;
    drawsUsed_ = 0;
    draw_ = nullptr;
    stateChanged_ = true;
    // The CPU may write memory from here on.
    InvalidateTextures();
}

void Renderer::EndRun() {
    if (workers_ == nullptr) {
        Finish();
        return;
    }
    CollectPixels();
    // The queued draws keep their states until Finish; the next draw takes a
    // fresh one, as the CPU may change what the earlier ones read from.
    draw_ = nullptr;
    stateChanged_ = true;
    InvalidateTextures();
}

RasterBounds Renderer::Bounds() const {
    // The scissor box in screen pixels, cut to the frame buffer at its offset.
    RasterBounds b;
    b.left = std::max(state_.scissorLeft, state_.scissorOffsetX);
    b.top = std::max(state_.scissorTop, state_.scissorOffsetY);
    b.right = std::min(state_.scissorRight, state_.scissorOffsetX + Efb::kWidth - 1);
    b.bottom = std::min(state_.scissorBottom, state_.scissorOffsetY + Efb::kHeight - 1);
    return b;
}

void Renderer::RasterizeScreen(const ScreenVertex& a, const ScreenVertex& b,
                               const ScreenVertex& c) {
    if (draw_ == nullptr) {
        BeginDraw();
    }
    TriangleSetup setup;
    const PixelState& pixel = draw_->pixel;
    if (!SetUpTriangle(a, b, c, draw_->bounds, setup, pixel.antiAlias)) {
        return;
    }
    const bool drawing = DrawingPixels();
    if (drawing && mode_ == Mode::Undecided) {
        workers_ = AcquireRasterWorkers();
        mode_ = workers_ != nullptr ? Mode::Threads : Mode::Inline;
    }
    if (drawing && mode_ == Mode::Threads) {
        // The raster threads count the triangle's pixels too, each its own
        // rows (CollectPixels adds them up).
        RasterJob job;
        job.v[0] = a;
        job.v[1] = b;
        job.v[2] = c;
        job.draw = draw_;
        job.efb = &efb_;
        job.top = setup.y0;
        job.bottom = setup.y1;
        job.count = true;
        workers_->Submit(job);
        return;
    }
    // The bounds lie inside the frame buffer, so every covered pixel counts:
    // in the anti-aliased format every pixel with a sample inside, as each
    // is shaded once.
    pixelsShaded_ +=
        pixel.antiAlias ? CountSampledCoverage(setup, pixel.samples) : CountCoverage(setup);
    if (!drawing) {
        return;
    }
    shader_.Bind(*draw_);
    shader_.ShadeTriangle(a, b, c, efb_, 0, 1, 0);
}

void Renderer::DrawTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) {
    // Most triangles need no clipping: they go to the screen as they are,
    // without the clipper's copies.
    if (PointVisible(a) && PointVisible(b) && PointVisible(c)) {
        const ScreenVertex screen[3] = {ToScreen(state_, a), ToScreen(state_, b),
                                        ToScreen(state_, c)};
        DrawScreenPolygon(screen, 3);
        return;
    }
    std::vector<ClipVertex> polygon = ClipPolygon({a, b, c});
    if (polygon.empty()) {
        return;
    }
    std::vector<ScreenVertex> screen;
    screen.reserve(polygon.size());
    for (const ClipVertex& v : polygon) {
        screen.push_back(ToScreen(state_, v));
    }
    DrawScreenPolygon(screen.data(), screen.size());
}

void Renderer::DrawScreenPolygon(const ScreenVertex* screen, size_t count) {
    // Culling looks at the whole (unclipped) triangle's winding, which the
    // clipped polygon keeps.
    Winding winding = Winding::Degenerate;
    for (size_t i = 1; i + 1 < count && winding == Winding::Degenerate; ++i) {
        winding = WindingOf(screen[0], screen[i], screen[i + 1]);
    }
    if (winding == Winding::Degenerate) {
        return;
    }
    switch (state_.cullMode) {
        case 1:
            if (winding == Winding::Front)
                return;
            break;
        case 2:
            if (winding == Winding::Back)
                return;
            break;
        case 3:
            return;
        default:
            break;
    }
    for (size_t i = 1; i + 1 < count; ++i) {
        RasterizeScreen(screen[0], screen[i], screen[i + 1]);
    }
}

void Renderer::DrawLine(const ClipVertex& a, const ClipVertex& b) {
    ClipVertex p = a, q = b;
    if (!ClipSegment(p, q)) {
        return;
    }
    ScreenVertex s = ToScreen(state_, p);
    ScreenVertex e = ToScreen(state_, q);
    // A one-pixel-wide quad, widened across the line's minor axis.
    float dx = e.x - s.x, dy = e.y - s.y;
    bool horizontal = std::fabs(dx) >= std::fabs(dy);
    float ox = horizontal ? 0.0f : 0.5f, oy = horizontal ? 0.5f : 0.0f;
    ScreenVertex c[4] = {s, e, e, s};
    c[0].x -= ox;
    c[0].y -= oy;
    c[1].x -= ox;
    c[1].y -= oy;
    c[2].x += ox;
    c[2].y += oy;
    c[3].x += ox;
    c[3].y += oy;
    RasterizeScreen(c[0], c[1], c[2]);
    RasterizeScreen(c[0], c[2], c[3]);
}

void Renderer::DrawPoint(const ClipVertex& a) {
    if (!PointVisible(a)) {
        return;
    }
    ScreenVertex p = ToScreen(state_, a);
    ScreenVertex c[4] = {p, p, p, p};
    c[0].x -= 0.5f;
    c[0].y -= 0.5f;
    c[1].x += 0.5f;
    c[1].y -= 0.5f;
    c[2].x += 0.5f;
    c[2].y += 0.5f;
    c[3].x -= 0.5f;
    c[3].y += 0.5f;
    RasterizeScreen(c[0], c[1], c[2]);
    RasterizeScreen(c[0], c[2], c[3]);
}

}  // namespace gx
