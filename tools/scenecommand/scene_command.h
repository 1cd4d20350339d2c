#pragma once

// The shared shape of the encore-tool commands that draw named fixed scenes
// into PNG files:
//   COMMAND --list         prints the name and a line about every scene
//   COMMAND NAME OUT.png   draws scene NAME and writes it as a PNG file
// Exit codes: 0 done, 1 an unknown scene or a file that cannot be written,
// 2 bad usage. A scene type has `name` and `summary` C strings.

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/video.h"

namespace scenecommand {

// nullptr when no scene has that name.
template <class Scene>
const Scene* FindScene(std::span<const Scene> scenes, std::string_view name) {
    for (const Scene& scene : scenes) {
        if (name == scene.name) {
            return &scene;
        }
    }
    return nullptr;
}

// `render` draws one scene and returns its picture.
template <class Scene, class Render>
int RunSceneCommand(const char* command, std::span<const Scene> scenes, Render render,
                    const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    auto usage = [command, err] {
        std::fprintf(err, "usage: %s --list\n       %s NAME OUT.png\n", command, command);
        return 2;
    };
    if (!arguments.empty() && arguments[0] == "--list") {
        if (arguments.size() != 1) {
            return usage();
        }
        for (const Scene& scene : scenes) {
            std::fprintf(out, "%-16s %s\n", scene.name, scene.summary);
        }
        return 0;
    }
    if (arguments.size() != 2) {
        return usage();
    }
    const Scene* scene = FindScene(scenes, arguments[0]);
    if (scene == nullptr) {
        std::fprintf(err, "%s: no scene named \"%s\" (%s --list shows them)\n", command,
                     arguments[0].c_str(), command);
        return 1;
    }
    const host::video::Picture picture = render(*scene);
    if (!host::video::WritePng(picture, arguments[1])) {
        std::fprintf(err, "%s: cannot write %s\n", command, arguments[1].c_str());
        return 1;
    }
    return 0;
}

}  // namespace scenecommand
