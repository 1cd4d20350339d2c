#include "libsvm_bridge.h"

#include <bit>
#include <cstdio>

#include "core/files/ByteOrder.h"
#include "dance/gesture/svm.h"
#include "gesture_synth.h"

// libsvm's names are the game predictor's names; its declarations live in a
// namespace of their own here (the functions keep their C linkage).
namespace lib {
#include <libsvm/svm.h>
}

namespace gesturetrain {

namespace {

void Quiet(const char*) {}

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(static_cast<float>(value)));
    return text;
}

std::vector<lib::svm_node> DenseNodes(const std::vector<float>& row) {
    std::vector<lib::svm_node> nodes;
    nodes.reserve(row.size() + 1);
    for (size_t k = 0; k < row.size(); ++k) {
        nodes.push_back({static_cast<int>(k) + 1, static_cast<double>(row[k])});
    }
    nodes.push_back({-1, 0.0});
    return nodes;
}

lib::svm_parameter Parameters(int type, double c, double gamma, double epsilon) {
    lib::svm_parameter param{};
    param.svm_type = type;
    param.kernel_type = lib::RBF;
    param.gamma = gamma;
    param.cache_size = 64;
    param.eps = 1e-3;
    param.C = c;
    param.p = epsilon;
    param.shrinking = 1;
    param.probability = 0;
    return param;
}

}  // namespace

struct LibsvmModel::Nodes {
    std::vector<lib::svm_node> nodes;
};

struct LibsvmModel::Impl {
    // The training rows: a trained model's support vectors point into them.
    std::vector<std::vector<lib::svm_node>> rows;
    std::vector<lib::svm_node*> rowPointers;
    std::vector<double> targets;
    lib::svm_model* model = nullptr;
    // A model rebuilt from the game's arrays owns these instead.
    bool built = false;
    std::vector<lib::svm_node*> sv;
    std::vector<std::vector<double>> coefficientRows;
    std::vector<double*> coefficients;
    std::vector<double> rho;
    std::vector<int> label;
    std::vector<int> nSV;
    lib::svm_model builtModel{};

    ~Impl() {
        if (!built && model != nullptr) {
            lib::svm_free_and_destroy_model(&model);
        }
    }

    static std::unique_ptr<Impl> Train(const std::vector<std::vector<float>>& rows,
                                       std::vector<double> targets,
                                       const lib::svm_parameter& param) {
        auto impl = std::make_unique<Impl>();
        for (const std::vector<float>& row : rows) {
            impl->rows.push_back(DenseNodes(row));
        }
        for (std::vector<lib::svm_node>& row : impl->rows) {
            impl->rowPointers.push_back(row.data());
        }
        impl->targets = std::move(targets);
        lib::svm_problem problem{};
        problem.l = static_cast<int>(impl->rows.size());
        problem.y = impl->targets.data();
        problem.x = impl->rowPointers.data();
        lib::svm_set_print_string_function(&Quiet);
        if (problem.l == 0 || lib::svm_check_parameter(&problem, &param) != nullptr) {
            return nullptr;
        }
        impl->model = lib::svm_train(&problem, &param);
        return impl->model != nullptr ? std::move(impl) : nullptr;
    }
};

LibsvmModel::LibsvmModel(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LibsvmModel::~LibsvmModel() = default;

std::unique_ptr<LibsvmModel> LibsvmModel::TrainClassifier(
    const std::vector<std::vector<float>>& rows, const std::vector<int>& labels, double c,
    double gamma) {
    std::vector<double> targets(labels.begin(), labels.end());
    auto impl = Impl::Train(rows, std::move(targets), Parameters(lib::C_SVC, c, gamma, 0.1));
    return impl != nullptr ? std::unique_ptr<LibsvmModel>(new LibsvmModel(std::move(impl)))
                           : nullptr;
}

std::unique_ptr<LibsvmModel> LibsvmModel::TrainRegression(
    const std::vector<std::vector<float>>& rows, const std::vector<double>& targets, double c,
    double gamma, double epsilon) {
    auto impl = Impl::Train(rows, targets, Parameters(lib::EPSILON_SVR, c, gamma, epsilon));
    return impl != nullptr ? std::unique_ptr<LibsvmModel>(new LibsvmModel(std::move(impl)))
                           : nullptr;
}

std::unique_ptr<LibsvmModel> LibsvmModel::FromGameModel(const ::svm_model& game) {
    auto impl = std::make_unique<Impl>();
    impl->built = true;
    const bool regression = game.param.svm_type == SVM_EPSILON_SVR;
    const int n = game.nr_class;
    const int l = game.l;
    for (int i = 0; i < l; ++i) {
        std::vector<float> row(kSvmDims);
        for (int d = 0; d < kSvmDims; ++d) {
            row[static_cast<size_t>(d)] = static_cast<float>(game.SV[i][d]) / 32768.0f;
        }
        impl->rows.push_back(DenseNodes(row));
    }
    for (std::vector<lib::svm_node>& row : impl->rows) {
        impl->sv.push_back(row.data());
    }
    for (int k = 0; k < n - 1; ++k) {
        impl->coefficientRows.emplace_back(game.sv_coef[k], game.sv_coef[k] + l);
    }
    for (std::vector<double>& row : impl->coefficientRows) {
        impl->coefficients.push_back(row.data());
    }
    const int pairs = n * (n - 1) / 2;
    impl->rho.assign(game.rho, game.rho + pairs);
    if (!regression) {
        impl->label.assign(game.label, game.label + n);
        impl->nSV.assign(game.nSV, game.nSV + n);
    }
    lib::svm_model& model = impl->builtModel;
    model.param =
        Parameters(regression ? lib::EPSILON_SVR : lib::C_SVC, 1.0, game.param.gamma, 0.1);
    model.nr_class = n;
    model.l = l;
    model.SV = impl->sv.data();
    model.sv_coef = impl->coefficients.data();
    model.rho = impl->rho.data();
    model.label = regression ? nullptr : impl->label.data();
    model.nSV = regression ? nullptr : impl->nSV.data();
    model.free_sv = 0;
    impl->model = &model;
    return std::unique_ptr<LibsvmModel>(new LibsvmModel(std::move(impl)));
}

ModelFiles LibsvmModel::ToGameFiles() const {
    const lib::svm_model& model = *impl_->model;
    const bool regression = model.param.svm_type == lib::EPSILON_SVR;
    const int n = model.nr_class;
    const int l = model.l;
    ModelFiles files;
    std::string& h = files.header;
    h = std::string("svm_type ") + (regression ? "epsilon_svr" : "c_svc") + "\n";
    h += "kernel_type rbf\n";
    h += "gamma " + Number(model.param.gamma) + "\n";
    h += "nr_class " + std::to_string(n) + "\n";
    h += "total_sv " + std::to_string(l) + "\n";
    h += "rho";
    for (int p = 0; p < n * (n - 1) / 2; ++p) {
        h += " " + Number(model.rho[p]);
    }
    h += "\n";
    if (!regression) {
        h += "label";
        for (int k = 0; k < n; ++k) {
            h += " " + std::to_string(model.label[k]);
        }
        h += "\nnr_sv";
        for (int k = 0; k < n; ++k) {
            h += " " + std::to_string(model.nSV[k]);
        }
        h += "\n";
    }
    h += "dims " + std::to_string(kSvmDims) + "\nEOF\n";
    for (int i = 0; i < l; ++i) {
        for (int k = 0; k < n - 1; ++k) {
            uint8_t bytes[4];
            JX::Endian::big_put(
                bytes, std::bit_cast<uint32_t>(static_cast<float>(model.sv_coef[k][i])), 4);
            files.data.insert(files.data.end(), bytes, bytes + 4);
        }
        float dense[kSvmDims] = {};
        for (const lib::svm_node* node = model.SV[i]; node->index != -1; ++node) {
            if (node->index >= 1 && node->index <= kSvmDims) {
                dense[node->index - 1] = static_cast<float>(node->value);
            }
        }
        for (float value : dense) {
            uint8_t bytes[2];
            JX::Endian::big_put(bytes, static_cast<uint16_t>(svm_quantise(value)), 2);
            files.data.insert(files.data.end(), bytes, bytes + 2);
        }
    }
    return files;
}

int LibsvmModel::NumClasses() const {
    return impl_->model->nr_class;
}

int LibsvmModel::NumSupportVectors() const {
    return impl_->model->l;
}

std::vector<int> LibsvmModel::Labels() const {
    const lib::svm_model& model = *impl_->model;
    if (model.label == nullptr) {
        return {};
    }
    return std::vector<int>(model.label, model.label + model.nr_class);
}

std::vector<double> LibsvmModel::DecisionValues(const std::vector<float>& row) const {
    const int n = impl_->model->nr_class;
    const bool regression = impl_->model->param.svm_type == lib::EPSILON_SVR;
    std::vector<double> values(regression ? 1 : static_cast<size_t>(n * (n - 1) / 2));
    const std::vector<lib::svm_node> nodes = DenseNodes(row);
    lib::svm_predict_values(impl_->model, nodes.data(), values.data());
    return values;
}

double LibsvmModel::Predict(const std::vector<float>& row) const {
    const std::vector<lib::svm_node> nodes = DenseNodes(row);
    return lib::svm_predict(impl_->model, nodes.data());
}

std::shared_ptr<LibsvmModel::Nodes> LibsvmModel::Prepare(const std::vector<float>& row) const {
    auto nodes = std::make_shared<Nodes>();
    nodes->nodes = DenseNodes(row);
    return nodes;
}

double LibsvmModel::Predict(const Nodes& nodes) const {
    return lib::svm_predict(impl_->model, nodes.nodes.data());
}

namespace {

std::vector<std::vector<float>> Centres(int classes, uint32_t seed) {
    gesturegen::Random random(seed);
    std::vector<std::vector<float>> centres(static_cast<size_t>(classes));
    for (std::vector<float>& centre : centres) {
        for (int d = 0; d < kSvmDims; ++d) {
            centre.push_back(random.Uniform(-0.6f, 0.6f));
        }
    }
    return centres;
}

std::vector<std::vector<float>> Around(const std::vector<std::vector<float>>& centres,
                                       uint64_t seed, int perClass, std::vector<int>* labels) {
    gesturegen::Random random(seed);
    std::vector<std::vector<float>> rows;
    for (int k = 0; k < perClass; ++k) {
        for (size_t c = 0; c < centres.size(); ++c) {
            std::vector<float> row;
            for (float centre : centres[c]) {
                row.push_back(centre + 0.25f * random.Normal());
            }
            rows.push_back(row);
            if (labels != nullptr) {
                labels->push_back(static_cast<int>(c));
            }
        }
    }
    return rows;
}

}  // namespace

std::unique_ptr<LibsvmModel> RandomClassifier(int classes, uint32_t seed, int perClass) {
    std::vector<int> labels;
    const std::vector<std::vector<float>> rows =
        Around(Centres(classes, seed), uint64_t{seed} * 2 + 1, perClass, &labels);
    return LibsvmModel::TrainClassifier(rows, labels, 4.0, 0.5);
}

std::vector<std::vector<float>> RandomRows(int classes, uint32_t seed, int count) {
    const int perClass = (count + classes - 1) / classes;
    std::vector<std::vector<float>> rows =
        Around(Centres(classes, seed), uint64_t{seed} * 2 + 2, perClass, nullptr);
    rows.resize(static_cast<size_t>(count));
    return rows;
}

}  // namespace gesturetrain
