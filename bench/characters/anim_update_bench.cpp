// One frame of character animation on a full stage: 12 copies of the demo
// disc's Kit (85 bones), each controller holding three sequences of the girl
// bank's dance clips blended on one layer, through updateAnimation,
// setupAnimation (blending), transform and buildSkelMatrices. The counter
// "frame_share" is our time as a share of a 16.7 ms frame. The peer does the
// blending the textbook way on the same samples: true sines and cosines for
// the rotation channels and a spherical interpolation per frame.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "anim_banks.h"
#include "characters/anim/AdfDataSource.h"
#include "characters/anim/AnimDataBase.h"
#include "characters/anim/GameAnimMap.h"
#include "characters/anim/RiderAnim.h"
#include "characters/model/AnimModel.h"
#include "kit_stage.h"
#include "peer_ratio.h"
#include "support/engine/engine_machine.h"

namespace {

// Times a frame of skeletal animation for twelve figures, once through the engine's blending and
// once through a plain trigonometric blend. Both versions work on the same controllers and models:
// they advance the controller, fill the model's local rotations and translations, then derive the
// world transforms and skeleton matrices. The setup builds the figures, loads one clip bank and
// makes it reachable through both the database and the animation map before any controller plays.
// Teardown undoes those links while everything they point to still exists.
constexpr int kCharacters = 12;
constexpr double kFrameSeconds = 1.0 / 60.0;

// Members are destroyed in reverse order: controllers first, then models, then parts.
struct Stage {
    std::vector<std::unique_ptr<tMdfPart>> parts;
    std::vector<std::unique_ptr<cAnimModel>> models;
    std::vector<std::unique_ptr<cRiderAnim>> controllers;
};

void OursFrame(Stage& stage) {
    const tPose root = tPose::Identity;
    for (int c = 0; c < kCharacters; ++c) {
        cRiderAnim& anim = *stage.controllers[static_cast<size_t>(c)];
        cAnimModel& model = *stage.models[static_cast<size_t>(c)];
        // The order is fixed: the controller advances, its blend fills the model's local pose,
        // transform works from that pose, and the skeleton matrices come last.
        anim.updateAnimation(1.0f);
        anim.setupAnimation(&model, kCharacterKit, ~uint64_t{0});
        model.transform(&root, 1, ~uint64_t{0});
        model.buildSkelMatrices();
    }
}

void TrigSinCos(float c, float& s, float& k) {
    // The channel value counts quarter turns: 0.5 is 45 degrees and gives about 0.707 for both,
    // while 1 is 90 degrees and gives sine 1 and cosine about 0.
    const float angle = c * 1.5707963f;
    s = std::sin(angle);
    k = std::cos(angle);
}

// The same frames, channels and weights (each frame mixed over the ones
// before it in proportion to its weight), decoded with library trigonometry
// and slerped.
void PeerFrame(Stage& stage) {
    const tPose root = tPose::Identity;
    float channels[256];
    for (int c = 0; c < kCharacters; ++c) {
        cRiderAnim& anim = *stage.controllers[static_cast<size_t>(c)];
        cAnimModel& model = *stage.models[static_cast<size_t>(c)];
        anim.updateAnimation(1.0f);
        tAnimBlendFrame frames[64];
        const int count = anim.layer(3)->getAnimBlendFrames(frames, 64);
        float total = 0.0f;
        for (int i = 0; i < count; ++i) {
            const tAnimBlendFrame& frame = frames[i];
            // Also rejects NaN, and keeps a leading zero weight from causing 0 / 0 below.
            if (!(frame.weight > 0.0f)) {
                continue;
            }
            total += frame.weight;
            // The first frame used gets w / w = 1 and overwrites whatever pose the model held, so
            // nothing needs clearing. Weights 0.5, 0.5 and 1.0 give 1, 0.5 and 0.5 here, which
            // leaves final shares of 0.25, 0.25 and 0.5.
            const float fw = frame.weight / total;
            const cAdfDataSource* source =
                cAnimDataBase::TheAnimDataBase->sourceOf(frame.source.id);
            const int entry = AnimIDEntry(frame.source.id);
            for (int k = 0; k < source->entry(entry).parts; ++k) {
                const int index = model.partIndexById(source->partClass(entry, k));
                // A negative index means the model has no part of this class, so the clip's part
                // is skipped.
                if (index < 0) {
                    continue;
                }
                const cAnimModel::tModelPart& part = model.part(index);
                source->getFramePartData(channels, &frame.source, k, 0, 256);
                // The decoded channels start at the part's first bone while the model's offsets
                // count across parts, so the base is subtracted. A bone 7 channels after the first
                // one reads from channels + 7.
                const int base = model.channelOffset(part.firstBone);
                for (int j = 0; j < part.boneCount; ++j) {
                    const auto b = static_cast<size_t>(part.firstBone + j);
                    const float* at = channels + (model.channelOffset(part.firstBone + j) - base);
                    // With this bit set, three translation channels come before the three rotation
                    // channels, so the pointer must move past them. Without it the bone's local
                    // translation is left as it was.
                    if ((part.bones[j].channelFlags & 1) != 0) {
                        const t4Vector t(at[0], at[1], at[2], 1.0f);
                        model.mLocalTranslations[b] =
                            fw >= 1.0f ? t
                                       : model.mLocalTranslations[b] +
                                             (t - model.mLocalTranslations[b]) * fw;
                        at += 3;
                    }
                    float s0, k0, s1, k1, s2, k2;
                    TrigSinCos(at[0], s0, k0);
                    TrigSinCos(at[1], s1, k1);
                    TrigSinCos(at[2], s2, k2);
                    // Three angles give four components whose squares always sum to 1, so no
                    // normalising is needed. Three zero channels give (1, 0, 0, 0).
                    const tQuaternion q(k0, s0 * s1 * k2, s0 * k1, s0 * s1 * s2);
                    model.mLocalRotations[b] =
                        fw >= 1.0f ? q : model.mLocalRotations[b].slerp(fw, q);
                }
            }
        }
        model.transform(&root, 1, ~uint64_t{0});
        model.buildSkelMatrices();
    }
}

void BM_CharacterAnimationFrame(benchmark::State& state) {
    support::RunWithEngineHeap([&state] {
        Stage stage;
        if (!benchkit::BuildKits(kCharacters, stage.parts, stage.models)) {
            state.SkipWithError("the Kit figure did not build");
            return;
        }
        std::vector<bigtool::Member> members;
        std::string error;
        if (!adfgen::BuildAnimBankMembers(std::string(ENCORE_SOURCE_DIR) + "/content/anims",
                                          members, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        std::vector<uint8_t> girl;
        // Moves the bank's bytes out of the member list instead of copying them.
        for (bigtool::Member& member : members) {
            if (member.name == "data/char/girl.afb") {
                girl = std::move(member.data);
            }
        }
        cAnimDataBase database;
        cGameAnimMap map;
        map.initMap();
        cAdfDataSource source;
        if (!source.populateFromData(girl.data(), static_cast<uint32_t>(girl.size()))) {
            state.SkipWithError("the girl bank did not load");
            return;
        }
        // PeerFrame finds the clips through the database's source lookup, while the map gets its
        // own entry for the same source.
        database.m_sources[0] = &source;
        map.addSource(0, &source);
        cRiderAnimBase::initAIAnimEventMap();
        // Three dance clips on layer 3; blends so long that all three stay.
        const tAIAnimID clips[3] = {5, 31, 71};
        for (int c = 0; c < kCharacters; ++c) {
            auto anim = std::make_unique<cRiderAnim>();
            anim->m_filter = static_cast<uint32_t>(cRiderAnim::getGenericAnimFilter(kCharacterKit));
            anim->play(clips[0], false, 0.0f);
            anim->play(clips[1], false, 1000.0f);
            anim->play(clips[2], false, 1000.0f);
            // Setting these weights by hand gives two of the sequences equal, substantial shares
            // at once, without waiting for the very long blends to change them.
            anim->layer(3)->m_head->m_weight = 0.5f;
            anim->layer(3)->getSequence(1)->m_weight = 0.5f;
            stage.controllers.push_back(std::move(anim));
        }
        // Both callbacks advance the same controllers, so each side's frames move the clips on for
        // the other as well.
        benchpeer::CompareWithPeer(
            state, "trig_slerp", 1, [&stage] { OursFrame(stage); }, [&stage] { PeerFrame(stage); });
        // A fraction, not a percentage: 1,000,000 ns is 0.001 s, or 0.06 of a 60 Hz frame.
        state.counters["frame_share"] = state.counters["ours_ns"].value * 1e-9 / kFrameSeconds;
        // The stage was declared first and would be destroyed last, so the controllers are dropped
        // here while the bank, map and database still exist.
        stage.controllers.clear();
        cAnimDataBase::flushChanCache();
        map.remSource(&source);
        // The source is destroyed before the database, so its slot is cleared to avoid leaving a
        // dangling pointer.
        database.m_sources[0] = nullptr;
    });
}
BENCHMARK(BM_CharacterAnimationFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
