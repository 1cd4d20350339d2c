#include "renderscene_command.h"

#include "host/video.h"
#include "render_scenes.h"

namespace renderscene {

namespace {

int Usage(std::FILE* err) {
    std::fprintf(err,
                 "usage: renderscene --list\n"
                 "       renderscene NAME OUT.png\n");
    return 2;
}

}  // namespace

int RunRenderSceneCommand(const std::vector<std::string>& arguments, std::FILE* out,
                          std::FILE* err) {
    if (!arguments.empty() && arguments[0] == "--list") {
        if (arguments.size() != 1) {
            return Usage(err);
        }
        for (const Scene& scene : Scenes()) {
            std::fprintf(out, "%-16s %s\n", scene.name, scene.summary);
        }
        return 0;
    }
    if (arguments.size() != 2) {
        return Usage(err);
    }
    const Scene* scene = FindScene(arguments[0]);
    if (scene == nullptr) {
        std::fprintf(err, "renderscene: no scene named \"%s\" (renderscene --list shows them)\n",
                     arguments[0].c_str());
        return 1;
    }
    const host::video::Picture picture = RenderScene(*scene);
    if (!host::video::WritePng(picture, arguments[1])) {
        std::fprintf(err, "renderscene: cannot write %s\n", arguments[1].c_str());
        return 1;
    }
    return 0;
}

}  // namespace renderscene
