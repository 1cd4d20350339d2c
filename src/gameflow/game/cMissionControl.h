#pragma once

// The controller of a game in progress: the recipes and characters of the
// event's dancers and extra dancers, the queue that loads their models, the
// brackets around the world's streaming load, and the end of the game (the
// load-screen movie, the world purge, the choice of the next module).

#include <array>
#include <cstdint>

#include "core/math/Vector4.h"
#include "gamedata/characters/CharacterTypes.h"
#include "gameflow/game/cMissionLoadScreenHelper.h"

class cCharRecipe;
class cMissionElement;
class cRider;
class cWorld;
struct tMissionRiderSetup;

enum tMissionCommand : int32_t {
    kMissionCommandNone = 0,
    kMissionCommandRestart = 2,
    kMissionCommandExit = 3,
};

// A placement on the stage, as the character mediator and the cut-scene
// scripts give it.
struct tPosition {
    t4Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    t4Vector direction{0.0f, 1.0f, 0.0f, 0.0f};
    float scale = 0.0f;
    int32_t resetType = 0;
};

class alignas(16) cMissionControl {
public:
    static constexpr int kMaxDancers = 16;
    static constexpr int kMaxNonPlayers = 5;
    static constexpr int kMaxAssets = 64;
    static constexpr float kFocusRadius = 29000.0f;
    static constexpr float kFocusInnerRadius = 500.0f;
    static constexpr float kFocusAIRadius = 14000.0f;
    static constexpr int32_t kBandWidth = 800000;

    enum eState : int32_t {
        kStarting = 0,
        kRunning = 1,
        kRestartReset = 2,
        kRestartLoad = 3,
        kExitPurge = 4,
        kExitComplete = 5,
    };

    static cMissionControl* construct(cWorld* world);
    static void destroy();
    static cMissionControl* TheMissionControl;

    void initFocus();
    void init();
    void initLoad();
    void finishLoadingWorld();
    void update();
    // While the restart reloads, the load timer follows the hulls.
    void updateLoad();
    void updateInGameLoad();
    void exit() { m_command = kMissionCommandExit; }
    void restart(bool) { m_command = kMissionCommandRestart; }
    void setEventCommand(tMissionCommand command);
    void purge();
    void reset();

    // Characters. Indexes outside the tables are refused with a debug
    // report (cut-scene extras come from script data).
    void createCustomCharacterRecipe(int index, const tBECustomCharacterData* data);
    void createInstructorRecipe(int index, eCharacter character);
    void createNPCRecipe(int index, eCharacter character, bool unused);
    void loadAssets();
    // False (and the element deleted) when the queue is full.
    bool addAsset(cMissionElement* element);
    bool updateAssetLoad();
    void createDancerAtPosition(int index, const tPosition& placement, int32_t brainType,
                                eCharacter character, int32_t customSlot);
    cRider* createADancer(int index, tMissionRiderSetup& setup, int32_t brainType,
                          eCharacter character);
    static void CreateRider_RiderInitializer(tMissionRiderSetup& setup, eCharacter character);
    void createNPCAtPosition(int index, const tPosition& placement);
    void moveDancer(int index, const tPosition& placement, int32_t resetType);

    int getPlayerId(const cRider* rider) const;
    int getPlayerPeepIndex(int index) const;
    int getPeepIndexPlayer(int peepIndex) const;
    bool isWorldLoaded() const;
    void setInitialScreenTarget(int32_t screen) { m_initialScreenTarget = screen; }

    int32_t getState() const { return m_state; }
    tMissionCommand getCommand() const { return m_command; }
    int32_t assetCount() const { return m_assetCount; }

    int32_t m_state = kStarting;
    tMissionCommand m_command = kMissionCommandNone;
    std::array<cRider*, kMaxDancers> m_dancers{};
    std::array<cRider*, kMaxNonPlayers> m_nonPlayers{};
    std::array<cCharRecipe*, kMaxNonPlayers> m_nonPlayerRecipes{};
    std::array<cCharRecipe*, kMaxDancers> m_dancerRecipes{};
    std::array<int32_t, kMaxNonPlayers> m_nonPlayerModelSlots{};
    std::array<int32_t, kMaxDancers> m_dancerModelSlots{};
    int32_t m_numPlayers = 1;
    int32_t m_nonPlayerRecipeCount = 0;
    int32_t m_dancerRecipeCount = 0;
    cMissionLoadScreenHelper m_loadScreen;
    cWorld* m_world = nullptr;
    std::array<cMissionElement*, kMaxAssets> m_assets{};
    int32_t m_assetCount = 0;
    int32_t m_initialScreenTarget = 0;

private:
    // The second word of the screen record when the front end comes back
    // from a game.
    static constexpr int32_t kReturnFromGame = 2;

    cMissionControl() = default;
    // Makes the screen the overlay asked to return to the one the front end
    // opens on.
    void openFrontEndOnTarget() const;
    void clearAssets();
    void deleteRecipes();
    // Puts a recipe (owned from now on) in dancer slot `index`.
    void storeDancerRecipe(int index, cCharRecipe* recipe);
    void setFocusRadii();
    void placeRider(cRider* rider, const tPosition& placement, const t4Vector& fourth,
                    int32_t resetType);
};
