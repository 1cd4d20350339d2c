#include "gameflow/game/cMissionControl.h"

#include <new>

#include "core/system/system_thread.h"
#include "effects/cTransitionMan.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/ScreensBE.h"
#include "gamedata/characters/CharAssembly.h"
#include "gameflow/game/cGame.h"
#include "gameflow/game/cGameEventSequence.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/game/cMissionElement.h"
#include "gameflow/game/game_population.h"
#include "gameflow/game/game_standins.h"
#include "gameflow/kvt_app.h"
#include "gameflow/loadscreen/LoadScreens.h"
#include "gameflow/loadscreen/cLoadIndicator.h"
#include "gameflow/loadscreen/cLoadScreenTransMan.h"
#include "gameflow/loadscreen/cPauseState.h"
#include "shell/cUnplug.h"
#include "world/stream/cHullFocus.h"
#include "world/stream/cHullMan.h"
#include "world/stream/cWorld.h"
#include "world/world_log.h"

cMissionControl* cMissionControl::TheMissionControl = nullptr;

namespace {

constexpr int32_t kPauseRunning = 0;
constexpr int32_t kPauseLoading = 2;
constexpr int32_t kControlStateReset = 1;
constexpr int32_t kCoopBit = 4;
constexpr int kDancersSearched = 4;

bool CheckIndex(int index, int size, const char* table) {
    if (index >= 0 && index < size) {
        return true;
    }
    WorldReport("cMissionControl: %s index %d is outside the %d entries; refused\n", table, index,
                size);
    return false;
}

cLoadIndicator* Indicator() {
    return KVTApp != nullptr ? KVTApp->getLoadIndicator() : nullptr;
}

void HullIndicator(bool on) {
    cHullMan::IndicatorEnabled = on;
    if (!on) {
        cHullMan::RenderLoading = 0;
    }
}

bool IsHumanBrain(int32_t brain) {
    return brain == 0 || brain == 1 || brain == 5;
}

}  // namespace

cMissionControl* cMissionControl::construct(cWorld* world) {
    if (TheMissionControl != nullptr) {
        destroy();
    }
    TheMissionControl = new cMissionControl();
    TheMissionControl->m_world = world;
    return TheMissionControl;
}

void cMissionControl::destroy() {
    if (TheMissionControl == nullptr) {
        return;
    }
    TheMissionControl->purge();
    delete TheMissionControl;
    TheMissionControl = nullptr;
}

void cMissionControl::initFocus() {
    const int foci = m_numPlayers > 1 ? 2 : 1;
    for (int i = 0; i < foci; ++i) {
        if (cHullFocus* focus = cHullMan::HullFocus[i]) {
            focus->m_active = true;
            focus->setFocus(t4Vector(0.0f, 0.0f, 0.0f, 1.0f), kFocusRadius, kFocusInnerRadius,
                            kFocusAIRadius);
        }
        cHullMan::UpdateTicks = 0;
    }
}

void cMissionControl::init() {
    m_state = kStarting;
    m_command = kMissionCommandNone;
    reset();
    m_numPlayers = (cCommonBE::Data.gameType & kCoopBit) != 0 ? 2 : 1;
    m_initialScreenTarget = 0;
}

void cMissionControl::initLoad() {
    cPauseState::SetBase(kPauseLoading);
}

void cMissionControl::finishLoadingWorld() {
    cPauseState::SetBase(kPauseRunning);
    if (m_world != nullptr) {
        cStreamMan& stream = m_world->cache().m_streamMan;
        stream.m_bandWidthLimited = false;
        stream.setBandWidthLimit(kBandWidth);
    }
    HullIndicator(false);
    while (GamePopulation().UpdateLoad()) {
        if (m_world != nullptr) {
            m_world->update();
        }
    }
    HullIndicator(true);
}

void cMissionControl::setFocusRadii() {
    const int foci = m_numPlayers > 1 ? 2 : 1;
    for (int i = 0; i < foci; ++i) {
        if (cHullFocus* focus = cHullMan::HullFocus[i]) {
            focus->setRadius(kFocusRadius, kFocusInnerRadius, kFocusAIRadius);
        }
    }
}

void cMissionControl::update() {
    switch (m_command) {
        case kMissionCommandExit: {
            m_state = kExitPurge;
            HullIndicator(false);
            if (cUnplug* unplug = cUnplug::Monitor()) {
                unplug->clearLockedControllers();
            }
            if (cLoadIndicator* indicator = Indicator()) {
                indicator->activate(kLoadIndicatorGameExit);
            }
            const bool queued = cGameFlowMan::get()->m_nextSequence != nullptr;
            m_loadScreen.startLoadScreen(cMissionLoadScreenHelper::getLoadScreen(
                queued ? kLoadScreenForFlow : kLoadScreenDefault));
            break;
        }
        case kMissionCommandRestart:
            // The restart suspends the unplugged checks and shows the indicator
            // until the world is loaded again (state 3 puts both back).
            if (cUnplug* unplug = cUnplug::Monitor()) {
                unplug->enableUnplugged(false);
            }
            HullIndicator(false);
            if (cLoadIndicator* indicator = Indicator()) {
                indicator->activate(kLoadIndicatorGameExit);
            }
            m_state = kRestartReset;
            break;
        default:
            break;
    }
    m_command = kMissionCommandNone;

    switch (m_state) {
        case kStarting:
            m_state = kRunning;
            break;
        case kRestartReset:
            if (cGame* game = cGame::Current()) {
                game->resetWorld();
            }
            setFocusRadii();
            cPauseState::Push(kPauseRunning);
            m_state = kRestartLoad;
            break;
        case kRestartLoad:
            GamePopulation().UpdateLoad();
            if (isWorldLoaded()) {
                if (cUnplug* unplug = cUnplug::Monitor()) {
                    unplug->enableUnplugged(true);
                }
                if (cLoadIndicator* indicator = Indicator()) {
                    indicator->deactivate(kLoadIndicatorGameExit);
                }
                m_state = kStarting;
            }
            break;
        case kExitPurge:
            // Waiting still lets the helper see its movie complete below.
            if (m_loadScreen.m_state != cMissionLoadScreenHelper::kIdle &&
                !m_loadScreen.completeOperation()) {
                break;
            }
            if (cGame* game = cGame::Current()) {
                game->resetWorld();
            }
            setFocusRadii();
            for (cHullFocus* focus : cHullMan::HullFocus) {
                if (focus != nullptr) {
                    focus->m_active = false;
                    focus->m_urgent = false;
                }
            }
            m_state = kExitComplete;
            break;
        case kExitComplete: {
            cHullMan::purge();
            if (cHullMan::NumHullNodes != 0) {
                break;
            }
            if (cLoadIndicator* indicator = Indicator()) {
                indicator->deactivate(kLoadIndicatorGameExit);
            }
            cGameFlowMan* flow = cGameFlowMan::get();
            cAppModule* next = nullptr;
            if (flow->m_nextSequence != nullptr) {
                cGameEventSequence* queued = flow->m_nextSequence;
                flow->m_nextSequence = nullptr;
                cCommonBE::Data.stage = queued->m_stage;
                flow->setSequence(queued);
                next = new cGameLoadScreen();
            } else {
                openFrontEndOnTarget();
                next = new cFELoadScreen();
            }
            if (cGame* game = cGame::Current()) {
                game->exit(next, true);
            } else {
                delete next;
            }
            // The state stays: the game module does nothing more than wait for
            // the switch once a next module is queued.
            break;
        }
        default:
            break;
    }
    m_loadScreen.update();
}

void cMissionControl::openFrontEndOnTarget() const {
    // Screen 0 is the value after init: no screen was asked for, and the
    // screen record keeps what the game wrote there. A number from a script
    // outside the table is ignored the same way.
    if (m_initialScreenTarget <= 0 || m_initialScreenTarget >= kFEScreenCount) {
        return;
    }
    cScreensBE::Data.initialScreen = static_cast<eFEScreen>(m_initialScreenTarget);
    cScreensBE::Data.secondScreen = kReturnFromGame;
}

void cMissionControl::updateLoad() {
    if (m_state != kRestartLoad || KVTApp == nullptr) {
        return;
    }
    cLoadScreenTransMan* transitions = KVTApp->getLoadScreenTransMan();
    if (transitions == nullptr || !transitions->hasTransition()) {
        return;
    }
    int32_t wanted = 0;
    int32_t loaded = 0;
    for (const cHullFocus* focus : cHullMan::HullFocus) {
        if (focus != nullptr) {
            wanted += focus->m_wanted;
            loaded += focus->m_loaded;
        }
    }
    if (wanted <= 0) {
        return;
    }
    cLoadTimer& timer = KVTApp->getLoadTimer();
    const float value = 100.0f * static_cast<float>(loaded) / static_cast<float>(wanted);
    if (value > timer.milestone) {
        timer.target = value;
    }
}

void cMissionControl::updateInGameLoad() {
    // The screen transitions of both views end behind the in-game load screen.
    if (m_loadScreen.isPlaying()) {
        for (int view = 0; view < cTransitionMan::kViews; ++view) {
            if (cTransitionMan* transitions = cTransitionMan::getTransitionMan(view)) {
                transitions->EndTransition();
            }
        }
    }
}

void cMissionControl::setEventCommand(tMissionCommand command) {
    if (command == kMissionCommandNone || command == 1) {
        return;
    }
    m_command = command;
}

void cMissionControl::clearAssets() {
    for (int32_t i = 0; i < m_assetCount; ++i) {
        delete m_assets[static_cast<size_t>(i)];
        m_assets[static_cast<size_t>(i)] = nullptr;
    }
    m_assetCount = 0;
}

void cMissionControl::deleteRecipes() {
    for (cCharRecipe*& recipe : m_nonPlayerRecipes) {
        delete recipe;
        recipe = nullptr;
    }
    for (cCharRecipe*& recipe : m_dancerRecipes) {
        delete recipe;
        recipe = nullptr;
    }
    m_nonPlayerRecipeCount = 0;
    m_dancerRecipeCount = 0;
}

void cMissionControl::purge() {
    clearAssets();
    deleteRecipes();
    if (cBECAC::mpInstance != nullptr) {
        cBECAC::mpInstance->SetScaleFactor(1.0f);
    }
}

void cMissionControl::reset() {
    m_dancers.fill(nullptr);
    m_nonPlayers.fill(nullptr);
    // The recipes are owned here: a reset without a purge must not lose them.
    deleteRecipes();
    m_nonPlayerModelSlots.fill(0);
    m_dancerModelSlots.fill(0);
    clearAssets();
}

void cMissionControl::storeDancerRecipe(int index, cCharRecipe* recipe) {
    if (!CheckIndex(index, kMaxDancers, "dancer")) {
        delete recipe;
        return;
    }
    const auto i = static_cast<size_t>(index);
    delete m_dancerRecipes[i];
    m_dancerRecipes[i] = recipe;
    m_dancerModelSlots[i] = 0;
    ++m_dancerRecipeCount;
}

void cMissionControl::createCustomCharacterRecipe(int index, const tBECustomCharacterData* data) {
    cBECAC* assembly = cBECAC::mpInstance;
    storeDancerRecipe(index,
                      assembly != nullptr ? assembly->CreateCustomRecipe(data, 255) : nullptr);
}

void cMissionControl::createInstructorRecipe(int index, eCharacter character) {
    cBECAC* assembly = cBECAC::mpInstance;
    storeDancerRecipe(
        index, assembly != nullptr ? assembly->CreateNPCRecipe(character, 255, false) : nullptr);
}

void cMissionControl::createNPCRecipe(int index, eCharacter character, bool) {
    if (!CheckIndex(index, kMaxNonPlayers, "non-player")) {
        return;
    }
    const auto i = static_cast<size_t>(index);
    delete m_nonPlayerRecipes[i];
    m_nonPlayerRecipes[i] = nullptr;
    if (cBECAC::mpInstance != nullptr) {
        cBECAC::mpInstance->SetScaleFactor(1.0f);
        m_nonPlayerRecipes[i] = cBECAC::mpInstance->CreateNPCRecipe(character, 255, false);
    }
    m_nonPlayerModelSlots[i] = 0;
    ++m_nonPlayerRecipeCount;
}

bool cMissionControl::addAsset(cMissionElement* element) {
    if (m_assetCount >= kMaxAssets) {
        WorldReport("cMissionControl: the asset queue holds %d elements; element refused\n",
                    kMaxAssets);
        delete element;
        return false;
    }
    m_assets[static_cast<size_t>(m_assetCount++)] = element;
    return true;
}

void cMissionControl::loadAssets() {
    addAsset(new cMissionCharacterElement(
        m_dancerRecipes.data(),
        m_dancerRecipeCount < kMaxDancers ? m_dancerRecipeCount : kMaxDancers,
        m_dancerModelSlots.data()));
    addAsset(new cMissionCharacterElement(
        m_nonPlayerRecipes.data(),
        m_nonPlayerRecipeCount < kMaxNonPlayers ? m_nonPlayerRecipeCount : kMaxNonPlayers,
        m_nonPlayerModelSlots.data()));
    if (m_assetCount == 0) {
        return;
    }
    m_assets[0]->load(kMissionElementNone);
    do {
        if (m_world != nullptr) {
            m_world->update();
        }
        THREAD_yield(0);
    } while (updateAssetLoad());
}

bool cMissionControl::updateAssetLoad() {
    if (m_assetCount == 0) {
        return false;
    }
    m_assets[0]->loadUpdate();
    if (m_assets[0]->loadComplete()) {
        delete m_assets[0];
        for (int32_t i = 1; i < m_assetCount; ++i) {
            m_assets[static_cast<size_t>(i - 1)] = m_assets[static_cast<size_t>(i)];
        }
        m_assets[static_cast<size_t>(--m_assetCount)] = nullptr;
        if (m_assetCount > 0) {
            m_assets[0]->load(kMissionElementNone);
        }
    }
    return m_assetCount > 0;
}

void cMissionControl::CreateRider_RiderInitializer(tMissionRiderSetup& setup,
                                                   eCharacter character) {
    setup.character = character;
    const char* name = cCommonBE::getCharacterNameByID(character);
    size_t i = 0;
    for (; name != nullptr && name[i] != '\0' && i + 1 < std::size(setup.name); ++i) {
        setup.name[i] = static_cast<char16_t>(static_cast<unsigned char>(name[i]));
    }
    setup.name[i] = u'\0';
}

cRider* cMissionControl::createADancer(int index, tMissionRiderSetup& setup, int32_t brainType,
                                       eCharacter character) {
    CreateRider_RiderInitializer(setup, character);
    iGamePopulation& population = GamePopulation();
    const int slot = IsHumanBrain(brainType) ? index : index + population.NumHumanDancers();
    const int32_t modelSlot =
        slot >= 0 && slot < kMaxDancers ? m_dancerModelSlots[static_cast<size_t>(slot)] : 0;
    cRider* rider = population.CreateDancer(setup, modelSlot, brainType);
    if (rider != nullptr) {
        population.SetRiderRules(rider, 0, 0);
    }
    return rider;
}

void cMissionControl::placeRider(cRider* rider, const tPosition& placement, const t4Vector& fourth,
                                 int32_t resetType) {
    if (rider == nullptr) {
        return;
    }
    GamePopulation().Teleport(rider, placement.position, placement.direction,
                              t4Vector(0.0f, 0.0f, 1.0f, 0.0f), fourth, resetType, true);
}

namespace {

t4Vector Scaled(const t4Vector& v, float scale) {
    return t4Vector(v.x * scale, v.y * scale, v.z * scale, v.w * scale);
}

tMissionRiderSetup SetupFrom(const tPosition& placement) {
    tMissionRiderSetup setup;
    setup.position = placement.position;
    setup.direction = placement.direction;
    setup.scaledDirection = Scaled(placement.direction, placement.scale);
    setup.resetType = placement.resetType;
    return setup;
}

}  // namespace

void cMissionControl::createDancerAtPosition(int index, const tPosition& placement,
                                             int32_t brainType, eCharacter character,
                                             int32_t customSlot) {
    if (!CheckIndex(index, kMaxDancers, "dancer")) {
        return;
    }
    tMissionRiderSetup setup = SetupFrom(placement);
    createADancer(index, setup, brainType, character);
    iGamePopulation& population = GamePopulation();
    const bool human = IsHumanBrain(brainType);
    if (human) {
        if (cRider* rider = population.HumanDancer(index)) {
            population.SetCustomSlot(rider, customSlot);
        }
    }
    cRider* rider = brainType == 2 || brainType == 4 ? population.ComputerDancer(index)
                                                     : population.HumanDancer(index);
    if (rider != nullptr) {
        population.SetViewIndex(rider, 0);
    }
    m_dancers[static_cast<size_t>(index)] = rider;
    placeRider(rider, placement, Scaled(placement.position, placement.scale), placement.resetType);
}

void cMissionControl::createNPCAtPosition(int index, const tPosition& placement) {
    if (!CheckIndex(index, kMaxNonPlayers, "non-player")) {
        return;
    }
    const auto i = static_cast<size_t>(index);
    tMissionRiderSetup setup = SetupFrom(placement);
    cCharRecipe* recipe = m_nonPlayerRecipes[i];
    CreateRider_RiderInitializer(
        setup, recipe != nullptr ? recipe->GetCharacter() : static_cast<eCharacter>(-1));
    cRider* rider = GamePopulation().CreateRezivIdude(setup, m_nonPlayerModelSlots[i]);
    m_nonPlayers[i] = rider;
    placeRider(rider, placement, Scaled(placement.direction, placement.scale), placement.resetType);
}

void cMissionControl::moveDancer(int index, const tPosition& placement, int32_t resetType) {
    if (!CheckIndex(index, kMaxDancers, "dancer")) {
        return;
    }
    placeRider(m_dancers[static_cast<size_t>(index)], placement,
               Scaled(placement.position, placement.scale), resetType);
}

int cMissionControl::getPlayerId(const cRider* rider) const {
    if (rider == nullptr) {
        return -1;
    }
    if (rider == m_dancers[0]) {
        return 0;
    }
    if (rider == m_dancers[1]) {
        return 1;
    }
    return -1;
}

int cMissionControl::getPlayerPeepIndex(int index) const {
    if (!CheckIndex(index, kMaxDancers, "dancer")) {
        return -1;
    }
    const cRider* rider = m_dancers[static_cast<size_t>(index)];
    return rider != nullptr ? GamePopulation().GetPeepIndex(rider) : -1;
}

int cMissionControl::getPeepIndexPlayer(int peepIndex) const {
    for (int i = 0; i < kDancersSearched; ++i) {
        const cRider* rider = m_dancers[static_cast<size_t>(i)];
        if (rider != nullptr && GamePopulation().GetPeepIndex(rider) == peepIndex) {
            return i;
        }
    }
    return -1;
}

bool cMissionControl::isWorldLoaded() const {
    iGamePopulation& population = GamePopulation();
    const int32_t humans = population.NumHumanDancers();
    for (int32_t i = 0; i < humans; ++i) {
        if (cRider* rider = population.HumanDancer(i)) {
            if (population.GetControlState(rider) == kControlStateReset) {
                return false;
            }
        }
    }
    for (const cHullFocus* focus : cHullMan::HullFocus) {
        if (focus != nullptr && focus->m_active && focus->m_loaded < focus->m_wanted) {
            return false;
        }
    }
    return true;
}
