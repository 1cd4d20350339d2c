#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "host/sdl_library.h"

namespace {

bool SdlMapped() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find("libSDL2") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// This program links the host's core without SDL: nothing maps SDL until a
// device asks for it, and then every function the host calls is found.
TEST(SdlLibrary, LoadsOnlyWhenFirstAskedForAndFindsEveryFunction) {
    EXPECT_FALSE(SdlMapped()) << "SDL mapped before anything asked for it";
    EXPECT_EQ(host::sdl::Loaded(), nullptr);
    EXPECT_FALSE(SdlMapped()) << "Loaded() must not load it";

    const host::sdl::Library* library = host::sdl::Load();
    ASSERT_NE(library, nullptr) << host::sdl::Error();
    EXPECT_TRUE(SdlMapped());
    EXPECT_EQ(host::sdl::Loaded(), library);
    EXPECT_EQ(host::sdl::Load(), library) << "loaded once";
#define EXPECT_FOUND(name) EXPECT_NE(library->name, nullptr) << "SDL_" #name;
    ENCORE_SDL_FUNCTIONS(EXPECT_FOUND)
#undef EXPECT_FOUND
    // A subsystem nobody started reads as not started; the library answers.
    EXPECT_FALSE(host::sdl::WasInit(SDL_INIT_GAMECONTROLLER));
    EXPECT_EQ(library->WasInit(SDL_INIT_GAMECONTROLLER), 0u);
}

}  // namespace
