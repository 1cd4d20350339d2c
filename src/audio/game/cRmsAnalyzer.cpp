#include "audio/game/cRmsAnalyzer.h"

#include <cmath>

#include "audio/game/singing_convert.h"

namespace Audio {

void cRmsAnalyzer::Feed(const int16_t* samples, int n) {
    for (int i = 0; i < n; ++i) {
        const int64_t s = samples[i];
        mSumOfSquares += static_cast<uint64_t>(s * s);
        ++mCount;
    }
}

float cRmsAnalyzer::CalculateRMS() {
    float level = 0.0f;
    if (mCount > 0) {
        const float mean =
            static_cast<float>(static_cast<double>(mSumOfSquares) / static_cast<double>(mCount));
        const float root = static_cast<float>(std::sqrt(static_cast<double>(mean)));
        // Only the low 16 bits of the truncated root count, so -32,768 samples give 32,768.
        const uint16_t bits = static_cast<uint16_t>(SingingTruncateToInt(root));
        level = static_cast<float>(bits) / 32767.0f;
    }
    mSumOfSquares = 0;
    mCount = 0;
    return level;
}

}  // namespace Audio
