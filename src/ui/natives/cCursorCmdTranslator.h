#pragma once

// "Cursor": the snowflake trail of the two remotes' front-end pointers.
// Fast pointer movements shed flakes that drift, spin, fall and fade; flakes
// near a moving pointer are pushed aside and set spinning; on the title
// screen flakes also fall from the top. The movie draws the flakes, the
// game simulates them: "Update" advances one cursor by one step and answers
// with what the movie has to change.

#include <cstdint>

#include "core/math/Vector2.h"
#include "ui/natives/cVexBaseCmdTranslator.h"

class cCursorCmdTranslator final : public cVexBaseCmdTranslator {
public:
    static constexpr int32_t kCursors = 2;
    static constexpr int32_t kFlakes = 10;

    struct tSnowflake {
        bool alive;
        t2vect position;  // screen units, y growing downwards
        t2vect velocity;  // units per update
        float maxSpeed;
        float rotation;  // degrees
        float rotationSpeed;
        float maxRotationSpeed;
    };

    cCursorCmdTranslator();
    ~cCursorCmdTranslator() override;
    void Initialize() override;

    const tSnowflake& GetFlake(int32_t cursor, int32_t slot) const { return mFlakes[cursor][slot]; }

    static VexValue* sMethod_Update(VexValue*, int);
    static VexValue* sMethod_SetInTitleScreen(VexValue*, int);

    static cCursorCmdTranslator* mInstance;

    // A newborn flake's velocity: a random unit direction plus a twentieth
    // of the pointer's movement, no faster than 2 units per update.
    static t2vect startingFlakeVel(const t2vect& d);

private:
    bool shouldSpawnSnowflake(const t2vect& d);
    void trySpawnSnowflake(int32_t cursor, const t2vect& p, const t2vect& d);
    void pushSnowflakes(int32_t cursor, const t2vect& p, const t2vect& d);
    void animateSnowflakes(int32_t cursor);
    void killSnowflake(int32_t cursor, int32_t slot);
    void writeSnowflakesToResponse(int32_t cursor);
    void update(int32_t cursor, bool active, float x, float y);

    t2vect mPrevious[kCursors] = {};
    tSnowflake mFlakes[kCursors][kFlakes] = {};
    VexValue* mResponse = nullptr;
    bool mPreviousKnown[kCursors] = {};
    bool mInTitleScreen = false;
};
