/*
 * Simulates the flake trails and tells the movie what changed in each step. A call of Update makes
 * a response object, lends it to the helpers through mResponse and runs one step for one cursor:
 * spawn, push, animate, write. Spawning and killing send a flake's switch-on and switch-off once,
 * while position and rotation are sent in each step for the flakes that are alive. The random
 * choices draw from the shared VKrand, so the number and order of draws shape what follows.
 */
#include "ui/natives/cCursorCmdTranslator.h"

#include <bit>
#include <cmath>
#include <cstdio>

#include "core/hash/Random.h"
#include "core/shell/shell_links.h"
#include "core/tuning/TuningConstants.h"
#include "render/c2DRender.h"
#include "ui/frontend/Singleton.h"
#include "ui/natives/game_natives_support.h"

using namespace gamenatives;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kSpawnDistance = 15.0f;
constexpr float kSpawnChance = 0.2f;
constexpr float kStartSpeedLimit = 2.0f;
constexpr float kPushMovement = 3.0f;
constexpr float kPushRadius = 50.0f;
constexpr float kTitleChance = 0.1f;
constexpr float kTitleStartY = -30.0f;
constexpr float kDriftX = 0.01f;
constexpr float kDriftY = 0.055f;
constexpr float kMinRotationSpeed = 0.5f;
// Flakes outside this box are killed. It reaches well past the title screen's spawn positions (x
// from -107 to 747, y of -30), so a new flake there is not killed at once.
constexpr float kLeftBound = -250.0f;
constexpr float kRightBound = 850.0f;
constexpr float kTopBound = -100.0f;
constexpr float kBottomBound = 500.0f;

// One draw of VKrand as a float in [0, 1): its low 23 bits are the
// fraction of a float between 1 and 2.
float Random01() {
    const uint32_t bits = 0x3F800000u | (VKrand() & 0x007FFFFFu);
    return std::bit_cast<float>(bits) - 1.0f;
}

// Uses one draw: a range of 2 to 6 with a draw of 0.25 gives 3.
float ValueInRange(const tTuningRange& range) {
    return range.min + (range.max - range.min) * Random01();
}

float Length(const t2vect& v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// A pointer coordinate truncated to a whole number; a value that is not a
// number counts as 0 and a huge one stops at a bound far off the screen.
float WholeUnits(float value) {
    if (!std::isfinite(value)) {
        return std::isnan(value) ? 0.0f : (value > 0.0f ? 1.0e6f : -1.0e6f);
    }
    const float bounded = value > 1.0e6f ? 1.0e6f : (value < -1.0e6f ? -1.0e6f : value);
    return std::trunc(bounded);
}

// Member `format` (with the flake's slot) of the response: a float or a
// boolean.
template <class Value>
void AddMember(VexValue* response, const char* format, int32_t slot, Value value) {
    char name[24];
    std::snprintf(name, sizeof name, format, static_cast<int>(slot));
    cVexBaseCmdTranslator::AddReturnParam(response, name, value);
}

}  // namespace

cCursorCmdTranslator* cCursorCmdTranslator::mInstance = nullptr;

cCursorCmdTranslator::cCursorCmdTranslator() : cVexBaseCmdTranslator("Cursor") {
    Zetl::Singleton<cCursorCmdTranslator>::mSingleton = this;
    mInstance = this;
}

cCursorCmdTranslator::~cCursorCmdTranslator() {
    if (mInstance == this) {
        mInstance = nullptr;
    }
    if (Zetl::Singleton<cCursorCmdTranslator>::mSingleton == this) {
        Zetl::Singleton<cCursorCmdTranslator>::mSingleton = nullptr;
    }
}

void cCursorCmdTranslator::Initialize() {
    RegisterNative("Update", &sMethod_Update);
    RegisterNative("SetInTitleScreen", &sMethod_SetInTitleScreen);
    for (int32_t cursor = 0; cursor < kCursors; ++cursor) {
        mPreviousKnown[cursor] = false;
        for (tSnowflake& flake : mFlakes[cursor]) {
            flake.alive = false;
        }
    }
    mInTitleScreen = false;
}

VexValue* cCursorCmdTranslator::sMethod_Update(VexValue*, int) {
    const int32_t cursor = IntArgument(0);
    const bool active = BoolArgument(1);
    const float x = FloatArgument(2);
    const float y = FloatArgument(3);
    cCursorCmdTranslator* self = mInstance;
    // Only the two remotes' pointers have a trail.
    if (self == nullptr || cursor < 0 || cursor >= kCursors) {
        return Undefined();
    }
    // The helpers write into mResponse, so it is set before update() and taken back right after.
    // Outside this call it is null, and trySpawnSnowflake and killSnowflake must not run then.
    self->mResponse = VexExtObject::CreateNewVexObject(kFlakes);
    self->update(cursor, active, x, y);
    VexValue* response = self->mResponse;
    self->mResponse = nullptr;
    return response;
}

VexValue* cCursorCmdTranslator::sMethod_SetInTitleScreen(VexValue*, int) {
    if (mInstance != nullptr) {
        mInstance->mInTitleScreen = BoolArgument(0);
    }
    return Undefined();
}

void cCursorCmdTranslator::update(int32_t cursor, bool active, float x, float y) {
    if (active) {
        const t2vect p{WholeUnits(x), WholeUnits(y)};
        // The first active step has no earlier point to measure from, so it only records one. An
        // inactive step leaves the recorded point as it is.
        if (mPreviousKnown[cursor]) {
            const t2vect d{p.x - mPrevious[cursor].x, p.y - mPrevious[cursor].y};
            if (shouldSpawnSnowflake(d)) {
                trySpawnSnowflake(cursor, p, d);
            }
            pushSnowflakes(cursor, p, d);
        }
        mPrevious[cursor] = p;
        mPreviousKnown[cursor] = true;
    }
    // Rolled in each Update call, whatever the pointer does: about one step in ten tries to drop a
    // flake, from a strip 854 units wide on a wide display and 640 otherwise.
    if (mInTitleScreen && Random01() < kTitleChance) {
        const bool wide = shell::GetLinks().graphics->GetTVDisplayFormat() == 1;
        const float left = wide ? -107.0f : 0.0f;
        const float right = wide ? 747.0f : 640.0f;
        const t2vect p{left + Random01() * (right - left), kTitleStartY};
        trySpawnSnowflake(cursor, p, t2vect{0.0f, 0.0f});
    }
    animateSnowflakes(cursor);
    writeSnowflakesToResponse(cursor);
}

// The chance is drawn only after the movement passes the distance: (9, 12) is exactly 15 long and
// sheds nothing, (12, 16) is 20 long and sheds a flake about once in five.
bool cCursorCmdTranslator::shouldSpawnSnowflake(const t2vect& d) {
    return Length(d) > kSpawnDistance && Random01() < kSpawnChance;
}

// Takes the first dead slot and does nothing when all are alive. Alpha and scale are not kept in
// the flake, so they go to the movie here and are not sent again.
void cCursorCmdTranslator::trySpawnSnowflake(int32_t cursor, const t2vect& p, const t2vect& d) {
    for (int32_t slot = 0; slot < kFlakes; ++slot) {
        tSnowflake& flake = mFlakes[cursor][slot];
        if (flake.alive) {
            continue;
        }
        flake.alive = true;
        flake.position = p;
        flake.velocity = startingFlakeVel(d);
        flake.maxSpeed = ValueInRange(cfm_sav::FE_Cursor_kSnowflakeMaxVel);
        flake.rotation = 360.0f * Random01();
        flake.rotationSpeed = ValueInRange(cfm_sav::FE_Cursor_kSnowflakeSpawnRotVel);
        flake.maxRotationSpeed = ValueInRange(cfm_sav::FE_Cursor_kSnowflakeMaxRotVel);
        AddMember(mResponse, "active_%d", slot, true);
        AddMember(mResponse, "alpha_%d", slot, ValueInRange(cfm_sav::FE_Cursor_kSnowflakeAlpha));
        AddMember(mResponse, "scale_%d", slot, ValueInRange(cfm_sav::FE_Cursor_kSnowflakeScale));
        return;
    }
}

t2vect cCursorCmdTranslator::startingFlakeVel(const t2vect& d) {
    // A random direction on the shared table's 512 steps per turn; the
    // cosine lies a quarter turn after the sine.
    const float angle = 2.0f * kPi * Random01();
    // The product is 512 times the draw, so 0.25 gives step 128. The mask folds a product rounded
    // up to 512 back to 0.
    const int32_t step = static_cast<int32_t>(256.0f * angle / kPi) & 511;
    const cSinCosTable& table = cSinCosTable::gSinCosTable;
    t2vect v{table[step + 128] + 0.05f * d.x, table[step] + 0.05f * d.y};
    const float speed = Length(v);
    // Scaling both parts alike keeps the direction: (4, 0) has speed 4 and becomes (2, 0).
    if (speed > kStartSpeedLimit) {
        const float scale = kStartSpeedLimit / speed;
        v.x *= scale;
        v.y *= scale;
    }
    return v;
}

void cCursorCmdTranslator::pushSnowflakes(int32_t cursor, const t2vect& p, const t2vect& d) {
    if (Length(d) <= kPushMovement) {
        return;
    }
    for (tSnowflake& flake : mFlakes[cursor]) {
        if (!flake.alive) {
            continue;
        }
        const t2vect e{flake.position.x - p.x, flake.position.y - p.y};
        const float distance = Length(e);
        if (distance >= kPushRadius) {
            continue;
        }
        // Flakes ahead of the movement are pushed along; any flake near
        // the pointer is set spinning by which side it passes.
        if (d.x * e.x + d.y * e.y > 0.0f) {
            // The push falls off from 0.2 at the pointer to 0 at 50 units: at 25 units it is 0.1,
            // so a movement of 20 adds 2 to the velocity.
            const float push = 0.2f * (1.0f - distance / kPushRadius);
            flake.velocity.x += d.x * push;
            flake.velocity.y += d.y * push;
        }
        // The sign of the cross product tells the side: d = (20, 0) with e = (0, 10) adds 0.2, and
        // e = (0, -10) takes 0.2 away.
        flake.rotationSpeed += 0.001f * (d.x * e.y - d.y * e.x);
    }
}

void cCursorCmdTranslator::animateSnowflakes(int32_t cursor) {
    for (int32_t slot = 0; slot < kFlakes; ++slot) {
        tSnowflake& flake = mFlakes[cursor][slot];
        if (!flake.alive) {
            continue;
        }
        const t2vect& at = flake.position;
        // Tested before the move, so a flake that leaves the box in this step is still written
        // once and is killed in the cursor's next step.
        if (at.y > kBottomBound || at.y < kTopBound || at.x < kLeftBound || at.x > kRightBound) {
            killSnowflake(cursor, slot);
            continue;
        }
        flake.velocity.y += kDriftY;
        flake.velocity.x += kDriftX;
        flake.position.x += flake.velocity.x;
        flake.position.y += flake.velocity.y;
        // Going over maxSpeed brakes harder instead of clamping. Below it the fall settles where
        // drift and damping balance: (2.75 + 0.055) / 1.02 is 2.75 again.
        const float damping = Length(flake.velocity) > flake.maxSpeed ? 1.0f / 1.5f : 1.0f / 1.02f;
        flake.velocity.x *= damping;
        flake.velocity.y *= damping;
        flake.rotation += flake.rotationSpeed;
        if (std::fabs(flake.rotationSpeed) > flake.maxRotationSpeed) {
            flake.rotationSpeed *= 1.0f / 1.03f;
        }
        // Keeps flakes turning: 0.2 becomes 0.5, -0.2 becomes -0.5, and an exact 0 turns the
        // positive way.
        if (std::fabs(flake.rotationSpeed) < kMinRotationSpeed) {
            flake.rotationSpeed =
                flake.rotationSpeed < 0.0f ? -kMinRotationSpeed : kMinRotationSpeed;
        }
    }
}

void cCursorCmdTranslator::killSnowflake(int32_t cursor, int32_t slot) {
    mFlakes[cursor][slot].alive = false;
    // The switch-off has to be sent here, since writeSnowflakesToResponse skips dead flakes.
    AddMember(mResponse, "active_%d", slot, false);
}

void cCursorCmdTranslator::writeSnowflakesToResponse(int32_t cursor) {
    for (int32_t slot = 0; slot < kFlakes; ++slot) {
        const tSnowflake& flake = mFlakes[cursor][slot];
        if (flake.alive) {
            AddMember(mResponse, "x_%d", slot, flake.position.x);
            AddMember(mResponse, "y_%d", slot, flake.position.y);
            AddMember(mResponse, "rot_%d", slot, flake.rotation);
        }
    }
}
