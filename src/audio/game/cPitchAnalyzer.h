#pragma once

#include <cstdint>

namespace Audio {

class iKaraokeSession;

// Turns the singer's samples into a pitch, scores it against the karaoke chart
// of the song that is playing and keeps the pitch-match level the HUD shows.
// Bin k of the transform stands for k × 44,100 / 2,048 Hz although the samples
// arrive at 22,050 Hz, so every detected note lies an octave above the sung
// one; the chart comparison and the scorers' tables are built around that.
class cPitchAnalyzer {
public:
    static constexpr int kRingSize = 8192;
    static constexpr int kFFTSize = 2048;
    static constexpr int kNumBins = 80;
    static constexpr float kNoPitch = -10000.0f;

    class cCircularBuffer {
    public:
        int getSize() const { return kRingSize; }
        // i = 0 is the oldest sample, kRingSize − 1 the newest.
        float getData(int i) const { return mData[(mWrite + i) % kRingSize]; }
        void addData(const int16_t* samples, int n);

    private:
        float mData[kRingSize] = {};
        int mWrite = 0;
    };

    cPitchAnalyzer();
    void Init();
    // One microphone read; the level is not used.
    void Update(int n, const int16_t* samples, float level);
    float getPitchMatchLevel() const { return m_PitchMatchLevel; }

    float GetDetectedNote() const { return m_DetectedNote; }
    float GetDetectedFrequency() const { return m_DetectedFrequency; }
    float GetPeakIndex() const { return m_PeakIndex; }
    float GetNoteScore() const { return m_NoteScore; }
    float GetTargetNote() const { return m_TargetNote; }
    int32_t GetNoiseCount() const { return m_NoiseCount; }
    float GetAccumulated(int bin) const { return m_Accumulated[bin]; }
    float GetAverage(int bin) const { return m_Average[bin]; }
    // The normalised magnitude of bin k of the last transform.
    float GetMagnitude(int bin) const;

    static float CalculateNoteDifference(float target, float detected, float* cents);
    static float CalculateClosenessToHarmonicInNoteSpace(float a, float b);
    static float CalculateClosenessToHarmonic(float a, float b);
    static float ConvertFrequencyIndexToFrequency(float index);
    static float ConvertFrequencyToNote(float frequency);
    // The noise gate's threshold at song time t for a tube starting at start.
    static float CalculateNoiseThreshold(float tubeStart, float tubeLength, float timeMs);

private:
    void FirstUpdateLoop();
    void ComplexFFT();
    uint32_t ReverseBits(uint32_t i) const;
    void UpdateFormant();
    int getHighestFrequencyIndex(const float* spectrum, int* second) const;
    float EstimateClosestFrequency(int index);
    float DetectNoise(iKaraokeSession& session, int32_t vertex);
    bool UseDuetDetection(iKaraokeSession& session, int32_t vertex);
    void ApplyScore(iKaraokeSession& session, int32_t vertex);
    void UpdatePitchMatchLevel();
    void DetectFromAverage(int peak);

    cCircularBuffer m_Samples;
    bool m_FirstUpdate = true;
    uint32_t m_FFTSize = 0;
    uint32_t m_Log2FFTSize = 0;
    int32_t m_NumBins = 0;
    int32_t m_MagnitudeThreshold = 300;
    int32_t m_Normaliser = 0;
    float m_Real[kFFTSize] = {};
    float m_Imag[kFFTSize] = {};
    float m_Accumulated[kNumBins] = {};
    int32_t m_FrameCount = 0;
    float m_Average[kNumBins] = {};
    float m_LastFormantTime = 0.0f;
    float m_TargetNote = 0.0f;
    float m_PeakIndex = -1.0f;
    float m_PeakMagnitude = 0.0f;
    float m_DetectedFrequency = 0.0f;
    float m_SecondFrequency = 0.0f;
    float m_DetectedNote = 0.0f;
    float m_NoteScore = 0.0f;
    int32_t m_NoiseCount = 0;
    // Before the first read there is no pitch to show.
    float m_PitchMatchLevel = kNoPitch;
};

}  // namespace Audio
