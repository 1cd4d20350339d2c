#pragma once

// Fixture builders for the UI natives' tests: links to the UI host that
// record what the natives and the input levels ask of it, the demo disc's
// input map over two remotes whose raw values a test sets, a television
// format, and a running UI runtime with the fifteen script objects
// registered and a way to call their natives as a movie does.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/shell/shell_links.h"
#include "dance/input/Input.h"
#include "dance/input/InputMap.h"
#include "dance/input/InputPad.h"
#include "support/vex/vex_script.h"
#include "ui/natives/cKVTVexVariableIntegration.h"
#include "ui/natives/cVexInputIntegration.h"
#include "ui/natives/ui_host_links.h"

namespace nativestest {

struct QueuedEvent {
    int32_t type;
    int32_t state;
    int32_t controller;
    bool operator==(const QueuedEvent&) const = default;
};

// Installed while it lives.
class RecordingLinks final : public iUiHostLinks {
public:
    RecordingLinks();
    ~RecordingLinks() override;

    void AddToInputQueue(int32_t type, int32_t state, int32_t controller) override;
    void AddToInputAnalogQueue(const VexAnalogStickInfo& info) override;
    void SetDPDPosition(int32_t x, int32_t y, uint8_t controller) override;
    void FlushInputQueue() override { ++flushes; }
    int32_t GetDPDEventControllerId() override { return dpdEventController; }
    void CallFunction(const char* name) override { calls.emplace_back(name); }
    cVexInputIntegration* GetInputIntegration() override { return integration; }
    void PreloadVexScreen(const char* movie, int32_t level, bool async) override;
    void FontChangeScreen(const char* screen) override;
    void FontDisableTrackAllocate() override { log.emplace_back("font:disable-track"); }
    void MarkGCOnNextLoadComplete() override { log.emplace_back("gc:mark"); }
    void CameraChangeScreen(const char* screen) override;
    void FEPreloadAtLegal() override { log.emplace_back("preload:legal"); }
    void FEPreloadAtStart() override { log.emplace_back("preload:start"); }
    void CharModelButtonPressed() override { ++buttonPresses; }
    cInput* GetInput(int32_t player) override;

    std::vector<QueuedEvent> queue;
    std::vector<VexAnalogStickInfo> sticks;
    std::vector<std::array<int32_t, 3>> pointer;  // x, y, controller
    std::vector<std::string> calls;
    std::vector<std::string> log;
    int flushes = 0;
    int buttonPresses = 0;
    int32_t dpdEventController = -1;
    cVexInputIntegration* integration = nullptr;
    cInput* inputs[2] = {};
};

// The demo disc's input map over two remotes with all 86 raw values at rest.
class DemoRemotes {
public:
    // Raw value numbers of the demo map.
    static constexpr int kA = 0;
    static constexpr int kB = 1;
    static constexpr int kMinus = 6;
    static constexpr int kHome = 7;
    static constexpr int kPlus = 8;
    static constexpr int kPadLeft = 9;
    static constexpr int kPadRight = 10;
    static constexpr int kPadDown = 11;
    static constexpr int kPadUp = 12;
    static constexpr int kPointerX = 22;
    static constexpr int kPointerY = 23;
    static constexpr int kPointerValid = 32;
    static constexpr int kDistance = 33;
    static constexpr int kStickRight = 45;
    static constexpr int kStickLeft = 46;
    static constexpr int kStickUp = 47;
    static constexpr int kStickDown = 48;
    static constexpr int kRoll = 74;

    DemoRemotes();
    bool ok() const { return map != nullptr; }
    void Set(int remote, int value, float level) { raw[remote][size_t(value)] = level; }
    // One pad update of both remotes with their current raw values.
    void Update();
    cInput& input(int remote) { return *inputs[remote]; }

    std::vector<std::string> messages;
    std::unique_ptr<cInputMap> map;
    cInputPad pads[2];
    std::unique_ptr<cInput> inputs[2];
    std::vector<float> raw[2];
};

// Reports a television format to the shell's graphics link while it lives.
class TvFormat final : public shell::IGraphicsLink {
public:
    explicit TvFormat(uint32_t format);
    ~TvFormat() override;
    bool IsInitialized() override { return mStandIn->IsInitialized(); }
    bool IsRenderIdle() override { return mStandIn->IsRenderIdle(); }
    uint32_t GetScreenWidth() override { return mStandIn->GetScreenWidth(); }
    uint32_t GetScreenHeight() override { return mStandIn->GetScreenHeight(); }
    uint32_t GetTVDisplayFormat() override { return mFormat; }
    void* GetCurrentFrameBuffer() override { return mStandIn->GetCurrentFrameBuffer(); }
    void* GetAAFrameBuffer() override { return mStandIn->GetAAFrameBuffer(); }
    const GXRenderModeObj* GetRenderMode() override { return mStandIn->GetRenderMode(); }
    void SetVICheckEnabled(bool enabled) override { mStandIn->SetVICheckEnabled(enabled); }
    void ResetDeferredRender() override { mStandIn->ResetDeferredRender(); }
    void LoadShader(int32_t index, bool force) override { mStandIn->LoadShader(index, force); }

private:
    uint32_t mFormat;
    shell::IGraphicsLink* mStandIn;
};

// A running UI runtime with the script objects registered (the front end's
// variable integration, normal or overlay mode).
class NativesRuntime {
public:
    explicit NativesRuntime(bool overlay = false);
    ~NativesRuntime();

    // The global script object `object`, or null.
    VexValue* Object(const char* object);
    // Calls member `method` of the global object with the arguments (first
    // first) as the interpreter calls a native; null when there is no such
    // member. The result is kept until the runtime goes.
    VexValue* Call(const char* object, const char* method,
                   const std::vector<VexValue*>& arguments = {});
    // Keeps a value alive until the runtime goes.
    VexValue* Keep(VexValue* value);

    // Member readers of a script object (through the natives' getters).
    static int32_t Int(VexValue* object, const char* member);
    static float Float(VexValue* object, const char* member);
    static bool Bool(VexValue* object, const char* member);
    static std::string Text(VexValue* object, const char* member = nullptr);
    static bool Has(VexValue* object, const char* member);

    static VexValue* I(int32_t value);
    static VexValue* F(float value);
    static VexValue* B(bool value);
    static VexValue* S(const char* text);
    // A script object with the given members.
    static VexValue* Obj(const std::vector<std::pair<const char*, VexValue*>>& members);
    static VexValue* IntArray(const std::vector<int32_t>& values);

    support::VexTestRuntime runtime;
    support::VexScriptRunner runner{runtime};
    std::unique_ptr<cKVTVexVariableIntegration> variables;

private:
    std::vector<VexValue*> mHeld;
};

}  // namespace nativestest
