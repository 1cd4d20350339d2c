/*
 * Turns a recipe into the bytes of a classifier archive. TrainMembers collects the members in
 * order: the settings as text, the main model that tells the labels apart, then a sine and a
 * cosine model for each label whose position is tracked. PackArchive writes them into one archive,
 * and TrainArchive chains the two. Every model is trained on rows from Features, which lays a
 * window out as the game's worker does, so the settings used here and those stored in the archive
 * must agree.
 */
#include "gesture_trainer.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "bigtool/big_writer.h"

namespace gesturetrain {

// Must carry the same values as InfoText writes; a setting added to one and not the other would
// make training and recognition see different features.
ClassifierSettings SettingsOf(const gesturegen::Recipe& recipe) {
    ClassifierSettings settings;
    settings.numCoords = recipe.numCoords;
    settings.numSamples = recipe.numSamples;
    settings.decimate = recipe.decimate;
    settings.downscale = recipe.downscale;
    settings.splitMoveLimit = recipe.splitMoveLimit;
    return settings;
}

std::string InfoText(const gesturegen::Recipe& recipe) {
    char downscale[32];
    // Nine significant digits bring a float back exactly. std::to_string keeps six decimals and
    // would turn 0.00390625 into 0.003906.
    std::snprintf(downscale, sizeof downscale, "%.9g", static_cast<double>(recipe.downscale));
    return "numCoords " + std::to_string(recipe.numCoords) + "\nnumSamples " +
           std::to_string(recipe.numSamples) + "\ndecimate " + std::to_string(recipe.decimate) +
           "\ndownscale " + downscale + "\nsplitMoveLimit " +
           std::to_string(recipe.splitMoveLimit) + "\n";
}

// The window must hold at least numSamples samples of six values each, even when numCoords uses
// fewer of them.
std::vector<float> Features(const ClassifierSettings& settings, const std::vector<float>& window) {
    // The window as the worker holds it: one ring per coordinate, the oldest
    // sample first.
    const int samples = settings.numSamples;
    std::vector<std::vector<float>> rings(static_cast<size_t>(settings.numCoords),
                                          std::vector<float>(static_cast<size_t>(samples)));
    const float* pointers[ClassifierSettings::kMaxCoords] = {};
    for (int c = 0; c < settings.numCoords; ++c) {
        for (int j = 0; j < samples; ++j) {
            // The window is interleaved by sample and the rings by coordinate: sample 10 of
            // coordinate 2 is at 10 * 6 + 2 = 62.
            rings[static_cast<size_t>(c)][static_cast<size_t>(j)] =
                window[static_cast<size_t>(j * gesturegen::kValues + c)];
        }
        pointers[c] = rings[static_cast<size_t>(c)].data();
    }
    std::vector<float> nodes(static_cast<size_t>(settings.NumNodes()));
    // The 0 is the ring position of the oldest sample, as the rings were filled from the start.
    // The same function fills the nodes for the game, which keeps training and recognition alike.
    FillGestureNodes(settings, pointers, 0, nodes.data());
    return nodes;
}

// A model is two members under one base name, header and vector data, told apart by the extensions
// the classifier looks for.
void AddModel(const std::string& name, const ModelFiles& files,
              std::vector<ArchiveMember>* members) {
    members->push_back({name + Classifier::HEADER_EXT,
                        std::vector<uint8_t>(files.header.begin(), files.header.end())});
    members->push_back({name + Classifier::SV_EXT, files.data});
}

// Trains on windows without tempo drift. Null when libsvm refuses the problem; the settings are
// not checked here, TrainMembers does that first.
std::unique_ptr<LibsvmModel> TrainMainModel(const gesturegen::Recipe& recipe) {
    const ClassifierSettings settings = SettingsOf(recipe);
    std::vector<std::vector<float>> rows;
    std::vector<int> labels;
    for (const gesturegen::Window& window :
         gesturegen::ClassificationWindows(recipe, recipe.trainSeeds, 0.0f)) {
        rows.push_back(Features(settings, window.values));
        labels.push_back(window.label);
    }
    return LibsvmModel::TrainClassifier(rows, labels, recipe.c, recipe.gamma);
}

bool TrainMembers(const gesturegen::Recipe& recipe, std::vector<ArchiveMember>* members,
                  std::string* error) {
    const ClassifierSettings settings = SettingsOf(recipe);
    if (const char* problem = settings.Problem()) {
        *error = problem;
        return false;
    }
    // Cleared only after the settings pass. A later failure leaves the members gathered so far, so
    // the list is usable only on true.
    members->clear();
    const std::string info = InfoText(recipe);
    members->push_back({Classifier::INFO_PATH, std::vector<uint8_t>(info.begin(), info.end())});

    const auto main = TrainMainModel(recipe);
    if (main == nullptr) {
        *error = "libsvm refused the classification problem";
        return false;
    }
    AddModel(Classifier::MAIN_MODEL_PATH, main->ToGameFiles(), members);

    for (const gesturegen::LabelRecipe& entry : recipe.labels) {
        // Only labels from 0 up to, but not including, the limit have a position to track. With a
        // limit of 100, label 3 gets "3s.model" and "3c.model", while 200 is only classified.
        if (entry.label < 0 || entry.label >= recipe.splitMoveLimit) {
            continue;
        }
        std::vector<std::vector<float>> positionRows;
        std::vector<double> sines;
        std::vector<double> cosines;
        for (const gesturegen::Window& window :
             gesturegen::PositionWindows(recipe, entry, recipe.trainSeeds, 0.0f)) {
            positionRows.push_back(Features(settings, window.values));
            // A phase wraps, so it is learnt as a point on the circle: 0.99 and 0.01 are close in
            // time but far apart as numbers, while their sines are about -0.063 and 0.063 and both
            // cosines about 0.998.
            const double angle = 2.0 * std::numbers::pi * window.phase;
            sines.push_back(std::sin(angle));
            cosines.push_back(std::cos(angle));
        }
        // Both regressions use the same rows, so the entries of rows, sines and cosines must stay
        // in step.
        const auto sine = LibsvmModel::TrainRegression(positionRows, sines, recipe.svrC,
                                                       recipe.gamma, recipe.epsilon);
        const auto cosine = LibsvmModel::TrainRegression(positionRows, cosines, recipe.svrC,
                                                         recipe.gamma, recipe.epsilon);
        if (sine == nullptr || cosine == nullptr) {
            *error = "libsvm refused the position problem of label " + std::to_string(entry.label);
            return false;
        }
        AddModel(std::to_string(entry.label) + "s.model", sine->ToGameFiles(), members);
        AddModel(std::to_string(entry.label) + "c.model", cosine->ToGameFiles(), members);
    }
    return true;
}

bool PackArchive(const std::vector<ArchiveMember>& members, std::vector<uint8_t>* archive,
                 std::string* error) {
    std::vector<bigtool::Member> packed;
    for (const ArchiveMember& member : members) {
        packed.push_back({member.name, member.data, false});
    }
    bigtool::Archive out;
    // The caller's archive is replaced only when the writing succeeded.
    if (!bigtool::WriteArchive(packed, bigtool::WriteOptions{}, out, error)) {
        return false;
    }
    *archive = std::move(out.bytes);
    return true;
}

bool TrainArchive(const gesturegen::Recipe& recipe, std::vector<uint8_t>* archive,
                  std::string* error) {
    std::vector<ArchiveMember> members;
    // Packing is skipped when training fails, so the error text stays that of the training.
    return TrainMembers(recipe, &members, error) && PackArchive(members, archive, error);
}

}  // namespace gesturetrain
