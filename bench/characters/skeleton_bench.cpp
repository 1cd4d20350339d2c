// The skeleton pass of a full stage each frame: 12 copies of the demo
// disc's Kit (85 bones) through world poses, skeleton matrices, bone and
// model boxes and the skinning matrices of the render records. The peer does
// the same work the plain way, chaining 4 × 4 matrices down the skeleton
// (local matrix × parent matrix) instead of composing quaternion poses.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "characters/model/AnimModel.h"
#include "core/math/skeleton_math.h"
#include "kit_stage.h"
#include "peer_ratio.h"

namespace {

constexpr int kCharacters = 12;

struct Stage {
    std::vector<std::unique_ptr<tMdfPart>> parts;
    std::vector<std::unique_ptr<cAnimModel>> models;
    std::vector<t4Matrix> peerWorld;
    std::vector<tBoundBox> peerBoxes;
};

bool BuildStage(Stage& stage) {
    if (!benchkit::BuildKits(kCharacters, stage.parts, stage.models)) {
        return false;
    }
    for (int c = 0; c < kCharacters; ++c) {
        cAnimModel& model = *stage.models[static_cast<size_t>(c)];
        // A pose off the bind pose: every bone turned a little about y.
        for (int b = 0; b < model.totalBones(); ++b) {
            const float s = 0.05f * static_cast<float>(c + 1);
            model.mLocalRotations[static_cast<size_t>(b)] = tQuaternion(0.0f, s, 0.0f, 1.0f);
            model.mLocalTranslations[static_cast<size_t>(b)] = t4Vector(0.0f, 5.0f, 0.0f, 1.0f);
        }
    }
    stage.peerWorld.resize(cAnimModel::kMaxBones);
    stage.peerBoxes.resize(cAnimModel::kMaxBones);
    return true;
}

void OursFrame(Stage& stage) {
    const tPose root = tPose::Identity;
    tAnimModelRenderPart records[cAnimModel::kMaxRenderParts];
    for (auto& model : stage.models) {
        model->transform(&root, 1, ~uint64_t{0});
        model->buildSkelMatrices();
        benchmark::DoNotOptimize(model->buildRenderPartList(0, records, 32, nullptr, 0, 0));
    }
    benchmark::DoNotOptimize(SkinningMatrices()[0].m[3][0]);
}

void PeerFrame(Stage& stage) {
    for (auto& model : stage.models) {
        tBoundBox whole;
        whole.min = t4Vector(1e7f, 1e7f, 1e7f, 1.0f);
        whole.max = t4Vector(-1e7f, -1e7f, -1e7f, 1.0f);
        for (int p = 0; p < model->partCount(); ++p) {
            const cAnimModel::tModelPart& part = model->part(p);
            for (int j = 0; j < part.boneCount; ++j) {
                const auto b = static_cast<size_t>(part.firstBone + j);
                const t4Matrix local =
                    skeleton::PoseMatrix(model->mLocalRotations[b], model->mLocalTranslations[b]);
                const int parent = part.parentBones[static_cast<size_t>(j)];
                stage.peerWorld[b] =
                    parent < 0
                        ? local
                        : skeleton::Multiply(local, stage.peerWorld[static_cast<size_t>(parent)]);
                const tMdfBone& bone = part.bones[j];
                if (bone.master != 0) {
                    continue;
                }
                tBoundBox& box = stage.peerBoxes[b];
                box.min = t4Vector(1e7f, 1e7f, 1e7f, 1.0f);
                box.max = t4Vector(-1e7f, -1e7f, -1e7f, 1.0f);
                for (int corner = 0; corner < 8; ++corner) {
                    const t4Vector q = skeleton::TransformPoint(
                        stage.peerWorld[b], (corner & 1) ? bone.boxMax[0] : bone.boxMin[0],
                        (corner & 2) ? bone.boxMax[1] : bone.boxMin[1],
                        (corner & 4) ? bone.boxMax[2] : bone.boxMin[2]);
                    box.min.x = std::min(box.min.x, q.x);
                    box.min.y = std::min(box.min.y, q.y);
                    box.min.z = std::min(box.min.z, q.z);
                    box.max.x = std::max(box.max.x, q.x);
                    box.max.y = std::max(box.max.y, q.y);
                    box.max.z = std::max(box.max.z, q.z);
                }
                whole.min.x = std::min(whole.min.x, box.min.x);
                whole.min.y = std::min(whole.min.y, box.min.y);
                whole.min.z = std::min(whole.min.z, box.min.z);
                whole.max.x = std::max(whole.max.x, box.max.x);
                whole.max.y = std::max(whole.max.y, box.max.y);
                whole.max.z = std::max(whole.max.z, box.max.z);
            }
        }
        for (int b = 0; b < model->totalBones(); ++b) {
            stage.peerWorld[static_cast<size_t>(b)] =
                skeleton::Multiply(model->mInverseBinds[static_cast<size_t>(b)],
                                   stage.peerWorld[static_cast<size_t>(b)]);
        }
        benchmark::DoNotOptimize(whole.max.y);
    }
    benchmark::DoNotOptimize(stage.peerWorld[0].m[3][0]);
}

void BM_SkeletonPass(benchmark::State& state) {
    Stage stage;
    if (!BuildStage(stage)) {
        state.SkipWithError("the Kit figure did not build");
        return;
    }
    benchpeer::CompareWithPeer(
        state, "matrix_chain", 4, [&stage] { OursFrame(stage); }, [&stage] { PeerFrame(stage); });
}
BENCHMARK(BM_SkeletonPass)->Unit(benchmark::kMicrosecond);

// The same stage with every character stretched by its own proportions: the
// skeleton matrices take the scale about the root on top of the pose.
void BM_SkeletonPassScaled(benchmark::State& state) {
    Stage stage;
    if (!BuildStage(stage)) {
        state.SkipWithError("the Kit figure did not build");
        return;
    }
    for (auto& model : stage.models) {
        model->mScale[0] = 1.05f;
        model->mScale[1] = 0.95f;
        model->mScale[2] = 1.1f;
    }
    benchpeer::CompareWithPeer(
        state, "matrix_chain", 4, [&stage] { OursFrame(stage); }, [&stage] { PeerFrame(stage); });
}
BENCHMARK(BM_SkeletonPassScaled)->Unit(benchmark::kMicrosecond);

}  // namespace
