/*
 * Turns a recipe's moves into compressed animation channels. BuildMotionBank starts from the
 * timing bank and replaces each clip that a motion rule matches through BuildMotionClip. That
 * function settles which bones each part carries, evaluates poses for all frames, converts
 * rotations to three continuous values, cuts the clip into chunks and hands each value's samples
 * to FitChannel. Poses, turns and layouts share one bone numbering, a running count over a
 * figure's parts in order, and must keep it in step. Rotations are encoded over the whole clip
 * before chunking, because each frame's value is chosen near the one before.
 */
#include "motion_recipe.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

#include "characters/anim/GameAnimMap.h"
#include "characters/anim/adf_format.h"
#include "core/hash/HashName.h"

namespace adfgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Joint offsets one move adds: turns in degrees about x (pitch), y (yaw) and
// z (roll), and a translation.
struct Offset {
    double pitch = 0.0;
    double yaw = 0.0;
    double roll = 0.0;
    std::array<double, 3> move{};
};

using Offsets = std::map<std::string, Offset>;

// The bones a move turns, named by the figure's skeleton: the girls' bones
// start "girl_", the guys' "guy_". A girl's hips and chest hang from one
// submaster; a guy's pelvis and spine hang from the master each, so his hips
// shift by moving both.
struct Rig {
    // Includes the trailing underscore, so bone names are formed by plain joining.
    std::string prefix;
    std::vector<std::string> hips;
};

// Scans all bones once. A name ending in "_pelvis" gives the prefix, so "guy_pelvis" yields
// "guy_", and the last such bone wins; with none the prefix stays "girl_". One bone ending in
// "_submaster" anywhere is enough to select the single hip bone.
Rig RigOf(const mdfgen::Figure& figure) {
    Rig rig{"girl_", {}};
    bool submaster = false;
    for (const mdfgen::FigurePart& part : figure.parts) {
        for (const mdfgen::Bone& bone : part.part.bones) {
            const std::string& name = bone.name;
            if (name.ends_with("_pelvis")) {
                rig.prefix = name.substr(0, name.size() - std::string_view("pelvis").size());
            }
            submaster = submaster || name.ends_with("_submaster");
        }
    }
    if (submaster) {
        rig.hips = {rig.prefix + "submaster"};
    } else {
        rig.hips = {rig.prefix + "pelvis", rig.prefix + "spine1"};
    }
    return rig;
}

// Adds one move to the running offsets, so several moves on the same bone sum up. A move of 2
// beats at tempo 120 has a period of 2 * 60 / 120 = 1 second, and a phase of 0.25 starts it a
// quarter cycle in. Tempo and beats must not be zero. A kind not listed here adds nothing.
void AddMove(const Move& move, double tempo, double seconds, const Rig& rig, Offsets& at) {
    const double period = move.beats * 60.0 / tempo;
    const double theta = 2.0 * kPi * (seconds / period + move.phase);
    const double s = std::sin(theta);
    // Runs from 0 at the start of the cycle to 1 halfway and back, so moves built on it never
    // change sign.
    const double dip = 0.5 * (1.0 - std::cos(theta));
    const double a = move.amplitude;
    const std::string& p = rig.prefix;
    if (move.kind == "sway") {
        // The hips go sideways and tilt; the chest leans back against them.
        for (const std::string& hips : rig.hips) {
            at[hips].move[0] += a * s;
        }
        at[p + "pelvis"].roll += a * s;
        // The two spine turns together equal the pelvis's tilt with the opposite sign.
        at[p + "spine1"].roll -= 0.5 * a * s;
        at[p + "spine2"].roll -= 0.5 * a * s;
    } else if (move.kind == "step") {
        // Each leg lifts for half the cycle, knee bent, foot flat.
        const double left = std::max(0.0, s);
        // The sine's positive half drives the left leg and its negative half the right, so one leg
        // rests while the other lifts.
        const double right = std::max(0.0, -s);
        at[p + "l_thigh"].pitch -= a * left;
        at[p + "l_calf"].pitch += 2.0 * a * left;
        // Thigh, calf and ankle turns must sum to zero to keep the foot flat: an amplitude of 20
        // at the peak gives -20 + 40 - 20.
        at[p + "l_ankle"].pitch -= a * left;
        at[p + "r_thigh"].pitch -= a * right;
        at[p + "r_calf"].pitch += 2.0 * a * right;
        at[p + "r_ankle"].pitch -= a * right;
    } else if (move.kind == "arms") {
        // The arms swing against each other, elbows bending on the way.
        at[p + "l_uparm"].pitch += a * s;
        at[p + "r_uparm"].pitch -= a * s;
        at[p + "l_forearm"].pitch -= 0.5 * a * dip;
        at[p + "r_forearm"].pitch -= 0.5 * a * dip;
    } else if (move.kind == "bounce") {
        // Down and up on bent knees, feet kept flat.
        for (const std::string& hips : rig.hips) {
            at[hips].move[1] -= a * dip;
        }
        for (const char* side : {"l", "r"}) {
            const std::string prefix = p + side;
            // The same zero sum as in a step, on both legs at once: -2 + 4 - 2 times the dip.
            at[prefix + "_thigh"].pitch -= 2.0 * a * dip;
            at[prefix + "_calf"].pitch += 4.0 * a * dip;
            at[prefix + "_ankle"].pitch -= 2.0 * a * dip;
        }
    } else if (move.kind == "bob") {
        at[p + "neck"].pitch += 0.5 * a * s;
        at[p + "head"].pitch += 0.5 * a * s;
    }
}

using Quat = std::array<double, 4>;

// Quaternion product with components in x, y, z, w order; the result applies b first, then a.
Quat Multiply(const Quat& a, const Quat& b) {
    return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
            a[3] * b[1] + a[1] * b[3] + a[2] * b[0] - a[0] * b[2],
            a[3] * b[2] + a[2] * b[3] + a[0] * b[1] - a[1] * b[0],
            a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

// Dividing by 360 rather than 180 gives the half angle a quaternion needs: 90 degrees becomes pi /
// 4.
Quat AxisTurn(int axis, double degrees) {
    const double half = degrees * kPi / 360.0;
    Quat q{0.0, 0.0, 0.0, std::cos(half)};
    q[static_cast<size_t>(axis)] = std::sin(half);
    return q;
}

// The quarter turns whose parabolic sine and cosine are (s, k).
double QuarterTurns(double s, double k) {
    // Solves |s| = 1 - (1 - a)^2 for a in 0 to 1, then uses the signs to pick the quadrant. For s
    // = 0.75, a is 0.5, giving 0.5 when k >= 0 and 1.5 when k < 0; for s = -0.75 the results are
    // 3.5 and 2.5. Only the sign of k matters.
    const double a = 1.0 - std::sqrt(std::max(0.0, 1.0 - std::min(1.0, std::fabs(s))));
    if (s >= 0.0) {
        return k >= 0.0 ? a : 2.0 - a;
    }
    return k < 0.0 ? 2.0 + a : 4.0 - a;
}

// Least squares polynomial of `degree` through (t, samples[t]); false when
// the system is singular.
bool FitPolynomial(const std::vector<double>& samples, int degree, std::array<double, 4>& coef) {
    const int m = degree + 1;
    // Holds the normal equations, one row per coefficient with the right-hand side in the last
    // used column. The fixed size limits the degree to 3.
    double a[4][5] = {};
    for (size_t t = 0; t < samples.size(); ++t) {
        // A cubic's matrix needs powers up to t^6, since row and column each contribute up to 3.
        double powers[7];
        powers[0] = 1.0;
        for (int k = 1; k < 7; ++k) {
            powers[k] = powers[k - 1] * static_cast<double>(t);
        }
        for (int r = 0; r < m; ++r) {
            for (int c = 0; c < m; ++c) {
                a[r][c] += powers[r + c];
            }
            a[r][m] += powers[r] * samples[t];
        }
    }
    // Gauss-Jordan elimination. Taking the largest remaining entry as pivot limits rounding error,
    // which matters because sums of high powers of t differ widely in size.
    for (int col = 0; col < m; ++col) {
        int pivot = col;
        for (int r = col + 1; r < m; ++r) {
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) {
                pivot = r;
            }
        }
        if (std::fabs(a[pivot][col]) < 1e-12) {
            return false;
        }
        std::swap(a[col], a[pivot]);
        // Clears the column in the rows above as well as below, so no back substitution is needed
        // and each coefficient is one division at the end.
        for (int r = 0; r < m; ++r) {
            if (r == col) {
                continue;
            }
            const double f = a[r][col] / a[col][col];
            for (int c = col; c <= m; ++c) {
                a[r][c] -= f * a[col][c];
            }
        }
    }
    coef = {};
    for (int r = 0; r < m; ++r) {
        // Lowest power first; FitChannel reverses this for the stream.
        coef[static_cast<size_t>(r)] = a[r][m] / a[r][r];
    }
    return true;
}

// The decoder's value of a polynomial group at frame t: Horner's rule in
// single precision over the packed constants, highest power first.
float PolynomialValue(const std::vector<float>& constants, float t) {
    // Needs at least one constant. {2, 3} at t = 4 gives 2 * 4 + 3 = 11.
    float value = constants[0];
    for (size_t k = 1; k < constants.size(); ++k) {
        value = value * t + constants[k];
    }
    return value;
}

// One bone of a clip part: the bone whose channels the model reads there,
// and where its pose comes from (the figure, 0 the skeleton and 1 on the
// folded ones, and the bone's index among all of that figure's bones).
struct ClipBone {
    // Points into a figure's own bone list, so the figures must outlive the layout and stay
    // unchanged.
    const mdfgen::Bone* bone = nullptr;
    size_t figure = 0;
    size_t index = 0;
};

// The bones each part class's clip part carries: the skeleton's part of that
// id, then whatever a folded figure's part of that id carries after it.
bool ClassLayouts(const mdfgen::Figure& skeleton, const std::vector<mdfgen::Figure>& folded,
                  std::array<std::vector<ClipBone>, adf::kPartClassCount>& layouts,
                  std::string* error) {
    const auto fail = [error](const std::string& why) {
        if (error != nullptr) {
            *error = why;
        }
        return false;
    };
    // Finds a skeleton bone by name across all its parts; if a name repeats, the first one is
    // kept.
    std::map<std::string, size_t> skeletonIndex;
    std::array<bool, adf::kPartClassCount> present{};
    size_t index = 0;
    for (const mdfgen::FigurePart& figurePart : skeleton.parts) {
        const mdfgen::Part& part = figurePart.part;
        if (part.partId < 0 || part.partId >= adf::kPartClassCount) {
            return fail("part " + std::to_string(part.partId) + " is not a part class 0-3");
        }
        auto& layout = layouts[static_cast<size_t>(part.partId)];
        if (present[static_cast<size_t>(part.partId)]) {
            return fail("two parts " + std::to_string(part.partId));
        }
        present[static_cast<size_t>(part.partId)] = true;
        for (const mdfgen::Bone& bone : part.bones) {
            skeletonIndex.emplace(bone.name, index);
            // The index keeps counting across parts, matching the order in which EvaluateMotion
            // returns poses.
            layout.push_back({&bone, 0, index++});
        }
    }
    for (size_t k = 0; k < folded.size(); ++k) {
        const mdfgen::Figure& other = folded[k];
        size_t otherIndex = 0;
        for (const mdfgen::FigurePart& figurePart : other.parts) {
            const mdfgen::Part& part = figurePart.part;
            const std::string where = other.name + " part " + std::to_string(part.partId);
            if (part.partId < 0 || part.partId >= adf::kPartClassCount ||
                !present[static_cast<size_t>(part.partId)]) {
                return fail(where + ": the skeleton has no part of that id");
            }
            auto& layout = layouts[static_cast<size_t>(part.partId)];
            // Advancing otherIndex in the loop header keeps it in step with the folded figure's
            // poses even when a shared bone is skipped.
            for (size_t j = 0; j < part.bones.size(); ++j, ++otherIndex) {
                const mdfgen::Bone& bone = part.bones[j];
                // Bones at the same position share the same channels, so name and channel mask
                // must agree. The layout may already have grown: if the skeleton has 10 bones in a
                // part and the first folded figure 12, the second one's eleventh and twelfth must
                // match the first one's. A part with fewer bones passes.
                if (j < layout.size()) {
                    if (layout[j].bone->name != bone.name ||
                        layout[j].bone->channels != bone.channels) {
                        return fail(where + ": bone " + bone.name + " where the clip has " +
                                    layout[j].bone->name);
                    }
                    continue;
                }
                // An extra bone that the skeleton has in any part follows the skeleton's pose;
                // otherwise the folded figure supplies it, numbered from 1 because 0 is the
                // skeleton. Either way the channel mask comes from the folded figure's bone.
                const auto found = skeletonIndex.find(bone.name);
                if (found != skeletonIndex.end()) {
                    layout.push_back({&bone, 0, found->second});
                } else {
                    layout.push_back({&bone, k + 1, otherIndex});
                }
            }
        }
    }
    return true;
}

}  // namespace

// Returns one pose per bone, in part order, for a single moment. Translations are the bind
// translation plus the moves' shift; a bone that no move touches keeps its bind translation and
// the default rotation. Offsets for bones the figure lacks are ignored, so a move may name bones
// that are absent.
std::vector<BonePose> EvaluateMotion(const mdfgen::Figure& figure, const std::vector<Move>& moves,
                                     double tempo, double seconds) {
    Offsets offsets;
    const Rig rig = RigOf(figure);
    for (const Move& move : moves) {
        AddMove(move, tempo, seconds, rig, offsets);
    }
    std::vector<BonePose> poses;
    for (const mdfgen::FigurePart& part : figure.parts) {
        for (const mdfgen::Bone& bone : part.part.bones) {
            BonePose pose;
            for (size_t k = 0; k < 3; ++k) {
                pose.translation[k] = bone.bindTranslation[k];
            }
            const auto found = offsets.find(bone.name);
            if (found != offsets.end()) {
                // The moves are written in the figure text's axes; the built
                // skeleton is in the model's.
                const Offset& o = found->second;
                const std::array<double, 3> move = mdfgen::FigureToModelAxes(o.move);
                for (size_t k = 0; k < 3; ++k) {
                    pose.translation[k] += move[k];
                }
                // Roll is applied first, then pitch, then yaw; changing the nesting changes the
                // pose when more than one is set.
                const Quat turn = Multiply(AxisTurn(1, o.yaw),
                                           Multiply(AxisTurn(0, o.pitch), AxisTurn(2, o.roll)));
                // Only the axis part changes with the coordinate system; w depends on the angle
                // alone.
                const std::array<double, 3> axis =
                    mdfgen::FigureToModelAxes(std::array<double, 3>{turn[0], turn[1], turn[2]});
                pose.rotation = {axis[0], axis[1], axis[2], turn[3]};
            }
            poses.push_back(pose);
        }
    }
    return poses;
}

// Splits a rotation into three angles in quarter turns by peeling off x, then z, then the pair w
// and y. The identity (0, 0, 0, 1) gives s0 = 1 and s1 = 1 and encodes as (1, 1, 1). The
// quaternion need not be unit length but must not be zero.
std::array<double, 3> EncodeRotation(const std::array<double, 4>& q, double nearC2) {
    const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    const double x = q[0] / length;
    const double y = q[1] / length;
    const double z = q[2] / length;
    const double w = q[3] / length;
    // x = k0, z = s0 k1, y = s0 s1 k2, w = s0 s1 s2 with s0, s1 >= 0.
    std::array<double, 3> c{1.0, 1.0, 1.0};
    const double s0 = std::sqrt(std::max(0.0, 1.0 - x * x));
    c[0] = QuarterTurns(s0, x);
    // With x at plus or minus 1 the other components vanish and the later angles have no effect,
    // so they keep 1.0 instead of dividing by zero.
    if (s0 > 1e-12) {
        const double k1 = std::clamp(z / s0, -1.0, 1.0);
        const double s1 = std::sqrt(std::max(0.0, 1.0 - k1 * k1));
        c[1] = QuarterTurns(s1, k1);
        const double r = s0 * s1;
        if (r > 1e-12) {
            // Rescales w and y to a unit pair, so rounding in r does not reach the last angle.
            const double n = std::hypot(w, y);
            c[2] = QuarterTurns(w / n, y / n);
        }
    }
    // Moves the angle by whole turns of 4 to lie nearest the previous frame's. With 0.1 after 3.9,
    // round(3.8 / 4) is 1 and the result is 4.1; without this the curve would jump and fit no low
    // polynomial. The first two angles stay within 0 to 2, so they need no such step.
    c[2] += 4.0 * std::round((nearC2 - c[2]) / 4.0);
    return c;
}

// Tries a constant, then a line, a parabola and a cubic, and takes the first that stays within
// tolerance at each frame; otherwise it falls back to 16-bit samples. Samples must not be empty.
Channel FitChannel(const std::vector<double>& samples, int outputIndex, double tolerance) {
    Channel channel;
    channel.outputIndex = outputIndex;
    const int n = static_cast<int>(samples.size());
    const auto within = [&](const auto& value) {
        for (int t = 0; t < n; ++t) {
            // Written as a negated <= so that a NaN counts as a miss.
            if (!(std::fabs(value(t) - samples[static_cast<size_t>(t)]) <= tolerance)) {
                return false;
            }
        }
        return true;
    };
    // A degree needs more samples than its number, so two samples allow no more than a line.
    for (int degree = 0; degree <= 3 && degree < n; ++degree) {
        std::array<double, 4> coef{};
        if (!FitPolynomial(samples, degree, coef)) {
            continue;
        }
        std::vector<float> constants;
        for (int k = degree; k >= 0; --k) {
            constants.push_back(PackedValue(static_cast<float>(coef[static_cast<size_t>(k)])));
        }
        // Tests the packed single-precision constants rather than the fitted doubles, so the loss
        // from packing counts against the tolerance.
        if (within([&](int t) { return PolynomialValue(constants, static_cast<float>(t)); })) {
            channel.group = degree + 1;
            channel.constants = constants;
            return channel;
        }
    }
    // 16-bit samples between the smallest and the largest value.
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    const float offset = PackedValue(static_cast<float>(*low));
    // Dividing by 65000 instead of 65535 leaves headroom: packing can shrink the scale a little,
    // which makes the steps larger. A range of 6.5 gives a scale of about 0.0001, and a value 3.25
    // above the offset becomes step 32500 or so.
    float scale = PackedValue(static_cast<float>((*high - static_cast<double>(offset)) / 65000.0));
    // Keeps the division below from dividing by zero when the range is nil or vanishes in packing.
    if (!(scale > 0.0f)) {
        scale = PackedValue(1e-6f);
    }
    channel.group = 8;
    channel.constants = {offset, scale};
    for (double v : samples) {
        const double step = std::round((v - static_cast<double>(offset)) / scale);
        // A negative offset is packed toward zero and can end up just above the smallest sample,
        // whose step would then be negative; the clamp makes it 0.
        channel.samples.push_back(static_cast<uint32_t>(std::clamp(step, 0.0, 65535.0)));
    }
    return channel;
}

bool BuildMotionClip(uint32_t nameHash, int frames, const mdfgen::Figure& figure,
                     const std::vector<mdfgen::Figure>& folded, const std::vector<Move>& moves,
                     double tempo, Clip& clip, std::string* error) {
    const auto fail = [error](const std::string& why) {
        if (error != nullptr) {
            *error = why;
        }
        return false;
    };
    // With one frame, step below would be 0 and the chunk count would divide by it.
    if (frames < 2) {
        return fail("a motion clip needs two frames");
    }
    std::array<std::vector<ClipBone>, adf::kPartClassCount> layouts;
    if (!ClassLayouts(figure, folded, layouts, error)) {
        return false;
    }
    const int perChunk = std::min(frames, kMotionFramesPerChunk);
    // Neighbouring chunks share a frame: each starts on the last frame of the one before. If
    // perChunk is 16, 40 frames give step 15 and (39 + 14) / 15 = 3 chunks, starting at 0, 15 and
    // 30, the last holding 10 frames.
    const int step = perChunk - 1;
    const int chunks = (frames - 1 + step - 1) / step;
    // The caller may pass the hash and frame count of this same clip; both arrive by value, so
    // they survive the reset.
    clip = Clip{};
    clip.nameHash = nameHash;
    clip.frames = frames;
    clip.framesPerChunk = perChunk;
    clip.parts = static_cast<int>(figure.parts.size());
    clip.chunksPerPart = chunks;

    // Every bone's pose at every frame, rotations as continuous channel
    // values, for the skeleton (0) and each folded figure (1 on).
    std::vector<std::vector<std::vector<BonePose>>> poses(1 + folded.size());
    std::vector<std::vector<std::vector<std::array<double, 3>>>> turns(1 + folded.size());
    for (size_t k = 0; k < poses.size(); ++k) {
        const mdfgen::Figure& posed = k == 0 ? figure : folded[k - 1];
        for (int f = 0; f < frames; ++f) {
            // Indexed by figure, frame and bone. Frames are 1/30 second apart.
            poses[k].push_back(EvaluateMotion(posed, moves, tempo, f / 30.0));
            std::vector<std::array<double, 3>> row;
            for (size_t b = 0; b < poses[k].back().size(); ++b) {
                // The first frame is placed near 1.0, the identity's value, and later ones near
                // the same bone's value in the previous frame.
                const double near = f == 0 ? 1.0 : turns[k].back()[b][2];
                row.push_back(EncodeRotation(poses[k].back()[b].rotation, near));
            }
            turns[k].push_back(row);
        }
    }

    for (const mdfgen::FigurePart& figurePart : figure.parts) {
        const int partClass = figurePart.part.partId;
        const std::vector<ClipBone>& layout = layouts[static_cast<size_t>(partClass)];
        for (int c = 0; c < chunks; ++c) {
            Chunk chunk;
            chunk.partClass = partClass;
            const int start = c * step;
            chunk.frames = std::min(perChunk, frames - start);
            int output = 0;
            for (const ClipBone& at : layout) {
                const auto& figurePoses = poses[at.figure];
                const auto& figureTurns = turns[at.figure];
                std::vector<std::pair<double, std::vector<double>>> values;
                // Bit 1 of the mask asks for three translation values and bit 2 for three rotation
                // values, in that order; a bone with both takes six consecutive outputs.
                for (int k = 0; k < 3 && (at.bone->channels & 1) != 0; ++k) {
                    std::vector<double> v;
                    for (int i = 0; i < chunk.frames; ++i) {
                        // Samples are read at clip frame start + i, but the fit sees them from 0,
                        // so each chunk's polynomials count time from its own start.
                        v.push_back(figurePoses[static_cast<size_t>(start + i)][at.index]
                                        .translation[static_cast<size_t>(k)]);
                    }
                    values.push_back({kTranslationTolerance, v});
                }
                for (int k = 0; k < 3 && (at.bone->channels & 2) != 0; ++k) {
                    std::vector<double> v;
                    for (int i = 0; i < chunk.frames; ++i) {
                        v.push_back(figureTurns[static_cast<size_t>(start + i)][at.index]
                                               [static_cast<size_t>(k)]);
                    }
                    values.push_back({kRotationTolerance, v});
                }
                for (const auto& [tolerance, v] : values) {
                    // An output index is one byte in the stream.
                    if (output > 255) {
                        return fail("part " + std::to_string(partClass) +
                                    " has more channel values than a chunk can name");
                    }
                    chunk.channels.push_back(FitChannel(v, output++, tolerance));
                }
            }
            if (output > adf::kClassCapacity[partClass]) {
                return fail("part " + std::to_string(partClass) + " has " + std::to_string(output) +
                            " channels, more than its class holds");
            }
            // Appending all chunks of one part before the next gives the part-after-part order
            // that Clip requires.
            clip.chunks.push_back(chunk);
        }
    }
    return true;
}

// The first matching rule wins, so narrow patterns must stand before broad ones. The pointer
// refers into the recipe, and null means the clip keeps its timing.
const MotionRule* FindMotion(const TimingRecipe& recipe, const std::string& name) {
    for (const MotionRule& rule : recipe.motions) {
        if (GlobMatches(rule.pattern, name)) {
            return &rule;
        }
    }
    return nullptr;
}

bool BuildMotionBank(const TimingRecipe& recipe, const mdfgen::Figure& figure,
                     const std::vector<mdfgen::Figure>& folded, Bank& bank, std::string* error) {
    if (!BuildTimingBank(recipe, bank, error)) {
        return false;
    }
    for (Clip& clip : bank.clips) {
        for (const char* name : cGameAnimMap::GameAnimNames) {
            // A clip stores only its name's hash, so the name that the rule patterns need is found
            // by hashing the game's names until one agrees. A clip whose hash matches none stays
            // timing only.
            if (GetHashValue32(name) != clip.nameHash) {
                continue;
            }
            if (const MotionRule* rule = FindMotion(recipe, name)) {
                std::string reason;
                if (!BuildMotionClip(clip.nameHash, clip.frames, figure, folded, rule->moves,
                                     recipe.tempo, clip, &reason)) {
                    if (error != nullptr) {
                        *error = std::string(name) + ": " + reason;
                    }
                    return false;
                }
            }
            // The name has been found, so the search ends whether or not a rule applied.
            break;
        }
    }
    return true;
}

}  // namespace adfgen
