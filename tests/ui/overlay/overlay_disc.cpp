#include "overlay_disc.h"

#include "content_packers.h"
#include "core/files/VKFileSystem.h"
#include "core/system/system_thread.h"
#include "host/disc.h"
#include "host/machine.h"
#include "locale_writer.h"
#include "render/ngc_graphics_man.h"
#include "render_scenes.h"
#include "ui/frontend/Localization.h"
#include "ui/host/cVexFontInterface.h"
#include "vex_commands.h"

namespace overlaytest {

namespace fs = std::filesystem;

bool WriteDisc(const fs::path& root, std::string* why) {
    const fs::path content(ENCORE_CONTENT_DIR);
    if (!mkdisc::PackArchiveFolder(content / "data/fonts/fefonts.viv",
                                   root / "data/fonts/fefonts.viv", why)) {
        return false;
    }
    int written = 0;
    if (!localewriter::WriteLocaleFiles(content, root, &written, why)) {
        return false;
    }
    const fs::path flash = content / "data/fe/flash";
    const std::vector<std::string> includes{(content / "ui/lib").string()};
    for (const auto& entry : fs::recursive_directory_iterator(flash)) {
        if (entry.path().extension() != ".vexs") {
            continue;
        }
        fs::path out = root / "data/fe/flash" / fs::relative(entry.path(), flash);
        out.replace_extension(".big");
        fs::create_directories(out.parent_path());
        if (!vextool::AssembleFile(entry.path().string(), out.string(), includes, why)) {
            return false;
        }
    }
    return true;
}

bool RunOnDisc(const fs::path& root, const std::function<void()>& body) {
    host::disc::SetRoot(root.string());
    host::MachineConfig config;
    config.watchdogSeconds = 0;
    config.trace = false;
    const int code = host::Run(config, [&body] {
        renderscene::StartGraphicsManager();
        THREAD_init();
        cVKFileSystem::InitFileSystem();
        {
            cLocalization localization;
            localization.SetLanguage(eBELocale{0}, true);
            cVexFontInterface::Init();
            body();
            cVexFontInterface::Purge();
        }
        cVKFileSystem::CloseFileSystem();
        GrMan = nullptr;
        return 0;
    });
    host::disc::ResetHostSettings();
    return code == 0;
}

}  // namespace overlaytest
