#include "l3_repack.h"

#include <algorithm>

namespace l3repack {

namespace {

constexpr int kGranuleSamples = 576;
constexpr int kLatency = 1105;
constexpr int kSideBitsPerChannel = 59;  // one granule's side information

class BitReader {
public:
    BitReader(const uint8_t* data, size_t bytes) : mpData(data), mBytes(bytes) {}
    uint32_t Get(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            const size_t byte = mPos / 8;
            const uint32_t bit = byte < mBytes ? (mpData[byte] >> (7 - mPos % 8)) & 1u : 0u;
            v = (v << 1) | bit;
            ++mPos;
        }
        return v;
    }
    size_t Pos() const { return mPos; }
    void Seek(size_t pos) { mPos = pos; }

private:
    const uint8_t* mpData;
    size_t mBytes;
    size_t mPos = 0;
};

class BitWriter {
public:
    void Put(uint32_t value, int n) {
        for (int i = n - 1; i >= 0; --i) {
            if (mBits % 8 == 0) {
                mBytes.push_back(0);
            }
            if (((value >> i) & 1u) != 0) {
                mBytes.back() |= static_cast<uint8_t>(0x80u >> (mBits % 8));
            }
            ++mBits;
        }
    }
    void Copy(BitReader& from, size_t bits) {
        while (bits > 0) {
            const int n = static_cast<int>(std::min<size_t>(bits, 24));
            Put(from.Get(n), n);
            bits -= static_cast<size_t>(n);
        }
    }
    Bytes Take() { return std::move(mBytes); }

private:
    Bytes mBytes;
    size_t mBits = 0;
};

const int kBitrates[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
const int kRates[3] = {44100, 48000, 32000};

void PushBe16(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

const Bytes& GranuleAt(const PairGranules& pair, int row, Bytes& silent) {
    if (row < static_cast<int>(pair.granules.size())) {
        return pair.granules[static_cast<size_t>(row)];
    }
    int rateIndex = 0;
    for (int i = 0; i < 3; ++i) {
        if (kRates[i] == pair.sampleRate) {
            rateIndex = i;
        }
    }
    silent = SilentGranule(pair.channels, rateIndex);
    return silent;
}

}  // namespace

bool SplitGranules(const Bytes& frames, PairGranules* out, std::string* error) {
    size_t at = 0;
    out->granules.clear();
    while (at + 4 <= frames.size()) {
        const uint8_t* f = frames.data() + at;
        const uint32_t h =
            (uint32_t{f[0]} << 24) | (uint32_t{f[1]} << 16) | (uint32_t{f[2]} << 8) | f[3];
        if ((h & 0xFFFE0000u) != 0xFFFA0000u) {
            *error = "not an MPEG-1 Layer III frame at byte " + std::to_string(at);
            return false;
        }
        const int bitrateIndex = static_cast<int>((h >> 12) & 15u);
        const int rateIndex = static_cast<int>((h >> 10) & 3u);
        if (bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) {
            *error = "a frame of free format or a reserved rate";
            return false;
        }
        const bool crc = ((h >> 16) & 1u) == 0;
        const int padding = static_cast<int>((h >> 9) & 1u);
        const int mode = static_cast<int>((h >> 6) & 3u);
        const int modeExtension = static_cast<int>((h >> 4) & 3u);
        const int channels = mode == 3 ? 1 : 2;
        const size_t frameBytes =
            static_cast<size_t>(144000 * kBitrates[bitrateIndex] / kRates[rateIndex] + padding);
        if (at + frameBytes > frames.size()) {
            break;  // a cut last frame
        }
        out->channels = channels;
        out->sampleRate = kRates[rateIndex];
        const size_t sideAt = 4 + (crc ? 2 : 0);
        BitReader side(f + sideAt, frameBytes - sideAt);
        if (side.Get(9) != 0) {
            *error = "a frame borrows from the bit reservoir";
            return false;
        }
        side.Get(channels == 1 ? 5 : 3);
        uint32_t scfsi[2] = {0, 0};
        for (int c = 0; c < channels; ++c) {
            scfsi[c] = side.Get(4);
        }
        const size_t sideInfoStart = side.Pos();
        uint32_t lengths[2][2] = {};
        for (int g = 0; g < 2; ++g) {
            for (int c = 0; c < channels; ++c) {
                side.Seek(sideInfoStart +
                          static_cast<size_t>(g * channels + c) * kSideBitsPerChannel);
                lengths[g][c] = side.Get(12);
            }
        }
        const size_t sideBytes = channels == 1 ? 17 : 32;
        const size_t mainAt = sideAt + sideBytes;
        BitReader main(f + mainAt, frameBytes - mainAt);
        for (int g = 0; g < 2; ++g) {
            BitWriter w;
            w.Put(0xC0u | static_cast<uint32_t>(rateIndex << 4) | static_cast<uint32_t>(mode << 2) |
                      static_cast<uint32_t>(modeExtension),
                  8);
            w.Put(static_cast<uint32_t>(g), 1);
            if (g == 1) {
                for (int c = 0; c < channels; ++c) {
                    w.Put(scfsi[c], 4);
                }
            }
            BitReader sideCopy(f + sideAt, frameBytes - sideAt);
            sideCopy.Seek(sideInfoStart + static_cast<size_t>(g * channels) * kSideBitsPerChannel);
            w.Copy(sideCopy, static_cast<size_t>(channels) * kSideBitsPerChannel);
            for (int c = 0; c < channels; ++c) {
                w.Copy(main, lengths[g][c]);
            }
            out->granules.push_back(w.Take());
        }
        at += frameBytes;
    }
    if (out->granules.empty()) {
        *error = "no frames";
        return false;
    }
    return true;
}

Bytes SilentGranule(int channels, int rateIndex) {
    BitWriter w;
    w.Put(0xC0u | static_cast<uint32_t>(rateIndex << 4) | (channels == 1 ? 0x0Cu : 0u), 8);
    w.Put(0, 1);
    w.Put(0, kSideBitsPerChannel * channels);
    return w.Take();
}

int RowsFor(uint32_t samples) {
    return static_cast<int>((samples + kLatency + kGranuleSamples - 1) / kGranuleSamples);
}

BlockStream BuildJl31(const std::vector<PairGranules>& pairs, int rows) {
    BlockStream out;
    Bytes silent;
    for (int row = 0; row < rows; ++row) {
        const size_t before = out.data.size();
        for (const PairGranules& pair : pairs) {
            const Bytes& granule = GranuleAt(pair, row, silent);
            out.data.push_back(0);
            out.data.insert(out.data.end(), granule.begin(), granule.end());
        }
        out.seek.push_back(static_cast<int16_t>(out.data.size() - before));
    }
    return out;
}

BlockStream BuildL32(const std::vector<PairGranules>& pairs, int rows) {
    BlockStream out;
    Bytes silent;
    size_t groupStart = 0;
    for (int row = 0; row < rows; ++row) {
        for (const PairGranules& pair : pairs) {
            const Bytes& granule = GranuleAt(pair, row, silent);
            PushBe16(out.data, static_cast<uint32_t>(granule.size() + 2) |
                                   (pair.channels == 2 ? 0x4000u : 0u));
            out.data.insert(out.data.end(), granule.begin(), granule.end());
        }
        if (row % 10 == 9 || row == rows - 1) {
            out.seek.push_back(static_cast<int16_t>(out.data.size() - groupStart));
            groupStart = out.data.size();
        }
    }
    return out;
}

Bytes BuildJl30(const std::vector<PairGranules>& pairs, int rows) {
    Bytes out;
    Bytes silent;
    for (int row = 0; row < rows; row += 2) {
        const int count = std::min(2, rows - row);
        for (const PairGranules& pair : pairs) {
            out.push_back(static_cast<uint8_t>(count));
            for (int g = 0; g < count; ++g) {
                const Bytes& granule = GranuleAt(pair, row + g, silent);
                out.push_back(0);
                out.insert(out.end(), granule.begin(), granule.end());
            }
        }
    }
    return out;
}

}  // namespace l3repack
