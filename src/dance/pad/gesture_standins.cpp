#include "dance/pad/gesture_standins.h"

void cMotionDetectorStandIn::AddSample(const float* /*sample*/) {
    mSampleCount += 1;
}

void cMotionDetectorStandIn::Update(float /*budgetFrames*/) {
    mUpdateCount += 1;
}

void cMotionDetectorStandIn::SetClassifier(cClassifierStandIn* classifier) {
    mClassifier = classifier;
}

void cMotionDetectorStandIn::ClearClassifier() {
    mClassifier = nullptr;
}

// Biases and forbidden labels steer a classifier's votes; without one there
// is nothing to steer.
void cMotionDetectorStandIn::SetBiasedLabel(int32_t /*label*/, float /*bias*/) {}
void cMotionDetectorStandIn::ClearBiasedLabels() {}
void cMotionDetectorStandIn::AddForbiddenLabel(int32_t /*label*/) {}
void cMotionDetectorStandIn::RemoveForbiddenLabel(int32_t /*label*/) {}
