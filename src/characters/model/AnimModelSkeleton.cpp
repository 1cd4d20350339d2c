// The skeleton work of every frame: world poses from the local pose, the
// skeleton matrices and boxes, the floor reflection's mirroring and the
// render records with their skinning matrices.

#include <algorithm>

#include "characters/model/AnimModel.h"
#include "core/math/skeleton_math.h"
#include "render/ngc_graphics_man.h"

namespace {

// Shared by every model and rewritten by each buildRenderPartList.
t4Matrix gSkinningMatrices[cAnimModel::kMaxBones];

const tBoundBox& EmptyBox() {
    static const tBoundBox box = [] {
        tBoundBox b;
        b.min = t4Vector(1e7f, 1e7f, 1e7f, 1.0f);
        b.max = t4Vector(-1e7f, -1e7f, -1e7f, 1.0f);
        return b;
    }();
    return box;
}

void TakeIn(tBoundBox& box, float x, float y, float z) {
    box.min.x = std::min(box.min.x, x);
    box.min.y = std::min(box.min.y, y);
    box.min.z = std::min(box.min.z, z);
    box.max.x = std::max(box.max.x, x);
    box.max.y = std::max(box.max.y, y);
    box.max.z = std::max(box.max.z, z);
}

}  // namespace

void cAnimModel::transform(const tPose* roots, int count, uint64_t /*mask*/) {
    if (!mCompiled) {
        return;
    }
    // Roots past the caller's count take the identity pose rather than
    // reading beyond the array.
    int cursor = 0;
    mRootPose = roots != nullptr && count > 0 ? roots[0] : tPose::Identity;
    for (int b = 0; b < mTotalBones; ++b) {
        const int parent = mParentSkel[static_cast<size_t>(b)];
        tPose parentPose = tPose::Identity;
        if (parent < 0) {
            if (roots != nullptr && cursor < count) {
                parentPose = roots[cursor];
            }
            ++cursor;
        } else {
            parentPose = mWorldPoses[static_cast<size_t>(parent)];
        }
        tPose& world = mWorldPoses[static_cast<size_t>(b)];
        world.rotation = parentPose.rotation * mLocalRotations[static_cast<size_t>(b)];
        const t4Vector& local = mLocalTranslations[static_cast<size_t>(b)];
        const float v[3] = {local.x, local.y, local.z};
        float turned[3];
        skeleton::Rotate(parentPose.rotation, v, turned);
        world.position =
            t4Vector(parentPose.position.x + turned[0], parentPose.position.y + turned[1],
                     parentPose.position.z + turned[2], parentPose.position.w);
    }
}

void cAnimModel::applyOffset(const t4Vector& offset) {
    for (int b = 0; b < mTotalBones; ++b) {
        mWorldPoses[static_cast<size_t>(b)].position += offset;
        float* row = mSkelMatrices[static_cast<size_t>(b)].m[3];
        row[0] += offset.x;
        row[1] += offset.y;
        row[2] += offset.z;
        row[3] += offset.w;
    }
}

void cAnimModel::setSkelMatrix(int bone, const tPose& pose) {
    if (bone < 0 || bone >= mTotalBones) {
        return;
    }
    mSkelMatrices[static_cast<size_t>(bone)] = skeleton::PoseMatrix(pose.rotation, pose.position);
}

void cAnimModel::buildSkelMatrices() {
    for (int b = 0; b < mTotalBones; ++b) {
        setSkelMatrix(b, mWorldPoses[static_cast<size_t>(b)]);
    }
    // A scaled character: every matrix is taken into the root's frame,
    // stretched along its axes and put back. At scale 1 the matrices stay
    // exactly as posed.
    if (mScale[0] != 1.0f || mScale[1] != 1.0f || mScale[2] != 1.0f) {
        const t4Matrix root = skeleton::PoseMatrix(mRootPose.rotation, mRootPose.position);
        t4Matrix stretch =
            skeleton::PoseMatrix(tPose::Identity.rotation, t4Vector(0.0f, 0.0f, 0.0f, 1.0f));
        for (int axis = 0; axis < 3; ++axis) {
            stretch.m[axis][axis] = mScale[axis];
        }
        const t4Matrix about =
            skeleton::Multiply(skeleton::Multiply(skeleton::RigidInverse(root), stretch), root);
        for (t4Matrix& matrix : mSkelMatrices) {
            matrix = skeleton::Multiply(matrix, about);
        }
    }
    if (!mBoneBoxes.empty()) {
        buildBBox();
    }
}

void cAnimModel::buildBBox() {
    mBoundBox = EmptyBox();
    if (mBoneBoxes.empty()) {
        return;
    }
    for (const tModelPart& part : mParts) {
        for (int j = 0; j < part.boneCount; ++j) {
            const tMdfBone& bone = part.bones[j];
            if (bone.master != 0) {
                continue;
            }
            const auto b = static_cast<size_t>(part.firstBone + j);
            tBoundBox& box = mBoneBoxes[b];
            box = EmptyBox();
            for (int corner = 0; corner < 8; ++corner) {
                const t4Vector q = skeleton::TransformPoint(
                    mSkelMatrices[b], (corner & 1) != 0 ? bone.boxMax[0] : bone.boxMin[0],
                    (corner & 2) != 0 ? bone.boxMax[1] : bone.boxMin[1],
                    (corner & 4) != 0 ? bone.boxMax[2] : bone.boxMin[2]);
                TakeIn(box, q.x, q.y, q.z);
            }
            TakeIn(mBoundBox, box.min.x, box.min.y, box.min.z);
            TakeIn(mBoundBox, box.max.x, box.max.y, box.max.z);
        }
    }
}

void cAnimModel::mirrorSkelMatrices() {
    for (t4Matrix& m : mSkelMatrices) {
        m.m[0][2] = -m.m[0][2];
        m.m[1][2] = -m.m[1][2];
        m.m[2][2] = -m.m[2][2];
        m.m[3][2] = -m.m[3][2];
    }
}

int cAnimModel::buildRenderPartList(int level, tAnimModelRenderPart* out, int capacity,
                                    const float* offsets, int value1, int value2) const {
    if (!mCompiled || level < 0 || level >= kLevels) {
        return 0;
    }
    for (int b = 0; b < mTotalBones; ++b) {
        gSkinningMatrices[b] = skeleton::Multiply(mInverseBinds[static_cast<size_t>(b)],
                                                  mSkelMatrices[static_cast<size_t>(b)]);
    }
    const tBlendedMatrixTable& table = mTables[level];
    int stride = 0;
    int base = -1;
    if (GrMan != nullptr) {
        stride = GrMan->BlendedMatrixStride();
        base = GrMan->GenerateBlendedMatrices(gSkinningMatrices, nullptr, table.entries.get(),
                                              table.count);
    }
    const int limit = std::min(capacity, kMaxRenderParts);
    int written = 0;
    for (const tModelPart& part : mParts) {
        const tModelPartData* data = part.levels[level].get();
        if (data == nullptr || data->enabled == 0) {
            continue;
        }
        if (written >= limit) {
            break;
        }
        tAnimModelRenderPart& record = out[written++];
        record.header = &data->header;
        record.data = data->data;
        record.matrixBase = base;
        record.matrixIndexList = data->matrixIndexList.data();
        record.textureTable = mTextureTable;
        record.textureOffset[0] = offsets != nullptr ? offsets[2 * part.kind] : 0.0f;
        record.textureOffset[1] = offsets != nullptr ? offsets[2 * part.kind + 1] : 0.0f;
        record.kindValue = part.kind == 2 ? value2 : part.kind == 1 ? value1 : 0;
        record.matrixStride = stride;
    }
    return written;
}

const t4Matrix* SkinningMatrices() {
    return gSkinningMatrices;
}

bool cAnimModel::getModelScreenBRect(t2Vector& min, t2Vector& max, float* depth) const {
    if (GrMan == nullptr) {
        min.x = min.y = 1e7f;
        max.x = max.y = -1e7f;
        if (depth != nullptr) {
            *depth = 1e7f;
        }
        return false;
    }
    return ScreenRectOfBox(
        mBoundBox, [](const t4Vector& p) { return GrMan->GetScreenCoord(p); },
        static_cast<float>(GrMan->GetScreenWidth()), static_cast<float>(GrMan->GetScreenHeight()),
        min, max, depth);
}

bool ScreenRectOfBox(const tBoundBox& box, const std::function<t4Vector(const t4Vector&)>& project,
                     float width, float height, t2Vector& min, t2Vector& max, float* depth) {
    min.x = min.y = 1e7f;
    max.x = max.y = -1e7f;
    float nearest = 1e7f;
    const t4Vector& lo = box.min;
    const t4Vector& hi = box.max;
    const t4Vector corners[8] = {
        t4Vector(lo.x, lo.y, lo.z, 1.0f), t4Vector(hi.x, hi.y, hi.z, 1.0f),
        t4Vector(hi.x, lo.y, lo.z, 1.0f), t4Vector(lo.x, hi.y, lo.z, 1.0f),
        t4Vector(lo.x, lo.y, hi.z, 1.0f), t4Vector(hi.x, hi.y, lo.z, 1.0f),
        t4Vector(hi.x, lo.y, hi.z, 1.0f), t4Vector(lo.x, hi.y, hi.z, 1.0f),
    };
    for (const t4Vector& corner : corners) {
        const t4Vector p = project(corner);
        min.x = std::min(min.x, p.x);
        min.y = std::min(min.y, p.y);
        max.x = std::max(max.x, p.x);
        max.y = std::max(max.y, p.y);
        nearest = std::min(nearest, p.z);
    }
    if (depth != nullptr) {
        *depth = nearest;
    }
    return !(max.x < 0.0f || max.y < 0.0f || min.x > width || min.y > height);
}
