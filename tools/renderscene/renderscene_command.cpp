#include "renderscene_command.h"

#include "render_scenes.h"
#include "scene_command.h"

namespace renderscene {

int RunRenderSceneCommand(const std::vector<std::string>& arguments, std::FILE* out,
                          std::FILE* err) {
    return scenecommand::RunSceneCommand("renderscene", Scenes(), &RenderScene, arguments, out,
                                         err);
}

}  // namespace renderscene
