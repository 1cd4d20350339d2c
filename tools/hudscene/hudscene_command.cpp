#include "hudscene_command.h"

#include <filesystem>

#include "hud_scenes.h"
#include "scene_command.h"

namespace hudscene {

int RunHudSceneCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    std::vector<std::string> rest = arguments;
    std::string disc = "build/disc";
    if (rest.size() >= 2 && rest[0] == "--disc") {
        disc = rest[1];
        rest.erase(rest.begin(), rest.begin() + 2);
    }
    const bool listing = !rest.empty() && rest[0] == "--list";
    if (!listing && rest.size() == 2) {
        const std::filesystem::path root(disc);
        std::error_code status;
        for (const char* file :
             {"data/textures/hud.big", "data/fonts/_VandelText.gfn", "data/fonts/_VandelHud.gfn"}) {
            if (!std::filesystem::is_regular_file(root / file, status)) {
                std::fprintf(err, "hudscene: %s has no %s (make disc writes it)\n", disc.c_str(),
                             file);
                return 1;
            }
        }
    }
    return scenecommand::RunSceneCommand(
        "hudscene", Scenes(), [&disc](const Scene& scene) { return RenderHudScene(scene, disc); },
        rest, out, err);
}

}  // namespace hudscene
