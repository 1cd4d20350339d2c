#include "gameflow/game/cMissionElement.h"

#include "gameflow/game/game_population.h"

cMissionCharacterElement::cMissionCharacterElement(cCharRecipe** recipes, int32_t count,
                                                   int32_t* modelSlots)
    : m_recipes(recipes), m_count(count), m_modelSlots(modelSlots) {
    m_type = kMissionElementCharacter;
}

void cMissionCharacterElement::load(tMissionElementType) {
    iGamePopulation& population = GamePopulation();
    for (int32_t i = 0; i < m_count; ++i) {
        m_modelSlots[i] = population.SetupModel(m_recipes[i]);
    }
    population.LoadNewModels(false);
}

void cMissionCharacterElement::loadUpdate() {
    if (m_loadComplete) {
        return;
    }
    iGamePopulation& population = GamePopulation();
    population.UpdateModels();
    m_loadComplete = !population.ModelLoadInProgress();
}
