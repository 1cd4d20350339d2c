#include "render/tParticleEmitter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "core/hash/Random.h"

const uint32_t gBlendTable[3] = {7, 5, 9};

float cBaseClassEmitter::mTimeMult = 1.0f;

uint32_t BlendForMode(int32_t mode) {
    return mode >= 0 && mode < 3 ? gBlendTable[mode] : gBlendTable[0];
}

namespace {

// Row vector times matrix: the fourth row is the translation.
t4Vector PlacementTimes(const t4Vector& v, const t4mat& m) {
    t4Vector out(0.0f, 0.0f, 0.0f, 0.0f);
    const float in[4] = {v.x, v.y, v.z, v.w};
    float result[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            result[column] += in[row] * m.m[row][column];
        }
    }
    out.set(result[0], result[1], result[2], result[3]);
    return out;
}

t4Vector ParticleDivided(const t4Vector& v, float divisor) {
    return t4Vector(v.x / divisor, v.y / divisor, v.z / divisor, v.w / divisor);
}

// The start velocity's drift factor up to age tau.
float StartVelocityDrift(float tau) {
    return tau * (0.113f * tau - 0.73f);
}

t4Vector ParticleColourVector(const tARGB& c) {
    return t4Vector(c.r * 255.0f, c.g * 255.0f, c.b * 255.0f, c.a * 255.0f);
}

void WidenBox(tBoundBox& box, const t4Vector& p) {
    box.min.set(std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z),
                std::min(box.min.w, p.w));
    box.max.set(std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z),
                std::max(box.max.w, p.w));
}

float AxisComponent(const t4Vector& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

}  // namespace

t4Vector ParticlePosition(const t4Vector& spawn, const t4Vector& velocity, const t4Vector& terminal,
                          float age) {
    const float tau = std::min(age, tParticleEmitter::kDriftAge);
    return spawn + terminal * age + (terminal - velocity) * StartVelocityDrift(tau);
}

bool tParticleEmitter::isRunnable() const {
    return numParticles >= 1 && timeScale > 0.0f && std::isfinite(timeScale) && interval > 0.0f &&
           std::isfinite(interval);
}

void tParticleEmitter::init(int count, int blur, float cycle, float step, const t4Vector& terminal,
                            float scale) {
    numParticles = count;
    blurSamples = blur;
    timeScale = scale;
    const bool sane = count >= 1 && scale > 0.0f && std::isfinite(scale);
    interval = sane ? cycle * scale / static_cast<float>(count) : 0.0f;
    if (!std::isfinite(interval) || !(interval > 0.0f)) {
        interval = 0.0f;
        std::fprintf(
            stderr,
            "particles: an emitter of %d slots, time scale %g and cycle %g s cannot run; it "
            "stays stopped\n",
            count, static_cast<double>(scale), static_cast<double>(cycle));
    }
    terminalVelocity = sane ? ParticleDivided(ParticleDivided(terminal, scale), scale)
                            : t4Vector(0.0f, 0.0f, 0.0f, 0.0f);
    blurStep = step * scale;
    blurFade = blur >= 0 ? 1.0f / (1.0f + static_cast<float>(blur)) : 0.0f;
}

void tParticleEmitter::randomize() {
    for (int k = 0; k < kSeeds; ++k) {
        seed(k) = tParticleEmitter::RandomSeed();
    }
}

void tParticleEmitter::setSize(float start, float end, float variation) {
    sizeRange = variation;
    sizeGrowth = end - start;
    sizeBase = start - 1.5f * variation;
}

void tParticleEmitter::setSizeAnim(float rate, float amount) {
    pulseRate = rate;
    pulseAmount = amount;
}

void tParticleEmitter::setLife(float lo, float hi) {
    lifeRange = (hi - lo) * timeScale;
    lifeBase = lo * timeScale - lifeRange;
}

void tParticleEmitter::stopMotion() {
    originStep = t4Vector(0.0f, 0.0f, 0.0f, 0.0f);
}

void tParticleEmitter::setColour(const t4Vector& start, const t4Vector& end,
                                 const t4Vector& spread1, const t4Vector& spread2,
                                 float colourTime) {
    colourBase = start - (spread1 + spread2) * 1.5f;
    colourRange[0] = spread1;
    colourRange[1] = spread2;
    const float span = colourTime * timeScale;
    // A colour time of 0 would make the rate infinite: the colour then holds.
    colourRate = span > 0.0f && std::isfinite(span) ? ParticleDivided(end - start, span)
                                                    : t4Vector(0.0f, 0.0f, 0.0f, 0.0f);
}

void tParticleEmitter::setTime(float seconds) {
    time = seconds * timeScale;
}

void tParticleEmitter::step(float seconds) {
    if (isRunnable()) {
        time += seconds * timeScale;
    }
}

float tParticleEmitter::RandomSeed() {
    return std::bit_cast<float>((VKrand() & 0x7FFFFFu) | 0x3F800000u);
}

float tParticleEmitter::nextRand(float& value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const uint32_t next = ((bits * 102349u + 15290492u) & 0x7FFFFFu) | 0x3F800000u;
    value = std::bit_cast<float>(next);
    return value;
}

void tParticleEmitter::stepContinous(float seconds) {
    if (!isRunnable()) {
        return;
    }
    step(seconds);
    const float cycle = static_cast<float>(numParticles) * interval;
    while (time > cycle) {
        const float earlier = time - interval;
        if (!(earlier < time)) {
            // The interval is lost in the clock's precision: start the cycle
            // afresh rather than spin.
            time = cycle;
            break;
        }
        time = earlier;
        origin += originStep;
        for (int k = 0; k < kSeeds; ++k) {
            nextRand(seed(k));
        }
    }
}

void tParticleEmitter::calcBoundBox(tBoundBox& box) const {
    const t4Vector span = originStep * static_cast<float>(numParticles);
    bool first = true;
    for (int b = 1; b <= 2; ++b) {
        for (int a = 1; a <= 2; ++a) {
            const t4Vector corner =
                origin + extent[0] * static_cast<float>(a) + extent[1] * static_cast<float>(b);
            if (first) {
                box.min = corner;
                box.max = corner;
                first = false;
            }
            WidenBox(box, corner);
            WidenBox(box, corner + span);
        }
    }
    const t4Vector spawnMin = box.min;
    const t4Vector spawnMax = box.max;

    t4Vector vmin = velocityBase + velocityRange[0] + velocityRange[1] + velocityRange[2];
    t4Vector vmax = vmin;
    for (int corner = 0; corner < 8; ++corner) {
        const t4Vector v = velocityBase + velocityRange[0] * static_cast<float>(1 + (corner & 1)) +
                           velocityRange[1] * static_cast<float>(1 + ((corner >> 1) & 1)) +
                           velocityRange[2] * static_cast<float>(1 + ((corner >> 2) & 1));
        vmin.set(std::min(vmin.x, v.x), std::min(vmin.y, v.y), std::min(vmin.z, v.z),
                 std::min(vmin.w, v.w));
        vmax.set(std::max(vmax.x, v.x), std::max(vmax.y, v.y), std::max(vmax.z, v.z),
                 std::max(vmax.w, v.w));
    }

    const float longest = std::max(lifeBase + lifeRange, lifeBase + 2.0f * lifeRange);
    const float tau = std::min(longest, kDriftAge);
    const t4Vector* spawns[2] = {&spawnMin, &spawnMax};
    const t4Vector* velocities[2] = {&vmax, &vmin};
    for (const t4Vector* s : spawns) {
        for (const t4Vector* v : velocities) {
            WidenBox(box, *s + terminalVelocity * longest +
                              (terminalVelocity - *v) * StartVelocityDrift(tau));
        }
    }

    // Where a velocity component turns round, the particle is furthest out
    // along that axis.
    for (int axis = 0; axis < 3; ++axis) {
        for (const t4Vector* v : velocities) {
            const float t = AxisComponent(terminalVelocity, axis);
            float turn = 4.424779f * (t / (AxisComponent(*v, axis) - t) + 0.73f);
            if (!(turn > 0.0f)) {
                continue;
            }
            turn = std::min(turn, kDriftAge);
            for (const t4Vector* s : spawns) {
                for (const t4Vector* other : velocities) {
                    WidenBox(box, *s + terminalVelocity * turn +
                                      (terminalVelocity - *other) * StartVelocityDrift(turn));
                }
            }
        }
    }
}

void tParticleEmitter::setupEmitter(const t4Matrix& placement, const tParticleData* data,
                                    tBoundBox& box, float seedValue, bool prewarm) {
    const tParticleData& d = *data;
    const float ts = d.timeScale;
    const float maxLife = d.life + 0.5f * d.lifeVariation;
    setSize(d.startSize, d.endSize, d.sizeVariation);
    setLife(d.life - 0.5f * d.lifeVariation, d.life + 0.5f * d.lifeVariation);
    setSizeAnim(d.sizePulseRate, d.sizePulseAmount);
    if (seedValue < 0.0f) {
        randomize();
    } else {
        seed(0) = seedValue;
    }
    stopMotion();

    origin = PlacementTimes(t4Vector(d.origin, 1.0f), placement);
    extent[0] = PlacementTimes(t4Vector(d.extentA, 0.0f), placement);
    extent[1] = PlacementTimes(t4Vector(d.extentB, 0.0f), placement);
    origin -= (extent[0] + extent[1]) * 1.5f;

    // A time scale not above 0 leaves the emitter stopped; the velocities
    // are then kept unscaled rather than divided by it.
    const float divisor = ts > 0.0f && std::isfinite(ts) ? ts : 1.0f;
    velocityBase = ParticleDivided(PlacementTimes(t4Vector(d.velocity, 0.0f), placement), divisor);
    const t3Vector* spreads[3] = {&d.velocityVariation1, &d.velocityVariation2,
                                  &d.velocityVariation3};
    for (int k = 0; k < 3; ++k) {
        velocityRange[k] =
            ParticleDivided(PlacementTimes(t4Vector(*spreads[k], 0.0f), placement), divisor);
    }
    velocityBase -= (velocityRange[0] + velocityRange[1] + velocityRange[2]) * 1.5f;

    setColour(ParticleColourVector(d.startColour), ParticleColourVector(d.endColour),
              ParticleColourVector(d.colourVariation1), ParticleColourVector(d.colourVariation2),
              maxLife);

    time = prewarm && d.duration < 0.0f && isRunnable() ? maxLife * ts : 0.0f;
    calcBoundBox(box);
}
