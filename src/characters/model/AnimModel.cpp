#include "characters/model/AnimModel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/math/skeleton_math.h"
#include "render/ngc_graphics_man.h"

namespace {

uint64_t BoneBit(int bone) {
    return uint64_t{1} << (static_cast<unsigned>(bone) % 64u);
}

}  // namespace

cAnimModel::cAnimModel() {
    mBoundBox.min = t4Vector(0.0f, 0.0f, 0.0f, 1.0f);
    mBoundBox.max = t4Vector(0.0f, 0.0f, 0.0f, 1.0f);
}

void cAnimModel::releaseLevel(std::unique_ptr<tModelPartData>& level) {
    if (level != nullptr && level->copy != nullptr) {
        cNGCGraphicsMan::PurgeCharModel(&level->copy->header);
    }
    level.reset();
}

cAnimModel::~cAnimModel() {
    for (tModelPart& part : mParts) {
        for (auto& level : part.levels) {
            releaseLevel(level);
        }
    }
}

void cAnimModel::init(int capacity) {
    mPartCapacity = std::max(capacity, 0);
    mParts.clear();
    mParts.reserve(static_cast<size_t>(mPartCapacity));
    mPartCount = 0;
}

bool cAnimModel::addModelPart(int level, tMdfModelHeader* header, float shape, int kind) {
    if (mCompiled || level < 0 || level >= kLevels || header == nullptr ||
        (header->flags & mdf::kFlagPointersResolved) == 0) {
        return false;
    }
    tModelPart* part = nullptr;
    for (tModelPart& candidate : mParts) {
        if (candidate.partId == header->partId) {
            part = &candidate;
            break;
        }
    }
    if (part == nullptr && mPartCount >= mPartCapacity) {
        return false;
    }

    auto record = std::make_unique<tModelPartData>();
    record->header = *header;
    record->header.flags &= static_cast<uint8_t>(~mdf::kFlagResolved);
    record->source = header;
    record->data = header->body;
    tModelPartData* added = record.get();

    if (part != nullptr) {
        releaseLevel(part->levels[level]);
        part->levels[level] = std::move(record);
        applyGeoMorph(added, shape);
        return true;
    }

    mParts.emplace_back();
    tModelPart& created = mParts.back();
    created.levels[level] = std::move(record);
    applyGeoMorph(added, shape);
    const tMdfModelHeader& source = *added->source;
    created.parentBones.assign(static_cast<size_t>(source.boneCount), -1);
    created.bones = source.bones;
    created.morphChannels = source.morphChannels;
    created.boneCount = source.boneCount;
    created.morphCount = source.morphCount;
    created.partId = source.partId;
    created.kind = kind;
    ++mPartCount;
    return true;
}

int cAnimModel::partIndexById(int partId) const {
    if (!mCompiled || partId < 0 || partId > mMaxPartId) {
        return -1;
    }
    return mPartIndexByPartId[static_cast<size_t>(partId)];
}

const cAnimModel::tModelPart* cAnimModel::findPart(int partId) const {
    const int index = partIndexById(partId);
    return index < 0 ? nullptr : &mParts[static_cast<size_t>(index)];
}

const cAnimModel::tModelPart* cAnimModel::findPartWhileCompiling(int partId) const {
    if (partId < 0 || partId > mMaxPartId) {
        return nullptr;
    }
    const int index = mPartIndexByPartId[static_cast<size_t>(partId)];
    return index < 0 ? nullptr : &mParts[static_cast<size_t>(index)];
}

bool cAnimModel::compile(std::span<const int32_t> textureKeys, int32_t* textureTable,
                         bool keepBoxes) {
    if (mCompiled) {
        return false;
    }
    mTextureTable = textureTable;
    std::stable_sort(mParts.begin(), mParts.end(),
                     [](const tModelPart& a, const tModelPart& b) { return a.partId < b.partId; });
    mMaxPartId = mParts.empty() ? -1 : mParts.back().partId;
    mFirstBoneByPartId.assign(static_cast<size_t>(mMaxPartId + 1), -1);
    mPartIndexByPartId.assign(static_cast<size_t>(mMaxPartId + 1), -1);

    int total = 0;
    int morphParts = 0;
    for (const tModelPart& part : mParts) {
        total += part.boneCount;
        morphParts += part.morphCount > 0 ? 1 : 0;
    }
    if (total > kMaxBones || morphParts > kMaxMorphParts) {
        std::fprintf(stderr, "model: %d bones and %d morph parts exceed the skeleton; not built\n",
                     total, morphParts);
        return false;
    }

    int start = 0;
    int weights = 0;
    int morphIndex = 0;
    for (size_t index = 0; index < mParts.size(); ++index) {
        tModelPart& part = mParts[index];
        uint64_t mask = 0;
        for (int b = start; b < start + part.boneCount; ++b) {
            mask |= BoneBit(b);
        }
        part.boneMask = mask != 0 ? mask : ~uint64_t{0};
        part.firstBone = start;
        part.firstMorphWeight = weights;
        mFirstBoneByPartId[static_cast<size_t>(part.partId)] = start;
        mPartIndexByPartId[static_cast<size_t>(part.partId)] = static_cast<int32_t>(index);
        start += part.boneCount;
        weights += part.morphCount;
        part.morphIndex = part.morphCount > 0 ? morphIndex++ : -1;
    }
    mAllPartsMask = 0;
    for (tModelPart& part : mParts) {
        if (part.morphCount > 0) {
            part.boneMask |= BoneBit(total + part.morphIndex);
        }
        mAllPartsMask |= part.boneMask;
    }
    mTotalBones = total;

    const auto bones = static_cast<size_t>(total);
    mSkelMatrices.assign(bones, t4Matrix(t4mat::Identity));
    mWorldPoses.assign(bones, tPose::Identity);
    mLocalTranslations.assign(bones, t4Vector(0.0f, 0.0f, 0.0f, 1.0f));
    mLocalRotations.assign(bones, tQuaternion(tquat::Identity));
    mBoneBoxes.clear();
    if (keepBoxes) {
        mBoneBoxes.resize(bones);
    }
    mChannelOffsets.assign(bones, 0);
    mParentSkel.assign(bones, -1);

    int channels = 0;
    for (tModelPart& part : mParts) {
        for (int j = 0; j < part.boneCount; ++j) {
            tMdfBone& bone = part.bones[j];
            const int b = part.firstBone + j;
            mChannelOffsets[static_cast<size_t>(b)] = channels;
            channels += (bone.channelFlags & 1) != 0 ? 3 : 0;
            channels += (bone.channelFlags & 2) != 0 ? 3 : 0;
            int parent = -1;
            if (bone.parentBone >= 0) {
                const tModelPart* owner = findPartWhileCompiling(bone.parentPart);
                if (owner == nullptr || bone.parentBone >= owner->boneCount) {
                    std::fprintf(stderr,
                                 "model: bone \"%s\" of part %d names a missing parent; not "
                                 "built\n",
                                 bone.name, part.partId);
                    return false;
                }
                parent = owner->firstBone + bone.parentBone;
            }
            part.parentBones[static_cast<size_t>(j)] = parent;
            mParentSkel[static_cast<size_t>(b)] = parent;
            bone.master = std::strstr(bone.name, "master") != nullptr ? 1 : 0;
        }
    }
    mMorphWeights.assign(static_cast<size_t>(weights), 0.0f);

    // The merging scratch: 1,024 entries and 2,048 references, on the heap.
    std::vector<int16_t> references(kMaxMatrixReferences);
    for (int level = 0; level < kLevels; ++level) {
        tBlendedMatrixTable scratch;
        scratch.entries = std::make_unique<tMdfBlendedMatrix[]>(kMaxMergedMatrices);
        for (tModelPart& part : mParts) {
            tModelPartData* data = part.levels[level].get();
            if (data == nullptr) {
                continue;
            }
            int count = 0;
            float* partWeights =
                part.morphCount > 0 ? mMorphWeights.data() + part.firstMorphWeight : nullptr;
            if (!plat_resolveCharModel(&data->header, data->source, data->data, partWeights,
                                       textureKeys, count, references.data(), scratch)) {
                std::fprintf(stderr,
                             "model: part %d level %d exceeds the merged matrix tables; not "
                             "built\n",
                             part.partId, level);
                return false;
            }
            data->matrixIndexList.assign(references.begin(), references.begin() + count);
        }
        mTables[level].count = scratch.count;
        mTables[level].entries.reset();
        if (scratch.count > 0) {
            mTables[level].entries =
                std::make_unique<tMdfBlendedMatrix[]>(static_cast<size_t>(scratch.count));
            std::copy_n(scratch.entries.get(), scratch.count, mTables[level].entries.get());
        }
    }

    mInverseBinds.assign(bones, t4Matrix(t4mat::Identity));
    mBindRotations.assign(bones, tQuaternion(tquat::Identity));
    for (const tModelPart& part : mParts) {
        for (int j = 0; j < part.boneCount; ++j) {
            const tMdfBone& bone = part.bones[j];
            const auto b = static_cast<size_t>(part.firstBone + j);
            const tQuaternion rotation(bone.bindRotation[0], bone.bindRotation[1],
                                       bone.bindRotation[2], bone.bindRotation[3]);
            mBindRotations[b] = rotation;
            const t4Vector translation(bone.bindTranslation[0], bone.bindTranslation[1],
                                       bone.bindTranslation[2], 1.0f);
            const t4Matrix local = skeleton::PoseMatrix(rotation, translation);
            const int parent = part.parentBones[static_cast<size_t>(j)];
            mInverseBinds[b] =
                parent < 0 ? local
                           : skeleton::Multiply(local, mInverseBinds[static_cast<size_t>(parent)]);
        }
    }
    for (t4Matrix& bind : mInverseBinds) {
        bind = skeleton::RigidInverse(bind);
    }
    mCompiled = true;
    return true;
}

bool cAnimModel::areBlendedMatricesEqual(const tMdfBlendedMatrix& stored,
                                         const tMdfBlendedMatrix& incoming, int t0, int t1,
                                         int t2) const {
    auto matches = [this](const tMdfMatrixInfluence& s, const tMdfMatrixInfluence& n) {
        if (s.partId != n.partId || n.partId > mMaxPartId) {
            return false;
        }
        const int first = mFirstBoneByPartId[n.partId];
        return first >= 0 && s.bone == n.bone + first;
    };
    const tMdfMatrixInfluence* s = stored.influences;
    const tMdfMatrixInfluence* n = incoming.influences;
    if (stored.count != incoming.count || !matches(s[0], n[0])) {
        return false;
    }
    switch (stored.count) {
        case 1:
            return s[0].weight == n[0].weight;
        case 2:
            return s[0].weight == n[0].weight && matches(s[1], n[1]) && s[1].weight == n[1].weight;
        case 3:
            if (matches(s[1], n[1]) && matches(s[2], n[2])) {
                return std::abs(s[0].weight - n[0].weight) <= t0 &&
                       std::abs(s[1].weight - n[1].weight) <= t1 &&
                       std::abs(s[2].weight - n[2].weight) <= t2;
            }
            if (matches(s[2], n[1]) && matches(s[1], n[2])) {
                return std::abs(s[0].weight - n[0].weight) <= t0 &&
                       std::abs(s[2].weight - n[1].weight) <= t1 &&
                       std::abs(s[1].weight - n[2].weight) <= t2;
            }
            return false;
        default:
            return false;
    }
}

int cAnimModel::addBlendedMatrix(tBlendedMatrixTable& table, const tMdfBlendedMatrix* record) {
    for (int k = 0; k < table.count; ++k) {
        if (areBlendedMatricesEqual(table.entries[static_cast<size_t>(k)], *record, 10, 20, 20)) {
            return k;
        }
    }
    if (table.count >= kMaxMergedMatrices || record->count < 1 ||
        record->count > mdf::kMaxInfluences) {
        return -1;
    }
    tMdfBlendedMatrix entry{};
    entry.count = record->count;
    for (int k = 0; k < record->count; ++k) {
        const tMdfMatrixInfluence& in = record->influences[k];
        const tModelPart* owner = findPartWhileCompiling(in.partId);
        if (owner == nullptr || in.bone >= owner->boneCount) {
            return -1;
        }
        entry.influences[k] = in;
        entry.influences[k].bone = static_cast<uint8_t>(in.bone + owner->firstBone);
    }
    entry.tableIndex = table.count;
    table.entries[static_cast<size_t>(table.count)] = entry;
    return table.count++;
}

void cAnimModel::enableAllParts() {
    for (tModelPart& part : mParts) {
        for (auto& level : part.levels) {
            if (level != nullptr) {
                level->enabled = 1;
            }
        }
    }
    mAllPartsMask = ~uint64_t{0};
}

bool cAnimModel::isPartEnabled(int partId, int level, bool* alternate) const {
    if (alternate != nullptr) {
        *alternate = false;
    }
    const tModelPart* part = findPart(partId);
    if (part == nullptr || level >= kLevels) {
        return false;
    }
    const int first = level >= 0 ? level : 0;
    const int last = level >= 0 ? level : kLevels - 1;
    for (int l = first; l <= last; ++l) {
        const tModelPartData* data = part->levels[l].get();
        if (data == nullptr || data->enabled == 0) {
            continue;
        }
        if ((data->header.flags & mdf::kFlagAlternateLevel) == 0) {
            return true;
        }
        if (alternate != nullptr) {
            *alternate = true;
            return true;
        }
    }
    return false;
}

int cAnimModel::getBoneSkelIndex(int partId, const char* name) const {
    const tModelPart* part = findPart(partId);
    if (part == nullptr || name == nullptr) {
        return -1;
    }
    for (int j = 0; j < part->boneCount; ++j) {
        if (std::strcmp(part->bones[j].name, name) == 0) {
            return part->firstBone + j;
        }
    }
    return -1;
}

int cAnimModel::getBoneSkelIndex(int partId, int bone) const {
    const tModelPart* part = findPart(partId);
    if (part == nullptr || bone < 0 || bone >= part->boneCount) {
        return -1;
    }
    return part->firstBone + bone;
}

int cAnimModel::getBoneParentSkelIndex(int partId, int bone) const {
    const tModelPart* part = findPart(partId);
    if (part == nullptr || bone < 0 || bone >= part->boneCount) {
        return -1;
    }
    return part->parentBones[static_cast<size_t>(bone)];
}

int cAnimModel::parentSkelIndex(int bone) const {
    if (bone < 0 || bone >= mTotalBones) {
        return -1;
    }
    return mParentSkel[static_cast<size_t>(bone)];
}

int cAnimModel::getTotalBones(int partId) const {
    const tModelPart* part = findPart(partId);
    return part == nullptr ? 0 : part->boneCount;
}

uint64_t cAnimModel::getGraftMask(int partId, const char* names) const {
    const tModelPart* part = findPart(partId);
    if (part == nullptr) {
        return 0;
    }
    if (names == nullptr) {
        return part->boneMask;
    }
    if (names[0] == '\0') {
        return 0;
    }
    uint64_t mask = 0;
    const char* token = names;
    while (true) {
        const char* end = std::strchr(token, ',');
        const size_t length =
            end != nullptr ? static_cast<size_t>(end - token) : std::strlen(token);
        if (part->morphCount > 0 && length <= 5 && std::strncmp(token, "morph", length) == 0) {
            mask |= BoneBit(mTotalBones + part->morphIndex);
        } else {
            for (int j = 0; j < part->boneCount; ++j) {
                const char* name = part->bones[j].name;
                if (std::strlen(name) == length && std::strncmp(name, token, length) == 0) {
                    mask |= BoneBit(part->firstBone + j);
                    break;
                }
            }
        }
        if (end == nullptr) {
            break;
        }
        token = end + 1;
    }
    return mask;
}
