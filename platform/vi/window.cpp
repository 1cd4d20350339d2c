// The optional SDL2 window that shows the screen at every retrace.

#include <SDL.h>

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
        if (texture)
            SDL_DestroyTexture(texture);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

void Present(Window& window) {
    frame_times::Scope measured(frame_times::kPresent);
    const Picture picture = CapturePicture();
    if (window.texture == nullptr || picture.width != window.width ||
        picture.height != window.height) {
        if (window.texture)
            SDL_DestroyTexture(window.texture);
        window.texture =
            SDL_CreateTexture(window.renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                              picture.width, picture.height);
        window.width = picture.width;
        window.height = picture.height;
    }
    if (window.texture == nullptr) {
        return;
    }
    SDL_UpdateTexture(window.texture, nullptr, picture.rgb.data(), picture.width * 3);
    SDL_RenderClear(window.renderer);
    SDL_RenderCopy(window.renderer, window.texture, nullptr, nullptr);
    SDL_RenderPresent(window.renderer);

    SDL_Event event;
    while (SDL_PollEvent(&event)) {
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
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "host: no window: %s\n", SDL_GetError());
        return false;
    }
    Window& window = State<Window>();
    window.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     640 * scale, 480 * scale, SDL_WINDOW_RESIZABLE);
    if (window.window == nullptr) {
        std::fprintf(stderr, "host: no window: %s\n", SDL_GetError());
        return false;
    }
    window.renderer = SDL_CreateRenderer(window.window, -1, 0);
    if (window.renderer == nullptr) {
        std::fprintf(stderr, "host: no window renderer: %s\n", SDL_GetError());
        return false;
    }
    AddRetraceListener([](uint32_t) { Present(State<Window>()); });
    return true;
}

void SetReportKeyAction(std::function<void()> action) {
    State<Window>().reportKeyAction = std::move(action);
}

}  // namespace host::video
