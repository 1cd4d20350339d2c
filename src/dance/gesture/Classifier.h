#pragma once

// The gesture classifier of one dance style: the support-vector models read
// from one archive ("data\svm\<style>.big"), shared by the four remotes. The
// main model names a gesture from a window of accelerometer samples; for the
// groovy labels below splitMoveLimit, a pair of regression models gives the
// sine and cosine of the move's phase. Each remote's motion detector owns a
// Worker that keeps the remote's recent samples and runs the models a little
// at a time.
//
// The archive is outside data: its settings are checked against what the
// kernel and the idle test read, and an archive that does not describe a
// usable classifier leaves the classifier not loaded (the detectors then stay
// inert, as without one), reported once on the standard error stream.

#include <cstdint>
#include <string>

#include "core/files/VKFileSystem.h"
#include "dance/gesture/svm.h"
#include "gamedata/itemdb/DanceTypes.h"

namespace qz::core {
class Big;
}

// The feature settings of "info.txt"; -1 where the file gives none.
struct ClassifierSettings {
    int32_t numCoords = -1;
    int32_t numSamples = -1;
    int32_t decimate = -1;
    float downscale = -1.0f;
    int32_t splitMoveLimit = -1;

    // Values per sample a remote delivers: remote then nunchuk x, y, z.
    static constexpr int kMaxCoords = 6;
    // The idle test looks at this many newest samples.
    static constexpr int kIdleSamples = 80;

    // Feature count: numCoords x (numSamples / decimate); 0 when unusable.
    int NumNodes() const;
    // Null when the settings fit the kernel and the idle test, else why not.
    const char* Problem() const;
};

// Reads the keys of an "info.txt" text; unknown keys skip their line.
ClassifierSettings ParseClassifierInfo(const char* text, int length);

// The feature vector of a window held as numCoords rings of numSamples
// values whose oldest sample is at `oldest`: each entry is the mean of
// decimate consecutive samples of one coordinate divided by downscale, time
// step by time step, oldest first. `nodes` holds NumNodes() entries.
void FillGestureNodes(const ClassifierSettings& settings, const float* const* rings, int oldest,
                      float* nodes);

class Classifier {
public:
    static constexpr const char* INFO_PATH = "info.txt";
    static constexpr const char* MAIN_MODEL_PATH = "gestures.txt.model";
    static constexpr const char* HEADER_EXT = ".header";
    static constexpr const char* SV_EXT = ".sv";

    class Worker;

    Classifier(const char* path, DanceStyle style);
    ~Classifier();
    Classifier(const Classifier&) = delete;
    Classifier& operator=(const Classifier&) = delete;

    bool LoadClassifierFileAsync(const char* path);
    bool IsLoadFinished();
    // Waits for the archive (running the main thread's periodic tasks) and
    // builds the models from it.
    void ProcessAsyncLoad();
    void CancelAsyncLoad();
    void UnloadClassifierFile();
    // Builds the models from an archive image held in memory; true when the
    // classifier is usable. The tools load archives this way.
    bool LoadFromImage(const void* image, uint32_t size);

    bool IsLoaded() const { return mLoaded; }
    bool IsLoading() const { return mLoading; }
    const std::string& GetPath() const { return mPath; }
    DanceStyle GetStyle() const { return mStyle; }
    const ClassifierSettings& GetSettings() const { return mSettings; }

    const svm_model* GetMainModel() const { return mMainModel; }
    int GetNumLabels() const;
    int GetIndexForLabel(int label) const;
    int GetLabelForIndex(int index) const;
    const svm_model* GetSinSplitModel(int label) const;
    const svm_model* GetCosSplitModel(int label) const;
    int GetNumNodes() const { return mSettings.NumNodes(); }

private:
    // False, with the models destroyed, when the archive is not usable.
    bool LoadClassfierInternal(const void* image, uint32_t size);
    bool LoadInfo(const qz::core::Big& archive);
    bool LoadMainModel(const qz::core::Big& archive);
    void LoadSplitModels(const qz::core::Big& archive);
    svm_model* LoadOneModel(const char* name, const qz::core::Big& archive);
    void DestroyClassifier();
    void FreeArchiveBuffer();

    std::string mPath;
    DanceStyle mStyle;
    ClassifierSettings mSettings;
    svm_model* mMainModel = nullptr;
    svm_model** mSinModels = nullptr;
    svm_model** mCosModels = nullptr;
    cVKAsyncFile mLoad;
    bool mLoaded = false;
    bool mLoading = false;
    void* mArchive = nullptr;
};

class Classifier::Worker {
public:
    enum Phase : int {
        kPhaseNone = 0,
        kPhaseMain = 1,
        kPhaseCos = 2,
        kPhaseSin = 3,
        kPhaseDone = 4,
    };
    enum Mode : int {
        kModeNone = 0,
        kModeMove = 1,
        kModePosition = 2,
    };

    explicit Worker(const Classifier* classifier);
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void Reset();
    void CancelDetect();
    void DetectMove(uint64_t mask);
    void DetectPosition(int label);

    // Takes the first numCoords values; `count` is not used.
    void AddSample(const float* values, int count);
    bool IsFull() const;
    // Runs prediction work for at most `budget` frames of processor time;
    // true when the job is done.
    bool Work(float budget);

    bool IsIdle() const { return mIdle; }
    bool HasMove() const { return mHasMove; }
    int GetMove() const { return mMove; }
    bool HasPosition() const { return mHasPosition; }
    // The phase in [0, 1) from the sine and cosine results.
    float GetPosition() const;

    int GetNthNewestSampleIndex(int n) const;
    // The idle test over the 80 newest samples.
    bool IsCurrentSampleIdle() const;
    Phase GetPhase() const { return mPhase; }
    // The current job's feature vector, null before one is built.
    const float* GetNodes() const { return mNodes; }

private:
    void CreateNodes();
    void StartPredict(const svm_model* model);
    // Starts the cosine or sine model of the job's label, or ends the job
    // without a position when the label has none.
    void StartSplit(Phase phase);

    const Classifier* mClassifier;
    int mNumCoords;
    float* mRings[ClassifierSettings::kMaxCoords] = {};
    int mCount = 0;
    int mWriteIndex = 0;
    float* mNodes = nullptr;
    svm_predict_state* mState = nullptr;
    Phase mPhase = kPhaseNone;
    Mode mMode = kModeNone;
    uint64_t mMask = ~uint64_t{0};
    int mPositionLabel = -1;
    bool mIdle = false;
    bool mHasMove = false;
    int mMove = -1;
    bool mHasPosition = false;
    float mCosResult = -1.0f;
    float mSinResult = -1.0f;
};
