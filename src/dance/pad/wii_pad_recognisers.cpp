/*
 * Turns accelerations and tilt inputs into swing strengths, pose and action flags and smoothed
 * tilt values, most of them written at fixed indices of the caller's frame. tDoubleSwing works on
 * the states that two tSwingDetector objects hold between frames and overwrites the nunchuk's.
 * cSequenceHistory judges only what add has stored, so a sample must be added before writeTests
 * can count it. cTiltRings needs values 18 to 21 of the frame filled in before its update.
 */
#include "dance/pad/wii_pad_recognisers.h"

#include <algorithm>
#include <cmath>

namespace wiipad {

namespace {

constexpr float kSwingX = 0.6f;
constexpr float kSwingY = 0.4f;
constexpr float kSwingSum = 0.2f;
constexpr int32_t kSwingHoldFrames = 15;

// The polynomial cosines of 25 and 70 degrees.
constexpr float kCos25 = 0.9067783f;
constexpr float kCos70 = 0.3411579f;
constexpr float kCos45 = 0.707f;

}  // namespace

// Strength is the two-frame sum of x or y times the rise of z against the sample two frames back;
// a falling z gives none. With x at 1 twice and z going from 0 to 1, sx is 40 * 0.25 * 0.125 =
// 1.25, above the 0.6 threshold.
void tSwingDetector::update(const KPADVec3& acc, float* horizontal, float* vertical) {
    const float zOld = z[0] + z[1];
    x[writeIndex] = acc.x;
    y[writeIndex] = 1.0f + acc.y;
    z[writeIndex] = std::max(acc.z, 0.0f);
    const float zSum = z[0] + z[1];
    const float xSum = x[0] + x[1];
    const float ySum = y[0] + y[1];
    writeIndex ^= 1;

    const float dz = std::max(0.125f * (zSum - zOld), 0.0f);
    float sx = 40.0f * (0.125f * xSum) * dz;
    float sy = 40.0f * (0.125f * ySum) * dz;
    *horizontal = 0.0f;
    *vertical = 0.0f;

    if (state != 0) {
        // A detected swing holds its state for at least 15 further updates and until both
        // strengths are low again. Strengths are output only on the frame of detection, so one
        // movement is reported once.
        if (counter >= kSwingHoldFrames && std::fabs(sx) < kSwingX && std::fabs(sy) < kSwingY) {
            state = 0;
            counter = 0;
        }
        counter += 1;
    }
    if (state == 0 && (std::fabs(sx) >= kSwingX || std::fabs(sy) >= kSwingY) &&
        std::fabs(sx) + std::fabs(sy) >= kSwingSum) {
        if (std::fabs(sx) > std::fabs(sy)) {
            *horizontal = sx;
            // Clearing the weaker axis keeps it from setting the state below, where the horizontal
            // test runs last and would win.
            sy = 0.0f;
        } else if (std::fabs(sx) < std::fabs(sy)) {
            *vertical = -sy;
            sx = 0.0f;
        }
        if (-sy > 0.0f) {
            state = 3;
        } else if (-sy < 0.0f) {
            state = 4;
        }
        if (sx > 0.0f) {
            state = 2;
        } else if (sx < 0.0f) {
            state = 1;
        }
        counter = 0;
    }
}

void tDoubleSwing::update(tSwingDetector& remote, tSwingDetector& nunchuk, float* values) {
    if (armed && remote.state != 0 && nunchuk.state != 0) {
        // Both controllers now share one direction: remote left (1) with nunchuk up (3) makes both
        // 1 and writes -1 to values 80 and 84, leaving 81 and 85 as they were.
        nunchuk.state = remote.state;
        armed = false;
        auto unit = [](int32_t state, float* horizontal, float* vertical) {
            switch (state) {
                case 1:
                    *horizontal = -1.0f;
                    break;
                case 2:
                    *horizontal = 1.0f;
                    break;
                case 3:
                    *vertical = 1.0f;
                    break;
                case 4:
                    *vertical = -1.0f;
                    break;
                default:
                    break;
            }
        };
        unit(remote.state, &values[80], &values[81]);
        unit(nunchuk.state, &values[84], &values[85]);
    } else if (!armed && remote.state == 0 && nunchuk.state == 0) {
        armed = true;
    }
}

void cSequenceHistory::clear() {
    *this = cSequenceHistory();
}

void cSequenceHistory::add(const KPADVec3& acc) {
    mSamples[mWriteIndex] = acc;
    mWriteIndex = (mWriteIndex + 1) % kCapacity;
    mStored = std::min(mStored + 1, kCapacity);
}

const KPADVec3& cSequenceHistory::aged(int32_t age) const {
    // The added 200 keeps the dividend positive: write index 0 and age 0 give 199 % 100 = 99, the
    // last slot.
    return mSamples[(mWriteIndex - 1 - age + 2 * kCapacity) % kCapacity];
}

cSequenceHistory::tWindow cSequenceHistory::window(int32_t age, int32_t count) const {
    tWindow result;
    // A partly stored window still counts: with 75 samples, window(70, 20) averages the 5 aged 70
    // to 74.
    const int32_t first = std::min(age, mStored);
    const int32_t end = std::min(age + count, mStored);
    const int32_t length = end - first;
    if (length <= 0) {
        return result;
    }
    float sx = 0, sy = 0, sz = 0, ax = 0, ay = 0, az = 0;
    for (int32_t a = first; a < end; ++a) {
        const KPADVec3& s = aged(a);
        sx += s.x;
        sy += s.y;
        sz += s.z;
        // The first sample has no newer neighbour inside the window, so n samples give n - 1
        // differences, still divided by n.
        if (a > first) {
            const KPADVec3& newer = aged(a - 1);
            ax += std::fabs(s.x - newer.x);
            ay += std::fabs(s.y - newer.y);
            az += std::fabs(s.z - newer.z);
        }
    }
    const float n = static_cast<float>(length);
    result.valid = true;
    result.mx = sx / n;
    result.my = sy / n;
    result.mz = sz / n;
    result.dx = 10.0f * ax / n;
    result.dy = 10.0f * ay / n;
    result.dz = 10.0f * az / n;
    return result;
}

void cSequenceHistory::writeTests(float* values) const {
    const tWindow w = window(0, 50);
    auto flag = [](bool b) { return b ? 1.0f : 0.0f; };
    if (w.valid) {
        // Movement penalty for the three poses: a delta sum up to 1 costs nothing, 1.3 costs 1,
        // and the cap is 40.
        const float m = 10.0f * std::clamp((w.dx + w.dy + w.dz - 1.0f) / 3.0f, 0.0f, 4.0f);
        const float ax = std::fabs(w.mx);
        const float ay = std::fabs(w.my);
        values[68] = flag(m + ax + ay + std::fabs(w.mz + 1.0f) < 1.6104779f);
        values[69] = flag(m + ax + ay + std::fabs(w.mz - 1.0f) < 1.586085f);
        values[70] = flag(m + 2.0f * std::fabs(w.mz) +
                              std::fabs(std::sqrt(w.mx * w.mx + w.my * w.my) - 1.0f) <
                          1.0351802f);
        const float spin =
            5.0f * (w.dx + w.dy + w.dz) + 7.0f - 5.0f * std::fabs(w.mz) + std::fabs(1.0f + w.my);
        values[71] = flag(spin < 0.0f);
    } else {
        values[68] = values[69] = values[70] = values[71] = 0.0f;
    }

    const tWindow older = window(70, 20);
    const tWindow recent = window(0, 10);
    if (older.valid && recent.valid) {
        auto sum = [](const tWindow& v) {
            return std::fabs(v.mx) + std::fabs(v.my) + std::fabs(v.mz) + v.dx + v.dy + v.dz;
        };
        // Fires when a quiet recent window follows a lively older one: sums of 0.2 and 2 give 5 -
        // 5 * 1 * 2 = -5. It needs at least 71 stored samples.
        const float jump = 5.0f - 5.0f * std::max(0.0f, 1.2f - sum(recent)) * sum(older);
        values[72] = flag(jump < 0.0f);
    } else {
        values[72] = 0.0f;
    }

    const tWindow c0 = window(0, 15);
    const tWindow c1 = window(15, 10);
    const tWindow c2 = window(25, 15);
    if (c0.valid && c1.valid && c2.valid) {
        // The middle deltas are multiplied, so one still axis cancels the burst. Middle deltas of
        // 3 each and outer sums of 2 give 7 + 1 - 13.5 + 1 = -4.5, which fires.
        const float clap = 7.0f + 0.5f * (c0.dx + c0.dy + c0.dz) - 0.5f * (c1.dx * c1.dy * c1.dz) +
                           0.5f * (c2.dx + c2.dy + c2.dz);
        values[73] = flag(clap < 1.0f);
    } else {
        values[73] = 0.0f;
    }
}

void cTiltRings::clear() {
    *this = cTiltRings();
}

void cTiltRings::update(float* values, float accY) {
    float ring[4];
    ring[0] = values[19] - values[18];
    ring[2] = ring[0];
    // Each input saturates at its cosine and is rescaled to reach 1 there.
    ring[1] = std::min(values[20], kCos25) / kCos25 - std::min(values[21], kCos70) / kCos70;
    ring[3] = std::min(values[20], kCos45) / kCos45 - std::min(values[21], kCos45) / kCos45;
    if (accY >= 0.0f) {
        // Upside down the roll saturates towards the side it leans to.
        ring[0] = ring[0] > 0.0f ? 1.0f : -1.0f;
        ring[2] = ring[0];
    }
    const int32_t next = (mIndex + 1) % kLength;
    for (int32_t r = 0; r < 4; ++r) {
        // The newest value fills two slots, and the next update overwrites the second. It thus
        // weighs 2/8 and the six before it 1/8 each: a step from 0 to 1 reads 0.25, then 0.375,
        // and reaches 1 on the seventh update.
        mRings[r][mIndex] = ring[r];
        mRings[r][next] = ring[r];
        float sum = 0.0f;
        for (float v : mRings[r]) {
            sum += v;
        }
        values[74 + r] = std::clamp(sum / static_cast<float>(kLength), -1.0f, 1.0f);
    }
    mIndex = next;
}

}  // namespace wiipad
