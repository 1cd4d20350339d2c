/*
 * Fades groups of streamed lights up and down in one of five patterns. addGroupControl() reads a
 * big-endian record and resolves its ids to pointers into the instance or halo records; update()
 * then turns the frame counter into a phase for each held slot and hands both to the pattern's run
 * function. The slot carries what a pattern remembers between updates, and each light's state word
 * carries either an on/off flag or a float timer, depending on the pattern. A group must be
 * removed before the records its lights point into go away, because update() writes straight
 * through those pointers.
 */
#include "gameflow/render/cGroupControlMan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "core/app/app_man.h"
#include "core/files/ByteOrder.h"
#include "core/hash/Random.h"
#include "effects/cLightGroup.h"
#include "world/stream/cHullMan.h"
#include "world/world_records.h"

namespace {

constexpr float kStep = 0.1f;
constexpr float kFlashFade = 0.17f;
constexpr uint32_t kCycle = 1024;

float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// Moves a light a tenth of the range per update, so a full fade takes about ten updates. A light
// whose id did not resolve has a null level and is passed over.
void Step(const cGroupControlMan::tLight& light, bool up) {
    if (light.level != nullptr) {
        *light.level = Clamp01(*light.level + (up ? kStep : -kStep));
    }
}

// The state word holds the bits of a float, not a converted number; the 0 written when the group
// is added reads back as 0.0. The caller checks the pointer first.
float Timer(const cGroupControlMan::tLight& light) {
    return std::bit_cast<float>(*light.state);
}

void SetTimer(const cGroupControlMan::tLight& light, float t) {
    *light.state = std::bit_cast<uint32_t>(t);
}

}  // namespace

cGroupControlMan::~cGroupControlMan() {
    for (LIGHTPATTERN& slot : m_slots) {
        delete[] slot.lights;
    }
}

void cGroupControlMan::addGroupControl(const uint8_t* record, uint32_t size) {
    if (record == nullptr || size < kHeaderSize) {
        return;
    }
    using JX::Endian::big_get;
    const auto numInstances = static_cast<int16_t>(big_get(record + 2, 2));
    const auto numHalos = static_cast<int16_t>(big_get(record + 4, 2));
    // Instances win when both counts are set, and the ids are then all read as instance ids.
    const int32_t count = numInstances != 0 ? numInstances : numHalos;
    // The sign is tested before the cast, which would turn a negative count into a huge one. A
    // 28-byte record has 12 bytes after its header and so room for three ids.
    if (count < 0 || uint64_t(count) * 4 > size - kHeaderSize) {
        return;
    }
    LIGHTPATTERN* free = nullptr;
    // The scan goes on after a free slot is found, since the same record may be held in a later
    // one.
    for (LIGHTPATTERN& slot : m_slots) {
        if (slot.record == record) {
            return;  // already held
        }
        if (free == nullptr && slot.record == nullptr) {
            free = &slot;
        }
    }
    if (free == nullptr) {
        return;
    }
    // Each entry starts with null pointers and keeps them if its id is not found, so the other
    // lights keep their places in the pattern.
    tLight* lights = count > 0 ? new tLight[static_cast<size_t>(count)] : nullptr;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t id = big_get(record + kHeaderSize + 4 * i, 4);
        if (numInstances != 0) {
            if (auto* instance = cHullMan::findRecord<tInstanceRecord>(kStreamInstance, id)) {
                instance->m_patternState = 0;
                instance->m_visibility = 0.0f;
                lights[i] = {&instance->m_visibility, &instance->m_patternState};
            }
        } else if (auto* halo = cHullMan::findRecord<tHaloRecord>(kStreamHalo, id)) {
            halo->m_patternState = 0;
            halo->m_brightness = 0.0f;
            lights[i] = {&halo->m_brightness, &halo->m_patternState};
        }
    }
    delete[] free->lights;
    *free = LIGHTPATTERN{};
    // The reset above leaves countdown at 0 and current at -1, so the random patterns make a fresh
    // choice on their first run.
    free->record = record;
    free->type = static_cast<int8_t>(record[1]);
    free->numInstances = numInstances;
    free->numHalos = numHalos;
    free->speed = std::bit_cast<float>(big_get(record + 8, 4));
    free->seriesCount = static_cast<int32_t>(big_get(record + 12, 4));
    free->numLights = count;
    free->lights = lights;
}

void cGroupControlMan::removeGroupControl(const uint8_t* record) {
    for (LIGHTPATTERN& slot : m_slots) {
        if (record != nullptr && slot.record == record) {
            // The pattern fields stay until the slot is taken again; the
            // light pointers go now, with the chunk that held them.
            slot.record = nullptr;
            delete[] slot.lights;
            slot.lights = nullptr;
            slot.numLights = 0;
            return;
        }
    }
}

int32_t cGroupControlMan::heldGroups() const {
    int32_t held = 0;
    for (const LIGHTPATTERN& slot : m_slots) {
        held += slot.record != nullptr ? 1 : 0;
    }
    return held;
}

void cGroupControlMan::update() {
    update(TheAppMan != nullptr ? TheAppMan->getFrameCount() : 0);
}

void cGroupControlMan::update(uint32_t updateCounter) {
    const auto frame = static_cast<float>(updateCounter % kCycle);
    for (LIGHTPATTERN& slot : m_slots) {
        // Skipping empty groups also protects runCrowdFlashes(), which takes a remainder by
        // numLights.
        if (slot.record == nullptr || slot.numLights <= 0) {
            continue;
        }
        // With both speeds at 1, frame 512 gives 512 / 1023, about 0.5005. The remainder can come
        // close to 1024, so the phase can slightly pass 1 in either direction.
        float phase =
            std::fmod(slot.speed * cLightGroup::m_Speed * frame, static_cast<float>(kCycle)) /
            1023.0f;
        // A speed the record gives as not a number, or one so large that it
        // overflows with the counter, has no phase: the group stands at phase
        // 0 rather than make a light index out of nothing.
        if (!std::isfinite(phase)) {
            phase = 0.0f;
        }
        switch (slot.type) {
            case kPattern0110:
                run0110(slot, phase);
                break;
            case kPatternSeries:
                runSeries(slot, phase);
                break;
            case kPatternRandomOnOff:
                runRandomOnOff(slot, phase);
                break;
            case kPatternRandomCrazy:
                runRandomCrazy(slot, phase);
                break;
            case kPatternCrowdFlashes:
                runCrowdFlashes(slot, phase);
                break;
            default:
                break;
        }
    }
}

void cGroupControlMan::run0110(LIGHTPATTERN& slot, float phase) {
    // In the upper half of the phase the even lights rise and the odd ones fall; otherwise they
    // swap. A negative phase counts as the lower half.
    const bool on = phase > 0.5f;
    for (int32_t i = 0; i < slot.numLights; ++i) {
        Step(slot.lights[i], (i % 2 == 0) == on);
    }
}

void cGroupControlMan::runSeries(LIGHTPATTERN& slot, float phase) {
    const int32_t n = slot.numLights;
    // A negative speed gives a phase below 0 (fmod keeps the sign): its
    // start light counts back from the end, so the series runs the other way
    // round the group and still starts on one of its lights.
    const float at = phase * static_cast<float>(n);
    // With ten lights, phase 0.35 starts at light 3, and phase -0.25 gives -2.5, floored to -3, so
    // light 7.
    auto k = at < 0.0f ? static_cast<int32_t>(std::floor(at)) + n : static_cast<int32_t>(at);
    // A phase of 1 or just above gives k equal to n, and one just below -1 gives -1; both go back
    // to light 0.
    if (k < 0 || k >= n) {
        k = 0;
    }
    int32_t lit = slot.seriesCount;
    if (cLightGroup::m_ForceOverride != 0) {
        lit = cLightGroup::m_SeriesCount < n ? cLightGroup::m_SeriesCount : n;
    }
    // The count is the record's word as it stands: a negative one lights
    // nothing and one above the group lights all of it.
    lit = std::clamp(lit, 0, n);
    // The lit run wraps past the end: with ten lights, a start of 8 and a count of 4, end is 12
    // and wrapped is 2, so lights 8, 9, 0 and 1 rise.
    const int32_t end = k + lit;
    const int32_t wrapped = end > n ? end - n : 0;
    for (int32_t i = 0; i < n; ++i) {
        Step(slot.lights[i], (i >= k && i < end && i < n) || i < wrapped);
    }
}

void cGroupControlMan::runRandomOnOff(LIGHTPATTERN& slot, float phase) {
    // The countdown is spent in phase travelled, not in updates, and the jump when the phase wraps
    // counts too. While the phase stands still, no new draw comes due.
    slot.countdown -= std::fabs(phase - slot.lastPhase);
    slot.lastPhase = phase;
    if (slot.countdown <= 0.0f) {
        slot.countdown = AIfrand(1.0f, 4.0f);
        for (int32_t i = 0; i < slot.numLights; ++i) {
            // A number is drawn even for an unresolved light, so the count of draws depends on
            // numLights alone.
            const uint32_t state = VKrand() & 1u;
            if (slot.lights[i].state != nullptr) {
                *slot.lights[i].state = state;
            }
        }
    }
    for (int32_t i = 0; i < slot.numLights; ++i) {
        const tLight& light = slot.lights[i];
        if (light.state != nullptr) {
            Step(light, *light.state == 1);
        }
    }
}

// The sign of a light's timer is its direction: below 0 the light falls and the timer climbs to 0,
// otherwise the light rises and the timer runs down. With t at 0.3 and d at 0.4, t passes 0 and is
// replaced by a negative time, so the light starts falling on the next update.
void cGroupControlMan::runRandomCrazy(LIGHTPATTERN& slot, float phase) {
    const float d = std::fabs(phase - slot.lastPhase);
    slot.lastPhase = phase;
    for (int32_t i = 0; i < slot.numLights; ++i) {
        const tLight& light = slot.lights[i];
        if (light.state == nullptr) {
            continue;
        }
        float t = Timer(light);
        if (t < 0.0f) {
            Step(light, false);
            t += d;
            if (t > 0.0f) {
                t = AIfrand(1.0f, 4.0f);
            }
        } else {
            Step(light, true);
            t -= d;
            if (t < 0.0f) {
                t = -AIfrand(1.0f, 2.0f);
            }
        }
        SetTimer(light, t);
    }
}

void cGroupControlMan::runCrowdFlashes(LIGHTPATTERN& slot, float phase) {
    const float d = std::fabs(slot.lastPhase - phase);
    slot.lastPhase = phase;
    // One light flashes at a time, and -1 means none is chosen. An unresolved pick is stored all
    // the same and dropped on the next update.
    if (slot.current == -1) {
        slot.current = static_cast<int32_t>(VKrand() % static_cast<uint32_t>(slot.numLights));
        const tLight& light = slot.lights[slot.current];
        if (light.level != nullptr) {
            *light.level = 1.0f;
            SetTimer(light, AIfrand(0.0f, 1.0f));
        }
        return;
    }
    const tLight& light = slot.lights[slot.current];
    if (light.level == nullptr) {
        slot.current = -1;
        return;
    }
    *light.level -= kFlashFade;
    // From 1.0 the light is dark on the sixth fade, or sooner if its timer ends first. If the
    // timer is longer, the light stays dark and the group waits for it.
    if (*light.level < 0.0f) {
        *light.level = 0.0f;
    }
    float t = Timer(light) - d;
    SetTimer(light, t);
    if (t <= 0.0f) {
        *light.level = 0.0f;
        slot.current = -1;
    }
}
