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

bool ShortImage(const TextureMap& map, const MemorySpan& span);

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
    if (draw_ != nullptr && draw_->epoch == epoch_) {
        if (!stateChanged_) {
            // Nothing the draw takes was written since it was taken or last
            // compared equal: the comparison would find it all the same, and
            // count the short images as it does.
            if (commandRan_) {
                for (uint32_t maps = draw_->shortImages; maps != 0; maps &= maps - 1) {
                    memory_.NoteShortRead("texture");
                }
            }
            commandRan_ = false;
            return;
        }
        if (SameSources(*draw_)) {
            stateChanged_ = false;
            commandRan_ = false;
            return;
        }
    }
    stateChanged_ = false;
    commandRan_ = false;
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
    d.shortImages = 0;
    for (int m = 0; m < 8; ++m) {
        const TextureMap& map = state_.textures[m];
        d.textures[m] = map;
        TextureImage& image = d.images[m];
        image = TextureImage{};
        if (!(d.sampledMaps & (1u << m))) {
            continue;
        }
        const MemorySpan span = ResolveImage(map);
        if (ShortImage(map, span)) {
            d.shortImages = static_cast<uint8_t>(d.shortImages | 1u << m);
        }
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

namespace {

// Texels past the image's memory read as transparent black.
bool ShortImage(const TextureMap& map, const MemorySpan& span) {
    return LevelSize(map.format, map.width, map.height) > span.size;
}

}  // namespace

MemorySpan Renderer::ResolveImage(const TextureMap& map) const {
    MemorySpan span = memory_.Resolve24(map.image);
    if (ShortImage(map, span)) {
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
    commandRan_ = true;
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
    commandRan_ = true;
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
    RasterizeScreen(a, b, c, FixedTriangleOf(FixedOf(a), FixedOf(b), FixedOf(c)));
}

void Renderer::RasterizeScreen(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                               const FixedTriangle& fixed) {
    if (draw_ == nullptr) {
        BeginDraw();
    }
    TriangleSetup setup;
    const PixelState& pixel = draw_->pixel;
    if (!SetUpTriangle(a, b, c, fixed, draw_->bounds, setup, pixel.antiAlias)) {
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
        // Filled in the ring in place (the slot holds an earlier job: every
        // field a thread reads is written, the vertices' packed attributes
        // only as far as the draw's counts), handed to the threads at the
        // primitive's end.
        if (openJob_ != nullptr) {
            // A quad's second triangle: a and c of the first, and its
            // fourth vertex.
            openJob_->AddSecond(c, setup);
            openJob_ = nullptr;
            workers_->Queue();
            return;
        }
        RasterJob& job = workers_->NextJob();
        job.SetTriangle(a, b, c, *draw_, setup);
        job.efb = &efb_;
        job.hasSetup = !SetUpPerThread();
        if (quadFirst_ && job.hasSetup) {
            openJob_ = &job;  // queued with the second triangle
            return;
        }
        workers_->Queue();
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
    if (SetUpPerThread()) {
        shader_.ShadeTriangle(a, b, c, efb_, 0, 1, 0);
    } else {
        shader_.ShadeSetUp(setup, efb_, 0, 1, 0);
    }
}

void Renderer::DrawTriangles(TriangleOrder order, const ClipVertex* vertices, uint32_t count) {
    if (outcodes_.size() < count) {
        outcodes_.resize(count);
        screen_.resize(count);
        fixed_.resize(count);
    }
    uint32_t outsideAll = 0x7Fu;
    uint32_t outsideAny = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t code = Outcode(vertices[i]);
        outcodes_[i] = static_cast<uint8_t>(code);
        outsideAll &= code;
        outsideAny |= code;
        if (code == 0) {
            screen_[i] = ToScreen(state_, vertices[i]);
            fixed_[i] = FixedOf(screen_[i]);
        }
    }
    // Every triangle would be dropped at the first plane (most primitives
    // of a frame lie wholly off screen); the vertex stage left their
    // colours and coordinates unset.
    if (DrawsNothing(outsideAll, outsideAny)) {
        return;
    }
    switch (order) {
        case TriangleOrder::Quads:
            if (TriangleJobs()) {
                for (uint32_t i = 0; i + 3 < count; i += 4) {
                    DrawTriangle(vertices, i, i + 1, i + 2);
                    DrawTriangle(vertices, i, i + 2, i + 3);
                }
                break;
            }
            for (uint32_t i = 0; i + 3 < count; i += 4) {
                DrawQuad(vertices, i);
            }
            break;
        case TriangleOrder::List:
            for (uint32_t i = 0; i + 2 < count; i += 3) {
                DrawTriangle(vertices, i, i + 1, i + 2);
            }
            break;
        case TriangleOrder::Strip:
            for (uint32_t i = 2; i < count; ++i) {
                if (i % 2 == 0) {
                    DrawTriangle(vertices, i - 2, i - 1, i);
                } else {
                    DrawTriangle(vertices, i - 1, i - 2, i);
                }
            }
            break;
        case TriangleOrder::Fan:
            for (uint32_t i = 2; i < count; ++i) {
                DrawTriangle(vertices, 0, i - 1, i);
            }
            break;
    }
    PublishJobs();
}

void Renderer::PublishJobs() {
    if (workers_ != nullptr) {
        workers_->Publish();
    }
}

void Renderer::DrawTriangle(const ClipVertex* vertices, uint32_t a, uint32_t b, uint32_t c) {
    // Most triangles need no clipping: they go to the screen as they are.
    const uint32_t outside = outcodes_[a] | outcodes_[b] | outcodes_[c];
    if (outside == 0) {
        const FixedTriangle fixed = FixedTriangleOf(fixed_[a], fixed_[b], fixed_[c]);
        if (!Culled(WindingOf(fixed))) {
            RasterizeScreen(screen_[a], screen_[b], screen_[c], fixed);
        }
        return;
    }
    // The clipper starts at the first plane some vertex is outside, and
    // leaves nothing when all three are outside it: most clipped triangles
    // are wholly off screen, and end here.
    const int first = std::countr_zero(outside);
    if ((outcodes_[a] & outcodes_[b] & outcodes_[c]) >> first & 1u) {
        return;
    }
    ClipTriangle(vertices[a], vertices[b], vertices[c]);
}

void Renderer::DrawQuad(const ClipVertex* vertices, uint32_t i) {
    // Both triangles unclipped: the first one's job (where it is drawn on
    // the threads) waits for the second's.
    quadFirst_ = (outcodes_[i] | outcodes_[i + 1] | outcodes_[i + 2] | outcodes_[i + 3]) == 0;
    DrawTriangle(vertices, i, i + 1, i + 2);
    quadFirst_ = false;
    DrawTriangle(vertices, i, i + 2, i + 3);
    if (openJob_ != nullptr) {
        // The second triangle was culled or covers no pixel.
        openJob_ = nullptr;
        workers_->Queue();
    }
}

void Renderer::ClipTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) {
    if (!clip_) {
        clip_ = std::make_unique<ClipScratch>();
    }
    // The triangle goes in the buffer the clipper fills second: it has read
    // the triangle by then.
    ClipVertex* triangle = clip_->buffers.polygon[1];
    triangle[0] = a;
    triangle[1] = b;
    triangle[2] = c;
    size_t count = 3;
    const ClipVertex* polygon = ClipPolygon(triangle, count, clip_->buffers);
    for (size_t i = 0; i < count; ++i) {
        clip_->screen[i] = ToScreen(state_, polygon[i]);
        clip_->fixed[i] = FixedOf(clip_->screen[i]);
    }
    DrawScreenPolygon(clip_->screen, clip_->fixed, count);
}

bool Renderer::Culled(Winding winding) const {
    if (winding == Winding::Degenerate) {
        return true;
    }
    switch (state_.cullMode) {
        case 1:
            return winding == Winding::Front;
        case 2:
            return winding == Winding::Back;
        case 3:
            return true;
        default:
            return false;
    }
}

void Renderer::DrawScreenPolygon(const ScreenVertex* screen, const FixedPosition* fixed,
                                 size_t count) {
    // Culling looks at the whole (unclipped) triangle's winding, which the
    // clipped polygon keeps.
    Winding winding = Winding::Degenerate;
    for (size_t i = 1; i + 1 < count && winding == Winding::Degenerate; ++i) {
        winding = WindingOf(FixedTriangleOf(fixed[0], fixed[i], fixed[i + 1]));
    }
    if (Culled(winding)) {
        return;
    }
    for (size_t i = 1; i + 1 < count; ++i) {
        RasterizeScreen(screen[0], screen[i], screen[i + 1],
                        FixedTriangleOf(fixed[0], fixed[i], fixed[i + 1]));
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
    PublishJobs();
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
    PublishJobs();
}

}  // namespace gx
