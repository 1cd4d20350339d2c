#include "characters/anim/CmpFrameAccessor.h"

#include <bit>

#include "characters/anim/adf_format.h"
#include "core/files/ByteOrder.h"

namespace {

// A packed float is three bytes b0 b1 b2 standing for the IEEE bits
// b2·2^24 + b1·2^16 + b0·2^8; its lowest mantissa byte is zero.
float PackedFloat(const uint8_t* bytes) {
    const uint32_t bits =
        (uint32_t{bytes[2]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[0]} << 8);
    return std::bit_cast<float>(bits);
}

float BigFloat(const uint8_t* bytes) {
    return std::bit_cast<float>(JX::Endian::big_get(bytes, 4));
}

// Splits a sample time into a frame and a fraction. Past the last stored
// sample the last one is read alone, so a chunk whose clip claims more
// frames than it stores never reads beyond its block.
struct SamplePoint {
    int index;
    float fraction;
};

SamplePoint Split(float t, int sampleCount) {
    if (!(t > 0.0f)) {
        return {0, 0.0f};
    }
    const float last = static_cast<float>(sampleCount - 1);
    if (t >= last) {
        return {sampleCount - 1, 0.0f};
    }
    const int index = static_cast<int>(t);
    return {index, t - static_cast<float>(index)};
}

// Interpolates two samples, or reads one alone when the fraction is too
// small to matter (so the next frame is never touched at whole times).
template <typename Read>
float Interpolate(const SamplePoint& at, int stride, int channel, Read read) {
    const float first = read(at.index * stride + channel);
    if (at.fraction < 0.001f) {
        return first;
    }
    const float second = read((at.index + 1) * stride + channel);
    return first + at.fraction * (second - first);
}

// Walks the channels in group order and hands each value to `write` with
// its output index.
template <typename Write>
void Decode(const tCmpFrameAccessor& acc, float t, Write write) {
    if (acc.channelCount == 0) {
        return;
    }
    const uint8_t* counts = acc.groupCounts;
    int k = 0;
    for (int group = 0; group < 6; ++group) {
        for (int j = 0; j < counts[group]; ++j, ++k) {
            const t4Vector& c = acc.consts[k];
            float value = 0.0f;
            switch (group) {
                case 0:
                    break;
                case 1:
                    value = c.w;
                    break;
                case 2:
                    value = c.z * t + c.w;
                    break;
                case 3:
                    value = (c.y * t + c.z) * t + c.w;
                    break;
                case 4:
                    value = ((c.x * t + c.y) * t + c.z) * t + c.w;
                    break;
                default:
                    value = t <= c.w ? c.x * t + c.y : (c.x * c.w + c.y) + c.z * (t - c.w);
                    break;
            }
            write(acc.channelMap[k], value);
        }
    }
    // The sampled groups: one value per sample time and channel, read by
    // `read` (element n of the group's block), then scaled by the group's
    // offset and scale (groups 6-8) or taken as it is (group 9).
    const auto sampled = [&](int group, const SamplePoint& at, auto read) {
        const int count = counts[group];
        for (int j = 0; j < count; ++j, ++k) {
            const float s = Interpolate(at, count, j, read);
            write(acc.channelMap[k], group == 9 ? s : acc.consts[k].x + acc.consts[k].y * s);
        }
    };
    const SamplePoint full = Split(t, acc.frames);
    const uint8_t* bytes = acc.samples8;
    sampled(6, full, [bytes](int n) { return static_cast<float>(bytes[n]); });
    if (counts[7] != 0) {
        const uint8_t* halfBytes = acc.samples8Half;
        sampled(7, Split(0.5f * t, adf::HalfRateSampleCount(acc.frames)),
                [halfBytes](int n) { return static_cast<float>(halfBytes[n]); });
    }
    const uint8_t* words = acc.samples16;
    sampled(8, full,
            [words](int n) { return static_cast<float>(JX::Endian::big_get(words + 2 * n, 2)); });
    const uint8_t* floats = acc.samples32;
    sampled(9, full, [floats](int n) { return BigFloat(floats + 4 * n); });
}

}  // namespace

void dcmpInitFrameAccessor(tCmpFrameAccessor* acc, const unsigned char* stream, int frames) {
    t4Vector* consts = acc->consts;
    *acc = tCmpFrameAccessor{};
    acc->consts = consts;
    acc->frames = frames;
    const int channels = stream[0];
    if (channels == 0) {
        return;
    }
    acc->channelCount = channels;
    acc->groupCounts = stream + 1;
    acc->channelMap = stream + adf::kStreamHeaderSize;
    const adf::StreamLayout layout = adf::AdfStreamLayout(acc->groupCounts, frames);
    const uint8_t* at = stream + layout.constants;
    int k = 0;
    for (int group = 0; group < adf::kGroupCount; ++group) {
        for (int j = 0; j < acc->groupCounts[group]; ++j, ++k) {
            t4Vector& c = consts[k];
            if (group == 9) {
                continue;
            }
            c = t4Vector(0.0f, 0.0f, 0.0f, 0.0f);
            switch (group) {
                case 0:
                    break;
                case 1:
                    c.w = PackedFloat(at);
                    break;
                case 2:
                    c.z = PackedFloat(at);
                    c.w = PackedFloat(at + 3);
                    break;
                case 3:
                    c.y = PackedFloat(at);
                    c.z = PackedFloat(at + 3);
                    c.w = PackedFloat(at + 6);
                    break;
                case 4:
                    c.x = PackedFloat(at);
                    c.y = PackedFloat(at + 3);
                    c.z = PackedFloat(at + 6);
                    c.w = PackedFloat(at + 9);
                    break;
                case 5:
                    c.x = PackedFloat(at);
                    c.y = PackedFloat(at + 3);
                    c.z = PackedFloat(at + 6);
                    // The knee alone is little-endian, low byte first.
                    c.w = static_cast<float>(uint32_t{at[9]} | (uint32_t{at[10]} << 8));
                    break;
                default:
                    c.x = PackedFloat(at);
                    c.y = PackedFloat(at + 3);
                    break;
            }
            at += adf::kConstantBytes[group];
        }
    }
    acc->samples8 = stream + layout.samples8;
    acc->samples8Half = stream + layout.samples8Half;
    acc->samples16 = stream + layout.samples16;
    acc->samples32 = stream + layout.samples32;
}

void dcmpGetFrame(const tCmpFrameAccessor* acc, float t, int /*channels*/, float* out,
                  int outSize) {
    Decode(*acc, t, [out, outSize](int index, float value) {
        if (index < outSize) {
            out[index] = value;
        }
    });
}

void dcmpGetFrameRange(const tCmpFrameAccessor* acc, float t, int first, int count, float* out) {
    Decode(*acc, t, [out, first, count](int index, float value) {
        if (index >= first && index - first < count) {
            out[index - first] = value;
        }
    });
}
