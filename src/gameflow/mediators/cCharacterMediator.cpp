#include "gameflow/mediators/cCharacterMediator.h"

#include <algorithm>
#include <iterator>

#include "characters/rider/Rider.h"
#include "core/message/MsgBus.h"
#include "dance/brain/Player.h"
#include "dance/input/Input.h"
#include "dance/moves/GroovyMove.h"
#include "dance/pad/NWiiPadDevice.h"
#include "dance/stage/MoveMan.h"
#include "dance/stage/Stage.h"
#include "gamedata/backend/CommonBE.h"
#include "gameflow/events/challenge_links.h"
#include "gameflow/game/game_population.h"
#include "gameflow/mediators/character_links.h"
#include "gameflow/score/FlourishMan.h"
#include "gameflow/score/cScoreMediator.h"
#include "gameflow/score/cScorer.h"
#include "world/world_log.h"

namespace {

constexpr int32_t kKaraokeBit = 2;
constexpr int32_t kEditionBit = 64;
constexpr int32_t kPracticeGameType = 17;
// The reset type a placement asks for: a full reset of the character.
constexpr int32_t kResetFull = 1;

// The classifier bank of each dance style.
constexpr const char* kSvmBanks[kBEDanceStyleCount] = {"pop", "hiphop", "teck"};

bool IsHumanKind(eBrainType brain) {
    return brain == kBrainLocalDancer || brain == kBrainSinger || brain == kBrainReplay;
}

bool IsComputerKind(eBrainType brain) {
    return brain == kBrainCPU || brain == kBrainExtra;
}

bool IsHuman(eBrainType brain) {
    return brain == kBrainLocalDancer || brain == kBrainSinger;
}

bool IsCutScene(const iGameEvent* event) {
    return event != nullptr && event->getGameType() == kGameTypeCutScene;
}

cScorer* ScorerOf(const iGameEvent* event, int slot) {
    const auto* score = dynamic_cast<const cScoreMediator*>(event->m_pScoreMediator);
    return score != nullptr ? score->getScorer(slot) : nullptr;
}

void CopyName(char16_t* to, const char16_t* from, int units) {
    int i = 0;
    for (; from != nullptr && i < units - 1 && from[i] != u'\0'; ++i) {
        to[i] = from[i];
    }
    std::fill(to + i, to + units, u'\0');
}

}  // namespace

cCharacterMediator::cCharacterMediator() : m_defaultPosition(DefaultPosition()) {
    m_type = kMediatorCharacter;
}

tPosition cCharacterMediator::DefaultPosition() {
    // Out of sight until the dancers are placed on the grid.
    tPosition placement;
    placement.position = t4Vector(-200.0f, -200.0f, 0.0f, 1.0f);
    placement.direction = t4Vector(1.0f, 0.0f, 0.0f, 0.0f);
    placement.resetType = kResetFull;
    placement.scale = 0.0f;
    return placement;
}

void cCharacterMediator::init(iGameEvent* event) {
    m_pEvent = event;
    m_defaultPosition = DefaultPosition();
    for (int i = 0; i < kMaxContestants; ++i) {
        m_riders[i].brainType = kBrainUnset;
    }
    m_numRiders = 0;
    m_numNPCs = 0;
    std::fill(std::begin(m_contestants), std::end(m_contestants), nullptr);
    std::fill(std::begin(m_npcs), std::end(m_npcs), nullptr);
    m_bChoreographyAllowed = !IsCutScene(event);
    m_timelineType = kTimelineNormal;
    m_bEntranceComplete = false;
    m_bChoreographyLoaded = false;
    if (event == nullptr) {
        return;
    }
    MoveMan::Create(event->getGameType());
    cCommonBE::Data.activePlayerCount = static_cast<int32_t>(event->m_numHumans);
}

void cCharacterMediator::reset() {
    m_bChoreographyLoaded = false;
}

void cCharacterMediator::update() {
    if (!m_bEntranceComplete) {
        const cMsgBus* bus = cMsgBus::ms_instance;
        m_bEntranceComplete =
            bus != nullptr && bus->ReadFrameMsg<GameEntryAnimCompleteMsg>() != nullptr;
    }
    // The move managers follow the song: they wait for the dancers to be in
    // place and stand still while the song is paused or stopped.
    if (m_bEntranceComplete && CharacterLinks().SongIsPlaying()) {
        MoveMan::Update();
    }
}

void cCharacterMediator::purge() {
    iCharacterLinks& links = CharacterLinks();
    iGamePopulation& population = GamePopulation();
    MoveMan::Destroy();
    if (cMissionControl* mission = cMissionControl::TheMissionControl) {
        mission->purge();
        mission->reset();
    }
    for (cRider*& character : m_contestants) {
        if (character == nullptr) {
            continue;
        }
        character->m_visible = false;
        links.ResetCharacterFX(character);
        population.RemovePeep(character, false);
        character = nullptr;
    }
    for (cRider*& character : m_npcs) {
        if (character == nullptr) {
            continue;
        }
        character->m_visible = false;
        population.RemovePeep(character, false);
        character = nullptr;
    }
    links.ResetAvatars();
    links.ClearSvm();
}

void cCharacterMediator::addRiderDefinition(int slot, const RiderDefinition& definition) {
    if (slot < 0 || slot >= iGameEvent::kMaxRiders) {
        WorldReport("cCharacterMediator: rider slot %d is outside the %d slots; ignored\n", slot,
                    iGameEvent::kMaxRiders);
        return;
    }
    m_riders[slot] = definition;
    ++m_numRiders;
}

void cCharacterMediator::addPlayerToLoad(int slot, int customSlot, eBrainType brain) {
    if (slot < 0 || slot >= iGameEvent::kMaxRiders) {
        return;
    }
    RiderDefinition& rider = m_riders[slot];
    rider.brainType = brain;
    rider.bCustomCharacter = true;
    rider.customCharacterSlot = customSlot;
    rider.character = kCharacterNone;
}

void cCharacterMediator::addComputerToLoad(int slot, int customSlot, eBrainType brain) {
    addPlayerToLoad(slot, customSlot, brain);
}

void cCharacterMediator::addComputerToLoad(int slot, eCharacter character, eBrainType brain) {
    if (slot < 0 || slot >= iGameEvent::kMaxRiders) {
        return;
    }
    RiderDefinition& rider = m_riders[slot];
    rider.brainType = brain;
    rider.bCustomCharacter = false;
    rider.customCharacterSlot = -1;
    rider.character = character;
}

void cCharacterMediator::addNPCToLoad(eCharacter character) {
    // Extras come from cut-scene scripts: more than the table holds are
    // dropped rather than written past it.
    if (m_numNPCs >= static_cast<uint32_t>(kMaxNPCs)) {
        WorldReport("cCharacterMediator: a cut scene asks for more than %d extras; ignored\n",
                    kMaxNPCs);
        return;
    }
    m_npcCharacters[m_numNPCs++] = character;
}

int cCharacterMediator::contestantCount() const {
    if (m_pEvent == nullptr) {
        return 0;
    }
    return static_cast<int>(
        std::min<uint32_t>(m_pEvent->m_numContestants, static_cast<uint32_t>(kMaxContestants)));
}

void cCharacterMediator::prepareLook(int slot, tLook& look) {
    cMissionControl* mission = cMissionControl::TheMissionControl;
    RiderDefinition& rider = m_riders[slot];
    if (rider.bCustomCharacter) {
        look.customSlot = rider.customCharacterSlot;
        cCommonBE::setPlayerCharacterSlot(slot, rider.customCharacterSlot);
        tBECustomCharacterData* profile =
            cCommonBE::getCustomCharacterBySlot(rider.customCharacterSlot);
        if (profile == nullptr) {
            WorldReport(
                "cCharacterMediator: contestant %d's profile slot %d holds no character; it "
                "is made without a look\n",
                slot, static_cast<int>(rider.customCharacterSlot));
            return;
        }
        const int32_t style = m_pEvent->m_danceStyle;
        if (style >= 0 && style < kBEDanceStyleCount) {
            rider.skillLevel =
                cCommonBE::Data.persist.stats[rider.customCharacterSlot].styleLevel[style];
        }
        look.character = profile->character;
        look.avatarId = profile->avatarId;
        CopyName(look.name, profile->name, kNameUnits);
        mission->createCustomCharacterRecipe(slot, profile);
        return;
    }
    look.character = rider.character;
    if (rider.character == kInstructor) {
        mission->createInstructorRecipe(slot, rider.character);
        return;
    }
    tBECustomCharacterData record{};
    cCommonBE::fillDefaultCharacter(&record, rider.character, static_cast<eOutfit>(kRosterOutfit));
    look.avatarId = static_cast<int32_t>(rider.character) + kRosterAvatarBase;
    CopyName(look.name, record.name, kNameUnits);
    mission->createCustomCharacterRecipe(slot, &record);
}

void cCharacterMediator::loadCharacters() {
    cMissionControl* mission = cMissionControl::TheMissionControl;
    if (m_pEvent == nullptr || mission == nullptr) {
        WorldReport("cCharacterMediator: no event or mission control; no characters made\n");
        return;
    }
    iCharacterLinks& links = CharacterLinks();
    if (m_pEvent->m_numContestants > static_cast<uint32_t>(kMaxContestants)) {
        WorldReport("cCharacterMediator: %u contestants; only the first %d are made\n",
                    static_cast<unsigned>(m_pEvent->m_numContestants), kMaxContestants);
    }
    const int contestants = contestantCount();
    tLook looks[kMaxContestants];
    for (int i = 0; i < contestants; ++i) {
        prepareLook(i, looks[i]);
    }
    if (!IsCutScene(m_pEvent)) {
        links.SetAvatarIds(looks[0].avatarId, looks[1].avatarId);
    }
    for (uint32_t j = 0; j < m_numNPCs; ++j) {
        mission->createNPCRecipe(static_cast<int>(j), m_npcCharacters[j], false);
    }
    mission->loadAssets();

    // Mission control counts humans and computers apart: a computer's index
    // is its place among the computer kinds.
    int humans = 0;
    for (int i = 0; i < contestants; ++i) {
        const eBrainType brain = m_riders[i].brainType;
        int index = i;
        if (IsHumanKind(brain)) {
            ++humans;
        } else if (IsComputerKind(brain)) {
            index = i - humans;
        }
        mission->createDancerAtPosition(index, m_defaultPosition, brain, looks[i].character,
                                        looks[i].customSlot);
        cRider* character = mission->m_dancers[static_cast<size_t>(index)];
        m_contestants[i] = character;
        if (character != nullptr) {
            character->m_avatarNumber = looks[i].avatarId;
            // The HUD names a human after the profile it plays.
            character->m_profileIndex = looks[i].customSlot;
            CopyName(character->m_name, looks[i].name, kNameUnits);
        }
        pushSkillLevel(i);
    }
    bindRemotes();
    for (uint32_t j = 0; j < m_numNPCs; ++j) {
        mission->createNPCAtPosition(static_cast<int>(j), m_defaultPosition);
        m_npcs[j] = mission->m_nonPlayers[j];
    }
    links.SetupCelShading(m_pEvent->m_stage);
    links.SetupCharacterFX();
}

void cCharacterMediator::bindRemotes() {
    iCharacterLinks& links = CharacterLinks();
    const int contestants = contestantCount();
    const bool locks = (m_pEvent->getGameType() & kKaraokeBit) == 0;
    for (int i = 0; i < contestants; ++i) {
        if (!IsHuman(m_riders[i].brainType)) {
            continue;
        }
        // Only the first two slots have a controller entry; the others keep
        // their own slot number as without a map.
        int32_t channel = i;
        if (m_pEvent->m_bControllerMap && i < iGameEvent::kNumControllers) {
            channel = m_pEvent->m_controllers[i];
        }
        if (channel >= 0 && channel < kInputChannels) {
            cInput* input = links.Input(channel);
            if (input != nullptr) {
                input->mMap = links.InputMap();
            }
            cRider* character = m_contestants[i];
            if (auto* brain =
                    character != nullptr ? dynamic_cast<cPlayer*>(character->m_brain) : nullptr) {
                brain->bindInput(input, links.Remote(channel));
            }
        } else {
            WorldReport(
                "cCharacterMediator: contestant %d's remote channel %d has no input object; it "
                "dances without one\n",
                i, static_cast<int>(channel));
        }
        static_assert(kMaxContestants <= kBEPlayerCount);
        cCommonBE::Data.players[i].controllerIndex = channel;
        if (locks && channel >= 0 && channel < kRemoteChannels) {
            ChallengeLinks().SetLockedController(i, channel);
        }
    }
}

void cCharacterMediator::linkToStage(cStage* stage) {
    for (int i = 0; i < kMaxContestants; ++i) {
        const eBrainType brain = m_riders[i].brainType;
        if (m_contestants[i] != nullptr && (IsHumanKind(brain) || IsComputerKind(brain))) {
            m_contestants[i]->m_stage = stage;
        }
    }
    MoveMan::mStage = stage;
}

void cCharacterMediator::loadDefaultCharacterPositions() {
    if (m_pEvent != nullptr) {
        MoveMan::LoadDefaultInitialPositions(static_cast<int>(m_pEvent->m_numContestants));
    }
}

void cCharacterMediator::loadCharacterPositionsFromChoreographies() {
    if (m_pEvent == nullptr || m_bChoreographyLoaded || !m_bChoreographyAllowed ||
        m_pEvent->m_choreographyMode < kChoreographyLoaded) {
        return;
    }
    MoveMan::LoadInitialPositionsFromActiveChoreography(
        static_cast<int>(m_pEvent->m_numContestants), m_timelineType);
}

MoveMan* cCharacterMediator::getMoveMan(eDancer dancer) const {
    return MoveMan::Get(dancer);
}

t2Vector cCharacterMediator::getInitialDancerPosition(eDancer dancer) const {
    const MoveMan* manager = MoveMan::Get(dancer);
    return manager != nullptr ? manager->GetInitialDancerPosition() : t2Vector(0.0f, 0.0f);
}

void cCharacterMediator::placePlayerAt(int slot, cStage* stage, const t2Vector& cell) {
    if (stage == nullptr) {
        return;
    }
    tPosition placement = m_defaultPosition;
    placement.position = stage->getWorldPositionFromStagePosition(cell);
    placement.direction = stage->getDirection();
    placePlayerAt(slot, placement);
}

void cCharacterMediator::placePlayerAt(int slot, const tPosition& placement) {
    GamePopulation().Teleport(getContestantRider(slot), placement.position, placement.direction,
                              t4Vector(0.0f, 0.0f, 1.0f, 0.0f), t4Vector(0.0f, 0.0f, 0.0f, 0.0f),
                              kResetFull, true);
}

void cCharacterMediator::placeNPCAt(int index, cStage* stage, const t2Vector& cell) {
    if (stage == nullptr) {
        return;
    }
    tPosition placement = m_defaultPosition;
    placement.position = stage->getWorldPositionFromStagePosition(cell);
    placement.direction = stage->getDirection();
    placeNPCAt(index, placement);
}

void cCharacterMediator::placeNPCAt(int index, const tPosition& placement) {
    GamePopulation().Teleport(getNPC(index), placement.position, placement.direction,
                              t4Vector(0.0f, 0.0f, 1.0f, 0.0f), t4Vector(0.0f, 0.0f, 0.0f, 0.0f),
                              kResetFull, true);
}

cRider* cCharacterMediator::getContestantRider(int slot) const {
    return slot >= 0 && slot < kMaxContestants ? m_contestants[slot] : nullptr;
}

cRider* cCharacterMediator::getNPC(int index) const {
    return index >= 0 && index < kMaxNPCs ? m_npcs[index] : nullptr;
}

bool cCharacterMediator::hasContestants() const {
    return std::any_of(std::begin(m_contestants), std::end(m_contestants),
                       [](const cRider* character) { return character != nullptr; });
}

void cCharacterMediator::startIntro() {
    // The stage's cel light lives in a streamed hull of the world, which is
    // not yet resident when the event loads its characters; by the intro
    // the world has streamed, so the stage's cel-shading set is taken again.
    if (m_pEvent != nullptr) {
        CharacterLinks().SetupCelShading(m_pEvent->m_stage);
    }
    // The reset control hands over to the entrance.
    iGamePopulation& population = GamePopulation();
    for (cRider* character : m_contestants) {
        if (character != nullptr && population.GetControlState(character) != kControlReset) {
            population.SetControlState(character, kControlReset);
        }
    }
}

void cCharacterMediator::loadSvmBanks() {
    if (m_pEvent == nullptr) {
        return;
    }
    const int32_t style = m_pEvent->m_danceStyle;
    if (style < 0 || style >= kBEDanceStyleCount) {
        WorldReport("cCharacterMediator: dance style %d has no gesture bank; none loaded\n",
                    static_cast<int>(style));
        return;
    }
    CharacterLinks().LoadSvm(kSvmBanks[style], static_cast<DanceStyle>(style));
}

void cCharacterMediator::processSvmBanks() {
    if (m_pEvent == nullptr) {
        return;
    }
    iCharacterLinks& links = CharacterLinks();
    links.ProcessLoadedSvm();
    const float tempo = links.SongTempo();
    const eSvmResponse response = m_pEvent->m_choreographyMode == kChoreographyImprovised
                                      ? kSvmResponseLong
                                      : kSvmResponseStandard;
    for (int i = 0; i < kMaxContestants; ++i) {
        cRider* character = m_contestants[i];
        if (m_riders[i].brainType != kBrainLocalDancer || character == nullptr) {
            continue;
        }
        const auto* brain = dynamic_cast<const cPlayer*>(character->m_brain);
        auto* remote =
            brain != nullptr ? dynamic_cast<cNWiiPadDevice*>(brain->getRemote()) : nullptr;
        if (remote == nullptr) {
            continue;
        }
        remote->checkClassifierPresence();
        GroovyMove::DisableGrooviesAboveLevel(
            remote, static_cast<DanceStyle>(m_pEvent->m_danceStyle), character->m_skillLevel);
        remote->setSvmInitialTempo(tempo);
        remote->setSvmResponse(response);
    }
}

void cCharacterMediator::loadChoreographies() {
    if (m_pEvent == nullptr) {
        return;
    }
    const int contestants = static_cast<int>(m_pEvent->m_numContestants);
    const auto style = static_cast<DanceStyle>(m_pEvent->m_danceStyle);
    switch (m_pEvent->m_choreographyMode) {
        case kChoreographyImprovised:
        case kChoreographyAudition:
            if (contestants > 1) {
                m_modeStartPositions[0] = t2Vector(1.0f, 2.0f);
                m_modeStartPositions[1] = t2Vector(3.0f, 2.0f);
            } else {
                m_modeStartPositions[0] = t2Vector(2.0f, 2.0f);
            }
            if (m_pEvent->m_choreographyMode == kChoreographyImprovised) {
                MoveMan::StartImprovisedMode(contestants, style, m_modeStartPositions);
            } else {
                MoveMan::StartAuditionMode(contestants, style, m_modeStartPositions);
            }
            break;
        default:
            if (!m_bChoreographyLoaded && m_bChoreographyAllowed) {
                MoveMan::LoadChoreography(contestants, m_timelineType);
                m_bChoreographyLoaded = true;
            }
            break;
    }
}

void cCharacterMediator::startGame() {
    const eControlState state = static_cast<int32_t>(cCommonBE::Data.gameType) == kPracticeGameType
                                    ? kControlPractice
                                    : kControlDance;
    iGamePopulation& population = GamePopulation();
    for (cRider* character : m_contestants) {
        if (character != nullptr) {
            population.SetControlState(character, state);
        }
    }
}

void cCharacterMediator::startOutro() {
    if (cMsgBus* bus = cMsgBus::ms_instance) {
        bus->WriteMsg(GameExitAnimBeginMsg{});
    }
}

void cCharacterMediator::setSkillLevel(int slot, ePlayerSkillLevel level) {
    if (m_pEvent == nullptr || slot < 0 || slot >= iGameEvent::kMaxRiders) {
        return;
    }
    m_riders[slot].skillLevel = level;
    if (getContestantRider(slot) != nullptr) {
        pushSkillLevel(slot);
    }
}

void cCharacterMediator::pushSkillLevel(int slot) {
    if (m_pEvent == nullptr || slot < 0 || slot >= kMaxContestants) {
        return;
    }
    const int32_t choreographyLevel = m_pEvent->m_choreographyLevel;
    int32_t level = choreographyLevel;
    // Edition games dance the level being edited, whatever the dancer's own.
    if ((m_pEvent->getGameType() & kEditionBit) == 0) {
        level = std::max(level, static_cast<int32_t>(m_riders[slot].skillLevel));
    }
    if (cRider* character = m_contestants[slot]) {
        character->m_skillLevel = level;
    }
    if (IsCutScene(m_pEvent)) {
        return;
    }
    if (cScorer* scorer = ScorerOf(m_pEvent, slot)) {
        scorer->m_skillLevel = level;
        if (scorer->m_pFlourish != nullptr) {
            scorer->m_pFlourish->m_level = choreographyLevel;
        }
    }
}
