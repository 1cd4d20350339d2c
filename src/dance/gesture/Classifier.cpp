/*
 * Loads a dance style's gesture models from an archive and runs them over a sliding window of
 * sensor samples. ProcessAsyncLoad or LoadFromImage hands the archive to LoadClassfierInternal,
 * which reads the settings first, then the main model, then the split models chosen by its labels.
 * A Worker borrows the loaded Classifier: AddSample fills its rings, DetectMove or DetectPosition
 * chooses the job, and repeated calls of Work carry it to an end. Work starts a job only on a full
 * window, and an idle window ends it without a prediction.
 */
#include "dance/gesture/Classifier.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/files/big/Big.h"
#include "core/memory/MemorySystem.h"
#include "core/string/TextParser.h"

namespace {

// The archive, its members while they are parsed and the workers' windows
// come from the top of MEM2, away from the blocks a scene allocates.
constexpr int kBufferFlags = cVKFileSystem::kFlagTemporary;

// A window whose largest squared distance from its mean stays within this
// share of the mean's squared length is a remote held still.
constexpr float kIdleSpread = 0.10588831f;

constexpr float kPi = 3.14159265358979323846f;

void FreeBuffer(void* buffer) {
    delete[] static_cast<uint8_t*>(buffer);
}

}  // namespace

// The product is taken in 64 bits so that large settings from the file cannot overflow before the
// range test. With 3 coordinates, 80 samples and decimate 8 it gives 3 x 10 = 30.
int ClassifierSettings::NumNodes() const {
    if (numCoords <= 0 || numSamples <= 0 || decimate <= 0) {
        return 0;
    }
    const int64_t nodes = int64_t{numCoords} * (numSamples / decimate);
    return nodes > INT32_MAX ? 0 : static_cast<int>(nodes);
}

// The order of the tests matters: decimate is known to be at least 1 before it divides numSamples.
const char* ClassifierSettings::Problem() const {
    if (numCoords < 1 || numCoords > kMaxCoords) {
        return "numCoords must be 1 to 6";
    }
    if (decimate < 1) {
        return "decimate must be at least 1";
    }
    if (numSamples < kIdleSamples || numSamples % decimate != 0) {
        return "numSamples must be at least 80 and a multiple of decimate";
    }
    if (NumNodes() != kSvmDims) {
        return "numCoords x numSamples / decimate must be 30";
    }
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(downscale > 0.0f)) {
        return "downscale must be above 0";
    }
    return nullptr;
}

ClassifierSettings ParseClassifierInfo(const char* text, int length) {
    ClassifierSettings settings;
    if (text == nullptr || length <= 0) {
        return settings;
    }
    cTextParser parser;
    parser.Init(text, length);
    // The loop ends on an empty token at the end of the text, or after a value that reached the
    // end, which is stored before the second test. A key given twice keeps its last value.
    for (;;) {
        const char* key = parser.GetToken();
        if (parser.mEndOfText && key[0] == '\0') {
            break;
        }
        if (std::strcmp(key, "numCoords") == 0) {
            settings.numCoords = parser.GetInteger();
        } else if (std::strcmp(key, "numSamples") == 0) {
            settings.numSamples = parser.GetInteger();
        } else if (std::strcmp(key, "decimate") == 0) {
            settings.decimate = parser.GetInteger();
        } else if (std::strcmp(key, "downscale") == 0) {
            settings.downscale = parser.GetFloat();
        } else if (std::strcmp(key, "splitMoveLimit") == 0) {
            settings.splitMoveLimit = parser.GetInteger();
        } else {
            parser.SkipLine();
        }
        if (parser.mEndOfText) {
            break;
        }
    }
    return settings;
}

// Relies on numSamples being a multiple of decimate, which Problem checks. With 3 coordinates, 85
// samples and decimate 8 there would be 30 nodes, yet sample 80 would land in node 30, past the
// end.
void FillGestureNodes(const ClassifierSettings& settings, const float* const* rings, int oldest,
                      float* nodes) {
    const int count = settings.NumNodes();
    for (int k = 0; k < count; ++k) {
        nodes[k] = 0.0f;
    }
    const int samples = settings.numSamples;
    const auto decimate = static_cast<float>(settings.decimate);
    for (int c = 0; c < settings.numCoords; ++c) {
        for (int j = 0; j < samples; ++j) {
            // The modulo unrolls the ring: with 80 samples and oldest at 75, j = 5 reads slot 0.
            const float sample = rings[c][(oldest + j) % samples];
            // Coordinates of one time step lie side by side. With 3 coordinates and decimate 8,
            // sample 17 of coordinate 1 adds to node 3 x 2 + 1 = 7.
            nodes[settings.numCoords * (j / settings.decimate) + c] +=
                sample / decimate / settings.downscale;
        }
    }
}

// ---------------------------------------------------------------------------
// Classifier

Classifier::Classifier(const char* path, DanceStyle style)
    : mPath(path != nullptr ? path : ""), mStyle(style) {}

// The models are freed here explicitly because neither CancelAsyncLoad nor UnloadClassifierFile
// touches them.
Classifier::~Classifier() {
    DestroyClassifier();
    if (mLoading) {
        CancelAsyncLoad();
    } else if (mLoaded) {
        UnloadClassifierFile();
    }
}

void Classifier::FreeArchiveBuffer() {
    FreeBuffer(mArchive);
    mArchive = nullptr;
}

// Returns true even when the file could not be opened: mLoading is set all the same, and
// ProcessAsyncLoad later reports the failure. Models from an earlier load stay allocated until the
// next build or the destructor, so mLoaded and not mMainModel tells whether the classifier is
// usable.
bool Classifier::LoadClassifierFileAsync(const char* path) {
    if (mLoading) {
        CancelAsyncLoad();
    } else if (mLoaded) {
        UnloadClassifierFile();
    }
    uint32_t size = 0;
    cVKFileSystem::AsyncLoad(mLoad, path, &size, nullptr, kBufferFlags, false);
    // A null mArchive during a load means that there is no request to poll, cancel or release.
    mArchive = mLoad.mpHandle != nullptr ? mLoad.mpBuffer : nullptr;
    mLoading = true;
    mLoaded = false;
    return true;
}

bool Classifier::IsLoadFinished() {
    // A read that failed has ended as surely as one that succeeded: waiting
    // for "done" alone would spin for ever on a missing or unreadable disc
    // file while the classifier mutex is held.
    return !mLoading || mArchive == nullptr ||
           cVKFileSystem::AsyncGetStatus(mLoad) != qz::core::filesys::AsyncOp::kStatusBusy;
}

void Classifier::ProcessAsyncLoad() {
    if (!mLoading) {
        return;
    }
    while (!IsLoadFinished()) {
        cVKFileSystem::handleErrors(false);
    }
    // The status is taken before AsyncRelease gives up the request, because the outcome decides
    // below whether the buffer is parsed.
    const bool read = mArchive != nullptr && cVKFileSystem::AsyncGetStatus(mLoad) ==
                                                 qz::core::filesys::AsyncOp::kStatusDone;
    void* buffer = nullptr;
    uint32_t size = 0;
    if (mArchive != nullptr) {
        cVKFileSystem::AsyncRelease(mLoad, &buffer, &size, nullptr, false);
    }
    // From here the buffer handed back by the release is owned through mArchive, so both the
    // failed and the successful path free it with FreeArchiveBuffer.
    mArchive = buffer;
    mLoading = false;
    if (!read) {
        std::fprintf(stderr, "gestures: %s could not be read; gesture recognition is off\n",
                     mPath.c_str());
        FreeArchiveBuffer();
        mLoaded = false;
        return;
    }
    mLoaded = LoadClassfierInternal(buffer, size);
    FreeArchiveBuffer();
}

// The image remains the caller's: it is read during the call and not freed. A pending load is
// cancelled first, or its later completion would replace these models.
bool Classifier::LoadFromImage(const void* image, uint32_t size) {
    if (mLoading) {
        CancelAsyncLoad();
    }
    mLoaded = LoadClassfierInternal(image, size);
    return mLoaded;
}

void Classifier::CancelAsyncLoad() {
    if (!mLoading) {
        return;
    }
    if (mArchive != nullptr) {
        cVKFileSystem::AsyncCancel(mLoad);
        void* buffer = nullptr;
        cVKFileSystem::AsyncRelease(mLoad, &buffer, nullptr, nullptr, false);
        mArchive = buffer;
    }
    FreeArchiveBuffer();
    mLoaded = false;
    mLoading = false;
}

// Drops the archive buffer and the flags only; the models remain until DestroyClassifier runs.
void Classifier::UnloadClassifierFile() {
    if (mLoading && mArchive != nullptr) {
        void* buffer = nullptr;
        cVKFileSystem::AsyncRelease(mLoad, &buffer, nullptr, nullptr, false);
        mArchive = buffer;
    }
    FreeArchiveBuffer();
    mLoaded = false;
    mLoading = false;
}

// Each step needs the one before it, so the chain stops at the first problem and names it. Old
// models go first, which means that a failed build leaves none behind. Missing split models are
// not a failure: their labels merely yield no position.
bool Classifier::LoadClassfierInternal(const void* image, uint32_t size) {
    DestroyClassifier();
    const qz::core::Big archive(image, size);
    const char* problem = nullptr;
    if (image == nullptr || !archive.IsValid()) {
        problem = "not an archive";
    } else if (!LoadInfo(archive)) {
        problem = "no info.txt";
    } else if (const char* settings = mSettings.Problem()) {
        problem = settings;
    } else if (!LoadMainModel(archive)) {
        problem = "no usable gestures.txt.model";
    }
    if (problem != nullptr) {
        std::fprintf(stderr,
                     "gestures: %s is not a usable classifier (%s); gesture recognition is off\n",
                     mPath.c_str(), problem);
        DestroyClassifier();
        return false;
    }
    LoadSplitModels(archive);
    return true;
}

bool Classifier::LoadInfo(const qz::core::Big& archive) {
    // Resetting first keeps values of an earlier archive from filling in for keys this one lacks.
    mSettings = ClassifierSettings();
    void* text = nullptr;
    uint32_t size = 0;
    if (!FileLoad_Uncompress(&text, INFO_PATH, &size, &archive, kBufferFlags)) {
        return false;
    }
    mSettings = ParseClassifierInfo(static_cast<const char*>(text),
                                    size > INT32_MAX ? INT32_MAX : static_cast<int>(size));
    FreeBuffer(text);
    return true;
}

// A model is stored as two members: the name "5s.model" reads "5s.model.header" and "5s.model.sv".
// Null is returned unless both load and their sizes fit an int.
svm_model* Classifier::LoadOneModel(const char* name, const qz::core::Big& archive) {
    char member[64];
    void* header = nullptr;
    void* vectors = nullptr;
    uint32_t headerSize = 0;
    uint32_t vectorsSize = 0;
    std::snprintf(member, sizeof member, "%s%s", name, HEADER_EXT);
    const bool haveHeader =
        FileLoad_Uncompress(&header, member, &headerSize, &archive, kBufferFlags);
    std::snprintf(member, sizeof member, "%s%s", name, SV_EXT);
    const bool haveVectors =
        FileLoad_Uncompress(&vectors, member, &vectorsSize, &archive, kBufferFlags);
    svm_model* model = nullptr;
    if (haveHeader && haveVectors && headerSize <= INT32_MAX && vectorsSize <= INT32_MAX) {
        model = svm_load_model(static_cast<const char*>(header), static_cast<int>(headerSize),
                               vectors, static_cast<int>(vectorsSize));
    }
    // Both buffers are freed whatever the outcome, so the model must not keep pointers into them.
    FreeBuffer(header);
    FreeBuffer(vectors);
    return model;
}

bool Classifier::LoadMainModel(const qz::core::Big& archive) {
    mMainModel = LoadOneModel(MAIN_MODEL_PATH, archive);
    // The detector reads the label list: a regression model has none.
    if (mMainModel != nullptr && mMainModel->label == nullptr) {
        svm_destroy_model(mMainModel);
        mMainModel = nullptr;
    }
    return mMainModel != nullptr;
}

// The two arrays are indexed by the main model's class index, not by label, so the main model must
// already be loaded. They are cleared before any loading so that DestroyClassifier can walk them
// at any point.
void Classifier::LoadSplitModels(const qz::core::Big& archive) {
    const int n = mMainModel->nr_class;
    mSinModels = new (kBufferFlags) svm_model*[n];
    mCosModels = new (kBufferFlags) svm_model*[n];
    for (int i = 0; i < n; ++i) {
        if (mSinModels != nullptr) {
            mSinModels[i] = nullptr;
        }
        if (mCosModels != nullptr) {
            mCosModels[i] = nullptr;
        }
    }
    if (mSinModels == nullptr || mCosModels == nullptr) {
        return;
    }
    for (int i = 0; i < n; ++i) {
        const int label = mMainModel->label[i];
        // With splitMoveLimit 10, labels 0 to 9 get a pair and label 10 does not. When the file
        // gives no limit it is -1, and no label qualifies.
        if (label < 0 || label >= mSettings.splitMoveLimit) {
            continue;
        }
        char name[32];
        std::snprintf(name, sizeof name, "%ds.model", label);
        mSinModels[i] = LoadOneModel(name, archive);
        std::snprintf(name, sizeof name, "%dc.model", label);
        mCosModels[i] = LoadOneModel(name, archive);
    }
}

// The class count comes from the main model, so that model is destroyed last. Clearing the
// pointers lets this run again, as it does when a build fails.
void Classifier::DestroyClassifier() {
    const int n = mMainModel != nullptr ? mMainModel->nr_class : 0;
    for (int i = 0; i < n; ++i) {
        if (mSinModels != nullptr) {
            svm_destroy_model(mSinModels[i]);
        }
        if (mCosModels != nullptr) {
            svm_destroy_model(mCosModels[i]);
        }
    }
    delete[] mSinModels;
    delete[] mCosModels;
    mSinModels = nullptr;
    mCosModels = nullptr;
    svm_destroy_model(mMainModel);
    mMainModel = nullptr;
}

int Classifier::GetNumLabels() const {
    return mMainModel != nullptr ? mMainModel->nr_class : 0;
}

int Classifier::GetIndexForLabel(int label) const {
    for (int i = 0; i < GetNumLabels(); ++i) {
        if (mMainModel->label[i] == label) {
            return i;
        }
    }
    return -1;
}

int Classifier::GetLabelForIndex(int index) const {
    return index >= 0 && index < GetNumLabels() ? mMainModel->label[index] : -1;
}

// Null covers an unknown label as well as a label without a split model; StartSplit treats both as
// the end of the job.
const svm_model* Classifier::GetSinSplitModel(int label) const {
    const int index = GetIndexForLabel(label);
    return index >= 0 && mSinModels != nullptr ? mSinModels[index] : nullptr;
}

const svm_model* Classifier::GetCosSplitModel(int label) const {
    const int index = GetIndexForLabel(label);
    return index >= 0 && mCosModels != nullptr ? mCosModels[index] : nullptr;
}

// ---------------------------------------------------------------------------
// Classifier::Worker

Classifier::Worker::Worker(const Classifier* classifier) : mClassifier(classifier), mNumCoords(0) {
    const ClassifierSettings& settings = classifier->GetSettings();
    // Only a loaded classifier gets workers, and its settings were checked;
    // a worker over anything else keeps no window and never starts a job.
    if (settings.Problem() == nullptr) {
        mNumCoords = settings.numCoords;
        for (int c = 0; c < mNumCoords; ++c) {
            mRings[c] = new (kBufferFlags) float[static_cast<size_t>(settings.numSamples)];
            // A short mNumCoords marks the worker as unusable: if the third of 3 rings fails it
            // becomes 2, AddSample refuses every sample and IsFull stays false.
            if (mRings[c] == nullptr) {
                mNumCoords = c;
                break;
            }
        }
    }
    Reset();
}

Classifier::Worker::~Worker() {
    Reset();
    for (float*& ring : mRings) {
        delete[] ring;
        ring = nullptr;
    }
}

// Empties the window and lifts the mask, but keeps the mode and the position label, so the same
// kind of job starts again once the window has refilled.
void Classifier::Worker::Reset() {
    mCount = 0;
    mWriteIndex = 0;
    mMask = ~uint64_t{0};
    CancelDetect();
}

// Discards the running job and its results while keeping the samples, mode and mask. Work calls it
// before each new job.
void Classifier::Worker::CancelDetect() {
    mPhase = kPhaseNone;
    mIdle = false;
    mHasMove = false;
    mHasPosition = false;
    mMove = -1;
    mCosResult = -1.0f;
    mSinResult = -1.0f;
    svm_destroy_predict(mState);
    mState = nullptr;
    delete[] mNodes;
    mNodes = nullptr;
}

// Only records the request; the prediction starts in Work. The mask stays in force until the next
// DetectMove or Reset, and StartPredict passes it for position jobs too.
void Classifier::Worker::DetectMove(uint64_t mask) {
    CancelDetect();
    mMask = mask;
    mMode = kModeMove;
}

void Classifier::Worker::DetectPosition(int label) {
    CancelDetect();
    mPositionLabel = label;
    mMode = kModePosition;
}

void Classifier::Worker::AddSample(const float* values, int /*count*/) {
    const int samples = mClassifier->GetSettings().numSamples;
    if (mNumCoords == 0 || mNumCoords != mClassifier->GetSettings().numCoords) {
        return;
    }
    for (int c = 0; c < mNumCoords; ++c) {
        mRings[c][mWriteIndex] = values[c];
    }
    // mWriteIndex is the next slot to write, which in a full ring holds the oldest sample.
    mWriteIndex = (mWriteIndex + 1) % samples;
    if (mCount < samples) {
        ++mCount;
    }
}

bool Classifier::Worker::IsFull() const {
    return mNumCoords > 0 && mCount == mClassifier->GetSettings().numSamples;
}

int Classifier::Worker::GetNthNewestSampleIndex(int n) const {
    const int samples = mClassifier->GetSettings().numSamples;
    // n = 0 is the newest sample. The remainder of a negative number is negative in C++: with
    // mWriteIndex 0 and 80 samples, n = 0 gives -1, corrected to slot 79.
    int index = (mWriteIndex - n - 1) % samples;
    if (index < 0) {
        index += samples;
    }
    return index;
}

// Needs at least 80 stored samples, which Work ensures by testing IsFull first.
bool Classifier::Worker::IsCurrentSampleIdle() const {
    constexpr int kSamples = ClassifierSettings::kIdleSamples;
    float mean[ClassifierSettings::kMaxCoords] = {};
    for (int c = 0; c < mNumCoords; ++c) {
        float sum = 0.0f;
        for (int n = 0; n < kSamples; ++n) {
            sum += mRings[c][GetNthNewestSampleIndex(n)];
        }
        mean[c] = sum / static_cast<float>(kSamples);
    }
    float norm = 0.0f;
    for (int c = 0; c < mNumCoords; ++c) {
        norm += mean[c] * mean[c];
    }
    float spread = 0.0f;
    for (int n = 0; n < kSamples; ++n) {
        const int index = GetNthNewestSampleIndex(n);
        float distance = 0.0f;
        for (int c = 0; c < mNumCoords; ++c) {
            const float d = mRings[c][index] - mean[c];
            distance += d * d;
        }
        if (distance > spread) {
            spread = distance;
        }
    }
    // Comparing with a product avoids dividing by a zero mean. For a mean of (0, 0, 1), a largest
    // deviation of 0.3 gives 0.09 and counts as idle, while 0.4 gives 0.16 and does not.
    return spread <= kIdleSpread * norm;
}

// Taking mWriteIndex as the oldest sample holds only for a full window.
void Classifier::Worker::CreateNodes() {
    const ClassifierSettings& settings = mClassifier->GetSettings();
    mNodes = new (kBufferFlags) float[static_cast<size_t>(settings.NumNodes())];
    if (mNodes != nullptr) {
        // The oldest sample sits where the next one will be written.
        FillGestureNodes(settings, mRings, mWriteIndex, mNodes);
    }
}

// Existing nodes are reused, so the sine model sees the same window as the cosine model even if
// samples arrived in between. A failure ends the job with no result flag set.
void Classifier::Worker::StartPredict(const svm_model* model) {
    if (mNodes == nullptr) {
        CreateNodes();
    }
    mState = mNodes != nullptr ? svm_begin_predict(model, mNodes, mClassifier->GetNumNodes(), mMask)
                               : nullptr;
    if (mState == nullptr) {
        mPhase = kPhaseDone;
    }
}

void Classifier::Worker::StartSplit(Phase phase) {
    const svm_model* model = phase == kPhaseCos ? mClassifier->GetCosSplitModel(mPositionLabel)
                                                : mClassifier->GetSinSplitModel(mPositionLabel);
    if (model == nullptr) {
        mPhase = kPhaseDone;
        return;
    }
    // The phase is set before StartPredict, which may change it to kPhaseDone on failure; the
    // other order would overwrite that.
    mPhase = phase;
    StartPredict(model);
}

// A finished job is replaced on the next call if the window is full, so results must be read after
// true is returned and before Work is called again. With no mode chosen, no job starts and the
// result is false.
bool Classifier::Worker::Work(float budget) {
    if ((mPhase == kPhaseNone || mPhase == kPhaseDone) && IsFull()) {
        CancelDetect();
        mIdle = IsCurrentSampleIdle();
        if (mIdle) {
            mPhase = kPhaseDone;
        } else if (mMode == kModePosition) {
            StartSplit(kPhaseCos);
        } else if (mMode == kModeMove) {
            mPhase = kPhaseMain;
            StartPredict(mClassifier->GetMainModel());
        }
    }
    if (mState != nullptr) {
        float result = 0.0f;
        // An unfinished prediction keeps mState, and the next call continues it.
        if (svm_partial_predict(mState, budget, &result)) {
            svm_destroy_predict(mState);
            mState = nullptr;
            if (mPhase == kPhaseMain) {
                mHasMove = true;
                mMove = svm_float_to_int(result);
                mPhase = kPhaseDone;
            } else if (mPhase == kPhaseCos) {
                // The sine model is only set up here and runs from the next call on. Should it be
                // missing, the job ends with mHasPosition still false.
                mCosResult = result;
                StartSplit(kPhaseSin);
            } else {
                mHasPosition = true;
                mSinResult = result;
                mPhase = kPhaseDone;
            }
        }
    }
    return mPhase == kPhaseDone;
}

// Maps the angle to a share of a full turn: sine 1 and cosine 0 give 0.25, sine -1 and cosine 0
// give -0.25 and so 0.75. Check HasPosition first, because the reset values of -1 and -1 yield a
// plausible 0.625.
float Classifier::Worker::GetPosition() const {
    float position = std::atan2(mSinResult, mCosResult) * 0.5f / kPi;
    while (position < 0.0f) {
        position += 1.0f;
    }
    // -0.5 / pi rounding up to a whole cycle is the start of the next one.
    return position >= 1.0f ? position - 1.0f : position;
}
