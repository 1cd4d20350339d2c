/*
 * Renders a still picture of a loaded world through the game's own streaming and drawing code.
 * Shot puts the archive bytes into an in-memory file set, then, inside a host machine run, points
 * the engine's statics at its own files, textures and tick source. LoadLoop updates the world
 * until no focus is streaming, and DrawInstances queues the models for two frames while an
 * optional painter layer is drawn over the same view. The picture is read back before the world is
 * destroyed, and the PNG is written after the run ends. Much of the state is engine-wide, so
 * ShotStatics must be built before the first override and the world must go before the pool and
 * hash it was loaded with.
 */
#include "world_shot.h"

#include "host/machine.h"
#include "host/video.h"
#include "render/RenderToggles.h"
#include "render/ngc_graphics_man.h"
#include "render/painter/cWorldPainterManRender.h"
#include "render/shape/Shape.h"
#include "render_scenes.h"
#include "rvl/vi.h"
#include "world/cBucketMan.h"
#include "world/cInstanceNode.h"
#include "world/cVKNash.h"
#include "world/camera/cSimpleCamera.h"
#include "world/host_cell_pool.h"
#include "world/stream/cHullMan.h"
#include "world/stream/cHullNode.h"
#include "world/stream/cStreamMan.h"
#include "world/stream/cWorld.h"
#include "world/stream/memory_world_files.h"
#include "world/stream/stream_block.h"
#include "world/world_records.h"

namespace worldgen {

namespace {

// The tool's own tick count: the stream reader's budget is off, so only
// its passing matters.
uint32_t s_ticks = 0;
// Installed as the streamer's tick source. LoadLoop adds one tick per pass, so time follows the
// number of updates and not the host's clock.
uint32_t ShotTicks() {
    return s_ticks;
}

constexpr float kFieldOfView = 0.9f;
constexpr int kShotBuckets = 7;
// An index into the buckets, so it must stay below kShotBuckets.
constexpr int kAnimatedBucket = 1;
constexpr float kNearClip = 10.0f;
constexpr float kFarClip = 30000.0f;

// The game load's loop; false when the focus still streams after many passes.
bool LoadLoop(cWorld& world) {
    // The focus sits at the origin, not at the camera's eye, so moving the camera does not change
    // what is streamed in. An empty slot 0 is tolerated and the loop still runs.
    if (cHullFocus* focus = cHullMan::HullFocus[0]) {
        focus->m_active = true;
        focus->setFocus(t4Vector(0, 0, 0, 1), 29000.0f, 500.0f, 14000.0f);
    }
    cHullMan::UpdateTicks = 0;
    world.cache().m_streamMan.m_bandWidthLimited = false;
    // The update comes before the test, so at least one pass is made before streaming can count as
    // finished. Finishing on the 1000th pass still returns true.
    for (int updates = 0; updates < 1000; ++updates) {
        ++s_ticks;
        world.update();
        if (!cHullMan::anyFocusStreaming()) {
            return true;
        }
    }
    return false;
}

// Saves and puts back the statics the shot sets.
class ShotStatics {
public:
    // Copies the current values, so the object has to exist before Shot assigns any of these
    // statics.
    ShotStatics()
        : m_services(cWorldInterface::services()),
          m_ticks(cStreamMan::TickSource),
          m_enable(cVisualEffectsTest::m_Enable),
          m_layer(cVisualEffectsTest::m_LayerId),
          m_render(cVisualEffectsTest::sWorldPainterRender) {}
    ~ShotStatics() {
        cWorldInterface::services() = m_services;
        cStreamMan::TickSource = m_ticks;
        cVisualEffectsTest::m_Enable = m_enable;
        cVisualEffectsTest::m_LayerId = m_layer;
        cVisualEffectsTest::sWorldPainterRender = m_render;
    }
    // A copy would put the same values back a second time, perhaps over later changes.
    ShotStatics(const ShotStatics&) = delete;
    ShotStatics& operator=(const ShotStatics&) = delete;

private:
    tWorldServices m_services;
    uint32_t (*m_ticks)();
    int32_t m_enable;
    int32_t m_layer;
    void (*m_render)();
};

// The world's pictures registered with the graphics manager under the ids
// the materials name.
class ShotTextures final : public iWorldTextures {
public:
    int addTexture(const uint8_t* shape, uint32_t size, const char* name, int id) override {
        // InImage takes an int, and a size of 0x80000000 or more would not fit in one. Such a
        // shape gets the id -1, which removeTexture ignores.
        if (size > 0x7FFFFFFFu) {
            return -1;
        }
        const KilnShape::Shape picture = KilnShape::Shape::InImage(shape, static_cast<int>(size));
        return TheGraphicsMan->AddTexture(&picture, name, GM_TEXLOCK_NONE, true, id);
    }
    void removeTexture(int id) override {
        if (id >= 0) {
            TheGraphicsMan->RemoveTexture(id);
        }
    }
};

// Queues every loaded instance of every hull through the renderer's model
// drawing, as the game's instance nodes do for the ones in view.
int DrawInstances(cNGCGraphicsMan& man) {
    int drawn = 0;
    for (uint32_t h = 0; h < cHullMan::NumHullNodes; ++h) {
        cHullNode* hull = cHullMan::hull(h);
        if (hull == nullptr) {
            continue;
        }
        for (const tResourceEntry& entry : hull->m_tables[kStreamInstance]) {
            const tInstanceRecord* instance =
                entry.m_data != nullptr ? entry.m_data->as<tInstanceRecord>() : nullptr;
            // Written as a negated test so that a NaN visibility is skipped along with zero and
            // negative ones; a plain "<= 0" would let NaN through.
            if (instance == nullptr || instance->m_model == nullptr ||
                !(instance->m_visibility > 0.0f)) {
                continue;
            }
            // An animated instance is drawn with its node's part matrices,
            // which hold the instance's own transform.
            cInstanceNode* node = ActiveNode(instance);
            if (node != nullptr && node->hasAnimMats()) {
                // The part matrices already place the model in the world, so any other matrix here
                // would move it a second time.
                const t4Matrix identity = t4mat::Identity;
                man.RenderModel(instance, instance->m_materialBlock, identity, 1.0f,
                                node->getAnimMats(), nullptr, 0);
            } else {
                man.RenderModel(instance, nullptr, nullptr, 0);
            }
            ++drawn;
        }
    }
    return drawn;
}

}  // namespace

int Shot(const LoadedWorld& source, const std::string& png, const ShotOptions& options,
         std::FILE* out, std::FILE* err) {
    cMemoryWorldFiles files;
    // The keys carry a "big:" prefix and an extension: base "town" gives "big:town.gdb". The world
    // itself is loaded by the bare base name.
    files.m_files["big:" + source.base + ".gdb"] = source.gdb;
    files.m_files["big:" + source.base + ".gsb"] = source.gsb;
    files.m_files["big:" + source.base + ".ghm"] = source.ghm;
    if (source.hasStrings) {
        files.m_files["big:" + source.base + ".gsm"] = source.gsm;
    }
    host::video::Picture picture;
    bool loaded = false;
    uint32_t painterHulls = 0;
    int instances = 0;
    host::MachineConfig config;
    config.watchdogSeconds = 0;
    host::Run(config, [&] {
        cNGCGraphicsMan* man = renderscene::StartGraphicsManager();
        // Declared ahead of the overrides, and destroyed after the other locals below it when the
        // run's function returns.
        const ShotStatics statics;
        // Cleared first so that no service set earlier stays active beside the two given here.
        cWorldInterface::services() = {};
        cWorldInterface::services().m_files = &files;
        ShotTextures textures;
        cWorldInterface::services().m_textures = &textures;
        cStreamMan::TickSource = &ShotTicks;
        cHullMan::clear();
        nash::HostCellPool pool(2048);
        cVKNash hash(pool);
        // The game's buckets, so that resolution makes the animated
        // instances' nodes; bucket 1 sorted, as the game load sets it.
        const bool ownBuckets = gBucketMan.m_numBuckets == 0;
        // Buckets that already exist are used as they are and are not purged at the end.
        if (ownBuckets) {
            gBucketMan.init(kShotBuckets);
            gBucketMan.setsortflag(kAnimatedBucket);
        }
        {
            cWorld world;
            // A failed load skips LoadLoop, but the frames are still drawn; the failure is
            // reported after the run.
            loaded = world.load(source.base.c_str(), &hash) && LoadLoop(world);
            // Runs even when no updates are asked for: with updates at 3 there are four merges in
            // all.
            gBucketMan.mergeBucket(kAnimatedBucket);
            // The game's updates of the animated objects: update, apply, merge.
            for (int update = 0; update < options.updates; ++update) {
                gBucketMan.updateBucket(kAnimatedBucket);
                gBucketMan.applyBucket(kAnimatedBucket);
                gBucketMan.mergeBucket(kAnimatedBucket);
            }
            painterHulls = world.painter().hullCount();
            // A negative layer turns the painter off, while layer 0 is a valid choice and turns it
            // on.
            cVisualEffectsTest::m_Enable = options.painterLayer >= 0 ? 1 : 0;
            cVisualEffectsTest::m_LayerId = options.painterLayer;
            cVisualEffectsTest::sWorldPainterRender = &cWorldPainterManRender;
            cSimpleCamera camera;
            camera.setupCamWithPosAndTarget(
                t4Vector(options.eye[0], options.eye[1], options.eye[2], 1.0f),
                t4Vector(options.at[0], options.at[1], options.at[2], 1.0f));
            // Both sides are cast because integer division would drop the fraction: 640 by 480
            // would give 1 instead of about 1.33.
            const float aspect = static_cast<float>(man->GetScreenWidth()) /
                                 static_cast<float>(man->GetScreenHeight());
            cVisualEffectsTest view;
            // Two frames, so both external frame buffers hold the picture.
            for (int frame = 0; frame < 2; ++frame) {
                while (!man->IsRenderReady()) {
                    VIWaitForRetrace();
                }
                man->SetScreenClearColour(tRGB{0.05f, 0.05f, 0.08f});
                man->SetViewportPerspective(kFieldOfView, kNearClip, kFarClip, aspect);
                man->SetViewportWindow(0.0f, 0.0f, static_cast<float>(man->GetScreenWidth()),
                                       static_cast<float>(man->GetScreenHeight()), true);
                man->SetView(camera.getViewMatrix());
                // Assigned, not added, so the reported count is that of the last frame and not the
                // sum of both.
                instances = DrawInstances(*man);
                view.render();
                man->DrawFrame();
            }
            picture = renderscene::ReadShownPicture(*man);
            if (ownBuckets) {
                gBucketMan.purge();  // the nodes go before their records
            }
        }
        // Comes after the inner block, whose end destroys the world that was using the hash and
        // its cells.
        pool.purge();
        hash.forgetCells();
        return 0;
    });
    if (!loaded) {
        std::fprintf(err, "world: %s does not load\n", source.base.c_str());
        return 1;
    }
    if (!host::video::WritePng(picture, png)) {
        std::fprintf(err, "world: cannot write %s\n", png.c_str());
        return 1;
    }
    std::fprintf(out, "world: %d instances and %u hulls with painter data, shot into %s\n",
                 instances, painterHulls, png.c_str());
    return 0;
}

}  // namespace worldgen
