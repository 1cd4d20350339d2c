/*
 * Brings a stage up as the game module and takes it down again. load() builds the buckets, world,
 * HUD, views, population and game flow in order of need, with loadTrack() streaming the stage in
 * between; gainFocus() then adds the scene effects. resetWorld() returns the loaded parts to their
 * start without reading the stage again, and purge() frees them. The parts also meet in globals
 * such as gBucketMan and ObjectServices(), so what load() registers there purge() must take out
 * again.
 */
#include "gameflow/game/cGame.h"
#include "effects/cGammaCorrection.h"

#include <string>

#include "characters/anim/AnimDataBase.h"
#include "core/app/app_man.h"
#include "core/files/big/BigFile.h"
#include "core/files/filesys/Manager.h"
#include "core/message/MsgBus.h"
#include "core/shell/surf_prop_cache.h"
#include "core/system/load_stat.h"
#include "effects/cRenderStateMan.h"
#include "effects/cScreenTint.h"
#include "effects/cVisualEffectsMan.h"
#include "gamedata/backend/CommonBE.h"
#include "gameflow/game/GameObjNodes.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/game/cKVTAnimBankMan.h"
#include "gameflow/game/cMissionControl.h"
#include "gameflow/game/cMissionLoadScreenHelper.h"
#include "gameflow/game/game_population.h"
#include "gameflow/game/game_service_links.h"
#include "gameflow/game/game_standins.h"
#include "gameflow/game/kBE_StagesName.h"
#include "gameflow/game/screen_transitions.h"
#include "gameflow/kvt_app.h"
#include "gameflow/loadscreen/cLoadIndicator.h"
#include "gameflow/loadscreen/cLoadScreenTransMan.h"
#include "gameflow/loadscreen/cPauseState.h"
#include "gameflow/render/cGameViewMan.h"
#include "hud/HUDMan.h"
#include "render/RenderToggles.h"
#include "render/ngc_graphics_man.h"
#include "render/painter/cWorldPainterManRender.h"
#include "rvl/hostreport.h"
#include "world/cBucketMan.h"
#include "world/cFocusMan.h"
#include "world/cObjectIndicatorMan.h"
#include "world/cObjectInterface.h"
#include "world/cVKNash.h"
#include "world/camera/camera_host.h"
#include "world/stream/cHullFocus.h"
#include "world/stream/cHullMan.h"
#include "world/stream/cMultiParticleMan.h"
#include "world/stream/cWorld.h"

float cGame::sOpacityOnFire = 0.0f;
float cGame::sOpacityLuminaro = 0.0f;

namespace {

constexpr int kNumBuckets = 7;
constexpr int kSortedBucket = 1;
constexpr int kHudPlayers = 2;
constexpr int kPopulationPeeps = 12;
constexpr int kPopulationViews = 1;
// The world the stand-alone tools and a stage outside the table fall back on.
constexpr const char* kWorldDirectory = "data/worlds/";

// The game camera's refresh of its render-state record.
void UpdateRenderState(int32_t record, float x, float y, float blend) {
    cRenderStateMan::update(static_cast<eRenderStateQueryId>(record), x, y, blend);
}

void SetLoadTarget(float target) {
    if (KVTApp != nullptr) {
        KVTApp->getLoadTimer().target = target;
    }
}

void SetLoadDuration(float duration) {
    if (KVTApp != nullptr) {
        KVTApp->getLoadTimer().duration = duration;
    }
}

void HullIndicator(bool on) {
    cHullMan::IndicatorEnabled = on;
    if (!on) {
        // A value set earlier would otherwise linger while the indicator is disabled; switching it
        // on leaves the field alone.
        cHullMan::RenderLoading = 0;
    }
}

}  // namespace

cGame::cGame() {
    // The pause state is static and outlives a game, so a new one must not begin with the pauses
    // of the last.
    cPauseState::Clear();
}

cGame::~cGame() {
    // purge() destroys the renderers as well, so destroyRenderers() has to bear a second call;
    // this one covers a game deleted without a purge.
    destroyRenderers();
}

cGame* cGame::Current() {
    // The cast is not checked: whatever the application holds as its game module has to be a
    // cGame. Null without an application, and again once purge() has withdrawn the game.
    return KVTApp != nullptr ? static_cast<cGame*>(KVTApp->getGameModule()) : nullptr;
}

void cGame::load() {
    auto* files = qz::core::filesys::Manager::GetInstance();
    // The read size changes for the load only and is put back near the end, so an early return
    // added in between would leave the load's size in force.
    const uint32_t savedMaxRead = files != nullptr ? files->mMaxReadSize : 0;
    if (files != nullptr) {
        files->mMaxReadSize = kLoadMaxReadSize;
    }

    tLoadStat::printLoadStat("--cGame::load--");
    SetLoadTarget(-1.0f);
    SetLoadDuration(kLoadDuration);
    // From here the targets only rise: 43.5 now, 80.4 after the track, then 90, 93 and 99. A step
    // that is moved should keep that order.
    SetLoadTarget(43.5f);

    if (TheGraphicsMan != nullptr) {
        TheGraphicsMan->InitTextures(0);
    }
    tLoadStat::printLoadStat("GrMan->InitTextures");

    // The pool is set up before the hash is made, and purge() hands both to PurgeGameNash
    // together.
    nash::GameCellPool().init();
    m_nash = new cVKNash();
    // The focus manager and the characters' overlap lists query the running
    // game's hash.
    ObjectServices().m_nash = m_nash;
    // Buckets 0 to 6 must exist before the nodes that name them: the effects node uses 3 and the
    // statistics node 4.
    gBucketMan.init(kNumBuckets);
    tLoadStat::printLoadStat("gBucketMan.init");
    gBucketMan.setsortflag(kSortedBucket);

    createRenderers();
    tLoadStat::printLoadStat("gBucketMan alloc");

    m_world = new cWorld();
    tLoadStat::printLoadStat("World");

    // The texture archive is held from here to PurgeTextureBig near the end, so a step that needs
    // it belongs between the two.
    cKVTApp::LoadTextureBig("data/textures/tex.big");
    tLoadStat::printLoadStat("BigData Preload");

    m_objectIndicators = new cObjectIndicatorMan();
    tLoadStat::printLoadStat("ObjectIndicatorMan");
    m_particles = new cMultiParticleMan();
    tLoadStat::printLoadStat("MultiParticleMan");
    GameStandIns().CreateOverlay();
    m_overlayCreated = true;
    tLoadStat::printLoadStat("cOverlayModule");

    // Installed before the HUD is made and removed after it is deleted, so the HUD has its link to
    // the game for its whole life.
    InstallHudGame();
    m_hud = new cHUDMan(kHudPlayers);
    m_worldArchive = new cBigFile();

    loadTrack();
    SetLoadTarget(80.4f);
    tLoadStat::printLoadStat("loadTrack");

    tLoadStat::printLoadStat("FrustumIntersector");
    CreateScreenTransitions();

    createViews();
    m_viewsCreated = true;
    tLoadStat::printLoadStat("cGameViewMan");

    m_hud->LoadAssets();
    tLoadStat::printLoadStat("HudMan");

    // A focus manager that is already initialised is used as it is; the game makes one only when
    // there is none.
    if (!cFocusMan::m_initialized) {
        m_focusMan = new cFocusMan();
    }
    tLoadStat::printLoadStat("cFocusMan::construct");

    cKVTAnimBankMan::setBanks_Game();
    tLoadStat::printLoadStat("Anims(if not preloaded)");

    GamePopulation().Create();
    GamePopulation().Init(kPopulationPeeps, kPopulationViews);
    tLoadStat::printLoadStat("PopulationMan()->init");

    // The flow starts after the HUD, the views and the population, because its events can reach
    // for the HUD and the dancers.
    cGameFlowMan* flow = cGameFlowMan::get();
    flow->init();
    flow->start();
    SetLoadTarget(90.0f);
    SetLoadTarget(93.0f);

    cFocusMan::reset();
    tLoadStat::printLoadStat("MISSIONLOAD");

    m_viewMan->init();
    tLoadStat::printLoadStat("ViewMan->init");

    if (cMsgBus::ms_instance != nullptr) {
        cMsgBus::ms_instance->Init();
    }
    tLoadStat::printLoadStat("MsgBus()->init");
    tLoadStat::printLoadStat("Replay->init");

    cKVTApp::PurgeTextureBig();
    SetLoadTarget(99.0f);

    m_statsNode = new cKVTStatsObjNode();
    tLoadStat::printLoadStat("cKVTStatsObjNode");

    cGammaCorrection::Update(kGammaDefault, true);
    tLoadStat::printLoadStat("Gamma");

    SetLoadDuration(-1.0f);
    if (files != nullptr) {
        files->mMaxReadSize = savedMaxRead;
    }
    if (TheGraphicsMan != nullptr) {
        TheGraphicsMan->mGameFrame = 0;
    }
}

// Falls back on an empty stage instead of failing. A stage number without a name skips both the
// archive and the world; a named stage whose archive does not open is reported, and the world's
// load is still tried.
void cGame::loadTrack() {
    cMissionControl* mission = cMissionControl::construct(m_world);

    const char* stage = StageName(cCommonBE::Data.stage);
    if (stage == nullptr) {
        HOSTReportProblem("stage %d has no world; the game runs on an empty stage",
                          static_cast<int>(cCommonBE::Data.stage));
    }
    // For a stage named "x" the base is data/worlds/x and the archive data/worlds/x.big; the world
    // is given the base, without the ending.
    const std::string base = std::string(kWorldDirectory) + (stage != nullptr ? stage : "");
    const std::string archive = base + ".big";
    if (stage != nullptr && m_worldArchive != nullptr &&
        !m_worldArchive->open(archive.c_str(), 0)) {
        HOSTReportProblem("%s is not on the disc; the game runs on an empty stage",
                          archive.c_str());
    }

    if (m_world != nullptr && stage != nullptr) {
        m_world->setFrontEndStart(cCommonBE::Data.launchMode == 1);
        m_world->load(base.c_str(), m_nash);
    }

    m_surfProps = new cSurfPropCache();
    m_surfProps->init();
    if (m_nash != nullptr) {
        m_nash->initTheAIFwdDiffCache();
    }
    // The mission control is made first, but its focus waits until the world has loaded and must
    // be set before the loop below, which runs for as long as a focus is streaming.
    mission->initFocus();

    if (m_world != nullptr) {
        m_world->m_loaded = false;
        m_world->cache().m_streamMan.setBandWidthLimit(kStreamBandWidth);
        // Off for the whole of the blocking loop, and on again after it for the streaming during
        // play.
        HullIndicator(false);
        // A world that did not load has no focus that streams: the loop
        // ends at once.
        while (cHullMan::anyFocusStreaming()) {
            m_world->update();
        }
    }
    HullIndicator(true);
    // The stage's world is loaded: bind the render states to its painted
    // regions, and let the game camera refresh its record from now on.
    cRenderStateMan::init();
    SetRenderStateUpdater(&UpdateRenderState);
}

void cGame::gainFocus() {
    // The scene effects' test view draws the painted regions while it is
    // switched on.
    cVisualEffectsTest::sWorldPainterRender = &cWorldPainterManRender;
    // Made here and not in load(), so the scene effects exist only once the game has had focus;
    // resetWorld() allows for their absence.
    m_effectsNode = new cVisualEffectsObjNode(cVisualEffectsMan::construct());
    cDepthFog::m_Enable = 1;
    cScreenTint::m_Enable = 1;
    if (m_hud != nullptr) {
        m_hud->Update();
    }
}

bool cGame::loseFocus() {
    // The base class may refuse to let go. Fog and tint then stay on, because the game is still
    // the one showing.
    if (!cCrossFadeScreen::loseFocus()) {
        return false;
    }
    if (TheGraphicsMan != nullptr) {
        TheGraphicsMan->SetScreenClearColour(tRGB{0.0f, 0.0f, 0.0f});
        TheGraphicsMan->mViewCount = 1;
    }
    cDepthFog::m_Enable = 0;
    cScreenTint::m_Enable = 0;
    return true;
}

void cGame::handleFlushedInputFrame() {
    GameStandIns().OverlayFlushedInputFrame();
}

// Takes `next` over: it goes to the application manager or, when there is none, is deleted here,
// so the caller must not use it afterwards.
void cGame::exit(cAppModule* next, bool withTransition) {
    if (TheAppMan != nullptr) {
        TheAppMan->setNextModule(next);
    } else {
        delete next;
    }
    if (!withTransition || KVTApp == nullptr) {
        return;
    }
    if (cLoadScreenTransMan* transitions = KVTApp->getLoadScreenTransMan()) {
        transitions->ReadyAnimation(cMissionLoadScreenHelper::getLoadScreenTransitionType(), true);
        transitions->TakeScreenGrab();
    }
}

void cGame::resetWorld() {
    // Bucket 1 exists only when there are at least 2 buckets: the game's 7 pass the test, and a
    // manager with none fails it.
    if (gBucketMan.m_numBuckets > kSortedBucket) {
        gBucketMan.mergeBucket(kSortedBucket);
        gBucketMan.purgeBucket(kSortedBucket);
    }
    cFocusMan::reset();
    GamePopulation().Reset();
    if (cVisualEffectsMan* effects = visualEffectsMan()) {
        effects->reset();
    }
    if (m_viewMan != nullptr) {
        m_viewMan->resetAll();
    }
    if (m_objectIndicators != nullptr) {
        m_objectIndicators->reset();
    }
    if (m_particles != nullptr) {
        m_particles->reset();
    }
    if (m_hud != nullptr) {
        m_hud->Reset();
    }
    cHullMan::restart();
}

void cGame::purge() {
    if (TheGraphicsMan != nullptr) {
        // Flushed before anything is freed, so that drawing already queued does not refer to
        // objects deleted below.
        TheGraphicsMan->FlushRenderer();
    }
    if (m_surfProps != nullptr) {
        m_surfProps->purge();
        delete m_surfProps;
        m_surfProps = nullptr;
    }
    m_viewsCreated = false;
    delete m_hud;
    m_hud = nullptr;
    RemoveHudGame();
    if (m_overlayCreated) {
        GameStandIns().PurgeOverlay();
        m_overlayCreated = false;
    }
    // A count of 0 means that no buckets were set up. Otherwise the nodes go here, while the world
    // and the hash still exist.
    if (gBucketMan.m_numBuckets > 0) {
        gBucketMan.mergeBucket(kSortedBucket);
        gBucketMan.purge();
    }
    // The nodes went with their buckets, so the pointers are only forgotten; deleting them here
    // would free them twice.
    m_effectsNode = nullptr;
    m_statsNode = nullptr;
    delete m_objectIndicators;
    m_objectIndicators = nullptr;
    delete m_particles;
    m_particles = nullptr;
    // The updater goes before the states it writes to; in the other order a camera refresh could
    // reach states already purged.
    SetRenderStateUpdater(nullptr);
    cRenderStateMan::purge();
    delete m_focusMan;
    m_focusMan = nullptr;
    delete m_world;
    m_world = nullptr;
    delete m_worldArchive;
    m_worldArchive = nullptr;
    // The hash goes after the world, which was loaded with it.
    if (m_nash != nullptr) {
        // Cleared only while it still points at this game's hash, so that one registered by
        // someone else stays.
        if (ObjectServices().m_nash == m_nash) {
            ObjectServices().m_nash = nullptr;
        }
        PurgeGameNash(m_nash, nash::GameCellPool());
    }
    // After the world: its chunks hand their curtains and light groups back
    // as they go.
    destroyRenderers();
    // From here on Current() gives null for this game, while another module registered in its
    // place is left alone.
    if (KVTApp != nullptr && KVTApp->getGameModule() == this) {
        KVTApp->setGameModule(nullptr);
    }
    cPauseState::StackIdx = 0;
    cMissionControl::destroy();
    if (TheAppMan != nullptr) {
        // Half-rate rendering switched on during the game must not carry over into the next
        // module.
        TheAppMan->setHalfRateRender(false);
    }
    cAnimDataBase::flushChanCache();
}
