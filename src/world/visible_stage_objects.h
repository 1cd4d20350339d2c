#pragma once

// What the game does each update to the stage objects its culling found
// visible: the flourish lights follow the dancers' flourish opacities, and
// the beat-stepped objects take one step of their animation per beat of
// the song.

#include <cstdint>

struct tInstanceRecord;

// Instances whose model carries the on-fire bit take `onFire` as their
// visibility; those with the top-star bit and not the on-fire bit take
// `luminaro`; the others keep theirs.
void ApplyFlourishOpacities(tInstanceRecord* const* visible, int32_t count, float onFire,
                            float luminaro);
void ApplyFlourishOpacity(tInstanceRecord& instance, float onFire, float luminaro);

// Each visible instance of a beat-stepped model (with its animated node)
// plays, or stops on the song's last beat, at the speed that covers one
// step of its animation (the length over the model's step count) in one
// beat; after its last step it starts again from time 0. Nothing happens
// for a beat of no length.
void StepBeatAnimations(tInstanceRecord* const* visible, int32_t count, float beatSeconds,
                        bool lastBeat);
void StepBeatAnimation(tInstanceRecord& instance, float beatSeconds, bool lastBeat);
