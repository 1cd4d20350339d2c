// The character mediator: characters made through mission control at the
// indexes of their kind, their looks and skill levels, the binding of human
// dancers to inputs, remotes and locks, the move managers' modes and their
// update rule, the control states and the purge, with fakes for the
// population, the inputs, the unplug monitor and the song player.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "characters/rider/Rider.h"
#include "core/message/MsgBus.h"
#include "dance/brain/Player.h"
#include "dance/input/Input.h"
#include "dance/pad/NWiiPadDevice.h"
#include "dance/stage/MoveMan.h"
#include "dance/stage/Stage.h"
#include "dance/stage/dance_stage_host.h"
#include "gamedata/backend/CommonBE.h"
#include "gameflow/events/cDanceEvent.h"
#include "gameflow/events/challenge_links.h"
#include "gameflow/game/cMissionControl.h"
#include "gameflow/game/game_population.h"
#include "gameflow/mediators/cCharacterMediator.h"
#include "gameflow/mediators/cHUDMediator.h"
#include "gameflow/mediators/character_links.h"
#include "gameflow/score/FlourishMan.h"
#include "gameflow/score/cScoreMediator.h"
#include "gameflow/score/cScorer.h"
#include "support/engine/engine_machine.h"

namespace {

// Runs the real character mediator against fakes that record what it asks of the population, the
// inputs, the locks and the song. The fixture installs those fakes behind global links before it
// constructs mission control. Where a test needs characters, it adds contestants to an event,
// calls init so the mediators know their event, and then loads, which makes the riders through
// mission control and RiderPopulation. The test then compares the recorded calls and pointers with
// the mediator's own state. Each event is purged before the next one starts, because mission
// control, the move managers and the message bus are shared between events.
constexpr auto kEditionGame = static_cast<tBEGameType>(65);
constexpr auto kPracticeGame = static_cast<tBEGameType>(17);

// Has to be a cPlayer and not a plain cBaseBrain, because the binding test casts a rider's brain
// to cPlayer to read its input and remote. It generates no input, so a dancer does nothing unless
// the mediator acts on it.
class TestBrain final : public cPlayer {
public:
    explicit TestBrain(eBrainType type) : cPlayer(type) {}
    void generateDanceInput() override {}
};

// A remote that reports no buttons and no motion. The tests compare its address to see which
// channel was bound, and it also serves as the remote that is not a cNWiiPadDevice.
class StillPad final : public cPadDevice {
public:
    int sampleButtons(float*, int) override { return 0; }
    void resetMotionValues() override {}
};

// Makes real characters with a brain of the asked type and keeps what the
// mediator does to them.
class RiderPopulation final : public iGamePopulation {
public:
    // The index argument is ignored: a dancer's index is the order in which it was made within its
    // own list. If the mediator asked for dancers out of slot order, the index checks would
    // therefore see the wrong rider.
    cRider* CreateDancer(const tMissionRiderSetup& setup, int32_t, int32_t brainType) override {
        const auto brain = static_cast<eBrainType>(brainType);
        cRider* rider = Make(setup, brain);
        // Whatever is not a local dancer, singer or replay counts as a computer. An extra in a cut
        // scene therefore lands in mComputers, so a scene with one human and three extras fills
        // human index 0 and computer indexes 0 to 2.
        const bool human =
            brain == kBrainLocalDancer || brain == kBrainSinger || brain == kBrainReplay;
        (human ? mHumans : mComputers).push_back(rider);
        return rider;
    }
    // These characters get a list of their own and do not shift the indexes of the humans or
    // computers.
    cRider* CreateRezivIdude(const tMissionRiderSetup& setup, int32_t) override {
        cRider* rider = Make(setup, kBrainNPC);
        mNPCs.push_back(rider);
        return rider;
    }
    int32_t NumHumanDancers() override { return static_cast<int32_t>(mHumans.size()); }
    cRider* HumanDancer(int32_t index) override { return At(mHumans, index); }
    cRider* ComputerDancer(int32_t index) override { return At(mComputers, index); }
    // A rider whose state was never set reads as kControlVoid, so a test can tell an untouched
    // dancer from one that was reset.
    int32_t GetControlState(const cRider* rider) override {
        const auto found = mStates.find(rider);
        return found != mStates.end() ? found->second : kControlVoid;
    }
    void SetControlState(cRider* rider, int32_t state) override {
        mStates[rider] = state;
        // Counts calls, not differences: setting the state a rider already has still adds one. The
        // intro test relies on this to notice a needless second reset.
        ++mStateChanges;
    }
    void Teleport(cRider* rider, const t4Vector& position, const t4Vector& direction,
                  const t4Vector&, const t4Vector&, int32_t resetType, bool) override {
        // Keeps the latest placement of each rider and overwrites the one before, so a test must
        // read a placement before it causes another for the same rider.
        mPlaced[rider] = {position, direction};
        mResetTypes[rider] = resetType;
    }
    // Records the request and leaves the rider alive, so a test can still look at a rider after
    // the purge has handed it back.
    void RemovePeep(cRider* rider, bool keep) override { mRemoved.emplace_back(rider, keep); }

    // These lists and the maps below hold plain pointers for lookup and comparison; mRiders owns
    // the riders.
    std::vector<cRider*> mHumans;
    std::vector<cRider*> mComputers;
    std::vector<cRider*> mNPCs;
    std::map<const cRider*, int32_t> mStates;
    int mStateChanges = 0;
    std::map<const cRider*, std::pair<t4Vector, t4Vector>> mPlaced;
    std::map<const cRider*, int32_t> mResetTypes;
    std::vector<std::pair<const cRider*, bool>> mRemoved;

private:
    cRider* Make(const tMissionRiderSetup& setup, eBrainType brain) {
        auto rider = std::make_unique<cRider>();
        // Local dancers and singers need a brain that can be bound to an input, so they get a
        // TestBrain. The other types, replay included, get a bare cBaseBrain that carries just its
        // type.
        if (brain == kBrainLocalDancer || brain == kBrainSinger) {
            mBrains.push_back(std::make_unique<TestBrain>(brain));
        } else {
            mBrains.push_back(std::make_unique<cBaseBrain>(brain));
        }
        // The rider borrows its brain from mBrains, so the two live equally long as far as a test
        // can see: both go when the population is replaced or destroyed.
        rider->m_brain = mBrains.back().get();
        rider->m_character = setup.character;
        mRiders.push_back(std::move(rider));
        return mRiders.back().get();
    }
    // An index outside the list gives null, negative ones included, so a wrong index shows up as a
    // missing rider and not as a read past the end.
    static cRider* At(const std::vector<cRider*>& list, int32_t index) {
        return index >= 0 && index < static_cast<int32_t>(list.size())
                   ? list[static_cast<size_t>(index)]
                   : nullptr;
    }
    // Held through unique_ptr so that the addresses already handed out stay valid when the vector
    // grows.
    std::vector<std::unique_ptr<cRider>> mRiders;
    std::vector<std::unique_ptr<cBaseBrain>> mBrains;
};

class FakeCharacterLinks final : public iCharacterLinks {
public:
    cInput* Input(int32_t channel) override {
        // Noted before the range check, so an empty list proves that the mediator did not ask at
        // all, which differs from asking and getting null.
        mInputsAsked.push_back(channel);
        return channel >= 0 && channel < 2 ? &mInputs[channel] : nullptr;
    }
    cInputMap* InputMap() override { return mMap; }
    // Four remotes exist but two inputs. Channel 3 therefore has a remote here and no input, which
    // is the case that shows whether the mediator binds one without the other.
    cPadDevice* Remote(int32_t channel) override {
        return channel >= 0 && channel < 4 ? mRemotes[channel] : nullptr;
    }
    bool SongIsPlaying() override { return mPlaying; }
    float SongTempo() override { return 120.0f; }
    void LoadSvm(const char* name, DanceStyle) override { mBanks.emplace_back(name); }
    void ProcessLoadedSvm() override { ++mBanksProcessed; }
    void ClearSvm() override { ++mBanksCleared; }
    void SetAvatarIds(int32_t player0, int32_t player1) override {
        mAvatars = {player0, player1};
        ++mAvatarCalls;
    }
    void ResetAvatars() override { ++mAvatarResets; }
    void SetupCelShading(eStage stage) override { mCelStage = stage; }
    void SetupCharacterFX() override { ++mFXSetups; }
    void ResetCharacterFX(const cRider* rider) override { mFXResets.push_back(rider); }

    cInput mInputs[2] = {cInput(nullptr, nullptr), cInput(nullptr, nullptr)};
    // An address to compare with, not a real input map. Code under test may store this pointer,
    // but reading through it would be invalid.
    cInputMap* mMap = reinterpret_cast<cInputMap*>(&mMapToken);
    char mMapToken = 0;
    StillPad mPads[4];
    // Pointers rather than the pads themselves, so that a test can put another device on a
    // channel. They point into this object, so a copy of it would still refer to the first one's
    // pads.
    cPadDevice* mRemotes[4] = {&mPads[0], &mPads[1], &mPads[2], &mPads[3]};
    std::vector<int32_t> mInputsAsked;
    bool mPlaying = false;
    std::vector<std::string> mBanks;
    int mBanksProcessed = 0;
    int mBanksCleared = 0;
    // Starts at values no test expects, so a check cannot pass when the call was not made. The
    // stage below starts at -2 for the same reason.
    std::pair<int32_t, int32_t> mAvatars{-2, -2};
    int mAvatarCalls = 0;
    int mAvatarResets = 0;
    eStage mCelStage = static_cast<eStage>(-2);
    int mFXSetups = 0;
    std::vector<const cRider*> mFXResets;
};

// Keeps every lock with its slot in the order it was made, so comparing the whole list also
// catches a lock that should not be there.
class LockLinks final : public iChallengeLinks {
public:
    void SetLockedController(int32_t slot, int32_t channel) override {
        mLocks.emplace_back(slot, channel);
    }
    std::vector<std::pair<int32_t, int32_t>> mLocks;
};

// The song's time in seconds, set by hand. The move managers report milliseconds, so 1.0 here is
// read back as 1000.
class SongClock final : public iDanceStageHost {
public:
    float songTime() const override { return mSeconds; }
    int32_t activeCharacterCount() const override { return 2; }
    float mSeconds = 0.0f;
};

// An event that only initialises its mediators, so that a test drives the
// character mediator step by step.
class BareEvent final : public iGameEvent {
public:
    explicit BareEvent(tBEGameType type) : iGameEvent(type) {}
    void init() override {
        // Passing the event is what connects a mediator to it; before this the character mediator
        // does not store a skill level it is given.
        for (iMediator* mediator : m_mediators) {
            mediator->init(this);
        }
        m_bInitialised = true;
    }
    void start() override {}
    void update() override {}
    void end() override {}
    void skipEvent() override {}
    cCharacterMediator& characters() {
        return *dynamic_cast<cCharacterMediator*>(m_pCharacterMediator);
    }
};

class CharacterMediatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests write profiles, levels and the game type into global data. A full copy is kept
        // and put back in TearDown so that one test's changes do not reach the next.
        mSavedData = std::make_unique<cCommonBE::tData>(cCommonBE::Data);
        cMsgBus::ms_instance = new cMsgBus();
        // Global links to members of the fixture. They are cleared in TearDown, since the members
        // die with the fixture.
        SetGamePopulation(&mPopulation);
        SetCharacterLinks(&mLinks);
        SetChallengeLinks(&mLocks);
        SetDanceStageHost(&mClock);
        cMissionControl::construct(nullptr);
    }
    void TearDown() override {
        // Undoes SetUp in reverse order, so mission control goes while the population, the links
        // and the bus it may use are still in place.
        cMissionControl::destroy();
        MoveMan::Destroy();
        // The placement test links a stage that is destroyed with the test body, so the static
        // pointer must not outlive it.
        MoveMan::mStage = nullptr;
        SetDanceStageHost(nullptr);
        SetChallengeLinks(nullptr);
        SetCharacterLinks(nullptr);
        SetGamePopulation(nullptr);
        cMsgBus::Destruct();
        cCommonBE::Data = *mSavedData;
    }

    // The event's own steps: its definitions, then the characters (mission
    // control's model queue yields between its updates, so it runs on a
    // machine).
    void Load(BareEvent& event) {
        cCharacterMediator& characters = event.characters();
        // Hands over every contestant, even beyond the four the mediator holds; the case with five
        // computers depends on that to test the limit.
        for (uint32_t slot = 0; slot < event.m_numContestants; ++slot) {
            characters.addRiderDefinition(static_cast<int>(slot), event.m_riders[slot]);
        }
        // A failed assertion here leaves this helper alone, and the calling test carries on after
        // it.
        ASSERT_EQ(support::RunWithEngineHeap([&] { characters.loadCharacters(); }), 0);
    }
    void Step(cCharacterMediator& characters) {
        // The bus is updated first so that messages written since the last step can be read by the
        // mediator in this one. In the other order an entrance message would be seen a step late.
        cMsgBus::ms_instance->Update();
        characters.update();
    }
    // Reads where the dancer's own move iterator stands, in milliseconds, which is how a test sees
    // whether the mediator moved the manager on.
    int32_t MoveTime(int dancer) {
        return MoveMan::Get(static_cast<eDancer>(dancer))->GetQuery().m_playerIt.GetTime();
    }

    std::unique_ptr<cCommonBE::tData> mSavedData;
    RiderPopulation mPopulation;
    FakeCharacterLinks mLinks;
    LockLinks mLocks;
    SongClock mClock;
};

// Mission control keeps humans and computers in lists of their own: a
// computer's index is its place among the computers.
TEST_F(CharacterMediatorTest, DancersAreMadeAtTheIndexOfTheirKind) {
    struct Case {
        const char* name;
        tBEGameType type;
        std::vector<eBrainType> brains;
        // Per slot: human list (true) or computer list, and the index there.
        std::vector<std::pair<bool, int>> made;
    } const cases[] = {
        {"human and CPU", kGameTypeDance, {kBrainLocalDancer, kBrainCPU}, {{true, 0}, {false, 0}}},
        {"cut scene with three extras",
         kGameTypeCutScene,
         {kBrainLocalDancer, kBrainExtra, kBrainExtra, kBrainExtra},
         {{true, 0}, {false, 0}, {false, 1}, {false, 2}}},
        {"two singers", kGameTypeKaraokeCoop, {kBrainSinger, kBrainSinger}, {{true, 0}, {true, 1}}},
        // The mediator holds four contestants: a fifth is not made.
        {"five computers",
         kGameTypeDance,
         {kBrainCPU, kBrainCPU, kBrainCPU, kBrainCPU, kBrainCPU},
         {{false, 0}, {false, 1}, {false, 2}, {false, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the lists again at index 0. The assignment fills the same object, so the
        // installed link stays valid, but it frees the old riders, which is why the previous event
        // must be purged by now.
        mPopulation = RiderPopulation();
        BareEvent event(c.type);
        for (size_t slot = 0; slot < c.brains.size(); ++slot) {
            const bool human =
                c.brains[slot] == kBrainLocalDancer || c.brains[slot] == kBrainSinger;
            if (human) {
                // Channel -1 matches no input and no remote of the fake links, as this test is
                // about where dancers are made and not about their controls.
                event.addPlayer(static_cast<int>(slot), static_cast<eCharacter>(slot + 1),
                                c.brains[slot], -1);
            } else {
                event.addComputer(static_cast<int>(slot), static_cast<eCharacter>(slot + 1),
                                  c.brains[slot]);
            }
        }
        event.init();
        Load(event);
        for (size_t slot = 0; slot < c.made.size(); ++slot) {
            // Slot and index differ as soon as the kinds mix. In the cut scene, slot 0 is human 0
            // and slot 3 is computer 2; looking up computer 3 there would find nothing.
            const auto& [human, index] = c.made[slot];
            const std::vector<cRider*>& list = human ? mPopulation.mHumans : mPopulation.mComputers;
            ASSERT_LT(static_cast<size_t>(index), list.size()) << "slot " << slot;
            EXPECT_EQ(event.characters().getContestantRider(static_cast<int>(slot)),
                      list[static_cast<size_t>(index)])
                << "slot " << slot;
        }
        // Counts the riders really made, so a fifth computer that was created and then left out of
        // the mediator would fail here: 4 are expected, not 5.
        EXPECT_EQ(mPopulation.mHumans.size() + mPopulation.mComputers.size(), c.made.size());
        // Slot 4 is the first one past the mediator's four contestants and must give null.
        EXPECT_EQ(event.characters().getContestantRider(4), nullptr);
        event.purge();
    }
}

TEST_F(CharacterMediatorTest, LooksGiveAvatarsAndNamesAndACutSceneKeepsTheAvatarTexture) {
    // The last argument asks for profile slot 5 and the call returns the slot used. That number
    // later stands in for the character when the player is added.
    const int profile =
        cCommonBE::addCustomCharacter(static_cast<eCharacter>(2), static_cast<eOutfit>(0), 0, 5);
    ASSERT_EQ(profile, 5);
    tBECustomCharacterData* record = cCommonBE::getCustomCharacterBySlot(profile);
    record->avatarId = 17;
    cCommonBE::setCustomCharacterName(profile, u"Zed");

    BareEvent event(kGameTypeDance);
    event.m_stage = static_cast<eStage>(3);
    // Takes the profile's slot where a roster dancer gives an eCharacter. The rider must then get
    // its character (2), avatar (17) and name from the record, and not become character 5.
    event.addPlayer(0, profile, kBrainLocalDancer, 0);
    event.addComputer(1, static_cast<eCharacter>(3), kBrainCPU);
    event.init();
    Load(event);
    cRider* custom = event.characters().getContestantRider(0);
    cRider* roster = event.characters().getContestantRider(1);
    ASSERT_NE(custom, nullptr);
    ASSERT_NE(roster, nullptr);
    EXPECT_EQ(custom->m_avatarNumber, 17);
    EXPECT_EQ(std::u16string(custom->m_name), u"Zed");
    EXPECT_EQ(custom->m_character, 2);
    EXPECT_EQ(cCommonBE::Data.persist.playerSlots[0], profile);
    // A roster character has no record, so its avatar is its character number plus 48: character 3
    // gives 51.
    EXPECT_EQ(roster->m_avatarNumber, 3 + 48);
    EXPECT_EQ(roster->m_character, 3);
    // One call carries both avatars in contestant order, here 17 and 51.
    EXPECT_EQ(mLinks.mAvatars, std::make_pair(17, 3 + 48));
    EXPECT_EQ(mLinks.mCelStage, 3);
    EXPECT_EQ(mLinks.mFXSetups, 1);
    event.purge();

    // A cut scene gives the avatar texture nothing; its extras are made
    // after the contestants, and a sixth extra is dropped.
    BareEvent scene(kGameTypeCutScene);
    scene.addPlayer(0, static_cast<eCharacter>(1), kBrainLocalDancer, -1);
    scene.init();
    // Six are asked for and five are kept, so the entry with character 5 is the one dropped.
    for (int j = 0; j < 6; ++j) {
        scene.characters().addNPCToLoad(static_cast<eCharacter>(j));
    }
    EXPECT_EQ(scene.characters().m_numNPCs, 5u);
    // The dance event above has already made this call, so the count restarts to show that the cut
    // scene adds none.
    mLinks.mAvatarCalls = 0;
    Load(scene);
    EXPECT_EQ(mLinks.mAvatarCalls, 0);
    // The population is not replaced before this scene, which works because the dance event made
    // no characters of this kind.
    ASSERT_EQ(mPopulation.mNPCs.size(), 5u);
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(scene.characters().getNPC(j), mPopulation.mNPCs[static_cast<size_t>(j)]);
    }
    EXPECT_EQ(scene.characters().getNPC(5), nullptr);
    scene.purge();
}

// The level pushed is the choreography level raised to the dancer's own,
// except in the editor; a custom character's own level is its profile's
// for the event's style.
TEST_F(CharacterMediatorTest, SkillLevelsComeFromTheProfileAndTheChoreography) {
    struct Case {
        tBEGameType type;
        int32_t profileLevel;
        int32_t choreographyLevel;
        // Worked through: own level 4 with choreography 2 pushes 4, own level 2 with choreography
        // 3 pushes 3, and in the editor 4 with 2 pushes 2, the choreography's level alone.
        int32_t pushed;
    } const cases[] = {
        {kGameTypeDance, 4, 2, 4},
        {kGameTypeDance, 2, 3, 3},
        {kEditionGame, 4, 2, 2},
    };
    const int profile =
        cCommonBE::addCustomCharacter(static_cast<eCharacter>(1), static_cast<eOutfit>(0), 0, 2);
    ASSERT_EQ(profile, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.type << " " << c.profileLevel << " " << c.choreographyLevel);
        mPopulation = RiderPopulation();
        // Index 2 is the dance style the event is given below, so this is the level that has to be
        // found.
        cCommonBE::Data.persist.stats[profile].styleLevel[2] =
            static_cast<ePlayerSkillLevel>(c.profileLevel);
        // A decoy in another style. No case expects 5, so reading the wrong style's level fails
        // every case.
        cCommonBE::Data.persist.stats[profile].styleLevel[0] = static_cast<ePlayerSkillLevel>(5);
        BareEvent event(c.type);
        event.m_danceStyle = 2;
        event.addPlayer(0, profile, kBrainLocalDancer, 0);
        event.setChoreography(true, c.choreographyLevel, 0);
        event.init();
        Load(event);
        // The definition keeps the profile's level unraised. In the second case it stays 2
        // although the character receives 3.
        EXPECT_EQ(event.characters().m_riders[0].skillLevel, c.profileLevel);
        cRider* dancer = event.characters().getContestantRider(0);
        ASSERT_NE(dancer, nullptr);
        EXPECT_EQ(dancer->m_skillLevel, c.pushed);
        auto* score = dynamic_cast<cScoreMediator*>(event.m_pScoreMediator);
        ASSERT_NE(score->getScorer(0), nullptr);
        // The scorer follows the level pushed to the character, while the flourish below stays on
        // the choreography's. In the first case these are 4 and 2.
        EXPECT_EQ(score->getScorer(0)->m_skillLevel, c.pushed);
        EXPECT_EQ(score->getFlourish(0)->m_level, c.choreographyLevel);
        event.purge();
    }
}

TEST_F(CharacterMediatorTest, ALaterSkillLevelReachesTheCharacterOnlyOnceInitialised) {
    BareEvent event(kGameTypeDance);
    event.addPlayer(0, static_cast<eCharacter>(1), kBrainLocalDancer, 0);
    // Comes before init on purpose. The mediator drops the value, but the event keeps it in its
    // rider entry.
    event.setSkillLevel(0, static_cast<ePlayerSkillLevel>(4));
    EXPECT_EQ(event.characters().m_riders[0].skillLevel, kSkillLevelStart)
        << "a mediator without its event stores nothing";
    event.init();
    Load(event);
    cRider* dancer = event.characters().getContestantRider(0);
    ASSERT_NE(dancer, nullptr);
    // The 4 set before init arrives after all, because Load passes the event's rider entry to the
    // mediator as a definition.
    EXPECT_EQ(dancer->m_skillLevel, 4);
    // With the characters loaded, the same call goes straight through to the rider and its scorer,
    // with no second load.
    event.setSkillLevel(0, static_cast<ePlayerSkillLevel>(5));
    EXPECT_EQ(dancer->m_skillLevel, 5);
    auto* score = dynamic_cast<cScoreMediator*>(event.m_pScoreMediator);
    EXPECT_EQ(score->getScorer(0)->m_skillLevel, 5);
    event.purge();
}

// A human's channel picks its input object (two exist), its remote and its
// lock (four exist); karaoke leaves the locks to its own event.
TEST_F(CharacterMediatorTest, HumansAreBoundToTheInputAndRemoteOfTheirChannel) {
    struct Case {
        const char* name;
        tBEGameType type;
        eBrainType brain;
        int32_t channel;
        bool bound;
        // Separate from bound because the limits differ: an input needs a channel below 2 and a
        // lock one below 4. Channel 3 is thus locked but not bound, and channel 7 is neither.
        bool locked;
    } const cases[] = {
        {"dance on channel 1", kGameTypeDance, kBrainLocalDancer, 1, true, true},
        {"karaoke on channel 0", kGameTypeKaraokeSolo, kBrainSinger, 0, true, false},
        {"channel 3 has no input object", kGameTypeDance, kBrainLocalDancer, 3, false, true},
        {"channel 7 has neither", kGameTypeDance, kBrainLocalDancer, 7, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mPopulation = RiderPopulation();
        mLocks.mLocks.clear();
        mLinks.mInputsAsked.clear();
        // The inputs belong to the fixture and outlive the event, so a map left by an earlier case
        // would make the check below pass without any binding.
        for (cInput& input : mLinks.mInputs) {
            input.mMap = nullptr;
        }
        BareEvent event(c.type);
        event.addPlayer(0, static_cast<eCharacter>(1), c.brain, c.channel);
        event.addComputer(1, static_cast<eCharacter>(2), kBrainCPU);
        event.init();
        Load(event);
        const auto* brain =
            dynamic_cast<const cPlayer*>(event.characters().getContestantRider(0)->m_brain);
        ASSERT_NE(brain, nullptr);
        if (c.bound) {
            cInput* input = &mLinks.mInputs[c.channel];
            EXPECT_EQ(const_cast<cPlayer*>(brain)->getInput(), input);
            EXPECT_EQ(input->mMap, mLinks.mMap);
            EXPECT_EQ(brain->getRemote(), mLinks.mRemotes[c.channel]);
        } else {
            EXPECT_EQ(const_cast<cPlayer*>(brain)->getInput(), nullptr);
            // Holds for channel 3 too, although the fake has a remote there: without an input
            // object the remote is not bound either.
            EXPECT_EQ(brain->getRemote(), nullptr);
            EXPECT_TRUE(mLinks.mInputsAsked.empty());
        }
        // The channel is stored as given, even when it is 7 and nothing could be bound to it.
        EXPECT_EQ(cCommonBE::Data.players[0].controllerIndex, c.channel);
        const std::vector<std::pair<int32_t, int32_t>> locks =
            c.locked ? std::vector<std::pair<int32_t, int32_t>>{{0, c.channel}}
                     : std::vector<std::pair<int32_t, int32_t>>{};
        EXPECT_EQ(mLocks.mLocks, locks) << "the computer is never locked";
        event.purge();
    }
}

TEST_F(CharacterMediatorTest, ImprovisedAndAuditionModesStartAtTheirCells) {
    struct Case {
        eChoreographyMode mode;
        int contestants;
        // Two dancers start side by side at (1, 2) and (3, 2), and one alone between those cells
        // at (2, 2). The (0, 0) in the single case fills the array and is not compared.
        t2Vector cells[2];
    } const cases[] = {
        {kChoreographyAudition, 2, {t2Vector(1.0f, 2.0f), t2Vector(3.0f, 2.0f)}},
        {kChoreographyAudition, 1, {t2Vector(2.0f, 2.0f), t2Vector(0.0f, 0.0f)}},
        {kChoreographyImprovised, 2, {t2Vector(1.0f, 2.0f), t2Vector(3.0f, 2.0f)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mode << " " << c.contestants);
        BareEvent event(kGameTypeDance);
        event.m_danceStyle = 1;
        event.m_choreographyMode = c.mode;
        for (int slot = 0; slot < c.contestants; ++slot) {
            event.addPlayer(slot, static_cast<eCharacter>(1), kBrainLocalDancer, slot);
        }
        event.init();
        // No characters are loaded here: the move managers exist after init, and their modes and
        // starting cells can be checked without riders.
        event.characters().loadChoreographies();
        for (int dancer = 0; dancer < c.contestants; ++dancer) {
            const MoveMan* manager = MoveMan::Get(static_cast<eDancer>(dancer));
            ASSERT_NE(manager, nullptr);
            EXPECT_EQ(manager->GetInitialDancerPosition().x, c.cells[dancer].x) << dancer;
            EXPECT_EQ(manager->GetInitialDancerPosition().y, c.cells[dancer].y) << dancer;
            EXPECT_EQ(manager->IsAudition(), c.mode == kChoreographyAudition);
            EXPECT_EQ(manager->IsImprovised(), c.mode == kChoreographyImprovised);
            EXPECT_EQ(manager->GetDanceStyle(), 1);
        }
        // In these modes the managers are set up from their cells alone, so the flag stays false
        // even though the load call has run.
        EXPECT_FALSE(event.characters().m_bChoreographyLoaded);
        event.purge();
    }
}

TEST_F(CharacterMediatorTest, MoveManagersWaitForTheEntranceAndFollowTheSong) {
    BareEvent event(kGameTypeDance);
    event.addPlayer(0, static_cast<eCharacter>(1), kBrainLocalDancer, 0);
    event.init();
    cCharacterMediator& characters = event.characters();
    // Read rather than assumed, so the waiting checks below hold whatever time a fresh manager
    // starts at.
    const int32_t before = MoveTime(0);

    mClock.mSeconds = 1.0f;
    mLinks.mPlaying = true;
    Step(characters);
    EXPECT_FALSE(characters.isEntranceComplete());
    EXPECT_EQ(MoveTime(0), before) << "no entrance has completed";

    cMsgBus::ms_instance->WriteMsg(GameEntryAnimCompleteMsg{});
    // The song is stopped in the step that delivers the entrance, so each condition is seen to
    // block on its own: first playing without an entrance, then an entrance without playing.
    mLinks.mPlaying = false;
    Step(characters);
    EXPECT_TRUE(characters.isEntranceComplete());
    EXPECT_EQ(MoveTime(0), before) << "the song is not playing";

    mLinks.mPlaying = true;
    Step(characters);
    EXPECT_EQ(MoveTime(0), 1000);
    // The clock moves on while the song is stopped. The manager must stay at 1000, and on resuming
    // it takes the song's time directly, reaching 2000 in one step.
    mClock.mSeconds = 2.0f;
    mLinks.mPlaying = false;
    Step(characters);
    EXPECT_EQ(MoveTime(0), 1000) << "paused with the song";
    EXPECT_TRUE(characters.isEntranceComplete()) << "the flag stays without new messages";
    mLinks.mPlaying = true;
    Step(characters);
    EXPECT_EQ(MoveTime(0), 2000);
    event.purge();
}

TEST_F(CharacterMediatorTest, IntroGameAndOutroDriveTheControls) {
    // The game type in the global data, not the event's: both events are built as kGameTypeDance,
    // so the practice case shows that startGame decides by the global one.
    struct Case {
        tBEGameType current;
        int32_t state;
    } const cases[] = {{kGameTypeDance, kControlDance}, {kPracticeGame, kControlPractice}};
    for (const Case& c : cases) {
        mPopulation = RiderPopulation();
        BareEvent event(kGameTypeDance);
        event.addPlayer(0, static_cast<eCharacter>(1), kBrainLocalDancer, 0);
        event.addComputer(1, static_cast<eCharacter>(2), kBrainCPU);
        event.init();
        Load(event);
        cCharacterMediator& characters = event.characters();
        cRider* dancers[2] = {characters.getContestantRider(0), characters.getContestantRider(1)};
        characters.startIntro();
        for (cRider* dancer : dancers) {
            EXPECT_EQ(mPopulation.GetControlState(dancer), kControlReset);
        }
        // A dancer already resetting is not reset again.
        const int changes = mPopulation.mStateChanges;
        characters.startIntro();
        EXPECT_EQ(mPopulation.mStateChanges, changes);

        // Set after the load so that nothing done while the event was being set up can replace it
        // before startGame reads it.
        cCommonBE::Data.gameType = c.current;
        characters.startGame();
        for (cRider* dancer : dancers) {
            EXPECT_EQ(mPopulation.GetControlState(dancer), c.state) << c.current;
        }
        characters.startOutro();
        // The outro's message was only just written, and the bus must be updated before it can be
        // read as a message of this frame.
        cMsgBus::ms_instance->Update();
        EXPECT_NE(cMsgBus::ms_instance->ReadFrameMsg<GameExitAnimBeginMsg>(), nullptr);
        event.purge();
    }
}

TEST_F(CharacterMediatorTest, PlacementOnTheStageGridAndTheLinkToTheStage) {
    auto stageOwner = std::make_unique<cStage>(true, true);
    cStage& stage = *stageOwner;
    // Ties grid cell (3, 2) to the floor point (125, 250), the values the placement below has to
    // give back.
    stage.setupStagePosition(t2Vector(3.0f, 2.0f), t4Vector(125.0f, 250.0f, 0.0f, 1.0f));
    // Puts the stage at the origin facing along y, so a dancer placed to face the stage's way must
    // get a direction with y equal to 1.
    stage.moveStage(t4Vector(0.0f, 0.0f, 0.0f, 1.0f), t4Vector(0.0f, 1.0f, 0.0f, 0.0f));
    BareEvent event(kGameTypeDance);
    event.addPlayer(0, static_cast<eCharacter>(1), kBrainLocalDancer, 0);
    event.addComputer(1, static_cast<eCharacter>(2), kBrainCPU);
    event.init();
    Load(event);
    cCharacterMediator& characters = event.characters();
    // Needs the riders to exist, so it follows Load. One call sets the stage on both riders and on
    // the static pointer the move managers share.
    characters.linkToStage(&stage);
    EXPECT_EQ(characters.getContestantRider(0)->m_stage, &stage);
    EXPECT_EQ(characters.getContestantRider(1)->m_stage, &stage);
    EXPECT_EQ(MoveMan::mStage, &stage);

    characters.placePlayerAt(1, &stage, t2Vector(3.0f, 2.0f));
    const auto& [position, direction] = mPopulation.mPlaced.at(characters.getContestantRider(1));
    EXPECT_EQ(position.x, 125.0f);
    EXPECT_EQ(position.y, 250.0f);
    EXPECT_EQ(direction.y, 1.0f) << "facing the stage's way";
    // Before placement the dancers wait off the floor.
    EXPECT_EQ(mPopulation.mPlaced.count(characters.getContestantRider(0)), 1u);
    EXPECT_EQ(mPopulation.mPlaced.at(characters.getContestantRider(0)).first.x, -200.0f);
    tPosition partial;
    // Asks for reset type 0, yet the population must receive 1: this way of placing overrides the
    // caller's value.
    partial.resetType = 0;
    characters.placePlayerAt(0, partial);
    EXPECT_EQ(mPopulation.mResetTypes.at(characters.getContestantRider(0)), 1)
        << "a placement resets the character fully";
    event.purge();
}

TEST_F(CharacterMediatorTest, GestureBanksFollowTheDanceStyle) {
    struct Case {
        // A style without a bank, such as 4, is marked with null and must load nothing at all, not
        // a default bank.
        int32_t style;
        const char* bank;
    } const cases[] = {{0, "pop"}, {1, "hiphop"}, {2, "teck"}, {4, nullptr}};
    for (const Case& c : cases) {
        mLinks.mBanks.clear();
        BareEvent event(kGameTypeDance);
        event.m_danceStyle = c.style;
        event.init();
        event.characters().loadSvmBanks();
        const std::vector<std::string> expected =
            c.bank != nullptr ? std::vector<std::string>{c.bank} : std::vector<std::string>{};
        EXPECT_EQ(mLinks.mBanks, expected) << c.style;
        event.purge();
    }
}

// A local dancer's remote gets the longer gesture history in improvised
// play; a dancer whose remote is not a remote device is skipped.
TEST_F(CharacterMediatorTest, ProcessedBanksSetTheRemotesResponse) {
    // The whole body runs on the engine's machine because loadCharacters needs it. The steps of
    // Load are written out inside, since calling the helper would start a second run within this
    // one.
    EXPECT_EQ(
        support::RunWithEngineHeap([&] {
            cNWiiPadDevice remote(0);
            StillPad plain;
            mLinks.mRemotes[0] = &remote;
            // Slot 1 has a pad of another type, so the loop over the dancers must pass it by
            // without treating it as a remote.
            mLinks.mRemotes[1] = &plain;
            // Both turns use the same remote. Improvised play comes first, so the second turn
            // shows that the standard length is set back and not merely left from construction.
            for (const eChoreographyMode mode : {kChoreographyImprovised, kChoreographyAudition}) {
                mPopulation = RiderPopulation();
                BareEvent event(kGameTypeDance);
                event.m_danceStyle = 0;
                event.m_choreographyMode = mode;
                event.addPlayer(0, static_cast<eCharacter>(1), kBrainLocalDancer, 0);
                event.addPlayer(1, static_cast<eCharacter>(2), kBrainLocalDancer, 1);
                event.init();
                cCharacterMediator& characters = event.characters();
                characters.addRiderDefinition(0, event.m_riders[0]);
                characters.addRiderDefinition(1, event.m_riders[1]);
                characters.loadCharacters();
                characters.processSvmBanks();
                EXPECT_EQ(remote.motionDetector().GetHistoryLength(),
                          mode == kChoreographyImprovised
                              ? MotionDetector::HISTORY_LENGTH_LONG
                              : MotionDetector::HISTORY_LENGTH_STANDARD);
                event.purge();
            }
            // The two devices are local to this lambda, so the fixture's pads go back before those
            // pointers would dangle.
            mLinks.mRemotes[0] = &mLinks.mPads[0];
            mLinks.mRemotes[1] = &mLinks.mPads[1];
        }),
        0);
    // One call for each of the two modes.
    EXPECT_EQ(mLinks.mBanksProcessed, 2);
}

TEST_F(CharacterMediatorTest, PurgeHandsEveryCharacterBack) {
    BareEvent scene(kGameTypeCutScene);
    scene.addPlayer(0, static_cast<eCharacter>(1), kBrainLocalDancer, -1);
    scene.addComputer(1, static_cast<eCharacter>(2), kBrainExtra);
    scene.init();
    scene.characters().addNPCToLoad(static_cast<eCharacter>(4));
    Load(scene);
    cCharacterMediator& characters = scene.characters();
    // Taken before the purge because the mediator returns null for them afterwards. The riders
    // themselves live on in the population.
    cRider* contestants[2] = {characters.getContestantRider(0), characters.getContestantRider(1)};
    cRider* extra = characters.getNPC(0);
    ASSERT_NE(extra, nullptr);
    for (cRider* rider : {contestants[0], contestants[1], extra}) {
        ASSERT_NE(rider, nullptr);
        // Set by hand so that a false value after the purge is known to be the purge's doing.
        rider->m_visible = true;
    }
    // Shows that a manager exists beforehand; otherwise the null check after the purge would prove
    // nothing.
    ASSERT_NE(MoveMan::Get(static_cast<eDancer>(0)), nullptr);
    scene.purge();
    for (cRider* rider : {contestants[0], contestants[1], extra}) {
        EXPECT_FALSE(rider->m_visible);
    }
    // The order counts: contestants by slot first, then the extra character, each handed back with
    // the keep flag false.
    const std::vector<std::pair<const cRider*, bool>> removed = {
        {contestants[0], false}, {contestants[1], false}, {extra, false}};
    EXPECT_EQ(mPopulation.mRemoved, removed);
    // Effects are reset for the contestants but not for the extra character, so this list is one
    // shorter than the list of removals.
    EXPECT_EQ(mLinks.mFXResets, (std::vector<const cRider*>{contestants[0], contestants[1]}));
    EXPECT_EQ(characters.getContestantRider(0), nullptr);
    EXPECT_EQ(characters.getNPC(0), nullptr);
    EXPECT_EQ(MoveMan::Get(static_cast<eDancer>(0)), nullptr);
    EXPECT_EQ(mLinks.mAvatarResets, 1);
    EXPECT_EQ(mLinks.mBanksCleared, 1);
    // Mission control must forget the dancer as well, or its list would still point to a rider
    // that was handed back.
    EXPECT_EQ(cMissionControl::TheMissionControl->m_dancers[0], nullptr);
}

// The challenge event drives the mediator through its links: characters on
// init, the entrance waited for, the outro's message.
TEST_F(CharacterMediatorTest, TheDanceEventDrivesTheMediator) {
    cDanceEvent event(kGameTypeDance);
    event.addPlayer(0, static_cast<eCharacter>(1), kBrainLocalDancer, 0);
    event.addComputer(1, static_cast<eCharacter>(2), kBrainCPU);
    // This event's init adds the definitions and loads the characters itself, so Load is not
    // called. It runs on the machine for the same reason Load does.
    ASSERT_EQ(support::RunWithEngineHeap([&] { event.init(); }), 0);
    auto* characters = dynamic_cast<cCharacterMediator*>(event.m_pCharacterMediator);
    ASSERT_NE(characters, nullptr);
    EXPECT_EQ(characters->m_numRiders, 2u);
    ASSERT_EQ(mPopulation.mHumans.size(), 1u);
    ASSERT_EQ(mPopulation.mComputers.size(), 1u);
    EXPECT_EQ(characters->getContestantRider(0), mPopulation.mHumans[0]);
    EXPECT_EQ(characters->getContestantRider(1), mPopulation.mComputers[0]);
    // One entry for slot 0 on channel 0: the computer in slot 1 adds no lock here either.
    EXPECT_EQ(mLocks.mLocks, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}}));

    EXPECT_FALSE(ChallengeLinks().EntryAnimationCompleted(event));
    cMsgBus::ms_instance->WriteMsg(GameEntryAnimCompleteMsg{});
    // Steps the bus and the mediator without the event's own update, so the answer below changes
    // through the mediator's reading of the message alone.
    Step(*characters);
    EXPECT_TRUE(ChallengeLinks().EntryAnimationCompleted(event));
    event.purge();
}

// The event links the HUD's players to its contestants' characters: with a
// second human the HUD knows it (the trainer then chooses between them).
TEST_F(CharacterMediatorTest, TheHudFollowsTheContestantsCharacters) {
    // Slot 1 holds the same character in both turns, and just its kind differs, so the HUD's flag
    // can only follow from whether that contestant is human.
    for (const bool secondHuman : {false, true}) {
        SCOPED_TRACE(secondHuman);
        cDanceEvent event(kGameTypeDance);
        event.addPlayer(0, static_cast<eCharacter>(1), kBrainLocalDancer, 0);
        if (secondHuman) {
            event.addPlayer(1, static_cast<eCharacter>(2), kBrainLocalDancer, 1);
        } else {
            event.addComputer(1, static_cast<eCharacter>(2), kBrainCPU);
        }
        ASSERT_EQ(support::RunWithEngineHeap([&] { event.init(); }), 0);
        auto* hud = dynamic_cast<cHUDMediator*>(event.m_pHUDMediator);
        ASSERT_NE(hud, nullptr);
        EXPECT_EQ(hud->m_bSecondPlayerHuman, secondHuman);
        event.purge();
    }
}

}  // namespace
