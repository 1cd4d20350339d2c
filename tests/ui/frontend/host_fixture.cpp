/*
 * Sets up and tears down everything the UI host tests run on: a disc folder filled with movie
 * files, a machine booted over it, and a host inside that machine. Test files are written to the
 * disc folder as plain host files, normally before RunOnDisc; a RunningHost belongs inside the
 * body, after the graphics manager and file layer have started. Loads and texture releases advance
 * only when the host is stepped, so CompleteLoads and Frame drive those steps in order.
 * SquaresMovie and Write supply small movie images to put on the disc.
 */
#include "host_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "big_writer.h"
#include "content_packers.h"
#include "core/files/VKFileSystem.h"
#include "core/system/system_thread.h"
#include "host/disc.h"
#include "host/machine.h"
#include "render/ngc_graphics_man.h"
#include "render_scenes.h"
#include "rvl/os.h"
#include "rvl/vi.h"
#include "support/machine.h"
#include "ui/host/cVexFontInterface.h"
#include "ui/host/cVexIntegration.h"
#include "ui/vex/VexImageLayout.h"

namespace hosttest {

namespace fs = std::filesystem;

fs::path MoviePath(const std::string& name) {
    return fs::path("data/fe/flash/qox") / name;
}

void HostDiscTest::RunOnDisc(const std::function<void()>& body, int tvFormat) {
    host::disc::SetRoot(mFolder.string());
    host::MachineConfig config;
    config.watchdogSeconds = 0;
    config.trace = false;
    const int code = host::Run(config, [&body, tvFormat] {
        cNGCGraphicsMan* man = renderscene::StartGraphicsManager();
        THREAD_init();
        cVKFileSystem::InitFileSystem();
        man->SetTVDisplayFormat(tvFormat);
        body();
        // Teardown runs inside the machine, after the body and with the graphics manager still
        // set: fonts go first, then the file layer, and GrMan is cleared last. A RunningHost local
        // to the body is already destroyed by now.
        cVexFontInterface::Purge();
        cVKFileSystem::CloseFileSystem();
        GrMan = nullptr;
        return 0;
    });
    host::disc::ResetHostSettings();
    EXPECT_EQ(code, 0);
}

void HostDiscTest::WriteDiscFile(const fs::path& relative, const std::vector<uint8_t>& bytes) {
    const fs::path path = mFolder / relative;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A fatal assertion returns from this helper only; the calling test carries on unless it
    // checks for the failure itself.
    ASSERT_TRUE(static_cast<bool>(out)) << path;
}

void HostDiscTest::WritePackage(const std::string& name, const vexmovie::Images& images) {
    // Members carry the last part of the name only: "tests/squares" becomes
    // data/fe/flash/qox/tests/squares.big holding "squares.vex", "squares.const" and so on.
    const std::string shortName = fs::path(name).filename().string();
    std::vector<bigtool::Member> members;
    const auto add = [&](const char* extension, const std::vector<uint8_t>& data, bool pack) {
        if (!data.empty()) {
            members.push_back({shortName + extension, data, pack});
        }
    };
    add(".vex", images.vex, true);
    add(".const", images.constants, false);
    add(".geo", images.geometry, false);
    add(".gsh", images.textures, false);
    bigtool::Archive archive;
    std::string error;
    ASSERT_TRUE(bigtool::WriteArchive(members, bigtool::WriteOptions(), archive, &error)) << error;
    WriteDiscFile(MoviePath(name + ".big"), archive.bytes);
}

void HostDiscTest::WriteLooseFiles(const std::string& name, const vexmovie::Images& images) {
    WriteDiscFile(MoviePath(name + ".vex"), images.vex);
    WriteDiscFile(MoviePath(name + ".const"), images.constants);
    WriteDiscFile(MoviePath(name + ".geo"), images.geometry);
    if (!images.textures.empty()) {
        WriteDiscFile(MoviePath(name + ".gsh"), images.textures);
    }
}

void HostDiscTest::WriteFontArchive() {
    std::string why;
    ASSERT_TRUE(mkdisc::PackArchiveFolder(fs::path(ENCORE_CONTENT_DIR) / "data/fonts/fefonts.viv",
                                          mFolder / "data/fonts/fefonts.viv", &why))
        << why;
}

RunningHost::RunningHost(bool overlay) {
    cVexFontInterface::Init();
    host = new cVexIntegration(overlay);
    host->Initialize();
}

// Texture release takes two CleanTextures steps, one to age what was freed and one to let it go.
// The limit of four keeps a release that never completes from hanging the test run.
RunningHost::~RunningHost() {
    host->DeInit();
    for (int i = 0; i < 4 && !host->IsDeInitComplete(); ++i) {
        host->CleanTextures();
    }
    delete host;
}

void RunningHost::CompleteLoads() {
    // A millisecond of virtual time a pass: a drive that reports an error
    // is waited for in steps of 100 ms.
    for (int pass = 0; host->RequiresLoadUpdate() && pass < 20000; ++pass) {
        host->UpdateLoads();
        // The cap of 20000 passes is about 20 seconds of virtual time. Reaching it is silent, so a
        // test that depends on the loads must check the load list itself.
        OSSleepMilliseconds(1);
    }
}

void DrawFrameWhenReady() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    while (!man.IsRenderReady()) {
        VIWaitForRetrace();
    }
    man.DrawFrame();
}

void RunningHost::Frame(bool overlayBackground) {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    while (!man.IsRenderReady()) {
        VIWaitForRetrace();
    }
    // Loads asked for by this update are finished before rendering, so a movie can appear in the
    // frame that requested it. The release step follows DrawFrame, after the queued draws have
    // been handed over.
    host->Update(false);
    CompleteLoads();
    host->Render(overlayBackground);
    man.DrawFrame();
    host->CleanTextures();
}

vexmovie::Movie SquaresMovie(int count) {
    vexmovie::Movie movie;
    // Character 0 is the movie itself, so ids 1 to count match their indices and the vector needs
    // one extra place.
    movie.characters.resize(size_t(count + 1));
    movie.characters[0].kind = kVexCharacterMovie;
    movie.characters[0].frames.resize(1);
    for (int i = 1; i <= count; ++i) {
        vexmovie::Character& shape = movie.characters[size_t(i)];
        shape.kind = kVexCharacterShape;
        shape.bounds = {0, 0, 10, 10};
        vexmovie::GeometryElement fill;
        // The alpha byte is forced to FF whatever the product gives: square 1 is FF102030, square
        // 2 is FF204060.
        fill.colour = 0xFF000000u | uint32_t(i * 0x102030);
        // Coordinate pairs in strip order: (0,0), (10,0), (0,10), (10,10). Two triangles share the
        // diagonal and cover the square.
        fill.strips.push_back({0, 0, 10, 0, 0, 10, 10, 10});
        shape.geometry.push_back(fill);
    }
    return movie;
}

vexmovie::Images Write(const vexmovie::Movie& movie) {
    vexmovie::Images images;
    std::string error;
    // A failed write is reported without stopping, and whatever `images` then holds is still
    // returned.
    EXPECT_TRUE(vexmovie::Write(movie, images, &error)) << error;
    return images;
}

}  // namespace hosttest
