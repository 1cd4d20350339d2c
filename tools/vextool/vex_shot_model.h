#pragma once

// The character side of a "vex shot" whose movie places the 3D dancer: what
// the game's start-up and front-end load provide before a character screen
// shows (the parts database, the animation banks, the character archives, a
// profile), then the choice of one character for the control and the
// per-frame streaming of its model.

#include <cstdint>
#include <memory>
#include <string>

class cAdfDataSource;
class cAnimDataBase;
class cBECAC;
class cGameAnimMap;
class cVexIntegration;

namespace vextool {

class cShotCharacters {
public:
    // The trainer instead of a profile's character.
    static constexpr int kTrainer = -1;
    // No character: the shot loads none of the above.
    static constexpr int kNoModel = -2;

    cShotCharacters();
    ~cShotCharacters();
    cShotCharacters(const cShotCharacters&) = delete;
    cShotCharacters& operator=(const cShotCharacters&) = delete;

    // Loads the services from the disc (the file system must be up) and
    // makes profile `slot` Kit's, unless `slot` is the trainer. In overlay
    // mode the model slots are the game's, so two are made here. False
    // with `error` set when the parts database cannot be read.
    bool Start(int slot, bool overlay, std::string* error);
    // Puts the character into the host's 3D control; false without one.
    bool Choose(cVexIntegration& host);
    // One frame of model streaming, as the front end's update does it.
    void Update();
    // Whether the control shows its character.
    bool Shown(cVexIntegration& host) const;

private:
    int mSlot = kNoModel;
    bool mOwnSlots = false;
    cBECAC* mAssembly = nullptr;
    std::unique_ptr<cGameAnimMap> mAnimMap;
    std::unique_ptr<cAnimDataBase> mDatabase;
    std::unique_ptr<cAdfDataSource> mBanks[4];
};

}  // namespace vextool
