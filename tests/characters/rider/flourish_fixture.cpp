#include "flourish_fixture.h"

#include "characters/rider/flourish_support.h"
#include "render_scenes.h"
#include "support/machine.h"

namespace flourish_test {

namespace {

tSoundLog* gLog = nullptr;

void Record(int32_t type, int32_t dancer) {
    if (gLog != nullptr) {
        gLog->played.emplace_back(type, dancer);
    }
}

}  // namespace

tFlourishStage::tFlourishStage(int32_t peep) {
    // The girls' body landmarks the flourish effects place things on.
    built = rider_test::BuildModel(
        {{0,
          {"master", "girl_submaster", "girl_pelvis", "girl_spine1", "girl_l_clav", "girl_r_clav",
           "girl_l_forearm", "girl_r_forearm", "girl_l_hand", "girl_r_hand", "girl_neck"}},
         {1, {"girl_head"}},
         {2, {"girl_l_thigh", "girl_r_thigh", "girl_l_calf", "girl_r_calf"}},
         {3, {"girl_r_ankle", "girl_l_ankle"}}});
    rider.m_character = kCharacterKit;
    rider.m_brain = &brain;
    rider.m_model = &model;
    rider.m_peepIndex = peep;
    model.setWiiIPAnimModel(built.model.get(), kCharacterKit);
    built.model->buildSkelMatrices();
    built.model->mBoundBox.min = t4Vector(-30.0f, -20.0f, 0.0f, 1.0f);
    built.model->mBoundBox.max = t4Vector(30.0f, 20.0f, 160.0f, 1.0f);
    rider.m_visible = true;
}

tFlourishStage::~tFlourishStage() {
    rider.m_model = nullptr;
    rider.m_brain = nullptr;
}

void tFlourishStage::link() {
    halo.linkToRider(&rider);
    strike.linkToRider(&rider);
    charge.linkToRider(&rider);
    burst.linkToRider(&rider);
    fire.linkToRider(&rider);
    top.linkToRider(&rider);
    halo.reset();
    charge.reset();
    burst.reset();
}

void tFlourishStage::update() {
    constexpr float kStep = 1.0f / 60.0f;
    halo.update(kStep);
    strike.update(kStep);
    charge.update(kStep);
    burst.update(kStep);
    fire.update(kStep);
    top.update(kStep);
}

void tFlourishStage::updates(int count) {
    for (int i = 0; i < count; ++i) {
        update();
    }
}

void tFlourishStage::render() {
    halo.render();
    strike.render();
    charge.render();
    burst.render();
    fire.render();
    top.render();
}

void UseFrontCamera(cNGCGraphicsMan& man) {
    man.SetViewportPerspective(0.7f, 10.0f, 2000.0f, 640.0f / 448.0f);
    t4Matrix view = t4mat::Identity;
    view.m[0][0] = -1.0f;
    view.m[1][1] = 0.0f;
    view.m[1][2] = 1.0f;
    view.m[2][1] = 1.0f;
    view.m[2][2] = 0.0f;
    view.m[3][1] = -80.0f;
    view.m[3][2] = 330.0f;
    man.SetView(view);
}

void WithGraphics(const std::function<void(cNGCGraphicsMan&)>& body) {
    support::RunOnMachine([&body] {
        cNGCGraphicsMan& man = *renderscene::StartGraphicsManager();
        man.IdentityView();
        body(man);
        GrMan = nullptr;
    });
}

tSoundLog::tSoundLog() {
    gLog = this;
    SetFlourishSound(&Record);
}

tSoundLog::~tSoundLog() {
    SetFlourishSound(nullptr);
    gLog = nullptr;
}

int tSoundLog::count(int32_t type) const {
    int n = 0;
    for (const auto& [t, dancer] : played) {
        n += t == type ? 1 : 0;
    }
    return n;
}

}  // namespace flourish_test
