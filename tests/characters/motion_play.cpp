#include "motion_play.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "anim_banks.h"
#include "characters/anim/AdfDataSource.h"
#include "characters/anim/AnimDataBase.h"
#include "characters/anim/GameAnimMap.h"
#include "characters/anim/RiderAnim.h"
#include "figure_archives.h"
#include "support/engine/engine_machine.h"

namespace motion_test {

std::vector<uint8_t> BuiltAnimBank(const std::string& content, const std::string& member) {
    std::vector<bigtool::Member> members;
    std::string error;
    EXPECT_TRUE(adfgen::BuildAnimBankMembers(content + "/anims", members, &error)) << error;
    for (bigtool::Member& built : members) {
        if (built.name == member) {
            return built.data;
        }
    }
    ADD_FAILURE() << "no bank " << member;
    return {};
}

int PlayOnFigure(const mdfgen::Figure& figure, std::vector<uint8_t>& image, eCharacter character,
                 tAIAnimID anim, int frames, const std::function<void(const cAnimModel&)>& posed) {
    return support::RunWithEngineHeap([&] {
        std::vector<std::unique_ptr<tMdfPart>> parts;
        ASSERT_TRUE(mdfgen::LoadFigureParts(figure, parts));
        cAnimModel model;
        model.init(static_cast<int>(parts.size()) + 1);
        for (auto& part : parts) {
            ASSERT_TRUE(model.addModelPart(0, &part->header, 0.0f, 0));
        }
        ASSERT_TRUE(model.compile({}, nullptr, true));

        cAnimDataBase database;
        cGameAnimMap map;
        map.initMap();
        cAdfDataSource source;
        ASSERT_TRUE(source.populateFromData(image.data(), static_cast<uint32_t>(image.size())));
        database.m_sources[0] = &source;
        map.addSource(0, &source);
        cRiderAnimBase::initAIAnimEventMap();
        cRiderAnim dancer;
        dancer.m_filter = static_cast<uint32_t>(cRiderAnim::getGenericAnimFilter(character));
        ASSERT_EQ(dancer.play(anim, false, 0.0f), anim);
        for (int frame = 0; frame < frames; ++frame) {
            dancer.updateAnimation(1.0f);
            dancer.setupAnimation(&model, character, ~uint64_t{0});
            posed(model);
        }
        cAnimDataBase::flushChanCache();
        map.remSource(&source);
        database.m_sources[0] = nullptr;
    });
}

double TurnBetween(const tquat& a, const tquat& b) {
    const double d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return 2.0 * std::acos(std::min(1.0, d)) * 57.29578;
}

double FurthestTurn(const cAnimModel& model) {
    double furthest = 0.0;
    for (int b = 0; b < model.totalBones(); ++b) {
        furthest = std::max(furthest, TurnBetween(model.mLocalRotations[static_cast<size_t>(b)],
                                                  model.mBindRotations[static_cast<size_t>(b)]));
    }
    return furthest;
}

}  // namespace motion_test
