#pragma once

// Small classifier archives for the gesture tests: a nearest-centre main
// model (one support vector per label; the knockout picks the label whose
// centre is nearest the window's features), optional constant sine and
// cosine models, and windows whose features land on a label's centre while
// the remote keeps moving (so the idle test lets them through).

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/files/ByteOrder.h"
#include "dance/gesture/Classifier.h"
#include "dance/moves/moves_fixture.h"
#include "gesture_trainer.h"

namespace gesturetest {

inline std::string InfoText(int coords = 6, int samples = 80, int decimate = 16,
                            const char* downscale = "1", int splitLimit = 100) {
    return "numCoords " + std::to_string(coords) + "\nnumSamples " + std::to_string(samples) +
           "\ndecimate " + std::to_string(decimate) + "\ndownscale " + downscale +
           "\nsplitMoveLimit " + std::to_string(splitLimit) + "\n";
}

// Label k's centre: 0.5 at feature k, 0 elsewhere.
inline std::vector<float> Centre(size_t index) {
    std::vector<float> centre(kSvmDims, 0.0f);
    centre[index % kSvmDims] = 0.5f;
    return centre;
}

inline void PutFloat(std::vector<uint8_t>& data, float value) {
    uint8_t bytes[4];
    JX::Endian::big_put(bytes, std::bit_cast<uint32_t>(value), 4);
    data.insert(data.end(), bytes, bytes + 4);
}

inline gesturetrain::ModelFiles NearestCentreModel(const std::vector<int>& labels) {
    const size_t n = labels.size();
    gesturetrain::ModelFiles files;
    files.header = "svm_type c_svc\nkernel_type rbf\ngamma 2\nnr_class " + std::to_string(n) +
                   "\ntotal_sv " + std::to_string(n) + "\nrho";
    for (size_t p = 0; p < n * (n - 1) / 2; ++p) {
        files.header += " 0";
    }
    files.header += "\nlabel";
    for (int label : labels) {
        files.header += " " + std::to_string(label);
    }
    files.header += "\nnr_sv";
    for (size_t k = 0; k < n; ++k) {
        files.header += " 1";
    }
    files.header += "\ndims 30\nEOF\n";
    for (size_t k = 0; k < n; ++k) {
        // Pair (i, j) weighs K(x, centre i) - K(x, centre j).
        for (size_t row = 0; row + 1 < n; ++row) {
            PutFloat(files.data, row >= k ? 1.0f : -1.0f);
        }
        for (float value : Centre(k)) {
            uint8_t bytes[2];
            JX::Endian::big_put(bytes, static_cast<uint16_t>(svm_quantise(value)), 2);
            files.data.insert(files.data.end(), bytes, bytes + 2);
        }
    }
    return files;
}

// A regression model without support vectors: it always answers `value`.
inline gesturetrain::ModelFiles ConstantModel(float value) {
    gesturetrain::ModelFiles files;
    files.header = "svm_type epsilon_svr\nkernel_type rbf\ngamma 1\nnr_class 2\ntotal_sv 0\nrho " +
                   std::to_string(-value) + "\ndims 30\nEOF\n";
    return files;
}

struct ArchiveContents {
    std::string info = InfoText();
    std::vector<int> labels = {0, 1, 2, 200, 202};
    bool mainModel = true;
    // Constant position models per label: {label, sine, cosine}.
    struct Split {
        int label;
        float sine;
        float cosine;
    };
    std::vector<Split> splits;
};

inline std::vector<uint8_t> Archive(const ArchiveContents& contents) {
    std::vector<gesturetrain::ArchiveMember> members;
    if (!contents.info.empty()) {
        members.push_back({Classifier::INFO_PATH,
                           std::vector<uint8_t>(contents.info.begin(), contents.info.end())});
    }
    if (contents.mainModel) {
        gesturetrain::AddModel(Classifier::MAIN_MODEL_PATH, NearestCentreModel(contents.labels),
                               &members);
    }
    for (const ArchiveContents::Split& split : contents.splits) {
        gesturetrain::AddModel(std::to_string(split.label) + "s.model", ConstantModel(split.sine),
                               &members);
        gesturetrain::AddModel(std::to_string(split.label) + "c.model", ConstantModel(split.cosine),
                               &members);
    }
    std::vector<uint8_t> bytes;
    std::string error;
    gesturetrain::PackArchive(members, &bytes, &error);
    return bytes;
}

// 80 samples whose features (downscale 1) are label index k's centre: each
// 16-sample step averages to the centre while the values swing by +-0.5
// from sample to sample.
inline std::vector<std::vector<float>> MovingWindow(size_t index) {
    const std::vector<float> centre = Centre(index);
    std::vector<std::vector<float>> samples;
    for (int j = 0; j < 80; ++j) {
        std::vector<float> sample(6);
        for (int c = 0; c < 6; ++c) {
            sample[static_cast<size_t>(c)] =
                centre[static_cast<size_t>(6 * (j / 16) + c)] + (j % 2 == 0 ? 0.5f : -0.5f);
        }
        samples.push_back(sample);
    }
    return samples;
}

// The demo groovies: labels 0-3 stand for pop groovies of 4, 2, 4, 2 beats,
// installed as the game's item database while the object lives.
class DemoGroovies {
public:
    DemoGroovies() {
        const ItemDB::tItemFileText none[ItemDB::kNumItemFiles] = {};
        mDb = std::make_unique<ItemDB>(none);
        const int beats[4] = {4, 2, 4, 2};
        for (int i = 0; i < 4; ++i) {
            mDb->AddGroovy(movestest::MakeGroovy(i, kDanceStylePop, 1, beats[i]));
            mDb->AddSvmMove({i, i});
        }
        ItemDB::spInstance = mDb.get();
    }
    ~DemoGroovies() { ItemDB::spInstance = nullptr; }

private:
    std::unique_ptr<ItemDB> mDb;
};

}  // namespace gesturetest
