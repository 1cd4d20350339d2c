#pragma once

// A queued load task of mission control. Only the load operations are used;
// the execute operations and the stall and overlay queries keep their
// defaults.

#include <cstdint>

class cCharRecipe;

enum tMissionElementType : int32_t { kMissionElementNone = 0, kMissionElementCharacter = 1 };

class cMissionElement {
public:
    virtual ~cMissionElement() = default;
    virtual void load(tMissionElementType /*type*/) {}
    virtual void loadCancel() {}
    virtual void loadUpdate() {}
    virtual bool loadComplete() const { return m_loadComplete; }
    virtual void execute() {}
    virtual void executeUpdate() {}
    virtual bool executeComplete() const { return true; }
    virtual void executeEnd(cMissionElement* /*next*/) {}
    virtual void setStallOnEnd(bool /*stall*/) {}
    virtual bool isStallOnEnd() const { return false; }
    virtual bool isOverlayHandler() const { return false; }

    int32_t m_type = kMissionElementNone;
    bool m_loadComplete = false;
};

// Loads the models of a list of character recipes (all borrowed from mission
// control) into the model slots beside them.
class cMissionCharacterElement final : public cMissionElement {
public:
    cMissionCharacterElement(cCharRecipe** recipes, int32_t count, int32_t* modelSlots);
    void load(tMissionElementType type) override;
    void loadCancel() override {}
    void loadUpdate() override;

    cCharRecipe** m_recipes;
    int32_t m_count;
    int32_t* m_modelSlots;
};
