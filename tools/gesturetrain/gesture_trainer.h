#pragma once

// The trainer of a style's gesture classifier: from a recipe it cuts the
// training windows of the synthetic performances, turns each into the
// game's own feature vector, trains the main C-SVC model over every label and
// a sine and a cosine epsilon-SVR model per groovy label with libsvm, and
// writes the classifier archive (info.txt and the models in the game's
// format). The held-out evaluation seeds are never read here.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dance/gesture/Classifier.h"
#include "gesture_recipe.h"
#include "libsvm_bridge.h"

namespace gesturetrain {

// The feature settings a recipe gives "info.txt".
ClassifierSettings SettingsOf(const gesturegen::Recipe& recipe);
std::string InfoText(const gesturegen::Recipe& recipe);
// The game's feature vector of a window (numSamples x 6 values, oldest first).
std::vector<float> Features(const ClassifierSettings& settings, const std::vector<float>& window);

struct ArchiveMember {
    std::string name;
    std::vector<uint8_t> data;
};

// The main C-SVC model over the recipe's training windows (null when libsvm
// refuses the problem): the float model the archive's main model is
// converted from.
std::unique_ptr<LibsvmModel> TrainMainModel(const gesturegen::Recipe& recipe);

// The archive members: "info.txt", the main model and the split models.
// False with a reason when libsvm refuses the problem.
bool TrainMembers(const gesturegen::Recipe& recipe, std::vector<ArchiveMember>* members,
                  std::string* error);
// The members packed as a BIG archive.
bool TrainArchive(const gesturegen::Recipe& recipe, std::vector<uint8_t>* archive,
                  std::string* error);
// Packs members (for models trained elsewhere, such as the comparison's).
bool PackArchive(const std::vector<ArchiveMember>& members, std::vector<uint8_t>* archive,
                 std::string* error);
// A model's two members under `name` (name + ".header", name + ".sv").
void AddModel(const std::string& name, const ModelFiles& files,
              std::vector<ArchiveMember>* members);

}  // namespace gesturetrain
