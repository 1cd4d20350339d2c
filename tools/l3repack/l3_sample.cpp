#include "l3_sample.h"

#include <algorithm>

#include "l3_repack.h"
#include "lame_encoder.h"

namespace l3repack {

namespace {

constexpr int kGranuleSamples = 576;
constexpr int kLatency = 1105;
constexpr int kRowsPerChunk = 30;  // a multiple of ten for the block forms' seek data
constexpr int kKbpsPerPair = 96;

void PushBe16(Bytes& out, int16_t v) {
    out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

}  // namespace

bool ParseForm(const std::string& name, Form* form) {
    static const std::pair<const char*, Form> kNames[] = {
        {"jl31", Form::kJl31}, {"l32p", Form::kL32P}, {"l32s", Form::kL32S},
        {"jl30", Form::kJl30}, {"mp30", Form::kMp30},
    };
    for (const auto& [text, value] : kNames) {
        if (name == text) {
            *form = value;
            return true;
        }
    }
    return false;
}

bool WriteLayer3Sample(const std::vector<std::vector<int16_t>>& channels, uint32_t sampleRate,
                       Form form, Layer3Sample* out, std::string* error, Ending ending) {
    if (channels.empty() || channels.size() > 16) {
        *error = "1 to 16 channels";
        return false;
    }
    const size_t length = channels[0].size();
    for (const auto& channel : channels) {
        if (channel.size() != length) {
            *error = "channels of different lengths";
            return false;
        }
    }
    if (length == 0 || length >= (1u << 29)) {
        *error = "a sample holds 1 to 536,870,911 samples";
        return false;
    }
    if (sampleRate != 32000 && sampleRate != 44100 && sampleRate != 48000) {
        *error = "the block forms carry MPEG-1 rates: 32000, 44100 or 48000 Hz";
        return false;
    }
    std::vector<PairGranules> pairs;
    for (size_t first = 0; first < channels.size(); first += 2) {
        const bool stereo = first + 1 < channels.size();
        std::vector<int16_t> interleaved;
        interleaved.reserve(length * (stereo ? 2 : 1));
        for (size_t i = 0; i < length; ++i) {
            interleaved.push_back(channels[first][i]);
            if (stereo) {
                interleaved.push_back(channels[first + 1][i]);
            }
        }
        EncodeOptions options;
        options.sampleRate = static_cast<int>(sampleRate);
        options.mode = stereo ? StereoMode::kJointStereo : StereoMode::kMono;
        options.kbps = kKbpsPerPair;
        options.reservoir = form == Form::kMp30;
        Bytes frames;
        if (!EncodeLayer3(interleaved, options, &frames, error)) {
            return false;
        }
        if (form == Form::kMp30) {
            // The frame codec's test form: the first pair's frames as they are.
            out->raw = std::move(frames);
            return true;
        }
        PairGranules pair;
        if (!SplitGranules(frames, &pair, error)) {
            return false;
        }
        pairs.push_back(std::move(pair));
    }
    const int rows = RowsFor(static_cast<uint32_t>(length));
    if (form == Form::kJl30) {
        out->raw = BuildJl30(pairs, rows);
        return true;
    }

    samplewriter::HeaderFields& header = out->files.header;
    header.version = 1;
    header.codec = form == Form::kJl31 ? 5 : (form == Form::kL32P ? 6 : 7);
    header.channels = static_cast<uint8_t>(channels.size());
    header.sampleRate = sampleRate;
    header.playType = 1;
    // The block forms do not trim the decoder's latency.
    const uint32_t total = form == Form::kJl31 ? static_cast<uint32_t>(length)
                                               : static_cast<uint32_t>(rows) * kGranuleSamples;
    header.sampleCount = total;
    // The loop starts at the first chunk, at the stream's first byte.
    header.loop = ending == Ending::kLoops;
    header.loopStart = 0;
    header.loopOffset = 0;

    samplewriter::SeekTableFields seek;
    seek.version = 1;
    seek.sectionType = 1;
    Bytes& stream = out->files.sns;
    uint32_t emitted = 0;
    for (int first = 0; first < rows; first += kRowsPerChunk) {
        const int count = std::min(kRowsPerChunk, rows - first);
        std::vector<PairGranules> slice = pairs;
        for (PairGranules& pair : slice) {
            const size_t from = std::min(pair.granules.size(), static_cast<size_t>(first));
            const size_t to = std::min(pair.granules.size(), static_cast<size_t>(first + count));
            pair.granules.assign(pair.granules.begin() + static_cast<long>(from),
                                 pair.granules.begin() + static_cast<long>(to));
        }
        const BlockStream block =
            form == Form::kJl31 ? BuildJl31(slice, count) : BuildL32(slice, count);
        uint32_t samples = static_cast<uint32_t>(count) * kGranuleSamples;
        if (form == Form::kJl31 && first == 0) {
            samples -= std::min<uint32_t>(samples, kLatency);
        }
        samples = std::min(samples, total - emitted);
        if (samples == 0) {
            break;
        }
        emitted += samples;
        const size_t before = stream.size();
        samplewriter::AppendDataChunk(stream, 1, samples, block.data);
        Bytes seekData;
        for (int16_t entry : block.seek) {
            PushBe16(seekData, entry);
        }
        seek.records.push_back(samplewriter::SeekRecord{
            static_cast<int32_t>(stream.size() - before), static_cast<int32_t>(seekData.size()),
            static_cast<int32_t>(samples), 1});
        seek.seekData.insert(seek.seekData.end(), seekData.begin(), seekData.end());
        out->files.chunkSamples.push_back(samples);
    }
    samplewriter::AppendTypedChunk(stream, 'E', {});
    out->files.snr = samplewriter::WriteSampleHeader(header);
    seek.headerData = out->files.snr;
    out->files.sek = samplewriter::WriteSeekTable(seek);
    return true;
}

}  // namespace l3repack
