#include "gxscene_command.h"

#include "scene_command.h"
#include "scene_list.h"

namespace gxscene {

int RunGxSceneCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    return scenecommand::RunSceneCommand("gxscene", Scenes(), &RenderScene, arguments, out, err);
}

}  // namespace gxscene
