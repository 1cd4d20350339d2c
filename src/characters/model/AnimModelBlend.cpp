// Posing the skeleton from the blend frames of a character's animation
// layers: weights per group of bones that the same frames cover, sampling
// the clips' channels, mirroring, the root offset, and the bind pose for
// whatever no frame reached. Facial animation then refines the mouth bones.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "characters/anim/AdfDataSource.h"
#include "characters/anim/AnimDataBase.h"
#include "characters/model/AnimModel.h"
#include "characters/rider/RiderAnimModel.h"
#include "characters/model/rotation_channels.h"

namespace {

constexpr int kMaxFrames = 64;
constexpr int kMaxGroups = 64;
constexpr int kChannelBuffer = 2048;
constexpr int kMaxMorphWeights = 256;
constexpr float kMinWeight = 0.03f;
constexpr float kFullWeight = 0.97f;
// Marks a channel value the sampled chunk did not write: such a value is
// never used, so a clip without channels for a bone leaves it alone.
constexpr float kUnwritten = std::numeric_limits<float>::quiet_NaN();

struct tBlendGroup {
    uint64_t mask;
    float weight[kMaxFrames];
    float claimed;
    float accumulated;
};

const cAdfDataSource* SourceOf(const tAnimBlendFrame& frame) {
    if (cAnimDataBase::TheAnimDataBase == nullptr) {
        return nullptr;
    }
    return cAnimDataBase::TheAnimDataBase->sourceOf(frame.source.id);
}

bool Written(const float* v) {
    return !std::isnan(v[0]) && !std::isnan(v[1]) && !std::isnan(v[2]);
}

// v turned by the unit quaternion q: v + 2w(q x v) + 2 q x (q x v).
t4Vector Turn(const tquat& q, float x, float y, float z) {
    const float cx = q.y * z - q.z * y;
    const float cy = q.z * x - q.x * z;
    const float cz = q.x * y - q.y * x;
    const float dx = q.y * cz - q.z * cy;
    const float dy = q.z * cx - q.x * cz;
    const float dz = q.x * cy - q.y * cx;
    return t4Vector(x + 2.0f * q.w * cx + 2.0f * dx, y + 2.0f * q.w * cy + 2.0f * dy,
                    z + 2.0f * q.w * cz + 2.0f * dz, 0.0f);
}

// A root bone's translation under the frame's root offset; a translation
// with w = 0 is only turned.
t4Vector RootTranslation(const tPose& pose, const t4Vector& t) {
    t4Vector out = Turn(pose.rotation, t.x, t.y, t.z);
    if (t.w != 0.0f) {
        out += pose.position;
    }
    return out;
}

// r moved toward q (or -q, whichever is nearer) by fw, then renormalised.
void BlendRotation(tQuaternion& r, const tQuaternion& q, float fw) {
    const float d = r.x * q.x + r.y * q.y + r.z * q.z + r.w * q.w;
    const float sigma = d >= 0.0f ? 1.0f : -1.0f;
    tQuaternion out(r.x + fw * (sigma * q.x - r.x), r.y + fw * (sigma * q.y - r.y),
                    r.z + fw * (sigma * q.z - r.z), r.w + fw * (sigma * q.w - r.w));
    const float length2 = out.x * out.x + out.y * out.y + out.z * out.z + out.w * out.w;
    if (length2 > 0.0f && std::isfinite(length2)) {
        const float inv = 1.0f / std::sqrt(length2);
        out = tQuaternion(out.x * inv, out.y * inv, out.z * inv, out.w * inv);
    } else {
        out = q;
    }
    r = out;
}

tQuaternion MirrorRotation(const tQuaternion& q, const uint8_t* map) {
    const float in[4] = {q.x, q.y, q.z, q.w};
    float out[4];
    for (int k = 0; k < 4; ++k) {
        const int m = map[k];
        out[k] = m < 4 ? in[m] : -in[(m - 4) & 3];
    }
    return tQuaternion(out[0], out[1], out[2], out[3]);
}

// A bone's translation from its three channel values: scaled component by
// component when mirrored (`scale`), and under the frame's root offset for a
// root of the skeleton.
t4Vector ChannelTranslation(const float* at, const float* scale, bool root, const tPose& pose) {
    t4Vector t(at[0], at[1], at[2], 1.0f);
    if (scale != nullptr) {
        t = t.scale(t4Vector(scale[0], scale[1], scale[2], scale[3]));
    }
    return root ? RootTranslation(pose, t) : t;
}

// A bone's rotation from its three channel values: remapped when mirrored
// (`map`), and turned by the frame's root offset for a root.
tQuaternion ChannelRotation(const float* at, const uint8_t* map, bool root, const tPose& pose) {
    tQuaternion q = rotchan::Decode(at);
    if (map != nullptr) {
        q = MirrorRotation(q, map);
    }
    return root ? tQuaternion(pose.rotation * q) : q;
}

t4Vector BindTranslation(const tMdfBone& bone) {
    return t4Vector(bone.bindTranslation[0], bone.bindTranslation[1], bone.bindTranslation[2],
                    bone.bindTranslation[3]);
}

tQuaternion BindRotation(const tMdfBone& bone) {
    return tQuaternion(bone.bindRotation[0], bone.bindRotation[1], bone.bindRotation[2],
                       bone.bindRotation[3]);
}

// Group weight of a frame: its share of what the priority accumulated,
// of what higher priorities left; tiny shares vanish, near-full ones fill.
float GroupWeight(float weight, const tBlendGroup& g) {
    float fw = weight * (1.0f - g.claimed) / g.accumulated;
    if (!(fw >= kMinWeight)) {
        return 0.0f;
    }
    return fw >= kFullWeight ? 1.0f : fw;
}

}  // namespace

const cAnimModel::tModelPart* cAnimModel::drivenPart(int partClass) const {
    const int index = partIndexById(partClass);
    return index < 0 ? nullptr : &mParts[static_cast<size_t>(index)];
}

int cAnimModel::partChannelSpan(const tModelPart& part) const {
    if (part.boneCount <= 0) {
        return 0;
    }
    const int first = part.firstBone;
    const int last = first + part.boneCount - 1;
    const tMdfBone& bone = part.bones[part.boneCount - 1];
    int span = channelOffset(last) - channelOffset(first);
    span += (bone.channelFlags & 1) != 0 ? 3 : 0;
    span += (bone.channelFlags & 2) != 0 ? 3 : 0;
    return std::min(span, kChannelBuffer);
}

void cAnimModel::blend(int count, const tAnimBlendFrame* frames, uint64_t mask) {
    if (!mCompiled) {
        return;
    }
    if (count > kMaxFrames) {
        std::fprintf(stderr, "model: %d blend frames, the first %d are used\n", count, kMaxFrames);
        count = kMaxFrames;
    }
    if (count < 0 || frames == nullptr) {
        count = 0;
    }

    // Phase 1: split the skeleton into groups of bones that the same frames
    // cover and give every frame its weight in each group.
    tBlendGroup groups[kMaxGroups];
    int groupCount = 1;
    groups[0].mask = ~uint64_t{0};
    groups[0].claimed = 0.0f;
    groups[0].accumulated = 0.0f;
    bool reportedFull = false;
    int priority = count > 0 ? frames[0].priority : 0;
    for (int i = 0; i < count; ++i) {
        const tAnimBlendFrame& frame = frames[i];
        if (!(frame.weight >= kMinWeight)) {
            for (int g = 0; g < groupCount; ++g) {
                groups[g].weight[i] = 0.0f;
            }
            continue;
        }
        if (frame.priority < priority) {
            for (int g = 0; g < groupCount; ++g) {
                tBlendGroup& group = groups[g];
                group.claimed =
                    std::min(1.0f, group.claimed + (1.0f - group.claimed) * group.accumulated);
                group.accumulated = 0.0f;
            }
            priority = frame.priority;
        }
        uint64_t coverage = 0;
        const cAdfDataSource* source = SourceOf(frame);
        if (source != nullptr) {
            const int entry = AnimIDEntry(frame.source.id);
            const int parts = source->entry(entry).parts;
            for (int k = 0; k < parts; ++k) {
                if (const tModelPart* part = drivenPart(source->partClass(entry, k))) {
                    coverage |= part->boneMask;
                }
            }
        }
        coverage &= mask & mAllPartsMask & frame.boneMask;
        const int existing = groupCount;
        for (int g = 0; g < existing; ++g) {
            tBlendGroup& group = groups[g];
            const uint64_t inside = coverage & group.mask;
            const uint64_t outside = group.mask & ~coverage;
            if (inside == 0) {
                group.weight[i] = 0.0f;
                continue;
            }
            if (outside != 0) {
                if (groupCount < kMaxGroups) {
                    tBlendGroup& split = groups[groupCount++];
                    split = group;
                    split.mask = outside;
                    split.weight[i] = 0.0f;
                    group.mask = inside;
                } else if (!reportedFull) {
                    // Out of groups: the frame drives the whole group.
                    std::fprintf(stderr, "model: %d bone groups, frame %d blends unsplit\n",
                                 kMaxGroups, i);
                    reportedFull = true;
                }
            }
            group.accumulated += frame.weight;
            group.weight[i] = GroupWeight(frame.weight, group);
        }
    }

    // Phase 2: sample and apply, group by group.
    bool translationSet[kMaxBones] = {};
    bool rotationSet[kMaxBones] = {};
    bool morphSet[kMaxMorphParts] = {};
    float channels[kChannelBuffer];
    float sampled[kMaxMorphWeights];
    float mirrored[kMaxMorphWeights];
    for (int g = 0; g < groupCount; ++g) {
        const tBlendGroup& group = groups[g];
        for (int i = 0; i < count; ++i) {
            const float fw = group.weight[i];
            if (fw == 0.0f) {
                continue;
            }
            const tAnimBlendFrame& frame = frames[i];
            const cAdfDataSource* source = SourceOf(frame);
            if (source == nullptr) {
                continue;
            }
            const int entry = AnimIDEntry(frame.source.id);
            const int parts = source->entry(entry).parts;
            for (int k = 0; k < parts; ++k) {
                const tModelPart* part = drivenPart(source->partClass(entry, k));
                if (part == nullptr || (part->boneMask & group.mask) == 0) {
                    continue;
                }
                const uint64_t morphBit =
                    part->morphIndex >= 0 ? uint64_t{1} << ((mTotalBones + part->morphIndex) % 64)
                                          : 0;
                if (part->morphCount > 0 && (group.mask & morphBit) != 0) {
                    const int n = std::min(part->morphCount, kMaxMorphWeights);
                    std::fill_n(sampled, n, kUnwritten);
                    source->getFramePartData(sampled, &frame.source, k, 0, n);
                    const float* values = sampled;
                    if (frame.mirror) {
                        for (int j = 0; j < n; ++j) {
                            const int from = part->morphChannels[j].mirrorChannel;
                            mirrored[j] = from < n ? sampled[from] : kUnwritten;
                        }
                        values = mirrored;
                    }
                    float* weights = mMorphWeights.data() + part->firstMorphWeight;
                    bool& set = morphSet[part->morphIndex];
                    if (!set) {
                        std::fill_n(weights, part->morphCount, 0.0f);
                    }
                    for (int j = 0; j < n; ++j) {
                        if (std::isnan(values[j])) {
                            continue;
                        }
                        weights[j] =
                            fw == 1.0f ? values[j] : (1.0f - fw) * weights[j] + fw * values[j];
                    }
                    set = true;
                }
                if (part->boneCount <= 0) {
                    continue;
                }
                const int span = partChannelSpan(*part);
                std::fill_n(channels, span, kUnwritten);
                source->getFramePartData(channels, &frame.source, k, 0, kChannelBuffer);
                const int base = channelOffset(part->firstBone);
                for (int j = 0; j < part->boneCount; ++j) {
                    const int b = part->firstBone + j;
                    if ((group.mask & (uint64_t{1} << (b % 64))) == 0) {
                        continue;
                    }
                    const tMdfBone& bone = part->bones[j];
                    const int from = frame.mirror ? part->firstBone + bone.mirrorBone : b;
                    const float* at = channels + (channelOffset(from) - base);
                    const bool root = mParentSkel[static_cast<size_t>(b)] < 0;
                    if ((bone.channelFlags & 1) != 0) {
                        if (Written(at)) {
                            const t4Vector t = ChannelTranslation(
                                at, frame.mirror ? bone.mirrorScale : nullptr, root, frame.pose);
                            t4Vector& local = mLocalTranslations[static_cast<size_t>(b)];
                            if (fw == 1.0f) {
                                local = t;
                            } else {
                                if (!translationSet[b]) {
                                    local = BindTranslation(bone);
                                }
                                local += (t - local) * fw;
                            }
                            translationSet[b] = true;
                        }
                        at += 3;
                    }
                    if ((bone.channelFlags & 2) != 0 && Written(at)) {
                        const tQuaternion q = ChannelRotation(
                            at, frame.mirror ? bone.mirrorMap : nullptr, root, frame.pose);
                        tQuaternion& local = mLocalRotations[static_cast<size_t>(b)];
                        if (fw == 1.0f) {
                            local = q;
                        } else {
                            if (!rotationSet[b]) {
                                local = BindRotation(bone);
                            }
                            BlendRotation(local, q, fw);
                        }
                        rotationSet[b] = true;
                    }
                }
            }
        }
    }

    // Phase 3: the bind pose for whatever no frame reached.
    const bool keepBoxes = !mBoneBoxes.empty();
    for (const tModelPart& part : mParts) {
        for (int j = 0; j < part.boneCount; ++j) {
            const auto b = static_cast<size_t>(part.firstBone + j);
            const tMdfBone& bone = part.bones[j];
            if (!translationSet[b]) {
                mLocalTranslations[b] = BindTranslation(bone);
            }
            if (!rotationSet[b]) {
                mLocalRotations[b] = BindRotation(bone);
            }
            if (keepBoxes && !translationSet[b] && !rotationSet[b]) {
                mBoneBoxes[b].min = t4Vector(bone.boxMin[0], bone.boxMin[1], bone.boxMin[2], 1.0f);
                mBoneBoxes[b].max = t4Vector(bone.boxMax[0], bone.boxMax[1], bone.boxMax[2], 1.0f);
            }
        }
        if (part.morphCount > 0 && !morphSet[part.morphIndex]) {
            std::fill_n(mMorphWeights.data() + part.firstMorphWeight, part.morphCount, 0.0f);
        }
    }
}

void cAnimModel::applyFacialAnim(int count, const tAnimBlendFrame* frames, eCharacter character) {
    if (!mCompiled || frames == nullptr) {
        return;
    }
    float channels[kChannelBuffer];
    for (int i = 0; i < count; ++i) {
        const tAnimBlendFrame& frame = frames[i];
        const cAdfDataSource* source = SourceOf(frame);
        if (source == nullptr) {
            continue;
        }
        // The mouth lives in the clip's second part.
        constexpr int kFacialPart = 1;
        const int entry = AnimIDEntry(frame.source.id);
        if (source->entry(entry).parts <= kFacialPart) {
            continue;
        }
        const tModelPart* part = drivenPart(source->partClass(entry, kFacialPart));
        if (part == nullptr || part->boneCount <= 0) {
            continue;
        }
        std::fill_n(channels, partChannelSpan(*part), kUnwritten);
        source->getFramePartData(channels, &frame.source, kFacialPart, 0, kChannelBuffer);
        const int base = channelOffset(part->firstBone);
        const float w = frame.weight;
        for (int j = 0; j < part->boneCount; ++j) {
            const int b = part->firstBone + j;
            if (!cRiderAnimModel::isBonePartOfFacialAnimation(character, b)) {
                continue;
            }
            const tMdfBone& bone = part->bones[j];
            const int from = frame.mirror ? part->firstBone + bone.mirrorBone : b;
            const float* at = channels + (channelOffset(from) - base);
            const bool root = mParentSkel[static_cast<size_t>(b)] < 0;
            if ((bone.channelFlags & 1) != 0) {
                if (w > 0.0f && Written(at)) {
                    const t4Vector t = ChannelTranslation(at, nullptr, root, frame.pose);
                    t4Vector& local = mLocalTranslations[static_cast<size_t>(b)];
                    if (w == 1.0f) {
                        local = t;
                    } else {
                        local += (t - local) * w;
                    }
                }
                at += 3;
            }
            if ((bone.channelFlags & 2) != 0 && Written(at)) {
                const tQuaternion q = ChannelRotation(at, nullptr, root, frame.pose);
                tQuaternion& local = mLocalRotations[static_cast<size_t>(b)];
                if (w == 1.0f) {
                    local = q;
                } else {
                    BlendRotation(local, q, w);
                }
            }
        }
    }
}
