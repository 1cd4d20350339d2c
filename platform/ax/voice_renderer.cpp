#include "ax/voice_renderer.h"

#include "ax/rate_converter.h"
#include "ax/sample_reader.h"

namespace host::ax {

namespace {

int32_t ClampLevel(int32_t level) {
    if (level < 0) {
        return 0;
    }
    if (level > 0xFFFF) {
        return 0xFFFF;
    }
    return level;
}

}  // namespace

uint32_t RenderVoice(AXVoice& voice, const SampleMemory& memory, int32_t* out, uint32_t count) {
    if (voice.state != AX_VOICE_RUN) {
        return 0;
    }
    SampleReader reader(voice, memory);
    AXVoiceSrc& src = voice.src;
    int32_t envelope = voice.envelope.level;
    const int32_t envelopeDelta = voice.envelope.delta;
    uint64_t position = src.fraction;
    uint32_t produced = 0;
    while (produced < count) {
        position += src.ratio;
        // Whole steps of the position take the next source samples into the
        // window; the end of a one-shot voice stops the taking, and the
        // output sample that took the last source sample is still played.
        for (uint64_t steps = position >> 16; steps > 0 && !reader.Stopped(); --steps) {
            PushHistory(src, reader.Next());
        }
        position &= 0xFFFF;
        const int32_t sample =
            Interpolate(voice.srcType, src.history, static_cast<uint32_t>(position));
        out[produced++] = static_cast<int32_t>((int64_t{sample} * envelope) >> 15);
        envelope = ClampLevel(envelope + envelopeDelta);
        if (reader.Stopped()) {
            break;
        }
    }
    src.fraction = static_cast<uint16_t>(position);
    voice.envelope.level = static_cast<uint16_t>(envelope);
    return produced;
}

void MixAtLevel(const int32_t* samples, uint32_t count, AXVoiceLevel& level, int32_t* bus) {
    int32_t current = level.level;
    const int32_t delta = level.delta;
    if (delta == 0) {
        if (current != 0) {
            for (uint32_t i = 0; i < count; ++i) {
                bus[i] += static_cast<int32_t>((int64_t{samples[i]} * current) >> 15);
            }
        }
        return;
    }
    // A ramp is a straight line: when its end stays within range, no sample
    // on the way needs the clamp, and the loop is plain arithmetic.
    const int64_t end = int64_t{current} + int64_t{delta} * count;
    if (end >= 0 && end <= 0xFFFF) {
        for (uint32_t i = 0; i < count; ++i) {
            const int64_t at = current + int64_t{delta} * i;
            bus[i] += static_cast<int32_t>((int64_t{samples[i]} * at) >> 15);
        }
        level.level = static_cast<uint16_t>(end);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        bus[i] += static_cast<int32_t>((int64_t{samples[i]} * current) >> 15);
        current = ClampLevel(current + delta);
    }
    level.level = static_cast<uint16_t>(current);
}

}  // namespace host::ax
