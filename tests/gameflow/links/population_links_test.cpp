// The population answering the game flow, mission control, the move
// managers and the brains, with its characters' models streamed by the
// character-model manager.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "big_writer.h"
#include "characters/model/AnimModel.h"
#include "characters/population/CharModelMan.h"
#include "characters/rider/CharacterHandler.h"
#include "characters/rider/PopulationMan.h"
#include "characters/rider/Rider.h"
#include "characters/rider/RiderAnimModel.h"
#include "characters/rider/rider_services.h"
#include "core/files/ByteOrder.h"
#include "core/hash/HashName.h"
#include "core/memory/VKAllocators.h"
#include "dance/brain/brain_host.h"
#include "dance/stage/dance_stage_host.h"
#include "figure_archives.h"
#include "gamedata/characters/CACRecords.h"
#include "gamedata/characters/CharRecipe.h"
#include "gameflow/game/cMissionControl.h"
#include "gameflow/game/game_population.h"
#include "gameflow/links/game_links.h"
#include "host/host_file.h"
#include "hud/hud_dance_services.h"
#include "render/ngc_graphics_man.h"
#include "render/shape/MemObject.h"
#include "rvl/vi.h"
#include "support/engine/engine_machine.h"
#include "support/temp_folder_test.h"

namespace {

using Population::cCharModelMan;

// A dance control that answers the brains, as the dance code's does.
class cAnsweringDanceControl final : public cRiderControl, public iBrainDanceControl {
public:
    cAnsweringDanceControl() : cRiderControl(kControlDance) {}
    // These answers are fixed, and the tests don't check them: they only check which object the
    // brains are handed. The class has two bases, so comparing a recorded pointer with an
    // interface pointer relies on the compiler's implicit conversion to the base, not on equal raw
    // addresses.
    bool isImprovised() const override { return false; }
    bool isInBumpingChargeState() const override { return false; }
    bool isSequenceCharging() const override { return false; }
    int32_t starsAvailable() const override { return 2; }
    float getChargeNeededForBumping() const override { return 0.0f; }
    float getChargeNeededForSequence() const override { return 0.0f; }
    t2Vector stageCell() const override { return t2Vector(0.0f, 0.0f); }
    bool canDancerMoveTo(const t2Vector&, bool) override { return true; }
};

// Plain controls, and answering dance controls while `answering` is set; the
// reset control places its character at once.
class cControls final : public iRiderControlFactory {
public:
    // The raw pointer is recorded before ownership passes to the caller, so a test can recognise
    // the control later. `answering` is read on each call: clearing it in mid-test leaves earlier
    // controls as they are and changes only the ones made afterwards.
    std::unique_ptr<cRiderControl> createControl(eControlState state) override {
        if (state == kControlDance && answering) {
            auto control = std::make_unique<cAnsweringDanceControl>();
            made.push_back(control.get());
            return control;
        }
        // A plain control does not implement iBrainDanceControl, which is how a test gets a
        // character whose dance control the brains cannot use.
        return std::make_unique<cRiderControl>(state);
    }
    std::unique_ptr<cRiderResetControl> createResetControl(bool) override {
        return std::make_unique<cRiderResetControl>();
    }

    bool answering = true;
    // Not owned, and in order of creation: in the brains test made[0] belongs to the human and
    // made[1] to the computer dancer. The entries must not be followed once the population has
    // been purged.
    std::vector<cAnsweringDanceControl*> made;
};

// A cloth definition as the parts database stores it: eight big-endian words.
tCACClothDef ClothDef(const std::vector<int32_t>& words) {
    // Value-initialised, so a list shorter than eight words leaves the remaining bytes zero; words
    // past the eighth are dropped by the loop's bound.
    tCACClothDef def{};
    for (size_t i = 0; i < words.size() && i < 8; ++i) {
        // The cast keeps the two's complement bits of a negative word. In kLegsCloth, -35 is word
        // 4, so bytes 16 to 19 become FF FF FF DD.
        JX::Endian::big_put(def.bytes + 4 * i, static_cast<uint32_t>(words[i]), 4);
    }
    return def;
}

// Has static storage, so the address handed to AddPart stays good for as long as a recipe may hold
// it. The eight values all differ, so a word read from the wrong offset shows up in the checks.
const tCACClothDef kLegsCloth = ClothDef({0, 1, 15, 25, -35, 45, 80, 7});

// Kit's body, and her legs carrying a cloth.
cCharRecipe* KitRecipe() {
    // Checks in this function are EXPECT rather than ASSERT, because a fatal gtest assertion needs
    // a function returning void and this one returns the recipe.
    auto* recipe = new cCharRecipe();
    EXPECT_TRUE(recipe->SetMax(4, 4));
    recipe->SetCharacter(kCharacterKit);
    EXPECT_GE(recipe->AddPart("big:kit_body.mnf", 0, GetHashValue32("big:kit_body.mnf"), nullptr,
                              static_cast<CACFacialExpEnum>(0)),
              0);
    // Only this second part carries a cloth; the body was given nullptr. That is why the test
    // later expects one cloth entry from a recipe of two parts.
    EXPECT_GE(recipe->AddPart("big:kit_legs.mnf", 0, GetHashValue32("big:kit_legs.mnf"),
                              &kLegsCloth, static_cast<CACFacialExpEnum>(0)),
              0);
    return recipe;
}

// The w of 1 makes the position a point; the fields not set here keep the defaults of
// tMissionRiderSetup.
tMissionRiderSetup SetupAt(float x, float y) {
    tMissionRiderSetup setup;
    setup.character = kCharacterKit;
    setup.position = t4Vector(x, y, 0.0f, 1.0f);
    return setup;
}

// Builds a model archive in a temporary folder, then boots the engine with that folder as its file
// root, so the character-model manager streams a real file. Test bodies go through Run, since the
// population and the links exist only inside it.
class PopulationLinks : public support::TempFolderTest {
protected:
    PopulationLinks() : TempFolderTest("poplinks") {}

    void SetUp() override {
        // The base goes first because the archive is written below mFolder. A fatal failure
        // anywhere in SetUp makes gtest skip the test body, so no test runs without its archive.
        TempFolderTest::SetUp();
        mdfgen::Figure figure;
        std::string error;
        ASSERT_TRUE(mdfgen::ReadFigure(
            std::string(ENCORE_SOURCE_DIR) + "/content/char/kit/figure.txt", figure, &error))
            << error;
        bigtool::Archive archive;
        ASSERT_TRUE(bigtool::WriteArchive(mdfgen::FigureMembers(figure), bigtool::WriteOptions{},
                                          archive, &error))
            << error;
        std::filesystem::create_directories(mFolder / "data/char");
        ASSERT_TRUE(
            host::WriteHostFile((mFolder / "data/char/kit_mdlngc.big").string(), archive.bytes));
    }

    void TearDown() override {
        // The factory is a member of this fixture, so the global pointer to it must be cleared
        // before the fixture is destroyed. gtest calls TearDown even after a fatal failure in the
        // test.
        SetRiderControlFactory(nullptr);
        TempFolderTest::TearDown();
    }

    // The game's links as the application installs them, around `body`.
    void Run(const std::function<void()>& body) {
        ASSERT_EQ(support::RunWithEngineFiles(
                      mFolder.string(),
                      [&] {
                          VIInit();
                          KilnShape::GraphObject::SetAllocator(cVKIAllocator::GetTheAllocator());
                          GrMan = cNGCGraphicsMan::construct();
                          GrMan->Init();
                          // A camera at the origin looking up z.
                          GrMan->SetViewportPerspective(1.0f, 1.0f, 1000.0f, 640.0f / 448.0f);
                          cCharModelMan::registerBigFile();
                          InstallGameLinks();
                          // The handlers' controls are recorded here
                          // rather than the dance code's.
                          SetRiderControlFactory(&controls);
                          // The factory is set after InstallGameLinks and before any character is
                          // created, so it is the one in force when the handlers ask for their
                          // controls.
                          GamePopulation().Create();
                          GamePopulation().Init(12, 1);
                          // A failed ASSERT inside the body returns from the body alone, so the
                          // teardown steps below still run.
                          body();
                          // Taken down in reverse: characters go first, while the links and the
                          // model manager are still in place, because deleting a character hands
                          // its model slot back. The graph allocator is cleared last.
                          GamePopulation().Purge();
                          RemoveGameLinks();
                          cCharModelMan::unregisterBigFile();
                          GrMan = nullptr;
                          KilnShape::GraphObject::SetAllocator(nullptr);
                      }),
                  0);
    }

    cControls controls;
};

TEST_F(PopulationLinks, MissionControlLoadsAndPlacesItsDancersThroughThePopulation) {
    Run([] {
        iGamePopulation& population = GamePopulation();
        cMissionControl* mission = cMissionControl::construct(nullptr);
        // The recipe and the count are written straight into mission control, and loadAssets turns
        // recipe 0 into model slot 0. The model has to be loaded when that call returns, as
        // nothing is pumped in between.
        mission->m_dancerRecipes[0] = KitRecipe();
        mission->m_dancerRecipeCount = 1;
        mission->loadAssets();
        const int32_t slot = mission->m_dancerModelSlots[0];
        ASSERT_GE(slot, 0);
        ASSERT_TRUE(cCharModelMan::isModelLoaded(slot));

        tPosition placement;
        placement.position = t4Vector(120.0f, -40.0f, 0.0f, 1.0f);
        mission->createDancerAtPosition(0, placement, kBrainLocalDancer, kCharacterKit, 3);
        cRider* rider = mission->m_dancers[0];
        ASSERT_NE(rider, nullptr);
        // A local dancer is listed only among the humans, so the first computer dancer is null.
        EXPECT_EQ(population.NumHumanDancers(), 1);
        EXPECT_EQ(population.HumanDancer(0), rider);
        EXPECT_EQ(population.ComputerDancer(0), nullptr);
        EXPECT_EQ(rider->m_customCharacterSlot, 3);
        EXPECT_EQ(rider->getViewIndex(), 0);
        // The two lookups must be inverses: player 0 gives a peep index, and that index gives
        // player 0 again.
        EXPECT_EQ(mission->getPlayerPeepIndex(0), rider->getPeepIndex());
        EXPECT_EQ(mission->getPeepIndexPlayer(rider->getPeepIndex()), 0);

        // The character wears the manager's built model of its slot, with
        // the cloth of the legs read from the parts database's words.
        ASSERT_NE(rider->m_model, nullptr);
        // Compares addresses: the rider must use the manager's own model object, not a second one
        // built from the same parts.
        EXPECT_EQ(rider->m_model->m_model, cCharModelMan::getModel(slot));
        EXPECT_TRUE(rider->m_model->isBound());
        const tRiderClothData* cloth = RiderModelSource().getClothData(slot);
        ASSERT_NE(cloth, nullptr);
        ASSERT_EQ(cloth->count, 1);
        EXPECT_EQ(cloth->entries[0].partId, 2);  // kit_legs
        ASSERT_EQ(cloth->entries[0].valueCount, 8);
        EXPECT_EQ(cloth->entries[0].values[2], 15);
        EXPECT_EQ(cloth->entries[0].values[4], -35);
        EXPECT_EQ(cloth->entries[0].values[6], 80);

        // Put back to its reset place, the dancer keeps the world loading
        // until the population has placed it.
        placement.position = t4Vector(60.0f, 30.0f, 0.0f, 1.0f);
        // The move only supplies the new place; the reset state is what makes the world count as
        // loading. finishLoadingWorld then has to carry the dancer from (120, -40) to (60, 30) and
        // leave it in the void state.
        mission->moveDancer(0, placement, 0);
        population.SetControlState(rider, kControlReset);
        EXPECT_FALSE(mission->isWorldLoaded());
        mission->finishLoadingWorld();
        EXPECT_EQ(population.GetControlState(rider), kControlVoid);
        EXPECT_EQ(rider->m_position.x, 60.0f);
        EXPECT_EQ(rider->m_position.y, 30.0f);
        EXPECT_TRUE(mission->isWorldLoaded());

        // The HUD's cues find the dancer's posed model on screen (its box set
        // in front of the camera, as a pose would leave it).
        iHudDance& hud = HudDance();
        EXPECT_EQ(hud.ActiveDancerCount(), 1);
        cAnimModel* model = cCharModelMan::getModel(slot);
        model->mBoundBox.min = t4Vector(40.0f, -20.0f, 100.0f, 1.0f);
        model->mBoundBox.max = t4Vector(80.0f, 20.0f, 240.0f, 1.0f);
        t2Vector low, high, modelLow, modelHigh;
        hud.DancerScreenBox(rider->getPeepIndex(), low, high);
        // Both rectangles come from the same model and box, so exact float equality is expected.
        model->getModelScreenBRect(modelLow, modelHigh, nullptr);
        EXPECT_EQ(low.x, modelLow.x);
        EXPECT_EQ(low.y, modelLow.y);
        EXPECT_EQ(high.x, modelHigh.x);
        EXPECT_EQ(high.y, modelHigh.y);
        // Guards the four comparisons above, which two equally empty rectangles would also pass.
        EXPECT_LT(low.x, high.x);

        // The game's teardown deletes the character, and its handler gives
        // the model slot back.
        population.Purge();
        EXPECT_EQ(cCharModelMan::slotState(slot), 0);
        cMissionControl::destroy();
    });
}

TEST_F(PopulationLinks, TheMoveManagersAndTheBrainsReadThePopulationsCharacters) {
    Run([this] {
        iGamePopulation& population = GamePopulation();
        cRider* human = population.CreateDancer(SetupAt(10.0f, 20.0f), -1, kBrainLocalDancer);
        cRider* cpu = population.CreateDancer(SetupAt(-30.0f, 5.0f), -1, kBrainCPU);
        ASSERT_NE(human, nullptr);
        ASSERT_NE(cpu, nullptr);
        // One dance control for each dancer; the indices into `made` further down depend on this
        // count and order.
        ASSERT_EQ(controls.made.size(), 2u);

        const iDanceStageHost& stage = DanceStageHost();
        EXPECT_EQ(stage.activeCharacterCount(), 2);
        t4Vector where;
        // Slots follow the order of creation, so slot 1 is the computer dancer at (-30, 5).
        ASSERT_TRUE(stage.dancerWorldPosition(1, &where));
        EXPECT_EQ(where.x, -30.0f);
        EXPECT_EQ(where.y, 5.0f);
        EXPECT_FALSE(stage.dancerWorldPosition(2, &where));  // an empty slot
        EXPECT_FALSE(stage.dancerWorldPosition(-1, &where));
        EXPECT_FALSE(stage.dancerWorldPosition(12, &where));

        // The HUD's cues place each slot's dancer, raised to its head.
        iHudDance& hud = HudDance();
        EXPECT_EQ(hud.ActiveDancerCount(), 2);
        EXPECT_EQ(hud.ScreenWidth(), static_cast<int32_t>(GrMan->GetScreenWidth()));
        for (const cRider* rider : {human, cpu}) {
            // The offset has w 0, so the sum stays a point: the human's (10, 20, 0, 1) becomes
            // (10, 20, 70, 1).
            const t4Vector raised = rider->m_position + t4Vector(0.0f, 0.0f, 70.0f, 0.0f);
            const t4Vector expected = GrMan->GetScreenCoord(raised);
            const t2Vector centre = hud.DancerScreenCentre(rider->getPeepIndex());
            EXPECT_EQ(centre.x, expected.x);
            EXPECT_EQ(centre.y, expected.y);
        }
        // The dancers stand at x 10 and x -30, so equal centres would mean the slot index was
        // ignored.
        EXPECT_NE(hud.DancerScreenCentre(0).x, hud.DancerScreenCentre(1).x);

        const iBrainHost& brains = BrainHost();
        EXPECT_EQ(brains.peepIndex(human), 0);
        EXPECT_EQ(brains.peepIndex(cpu), 1);
        cpu->m_skillLevel = 3;
        EXPECT_EQ(brains.skillLevel(cpu), 3);
        EXPECT_EQ(brains.controlState(cpu), kControlVoid);
        population.SetControlState(cpu, kControlDance);
        EXPECT_EQ(brains.controlState(cpu), kControlDance);
        population.SetControlState(cpu, 9);  // not a control state: ignored
        EXPECT_EQ(brains.controlState(cpu), kControlDance);
        EXPECT_EQ(brains.danceControl(cpu), controls.made[1]);
        EXPECT_EQ(brains.danceControl(human), controls.made[0]);

        // Controls that do not answer the brains, and extras without a dance
        // control, give none.
        controls.answering = false;
        cRider* plain = population.CreateDancer(SetupAt(0.0f, 0.0f), -1, kBrainExtra);
        cRider* freak = population.CreateRezivIdude(SetupAt(5.0f, 5.0f), -1);
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(freak, nullptr);
        EXPECT_EQ(brains.danceControl(plain), nullptr);
        EXPECT_EQ(brains.danceControl(freak), nullptr);
        EXPECT_EQ(population.NumPartyFreaks(), 1);
        EXPECT_EQ(population.PartyFreak(0), freak);
        // The extra counts as a computer dancer, second after `cpu`, while the party freak is kept
        // in a list of its own.
        EXPECT_EQ(population.ComputerDancer(1), plain);

        // Taken off the stage and back, as the party-freak manager does.
        population.RemovePeep(freak, true);
        // Removal takes the count from four to three but does not delete the freak, which is used
        // again on the next line. AddPeep returns the new index, and SetPeepIndex has to store it
        // on the rider.
        EXPECT_EQ(stage.activeCharacterCount(), 3);
        population.SetPeepIndex(freak, population.AddPeep(freak));
        EXPECT_EQ(stage.activeCharacterCount(), 4);
        EXPECT_EQ(freak->m_populationIndex, freak->getPeepIndex());

        population.Purge();
        EXPECT_EQ(stage.activeCharacterCount(), 0);
        EXPECT_FALSE(stage.dancerWorldPosition(0, &where));
        EXPECT_EQ(population.NumHumanDancers(), 0);
    });
}

TEST(RiderClothAdapter, ReadsEachClothsWordsAndLeavesMissingDefinitionsWithoutValues) {
    // The words include negatives and 70000, which does not fit in 16 bits, so a narrowed or
    // unsigned read would change a value.
    const tCACClothDef def = ClothDef({-1, 2, -300, 400, 5, 6, 70000, -8});
    Population::cClothData cloth;
    cloth.reset(2);
    cloth.entry(0) = {31, &def};
    // A part without a definition still takes up an entry: the count stays 2, with null values and
    // a value count of 0.
    cloth.entry(1) = {-1, nullptr};
    cRiderClothAdapter adapter;
    const tRiderClothData* data = adapter.convert(&cloth);
    ASSERT_EQ(data->count, 2);
    EXPECT_EQ(data->entries[0].partId, 31);
    // Fatal, because the next line copies eight words through the pointer.
    ASSERT_EQ(data->entries[0].valueCount, 8);
    const std::vector<int32_t> values(data->entries[0].values, data->entries[0].values + 8);
    EXPECT_EQ(values, (std::vector<int32_t>{-1, 2, -300, 400, 5, 6, 70000, -8}));
    EXPECT_EQ(data->entries[1].partId, -1);
    EXPECT_EQ(data->entries[1].values, nullptr);
    EXPECT_EQ(data->entries[1].valueCount, 0);

    // A null cloth still yields a usable result with a count of 0, so the checks below can
    // dereference it.
    const tRiderClothData* none = adapter.convert(nullptr);
    EXPECT_EQ(none->count, 0);
    EXPECT_EQ(none->entries, nullptr);
}

}  // namespace
