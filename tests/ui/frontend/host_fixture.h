#pragma once

// Fixtures of the UI host tests: a machine with the graphics manager, the
// thread library and the engine file layer over a test disc folder, movie
// packages and loose movie files written onto that disc, and a host started
// as the front end starts it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_folder_test.h"
#include "vex_movie_writer.h"

class cVexIntegration;

namespace hosttest {

// Where the movie NAME (as movies name it) lives on the disc.
std::filesystem::path MoviePath(const std::string& name);

class HostDiscTest : public support::TempFolderTest {
protected:
    HostDiscTest() : support::TempFolderTest("encore-uihost") {}

    // Boots a machine over the disc folder and runs `body` on its main
    // thread with the graphics manager and the file layer started.
    void RunOnDisc(const std::function<void()>& body, int tvFormat = 0);

    void WriteDiscFile(const std::filesystem::path& relative, const std::vector<uint8_t>& bytes);
    // The package of movie `name`: the ".vex" Zindle-packed, the other
    // members stored (members whose bytes are empty are left out).
    void WritePackage(const std::string& name, const vexmovie::Images& images);
    // The four loose files (".gsh" only when there are textures).
    void WriteLooseFiles(const std::string& name, const vexmovie::Images& images);
    // The disc's font archive, written from the content's font recipes.
    void WriteFontArchive();
};

// A host in normal mode, initialised, with the font archive read; deleted
// (after its textures are released) by the destructor.
struct RunningHost {
    explicit RunningHost(bool overlay = false);
    ~RunningHost();
    RunningHost(const RunningHost&) = delete;
    RunningHost& operator=(const RunningHost&) = delete;

    // Update and load steps until the load list is empty.
    void CompleteLoads();
    // One whole frame: update, loads, render, draw, release step.
    void Frame(bool overlayBackground = false);

    cVexIntegration* host = nullptr;
};

// Waits until the renderer takes a frame, then draws the queued one.
void DrawFrameWhenReady();

// A movie with shapes 1..count, each a 10 × 10 square of its own colour.
vexmovie::Movie SquaresMovie(int count);
vexmovie::Images Write(const vexmovie::Movie& movie);

}  // namespace hosttest
