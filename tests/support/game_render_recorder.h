#pragma once

// A renderer for the in-game frame that draws nothing and writes down each
// call as a short line ("bucket 5", "model 0x.. 3072"). Clipping is against
// an axis-aligned box that stands for the view volume, so a test decides
// what is in view without a camera.

#include <cstdio>
#include <string>
#include <vector>

#include "gameflow/render/game_renderer.h"

namespace support {

class RecordingGameRenderer final : public iGameRenderer {
public:
    bool IsRenderReady() override { return ready; }
    void EnableAA(bool on) override { log(on ? "aa on" : "aa off"); }
    void UpdateGamma() override { log("gamma"); }
    void SetViewCount(int32_t count) override { viewCount = count; }
    void SetupView(int32_t view, const tRect&, const QoxCamera* camera) override {
        log("view " + std::to_string(view) + (camera != nullptr ? " camera" : " none"));
    }
    t4Matrix NetMatrix() override { return net; }
    int32_t ClipBoundBox(const t4Vector& min, const t4Vector& max, const t4Matrix&) override {
        ++clipTests;
        const bool apart = max.x < volume.min.x || min.x > volume.max.x || max.y < volume.min.y ||
                           min.y > volume.max.y || max.z < volume.min.z || min.z > volume.max.z;
        if (apart) {
            return 1;
        }
        const bool within = min.x >= volume.min.x && max.x <= volume.max.x &&
                            min.y >= volume.min.y && max.y <= volume.max.y &&
                            min.z >= volume.min.z && max.z <= volume.max.z;
        return within ? 0 : 2;
    }
    t4Vector EyePosition() override { return eye; }
    void ClipAndSkin() override { log("clip and skin"); }
    void BeginScene() override { log("scene"); }
    void RenderBucket(int32_t bucket) override { log("bucket " + std::to_string(bucket)); }
    void RenderIndicatorsAndParticles() override { log("indicators"); }
    void RenderHud() override { log("hud"); }
    void RenderModel(const tInstanceRecord* instance, int32_t flags) override {
        models.push_back({instance, flags});
    }
    void RenderLoadingHulls() override { log("loading hulls"); }
    void SampleDancers() override { log("dancers"); }
    void CaptureScreen(const tScreenGrabHandle&) override { log("capture"); }
    void ShowCapture(const tScreenGrabHandle&, eCaptureShown shown, bool fade,
                     float alpha) override {
        const char* over = shown == eCaptureShown::kOverItsFrame ? " over its frame" : "";
        log((fade ? "show capture fading" : "show capture") + std::string(over));
        alphas.push_back(alpha);
    }
    void HoldDrawing(bool held) override { drawingHeld = held; }
    void RenderUnplugScreens() override { log("unplug"); }
    void ScreenSpacePass() override { log("screen space"); }
    void RenderOverlay() override { log("overlay"); }
    void RenderTransition(cCrossFadeScreen&) override { log("transition"); }
    void RenderLoadIndicator() override { log("indicator"); }
    void DrawFrame() override { log("flip"); }
    void CleanOverlayTextures() override { log("clean overlay"); }

    bool has(const std::string& line) const {
        for (const std::string& entry : calls) {
            if (entry == line) {
                return true;
            }
        }
        return false;
    }
    void clear() {
        calls.clear();
        models.clear();
        alphas.clear();
    }

    struct tModelCall {
        const tInstanceRecord* instance;
        int32_t flags;
    };

    bool ready = true;
    int32_t viewCount = 0;
    int clipTests = 0;
    tBoundBox volume = [] {
        tBoundBox box;
        box.min = t4Vector(-1.0e6f, -1.0e6f, -1.0e6f, 1.0f);
        box.max = t4Vector(1.0e6f, 1.0e6f, 1.0e6f, 1.0f);
        return box;
    }();
    t4Matrix net = t4mat::Identity;
    t4Vector eye{0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<std::string> calls;
    std::vector<tModelCall> models;
    std::vector<float> alphas;
    // Whether the game holds the host's drawing on (HoldDrawing).
    bool drawingHeld = false;

private:
    void log(const std::string& line) { calls.push_back(line); }
};

// Installs a recorder for one scope.
class InstalledGameRenderer {
public:
    InstalledGameRenderer() { SetGameRenderer(&recorder); }
    ~InstalledGameRenderer() { SetGameRenderer(nullptr); }
    InstalledGameRenderer(const InstalledGameRenderer&) = delete;
    InstalledGameRenderer& operator=(const InstalledGameRenderer&) = delete;

    RecordingGameRenderer recorder;
};

}  // namespace support
