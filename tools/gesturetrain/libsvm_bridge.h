#pragma once

// The one place that talks to the system's libsvm (3.24): training C-SVC and
// epsilon-SVR models with the RBF kernel, converting a trained model to the
// game's files (a text header closed by "EOF" and big-endian Q15 records),
// and evaluating models for comparison. Its types stay inside; callers see
// dense feature rows and the handle below. Training is deterministic: no
// probability estimates, no cross-validation, no subprocess.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct svm_model;

namespace gesturetrain {

// A header and data file pair, as the game's archive stores a model.
struct ModelFiles {
    std::string header;
    std::vector<uint8_t> data;
};

class LibsvmModel {
public:
    ~LibsvmModel();
    LibsvmModel(const LibsvmModel&) = delete;
    LibsvmModel& operator=(const LibsvmModel&) = delete;

    // C-SVC over dense rows of `dims` features, labels as given.
    static std::unique_ptr<LibsvmModel> TrainClassifier(const std::vector<std::vector<float>>& rows,
                                                        const std::vector<int>& labels, double c,
                                                        double gamma);
    // Epsilon-SVR over dense rows.
    static std::unique_ptr<LibsvmModel> TrainRegression(const std::vector<std::vector<float>>& rows,
                                                        const std::vector<double>& targets,
                                                        double c, double gamma, double epsilon);
    // A model the game loaded, in libsvm's form: support vectors
    // dequantised from Q15, coefficients, rho and gamma as the game holds
    // them.
    static std::unique_ptr<LibsvmModel> FromGameModel(const ::svm_model& model);

    // The game's files: every support vector quantised as the game
    // quantises its inputs.
    ModelFiles ToGameFiles() const;

    int NumClasses() const;
    int NumSupportVectors() const;
    std::vector<int> Labels() const;
    // libsvm's svm_predict_values: the pairwise decision values in libsvm's
    // pair order (classification) or the one regression value.
    std::vector<double> DecisionValues(const std::vector<float>& row) const;
    // libsvm's svm_predict.
    double Predict(const std::vector<float>& row) const;
    // A node array for a row, prepared outside any timed loop.
    struct Nodes;
    std::shared_ptr<Nodes> Prepare(const std::vector<float>& row) const;
    double Predict(const Nodes& nodes) const;

private:
    struct Impl;
    explicit LibsvmModel(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// A C-SVC model of `classes` classes over seeded random clusters in 30
// dimensions: a model with many classes for comparing the predictors.
std::unique_ptr<LibsvmModel> RandomClassifier(int classes, uint32_t seed, int perClass);
// Rows of the same clusters, seeded apart from the training rows.
std::vector<std::vector<float>> RandomRows(int classes, uint32_t seed, int count);

}  // namespace gesturetrain
