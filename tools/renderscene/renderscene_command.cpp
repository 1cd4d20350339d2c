#include "renderscene_command.h"

#include <string_view>

#include "host/host_file.h"
#include "menu_scenes.h"
#include "render_scenes.h"
#include "scene_command.h"

namespace renderscene {

int RunRenderSceneCommand(const std::vector<std::string>& arguments, std::FILE* out,
                          std::FILE* err) {
    // "--keys FILE" before the scene's name: a key script the menu scenes
    // tap after their own.
    if (arguments.size() >= 2 && arguments[0] == "--keys") {
        const std::vector<std::string> rest(arguments.begin() + 2, arguments.end());
        if (rest.size() != 2 || std::string_view(rest[0]).substr(0, 5) != "menu-") {
            std::fprintf(err,
                         "renderscene: --keys FILE goes before a menu scene's name and "
                         "OUT.png\n");
            return 2;
        }
        // A key script is a few lines; a file beyond this is not one.
        constexpr uint64_t kLargestScript = 1 << 20;
        std::string text;
        std::string error;
        if (!host::ReadHostFile(arguments[1], text, &error, kLargestScript)) {
            std::fprintf(err, "renderscene: --keys %s: %s\n", arguments[1].c_str(), error.c_str());
            return 2;
        }
        std::vector<int> taps;
        if (!ParseMenuKeys(text, &taps, &error)) {
            std::fprintf(err, "renderscene: --keys %s: %s\n", arguments[1].c_str(), error.c_str());
            return 2;
        }
        SetMenuSceneKeys(std::move(taps));
        const int code =
            scenecommand::RunSceneCommand("renderscene", Scenes(), &RenderScene, rest, out, err);
        SetMenuSceneKeys({});
        return code;
    }
    return scenecommand::RunSceneCommand("renderscene", Scenes(), &RenderScene, arguments, out,
                                         err);
}

}  // namespace renderscene
