/*
 * Builds small test discs and runs a test body on a started engine. ShapeFile() makes pictures,
 * Archive() packs files in memory and WriteDisc() puts them below a folder; RunScreens() then
 * starts the engine over that folder and calls the body. Inside the body, NextFrame() moves the
 * retrace and the remotes' samples on. RunScreens() and NextFrame() share the global PadCache,
 * which RunScreens() sets before the body and clears after it.
 */
#include "screens_fixture.h"

#include <gtest/gtest.h>

#include <fstream>

#include "big_writer.h"
#include "dance/pad/PadCache.h"
#include "host/input.h"
#include "host/settings.h"
#include "render/ngc_graphics_man.h"
#include "rvl/sc.h"
#include "rvl/vi.h"
#include "shape_recipe.h"
#include "shell/cHomeButton.h"
#include "support/engine/engine_machine.h"

namespace screens_test {

std::vector<uint8_t> ShapeFile(int width, int height, const char* type) {
    const std::string recipe = "shape pic " + std::to_string(width) + " " + std::to_string(height) +
                               " " + type + "\nfill 80C0FF\nend\n";
    std::vector<uint8_t> file;
    std::string error;
    // EXPECT rather than ASSERT, as the bare return in ASSERT does not compile in a function with
    // a result.
    EXPECT_TRUE(shapetool::BuildShapeFile(recipe, ".", &file, &error)) << error;
    return file;
}

std::vector<uint8_t> Archive(const std::vector<DiscFile>& members) {
    std::vector<bigtool::Member> list;
    for (const DiscFile& file : members) {
        list.push_back(bigtool::Member{file.path, file.bytes, false});
    }
    bigtool::Archive archive;
    std::string error;
    EXPECT_TRUE(bigtool::WriteArchive(list, bigtool::WriteOptions{}, archive, &error)) << error;
    return archive.bytes;
}

void WriteDisc(const std::filesystem::path& root, const std::vector<DiscFile>& files) {
    for (const DiscFile& file : files) {
        const std::filesystem::path path = root / file.path;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.bytes.data()),
                  static_cast<std::streamsize>(file.bytes.size()));
    }
}

void RunScreens(const std::filesystem::path& root, const std::string& script, uint8_t language,
                bool wide, const std::function<void(tTestApp&)>& body) {
    std::string error;
    ASSERT_TRUE(host::input::LoadScriptText(script, &error)) << error;
    host::settings::SetLanguage(language);
    host::settings::SetAspectRatio(wide ? SC_ASPECT_RATIO_16x9 : SC_ASPECT_RATIO_4x3);
    const int code = support::RunWithEngineFiles(root.string(), [&body] {
        VIInit();
        GrMan = cNGCGraphicsMan::construct();
        GrMan->Init();
        auto* cache = new cPadCache();
        cache->init();
        PadCache = cache;
        {
            // The application ends with this scope, before the pad cache is withdrawn and deleted.
            tTestApp app;
            body(app);
        }
        PadCache = nullptr;
        delete cache;
        GrMan = nullptr;
    });
    EXPECT_EQ(code, 0);
    // Cleared so that the next run does not inherit this script, language or aspect ratio.
    host::input::ClearScript();
    host::settings::ResetHostSettings();
}

void NextFrame() {
    VIWaitForRetrace();
    // Without a pad cache this only waits for the retrace.
    if (PadCache != nullptr) {
        PadCache->cacheInput();
        PadCache->nextInput();
    }
}

}  // namespace screens_test
