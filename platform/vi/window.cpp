// The optional SDL2 window that shows the screen at every retrace.

#include "host/sdl_library.h"

#include <cstdio>
#include <functional>
#include <utility>

#include "host/frame_times.h"
#include "host/machine.h"
#include "host/video.h"

namespace host::video {

namespace {

constexpr SDL_Scancode kReportKey = SDL_SCANCODE_F3;

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    std::function<void()> reportKeyAction;

    ~Window() {
        // Nothing was opened when SDL was never loaded (only the report
        // key's action was set).
        const host::sdl::Library* sdl = host::sdl::Loaded();
        if (sdl == nullptr) {
            return;
        }
        if (texture)
            sdl->DestroyTexture(texture);
        if (renderer)
            sdl->DestroyRenderer(renderer);
        if (window)
            sdl->DestroyWindow(window);
        sdl->QuitSubSystem(SDL_INIT_VIDEO);
    }
};

void Present(Window& window) {
    frame_times::Scope measured(frame_times::kPresent);
    const Picture picture = CapturePicture();
    if (window.texture == nullptr || picture.width != window.width ||
        picture.height != window.height) {
        if (window.texture)
            host::sdl::Api().DestroyTexture(window.texture);
        window.texture = host::sdl::Api().CreateTexture(window.renderer, SDL_PIXELFORMAT_RGB24,
                                                        SDL_TEXTUREACCESS_STREAMING, picture.width,
                                                        picture.height);
        window.width = picture.width;
        window.height = picture.height;
    }
    if (window.texture == nullptr) {
        return;
    }
    host::sdl::Api().UpdateTexture(window.texture, nullptr, picture.rgb.data(), picture.width * 3);
    host::sdl::Api().RenderClear(window.renderer);
    host::sdl::Api().RenderCopy(window.renderer, window.texture, nullptr, nullptr);
    host::sdl::Api().RenderPresent(window.renderer);

    SDL_Event event;
    while (host::sdl::Api().PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            EndRun(kExitOk);
        } else if (event.type == SDL_KEYDOWN && event.key.repeat == 0 &&
                   event.key.keysym.scancode == kReportKey && window.reportKeyAction) {
            window.reportKeyAction();
        }
    }
}

}  // namespace

bool OpenWindow(const std::string& title, int scale) {
    if (!host::sdl::InitSubSystem(SDL_INIT_VIDEO)) {
        std::fprintf(stderr, "host: no window: %s\n", host::sdl::Error());
        return false;
    }
    Window& window = State<Window>();
    window.window =
        host::sdl::Api().CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      640 * scale, 480 * scale, SDL_WINDOW_RESIZABLE);
    if (window.window == nullptr) {
        std::fprintf(stderr, "host: no window: %s\n", host::sdl::Error());
        return false;
    }
    window.renderer = host::sdl::Api().CreateRenderer(window.window, -1, 0);
    if (window.renderer == nullptr) {
        std::fprintf(stderr, "host: no window renderer: %s\n", host::sdl::Error());
        return false;
    }
    AddRetraceListener([](uint32_t) { Present(State<Window>()); });
    return true;
}

void SetReportKeyAction(std::function<void()> action) {
    State<Window>().reportKeyAction = std::move(action);
}

}  // namespace host::video
