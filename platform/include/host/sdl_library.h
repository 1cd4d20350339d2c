#pragma once

// SDL, loaded when first asked for. Only the window, the audio device, the
// game pads and the microphone use it, so programs that open none of them
// (the headless game, the content tools) never map SDL and the window,
// sound-server and input libraries it brings.

#include <SDL.h>

namespace host::sdl {

// Every SDL function the host calls, by its name without the SDL_ prefix.
#define ENCORE_SDL_FUNCTIONS(X)        \
    X(AddEventWatch)                   \
    X(ClearQueuedAudio)                \
    X(CloseAudioDevice)                \
    X(CreateRenderer)                  \
    X(CreateTexture)                   \
    X(CreateWindow)                    \
    X(Delay)                           \
    X(DequeueAudio)                    \
    X(DestroyRenderer)                 \
    X(DestroyTexture)                  \
    X(DestroyWindow)                   \
    X(GameControllerClose)             \
    X(GameControllerGetJoystick)       \
    X(GameControllerGetSensorDataRate) \
    X(GameControllerHasRumble)         \
    X(GameControllerHasSensor)         \
    X(GameControllerName)              \
    X(GameControllerOpen)              \
    X(GameControllerRumble)            \
    X(GameControllerSetSensorEnabled)  \
    X(GetError)                        \
    X(GetQueuedAudioSize)              \
    X(GetTicks)                        \
    X(GetWindowFromID)                 \
    X(GetWindowSize)                   \
    X(InitSubSystem)                   \
    X(IsGameController)                \
    X(JoystickGetDeviceInstanceID)     \
    X(JoystickInstanceID)              \
    X(NumJoysticks)                    \
    X(OpenAudioDevice)                 \
    X(PauseAudioDevice)                \
    X(PollEvent)                       \
    X(QueueAudio)                      \
    X(QuitSubSystem)                   \
    X(RenderClear)                     \
    X(RenderCopy)                      \
    X(RenderPresent)                   \
    X(UpdateTexture)                   \
    X(WasInit)

struct Library {
#define ENCORE_SDL_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
    ENCORE_SDL_FUNCTIONS(ENCORE_SDL_MEMBER)
#undef ENCORE_SDL_MEMBER
};

// The library, loaded by the first call; null when it or one of its
// functions cannot be found (Error() says why; the caller reports it with
// what goes on without the device).
const Library* Load();

// The library if an earlier Load() found it, else null; never loads it
// (for closing what may not have been opened).
const Library* Loaded();

// The loaded library, for calls on a window or device opened through it
// (so Load() answered it before).
const Library& Api();

// Why Load() failed, or SDL's own last error once it is loaded.
const char* Error();

// Loads the library and starts `flags`' subsystems: false when either fails
// (Error() says why).
bool InitSubSystem(Uint32 flags);

// True when the library is loaded and `flags`' subsystems are started.
bool WasInit(Uint32 flags);

}  // namespace host::sdl
