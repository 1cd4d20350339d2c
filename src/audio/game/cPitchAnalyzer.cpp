/*
 * Detects the sung note in incoming samples and scores it against the chart of the karaoke
 * session. Each Update adds samples to a ring, transforms the latest stretch and sums the bin
 * magnitudes above a threshold. Once song time has moved far enough, UpdateFormant averages those
 * sums, finds the peak, judges whether it is noise and passes a score to the session.
 * UpdatePitchMatchLevel comes last because it compares the note just detected with the chart's
 * next one. The steps communicate through members, so their order must stay.
 */
#include "audio/game/cPitchAnalyzer.h"

#include <cmath>
#include <numbers>

#include "audio/game/karaoke_session.h"
#include "audio/game/song_karaoke_session.h"
#include "core/math/CubicSpline.h"

namespace Audio {

namespace {

// The pointer is not owned: the session must outlive its use here, or be replaced first. Setting
// null brings back the song player's session.
iKaraokeSession* gSession = nullptr;

// At 44100 / 2048, about 21.5 Hz per bin, the search covers roughly 129 Hz (bin 6) to 1658 Hz (bin
// 77).
constexpr int kSearchFirstBin = 6;
constexpr int kSearchLastBin = 77;
constexpr float kFormantIntervalMs = 5.0f;

}  // namespace

void SetKaraokeSession(iKaraokeSession* session) {
    gSession = session;
}

iKaraokeSession* GetKaraokeSession() {
    return gSession != nullptr ? gSession : SongPlayerKaraokeSession();
}

// The write index wraps, so new samples replace the oldest, and a batch longer than the ring keeps
// just its tail.
void cPitchAnalyzer::cCircularBuffer::addData(const int16_t* samples, int n) {
    for (int i = 0; i < n; ++i) {
        mData[mWrite] = static_cast<float>(samples[i]);
        mWrite = (mWrite + 1) % kRingSize;
    }
}

cPitchAnalyzer::cPitchAnalyzer() {
    Init();
}

// The sizes stay 0 until the next Update, where the raised m_FirstUpdate flag makes
// FirstUpdateLoop fill them in.
void cPitchAnalyzer::Init() {
    m_FirstUpdate = true;
    m_FFTSize = 0;
    m_NumBins = 0;
    m_MagnitudeThreshold = 300;
    m_FrameCount = 0;
    m_NoiseCount = 0;
    m_LastFormantTime = 0.0f;
    for (int k = 0; k < kNumBins; ++k) {
        m_Accumulated[k] = 0.0f;
        m_Average[k] = 0.0f;
    }
}

void cPitchAnalyzer::FirstUpdateLoop() {
    if (!m_FirstUpdate) {
        return;
    }
    m_FFTSize = kFFTSize;
    // This must remain the base-2 logarithm of the transform size (2 to the power 11 is 2048),
    // because ReverseBits uses it as the number of bits to mirror.
    m_Log2FFTSize = 11;
    m_NumBins = kNumBins;
    m_Normaliser = static_cast<int32_t>(m_FFTSize / 2 + 1);
    m_FirstUpdate = false;
}

void cPitchAnalyzer::Update(int n, const int16_t* samples, float /*level*/) {
    FirstUpdateLoop();
    m_Samples.addData(samples, n);
    ComplexFFT();
    const float normaliser = static_cast<float>(m_Normaliser);
    const float threshold = static_cast<float>(m_MagnitudeThreshold);
    for (int k = 0; k < m_NumBins; ++k) {
        m_Real[k] /= normaliser;
        m_Imag[k] /= normaliser;
        const float magnitude = std::sqrt(m_Real[k] * m_Real[k] + m_Imag[k] * m_Imag[k]);
        // A bin at or below the threshold adds nothing, yet the frame still counts, which lowers
        // the average: 600 in one of two frames averages to 300.
        if (magnitude > threshold) {
            m_Accumulated[k] += magnitude;
        }
    }
    ++m_FrameCount;
    UpdateFormant();
    UpdatePitchMatchLevel();
}

float cPitchAnalyzer::GetMagnitude(int bin) const {
    return std::sqrt(m_Real[bin] * m_Real[bin] + m_Imag[bin] * m_Imag[bin]);
}

// Mirrors the low m_Log2FFTSize bits: with 11 bits, 1 becomes 1024 and 3 becomes 1536.
uint32_t cPitchAnalyzer::ReverseBits(uint32_t i) const {
    uint32_t reversed = 0;
    for (uint32_t bit = 0; bit < m_Log2FFTSize; ++bit) {
        reversed = (reversed << 1) | ((i >> bit) & 1u);
    }
    return reversed;
}

void cPitchAnalyzer::ComplexFFT() {
    const int size = static_cast<int>(m_FFTSize);
    // The buffer must be at least as large as the transform, or this offset turns negative.
    const int oldest = m_Samples.getSize() - size;
    // The input is real, and the previous frame's imaginary results still lie in this array, so it
    // has to be cleared.
    for (int i = 0; i < size; ++i) {
        m_Imag[i] = 0.0f;
    }
    for (int i = 0; i < size; ++i) {
        // Storing the input in bit-reversed order lets the butterflies below work in place and
        // leave the bins in natural order.
        m_Real[ReverseBits(static_cast<uint32_t>(i))] = m_Samples.getData(oldest + i);
    }
    // Radix-2 decimation in time. Each block's twiddles come from a two-term
    // recurrence seeded with double-precision values, then run in single precision.
    int half = 1;
    for (int block = 2; block <= size; block <<= 1) {
        const double delta = 2.0 * std::numbers::pi / static_cast<double>(block);
        const float sm2 = static_cast<float>(std::sin(-2.0 * delta));
        const float sm1 = static_cast<float>(std::sin(-delta));
        const float cm2 = static_cast<float>(std::cos(-2.0 * delta));
        const float cm1 = static_cast<float>(std::cos(-delta));
        const float w = 2.0f * cm1;
        for (int start = 0; start < size; start += block) {
            // The recurrence restarts for each block from the angles -2 and -1 times delta, so its
            // first step gives exactly the factor for angle 0: cosine 1 and sine 0, up to
            // rounding.
            float ar2 = cm2;
            float ar1 = cm1;
            float ai2 = sm2;
            float ai1 = sm1;
            for (int j = start, n = 0; n < half; ++j, ++n) {
                // Each factor follows from the last two by cos(n d) = 2 cos(d) cos((n-1) d) -
                // cos((n-2) d), and likewise for the sine. The angle runs positive, which for real
                // input only flips the sign of the imaginary part; magnitudes are the same.
                const float ar0 = w * ar1 - ar2;
                ar2 = ar1;
                ar1 = ar0;
                const float ai0 = w * ai1 - ai2;
                ai2 = ai1;
                ai1 = ai0;
                const int k = j + half;
                const float tr = ar0 * m_Real[k] - ai0 * m_Imag[k];
                const float ti = ar0 * m_Imag[k] + ai0 * m_Real[k];
                // The lower half must be written first, since it needs the upper values before
                // they are changed.
                m_Real[k] = m_Real[j] - tr;
                m_Imag[k] = m_Imag[j] - ti;
                m_Real[j] += tr;
                m_Imag[j] += ti;
            }
        }
        half = block;
    }
}

// Only values above 0 count, so a silent search range gives -1, and on a tie the lower bin stays
// the best. The spectrum must reach at least the last search bin.
int cPitchAnalyzer::getHighestFrequencyIndex(const float* spectrum, int* second) const {
    int best = -1;
    int runnerUp = -1;
    float bestValue = 0.0f;
    float secondValue = 0.0f;
    for (int k = kSearchFirstBin; k <= kSearchLastBin; ++k) {
        if (spectrum[k] > bestValue) {
            best = k;
            bestValue = spectrum[k];
        } else if (spectrum[k] > secondValue) {
            runnerUp = k;
            secondValue = spectrum[k];
        }
    }
    if (second != nullptr) {
        *second = runnerUp;
    }
    return best;
}

// Refines a peak bin to a fraction of a bin by fitting a spline through five averages around it
// and sampling one bin to either side in steps of 0.02. The clamping keeps the lowest point at bin
// 0 or above.
float cPitchAnalyzer::EstimateClosestFrequency(int index) {
    if (index < 2) {
        index = 2;
    }
    if (index > kSearchLastBin) {
        index = kSearchLastBin;
    }
    cCubicSplineInterpolant spline;
    spline.initAsNatural(5);
    for (int j = index - 2; j <= index + 2; ++j) {
        spline.addPoint(static_cast<float>(j), m_Average[j]);
    }
    unsigned int segment = 0;
    float bestValue = 0.0f;
    float bestX = 0.0f;
    const float end = static_cast<float>(index + 1);
    for (float x = static_cast<float>(index - 1); x < end; x += 0.02f) {
        const float value = spline.evaluate(x, &segment);
        if (value > bestValue) {
            bestValue = value;
            bestX = x;
        }
    }
    // DetectNoise later weighs the bins against this value, so it has to come from the same
    // averages as the detected frequency.
    m_PeakMagnitude = bestValue;
    // A small positive index instead of 0 keeps the logarithm in ConvertFrequencyToNote finite.
    return bestValue > 0.0f ? bestX : 0.01f;
}

// The constants have to match the sample rate and the transform size; bin 20 gives about 430.7 Hz.
float cPitchAnalyzer::ConvertFrequencyIndexToFrequency(float index) {
    return index * 44100.0f / 2048.0f;
}

// Twelve units make an octave and 440 Hz is note 69, so 880 Hz gives 81. The frequency must be
// above 0.
float cPitchAnalyzer::ConvertFrequencyToNote(float frequency) {
    return 69.0f + 12.0f * std::log(frequency / 440.0f) / std::log(2.0f);
}

void cPitchAnalyzer::DetectFromAverage(int peak) {
    m_PeakIndex = EstimateClosestFrequency(peak);
    m_DetectedFrequency = ConvertFrequencyIndexToFrequency(m_PeakIndex);
    m_DetectedNote = ConvertFrequencyToNote(m_DetectedFrequency);
}

void cPitchAnalyzer::UpdateFormant() {
    iKaraokeSession* session = GetKaraokeSession();
    const bool hasChart = session != nullptr && session->HasChart();
    const uint32_t now = session != nullptr ? session->GetSongTimeMS() : 0;
    const float t = static_cast<float>(now);

    m_PeakIndex = -1.0f;
    // This first pass uses the averages of the last finished interval, so with a chart the note is
    // set again on each Update, even when the interval test below returns early.
    const int previousPeak = getHighestFrequencyIndex(m_Average, nullptr);
    if (hasChart) {
        if (previousPeak != -1) {
            DetectFromAverage(previousPeak);
        } else {
            m_DetectedNote = 0.0f;
        }
    }

    // If the last interval closed at 100 ms, 105 still waits and 106 goes on. Without a session
    // the time is 0, so the function returns here and the sums keep growing.
    if (!(t - m_LastFormantTime > kFormantIntervalMs)) {
        return;
    }
    m_LastFormantTime = t;
    for (int k = 0; k < kNumBins; ++k) {
        m_Average[k] =
            m_FrameCount != 0 ? m_Accumulated[k] / static_cast<float>(m_FrameCount) : 0.0f;
    }
    m_TargetNote = hasChart ? session->GetNote(now) : 0.0f;
    // A target of 0 means there is no note to score; the averages are already fresh and the sums
    // are still cleared below.
    if (m_TargetNote != 0.0f) {
        int second = -1;
        const int peak = getHighestFrequencyIndex(m_Average, &second);
        const int32_t vertex = session->GetVertexBeforeTime(now);
        if (vertex >= 0) {
            if (peak != -1) {
                DetectFromAverage(peak);
                m_NoteScore = CalculateNoteDifference(m_TargetNote, m_DetectedNote, nullptr);
                m_SecondFrequency =
                    second != -1 ? ConvertFrequencyIndexToFrequency(static_cast<float>(second))
                                 : 0.0f;
            } else {
                m_PeakIndex = 0.0f;
                m_DetectedFrequency = 0.0f;
                m_SecondFrequency = 0.0f;
                m_DetectedNote = 0.0f;
                m_NoteScore = 0.0f;
            }
            // This needs the frequency and peak magnitude that detection has just set. Without a
            // peak it gives 0, which lies above both possible thresholds, so silence resets the
            // noise count.
            const float harmonicity = DetectNoise(*session, vertex);
            const float threshold = CalculateNoiseThreshold(session->GetTubeStartTime(vertex),
                                                            session->GetTubeLength(vertex), t);
            bool noise = false;
            if (harmonicity < threshold) {
                ++m_NoiseCount;
                // The first two noisy intervals in a row are tolerated and keep their score; from
                // the third on, the detection is wiped.
                noise = m_NoiseCount > 2;
            } else {
                m_NoiseCount = 0;
            }
            if (noise) {
                m_PeakIndex = 0.0f;
                m_DetectedFrequency = 0.0f;
                m_SecondFrequency = 0.0f;
                m_DetectedNote = 0.0f;
                m_NoteScore = 0.0f;
            }
            // Scoring follows the noise decision so that an interval judged as noise adds 0.
            ApplyScore(*session, vertex);
            session->AddToScoreHistory(noise ? 0.0f : m_NoteScore, threshold, harmonicity);
        }
    }
    // The early return above skips this, which is how the sums span several Updates.
    for (int k = 0; k < kNumBins; ++k) {
        m_Accumulated[k] = 0.0f;
    }
    m_FrameCount = 0;
}

// Returns the closeness score, while the signed distance to the nearest octave of the target goes
// out through cents. For target 60 and detected 73 the nearest candidate is 72, so cents is -100
// (sung too high) and the score is 1 - 1 / 6, about 0.83.
float cPitchAnalyzer::CalculateNoteDifference(float target, float detected, float* cents) {
    if (cents != nullptr) {
        *cents = 0.0f;
    }
    if (detected != -1.0f) {
        const float candidates[] = {target, target + 12.0f, target - 12.0f, target + 24.0f,
                                    target + 36.0f};
        float difference = target - detected;
        for (float candidate : candidates) {
            if (std::fabs(candidate - detected) < std::fabs(difference)) {
                difference = candidate - detected;
            }
        }
        if (cents != nullptr) {
            *cents = 100.0f * difference;
        }
    }
    return CalculateClosenessToHarmonicInNoteSpace(target, detected);
}

namespace {

// 1 at either neighbour, falling linearly to 0 half way between them.
float ClosenessBetween(float lo, float hi, float b) {
    const float half = (hi - lo) * 0.5f;
    // Coinciding neighbours would make the divisions below divide by 0.
    if (!(half > 0.0f)) {
        return 0.0f;
    }
    if (hi - b < b - lo) {
        return 1.0f - (hi - b) / half;
    }
    return 1.0f - (b - lo) / half;
}

}  // namespace

// Finds the octaves of a on either side of b. For a = 60 and b = 50 these are 48 and 60; b is 2
// from the nearer one and half the gap is 6, giving about 0.67.
float cPitchAnalyzer::CalculateClosenessToHarmonicInNoteSpace(float a, float b) {
    if (b == a) {
        return 1.0f;
    }
    // Values that are not finite have no octave to step to.
    if (!std::isfinite(a) || !std::isfinite(b)) {
        return 0.0f;
    }
    float lo = a;
    float hi = a;
    if (b < a) {
        while (hi > b) {
            hi -= 12.0f;
        }
        lo = hi;
        hi = lo + 12.0f;
    } else {
        while (lo + 12.0f < b) {
            lo += 12.0f;
        }
        hi = lo + 12.0f;
    }
    return ClosenessBetween(lo, hi, b);
}

// Works on frequencies: above a the neighbours are whole multiples of it, below a they are
// repeated halvings. For a = 200 and b = 450 they are 400 and 600, so the result is 1 - 50 / 100 =
// 0.5.
float cPitchAnalyzer::CalculateClosenessToHarmonic(float a, float b) {
    if (b == a) {
        return 1.0f;
    }
    // The harmonic walk needs a positive finite fundamental.
    if (!(a > 0.0f) || !std::isfinite(a) || !std::isfinite(b) || !(b > 0.0f)) {
        return 0.0f;
    }
    float lo = a;
    float hi = a;
    if (b < a) {
        while (lo > b) {
            lo *= 0.5f;
        }
        hi = 2.0f * lo;
    } else {
        while (hi < b) {
            hi += a;
        }
        lo = hi - a;
    }
    return ClosenessBetween(lo, hi, b);
}

bool cPitchAnalyzer::UseDuetDetection(iKaraokeSession& session, int32_t vertex) {
    // The singer is asked for only in a co-op event.
    return session.IsKaraokeCoopEvent() && session.GetCoopSinger(vertex) == 2;
}

// Despite the name, a higher result means a more harmonic sound; the caller treats low values as
// noise.
float cPitchAnalyzer::DetectNoise(iKaraokeSession& session, int32_t vertex) {
    if (m_DetectedFrequency == 0.0f || !(m_PeakMagnitude > 0.0f)) {
        return 0.0f;
    }
    const bool duet = UseDuetDetection(session, vertex);
    float sum = 0.0f;
    // Bin 0 is left out because its frequency is 0, which has no place among the harmonics.
    for (int k = 1; k < kNumBins; ++k) {
        if (!(m_Average[k] > 0.0f)) {
            continue;
        }
        const float weight = m_Average[k] / m_PeakMagnitude;
        const float f = ConvertFrequencyIndexToFrequency(static_cast<float>(k));
        float closeness = CalculateClosenessToHarmonic(m_DetectedFrequency, f);
        if (duet) {
            const float other = m_SecondFrequency != 0.0f
                                    ? CalculateClosenessToHarmonic(m_SecondFrequency, f)
                                    : 0.0f;
            // In a duet a bin may belong to either fundamental, so the better match counts and the
            // second voice is not taken for noise.
            if (other > closeness) {
                closeness = other;
            }
        }
        // The term turns closeness 1 into +1 and closeness 0 into -1, scaled by weight: a bin at
        // half the peak's magnitude with closeness 0 takes 0.5 off the sum.
        sum += weight * 2.0f * (closeness * closeness - 0.5f);
    }
    return sum;
}

float cPitchAnalyzer::CalculateNoiseThreshold(float tubeStart, float tubeLength, float timeMs) {
    const float elapsed = timeMs - tubeStart;
    // A tube of no length has no first fifth.
    const float fraction = tubeLength > 0.0f ? elapsed / tubeLength : 1.0f;
    // The start of a tube gets the far more lenient limit, for its first fifth but less than 50
    // ms: up to 20 ms in a tube of 100, up to 50 in one of 400.
    return (fraction < 0.2f && elapsed < 50.0f) ? -10.0f : -0.2f;
}

void cPitchAnalyzer::ApplyScore(iKaraokeSession& session, int32_t vertex) {
    session.AddScore(vertex, m_NoteScore);
    const int32_t end = session.GetEndOfTube(vertex);
    // A negative index means no tube end was found, so the score goes to the vertex alone.
    if (end >= 0) {
        session.AddScore(end, m_NoteScore);
    }
}

// Gives the signed distance in semitones from the sung note to the next charted one, octaves
// ignored within the candidates tried: next 60 and detected 61.5 give -1.5. A level of 0 also
// stands for no next note, while kNoPitch marks that nothing was detected.
void cPitchAnalyzer::UpdatePitchMatchLevel() {
    iKaraokeSession* session = GetKaraokeSession();
    float next = 0.0f;
    if (session != nullptr && session->HasChart()) {
        next = session->GetNextValidNote(session->GetSongTimeMS());
    }
    if (m_DetectedNote == 0.0f) {
        m_PitchMatchLevel = kNoPitch;
    } else if (next == 0.0f) {
        m_PitchMatchLevel = 0.0f;
    } else {
        float cents = 0.0f;
        CalculateNoteDifference(next, m_DetectedNote, &cents);
        m_PitchMatchLevel = cents / 100.0f;
    }
}

}  // namespace Audio
