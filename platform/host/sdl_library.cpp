#include "host/sdl_library.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace host::sdl {
namespace {

// SDL 2's run-time name, whatever minor version is installed.
constexpr const char* kLibraryName = "libSDL2-2.0.so.0";

std::atomic<const Library*> gLoaded{nullptr};

std::string& Problem() {
    static std::string problem;
    return problem;
}

const Library* Open() {
    static Library library;
    void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        Problem() = std::string(kLibraryName) + " not loaded: " + (why != nullptr ? why : "?");
        return nullptr;
    }
    const char* missing = nullptr;
#define ENCORE_SDL_FIND(name)                                                             \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, "SDL_" #name)); \
    if (library.name == nullptr && missing == nullptr) {                                  \
        missing = "SDL_" #name;                                                           \
    }
    ENCORE_SDL_FUNCTIONS(ENCORE_SDL_FIND)
#undef ENCORE_SDL_FIND
    if (missing != nullptr) {
        Problem() = std::string(kLibraryName) + " lacks " + missing;
        return nullptr;
    }
    return &library;
}

}  // namespace

const Library* Load() {
    // Opened once, by the first caller; a library that could not be opened
    // is not tried again.
    static const Library* const library = Open();
    gLoaded.store(library, std::memory_order_release);
    return library;
}

const Library* Loaded() {
    return gLoaded.load(std::memory_order_acquire);
}

const Library& Api() {
    const Library* library = Load();
    if (library == nullptr) {
        // Only a window or device opened through the library gets here.
        std::abort();
    }
    return *library;
}

const char* Error() {
    const Library* library = Load();
    return library != nullptr ? library->GetError() : Problem().c_str();
}

bool InitSubSystem(Uint32 flags) {
    const Library* library = Load();
    return library != nullptr && library->InitSubSystem(flags) == 0;
}

bool WasInit(Uint32 flags) {
    const Library* library = Load();
    return library != nullptr && library->WasInit(flags) == flags;
}

}  // namespace host::sdl
