#include "vex_shot.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "core/files/VKFileSystem.h"
#include "core/system/system_thread.h"
#include "dance/input/Input.h"
#include "dance/input/InputPad.h"
#include "dance/input/disc_input_map_files.h"
#include "dance/input/input_map_loader.h"
#include "dance/pad/PadCache.h"
#include "gamedata/backend/BETypes.h"
#include "host/disc.h"
#include "host/input.h"
#include "host/machine.h"
#include "render/DrawState.h"
#include "render/ImmediateTypes.h"
#include "render/ngc_graphics_man.h"
#include "render_scenes.h"
#include "rvl/hostpoll.h"
#include "rvl/vi.h"
#include "ui/frontend/Localization.h"
#include "ui/host/cVexFontInterface.h"
#include "ui/host/cVexIntegration.h"
#include "ui/host/vex_host_links.h"
#include "ui/vex/VexRuntime.h"
#include "vex_call.h"
#include "vex_shot_model.h"

namespace vextool {

namespace {

// Passes of the load loop per frame; a read always ends long before.
constexpr int kMaxLoadPasses = 100000;
// Frames a character model may take to load (its files stream from the
// disc and it is built on its own thread); one loads in a few.
constexpr int kMaxModelFrames = 600;

// The game's picture under an overlay: four bands of colour, drawn with
// depth writes at a depth nearer than the UI's far plane, so the overlay's
// background must reset the depth for the UI to show over it.
void DrawTestPicture(cNGCGraphicsMan& man) {
    man.PushViewport();
    man.PushView();
    man.PushDrawState();
    *man.CurrentDrawState() = sDrawState::s_defaultDrawState;
    man.SetViewportOrthographic(0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f, false, false);
    man.IdentityView();
    man.SetTexture(-1, 0);
    const uint32_t colours[4][3] = {{120, 20, 20}, {20, 120, 20}, {20, 20, 120}, {120, 120, 20}};
    for (int band = 0; band < 4; ++band) {
        const float left = 160.0f * static_cast<float>(band);
        const float xs[4] = {left, left + 160.0f, left, left + 160.0f};
        const float ys[4] = {0.0f, 0.0f, 480.0f, 480.0f};
        tVkVertex v[4];
        for (int i = 0; i < 4; ++i) {
            v[i].pos = t4Vector(xs[i], ys[i], 0.25f, 1.0f);
            v[i].uv[0] = v[i].uv[1] = v[i].uv[3] = 0.0f;
            v[i].uv[2] = 1.0f;
            v[i].colour[0] = colours[band][0];
            v[i].colour[1] = colours[band][1];
            v[i].colour[2] = colours[band][2];
            v[i].colour[3] = 128;
        }
        man.RenderTriStrip(4, v, false, false);
    }
    man.PopDrawState();
    man.PopView();
    man.PopViewport();
}

constexpr const char* kInputMapPath = "data/config/input1.cfg";
constexpr int kPlayers = 2;

// The two players' remotes as the application reads them: the pad cache
// sampled once a frame, the pads and the input objects over the disc's
// input map; the host's links answer the input objects.
class cShotInput final : public cVexHostLinks {
public:
    explicit cShotInput(cVexIntegration& host) : cVexHostLinks(host) {
        mCache = new cPadCache();
        mCache->init();
        PadCache = mCache;
        cDiscInputMapFiles files;
        mMap = LoadInputMapFile(files, kInputMapPath, {}).map.release();
        for (int i = 0; i < kPlayers; ++i) {
            mInputs[i] = new cInput(&mPads[i], mMap);
            mInputs[i]->mRemotePointerEnabled = true;
            mInputs[i]->mButtonsToUI = true;
        }
        SetUiHostLinks(this);
    }
    ~cShotInput() override {
        SetUiHostLinks(nullptr);
        for (cInput* input : mInputs) {
            delete input;
        }
        delete mMap;
        mCache->purge();
        PadCache = nullptr;
        delete mCache;
    }
    cShotInput(const cShotInput&) = delete;
    cShotInput& operator=(const cShotInput&) = delete;

    void Read() {
        mCache->cacheInput();
        if (mCache->nextInput()) {
            for (int i = 0; i < kPlayers; ++i) {
                mPads[i].update(mCache->numButtons(i), mCache->buttonValues(i));
            }
        }
    }
    cInput* GetInput(int32_t player) override {
        return player >= 0 && player < kPlayers ? mInputs[player] : nullptr;
    }

private:
    cPadCache* mCache = nullptr;
    cInputMap* mMap = nullptr;
    cInputPad mPads[kPlayers];
    cInput* mInputs[kPlayers] = {};
};

}  // namespace

bool ShootVexMovie(const VexShotOptions& options, host::video::Picture& picture,
                   std::string* error) {
    std::vector<ScriptCall> calls;
    for (const std::string& text : options.calls) {
        ScriptCall& call = calls.emplace_back();
        if (!ParseCall(text, call)) {
            if (error != nullptr) {
                *error = "malformed call " + text;
            }
            return false;
        }
    }
    if (!options.input.empty() && !host::input::LoadScript(options.input, error)) {
        if (error != nullptr) {
            *error = "--input " + options.input + ": " + *error;
        }
        return false;
    }
    host::disc::SetRoot(options.disc);
    host::MachineConfig config;
    config.watchdogSeconds = 0;
    config.trace = false;
    std::string failure;
    host::Run(config, [&options, &calls, &picture, &failure] {
        cNGCGraphicsMan* man = renderscene::StartGraphicsManager();
        THREAD_init();
        cVKFileSystem::InitFileSystem();
        man->SetTVDisplayFormat(options.tvFormat);
        man->SetScreenClearColour(tRGB{0.0f, 0.0f, 0.0f});
        {
            cLocalization localization;
            localization.SetLanguage(static_cast<eBELocale>(options.language), true);
            // Declared before the host, so that the host (and the model
            // slots it holds) goes first.
            cShotCharacters characters;
            const bool withModel = options.model != cShotCharacters::kNoModel;
            if (withModel && characters.Start(options.model, options.overlay, &failure)) {
                // The front end draws its dancer as the front-end module
                // does.
                man->mFrontEndActive = !options.overlay;
            }
            if (failure.empty()) {
                cVexFontInterface::Init();
                auto* host = new cVexIntegration(options.overlay);
                host->Initialize();
                cShotInput* input = options.input.empty() ? nullptr : new cShotInput(*host);
                VexLoadAnimation(options.movie.c_str(), "_level0");
                if (withModel && !characters.Choose(*host)) {
                    failure = "the host has no 3D control";
                }
                const auto runFrame = [&](int frame) {
                    const auto start = std::chrono::steady_clock::now();
                    while (!man->IsRenderReady()) {
                        VIWaitForRetrace();
                    }
                    if (input != nullptr) {
                        input->Read();
                    }
                    for (const ScriptCall& call : calls) {
                        if (call.frame == frame) {
                            char result[256] = {};
                            MakeCall(call, result, sizeof(result));
                        }
                    }
                    characters.Update();
                    host->Update(input != nullptr);
                    for (int pass = 0; host->RequiresLoadUpdate() && pass < kMaxLoadPasses;
                         ++pass) {
                        host->UpdateLoads();
                        HOSTPoll();
                    }
                    if (options.overlay) {
                        DrawTestPicture(*man);
                    }
                    host->Render(options.overlay);
                    man->DrawFrame();
                    host->CleanTextures();
                    if (options.frameSeconds != nullptr && frame >= 0) {
                        // Timed to the frame's last pixel: the next frame
                        // would otherwise wait for it.
                        while (!man->IsRenderIdle()) {
                            VIWaitForRetrace();
                        }
                        options.frameSeconds->push_back(
                            std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                                .count());
                    }
                };
                // The model streams in first; the movie's frames count from
                // the first one that shows it.
                if (withModel && failure.empty()) {
                    for (int wait = 0; wait < kMaxModelFrames && !characters.Shown(*host); ++wait) {
                        runFrame(-1);
                    }
                    if (!characters.Shown(*host)) {
                        failure = "the character never loaded";
                    }
                }
                for (int frame = 0; frame < options.frames && failure.empty(); ++frame) {
                    runFrame(frame);
                }
                picture = renderscene::ReadShownPicture(*man);
                delete input;
                host->DeInit();
                while (!host->IsDeInitComplete()) {
                    host->CleanTextures();
                }
                delete host;
                cVexFontInterface::Purge();
                man->mFrontEndActive = false;
            }
        }
        cVKFileSystem::CloseFileSystem();
        return 0;
    });
    host::disc::ResetHostSettings();
    host::input::ClearScript();
    if (!failure.empty()) {
        if (error != nullptr) {
            *error = failure;
        }
        return false;
    }
    return true;
}

int RunVexShot(const std::vector<std::string>& arguments, std::FILE*, std::FILE* err) {
    const char* usage =
        "usage: vex shot MOVIE OUT.png [--disc DIR] [--frames N] [--aspect 16:9] [--lang N] "
        "[--input FILE] [--overlay] [--model SLOT] [--call PATH.FUNCTION(ARGS)@FRAME]...\n";
    if (arguments.size() < 3) {
        std::fputs(usage, err);
        return 2;
    }
    VexShotOptions options;
    options.movie = arguments[1];
    const std::string output = arguments[2];
    for (size_t i = 3; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        const auto number = [&](int low, int high, int& out) {
            char* end = nullptr;
            const long value = std::strtol(arguments[i + 1].c_str(), &end, 10);
            if (end == arguments[i + 1].c_str() || *end != '\0' || value < low || value > high) {
                return false;
            }
            out = static_cast<int>(value);
            ++i;
            return true;
        };
        if (option == "--overlay") {
            options.overlay = true;
        } else if (option == "--input" && hasValue) {
            options.input = arguments[++i];
        } else if (option == "--call" && hasValue) {
            options.calls.push_back(arguments[++i]);
        } else if (option == "--disc" && hasValue) {
            options.disc = arguments[++i];
        } else if (option == "--frames" && hasValue && number(1, 10000, options.frames)) {
        } else if (option == "--lang" && hasValue && number(0, 5, options.language)) {
        } else if (option == "--model" && hasValue &&
                   number(cShotCharacters::kTrainer, kProfileSlotCount - 1, options.model)) {
        } else if (option == "--aspect" && hasValue &&
                   (arguments[i + 1] == "16:9" || arguments[i + 1] == "4:3")) {
            options.tvFormat = arguments[++i] == "16:9" ? 1 : 0;
        } else {
            std::fputs(usage, err);
            return 2;
        }
    }
    std::error_code status;
    if (!std::filesystem::is_directory(options.disc, status)) {
        std::fprintf(err, "vex shot: %s is not a disc folder\n", options.disc.c_str());
        return 1;
    }
    host::video::Picture picture;
    std::string why;
    if (!ShootVexMovie(options, picture, &why)) {
        std::fprintf(err, "vex shot: %s\n", why.c_str());
        return 1;
    }
    if (!host::video::WritePng(picture, output)) {
        std::fprintf(err, "vex shot: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}

}  // namespace vextool
