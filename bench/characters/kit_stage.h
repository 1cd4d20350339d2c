#pragma once

// The stage the character benchmarks share: copies of the demo disc's Kit
// (85 bones), built from her figure as mkdisc builds her archive.

#include <memory>
#include <string>
#include <vector>

#include "characters/model/AnimModel.h"
#include "figure_archives.h"

namespace benchkit {

// `count` compiled models sharing Kit's loaded parts; false when the figure
// does not build.
inline bool BuildKits(int count, std::vector<std::unique_ptr<tMdfPart>>& parts,
                      std::vector<std::unique_ptr<cAnimModel>>& models) {
    mdfgen::Figure figure;
    if (!mdfgen::ReadFigure(std::string(ENCORE_SOURCE_DIR) + "/content/char/kit/figure.txt", figure,
                            nullptr) ||
        !mdfgen::LoadFigureParts(figure, parts)) {
        return false;
    }
    for (int c = 0; c < count; ++c) {
        auto model = std::make_unique<cAnimModel>();
        model->init(static_cast<int>(parts.size()) + 1);
        for (auto& part : parts) {
            model->addModelPart(0, &part->header, 0.0f, 0);
        }
        if (!model->compile({}, nullptr, true)) {
            return false;
        }
        models.push_back(std::move(model));
    }
    return true;
}

}  // namespace benchkit
