/*
 * Serialises a bank in two layers. WriteBank walks the clips and calls WriteChunkStream for each
 * chunk, which checks the channels, sorts them by group and lays out counts, output indices,
 * constants and sample blocks. Entries, chunk records, triggers and stream data grow in four
 * separate buffers, because the header's table offsets are known only once all clips are in.
 * Integers and samples go out big-endian, while packed constants and knees go out low byte first.
 * Both writers fill `out` only after their checks pass, so a failed call leaves it as it was.
 */
#include "adf_writer.h"

#include <algorithm>
#include <bit>
#include <map>

#include "characters/anim/adf_format.h"
#include "core/files/ByteOrder.h"

namespace adfgen {

namespace {

using JX::Endian::big_put;

// Indexed by group. Group 5 counts its three floats here; its knee is written separately as two
// more bytes.
constexpr size_t kConstantCount[adf::kGroupCount] = {0, 1, 2, 3, 4, 3, 2, 2, 2, 0};

bool Fail(std::string* error, const std::string& reason) {
    if (error != nullptr) {
        *error = reason;
    }
    return false;
}

// Stores the upper three bytes of the float, lowest of them first: 1.0f is 0x3F800000 and becomes
// 00 80 3F.
void PutPacked(uint8_t* at, float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    at[0] = static_cast<uint8_t>(bits >> 8);
    at[1] = static_cast<uint8_t>(bits >> 16);
    at[2] = static_cast<uint8_t>(bits >> 24);
}

// Gives the number of integer samples a channel must bring. Group 7 takes its count from the
// format's own half-rate rule, so writer and layout agree.
size_t SampleCount(int group, int frames) {
    if (group == 7) {
        return static_cast<size_t>(adf::HalfRateSampleCount(frames));
    }
    return group >= 6 ? static_cast<size_t>(frames) : 0;
}

}  // namespace

float PackedValue(float value) {
    return std::bit_cast<float>(std::bit_cast<uint32_t>(value) & 0xFFFFFF00u);
}

bool WriteChunkStream(const Chunk& chunk, std::vector<uint8_t>& out, std::string* error) {
    // The channel total and the group counts are single bytes in the stream, and the frame count
    // is a 16-bit field of the chunk record.
    if (chunk.channels.size() > 255 || chunk.frames < 1 || chunk.frames > 0xFFFF) {
        return Fail(error, "a chunk has more than 255 channels or a bad frame count");
    }
    std::vector<const Channel*> ordered;
    for (const Channel& channel : chunk.channels) {
        if (channel.group < 0 || channel.group >= adf::kGroupCount || channel.outputIndex < 0 ||
            channel.outputIndex > 255) {
            return Fail(error, "a channel has a bad group or output index");
        }
        // The group was range-checked just above, so it can index the table here. Exact sizes
        // matter because the write loops below trust them to stay inside the laid-out blocks.
        if (channel.constants.size() != kConstantCount[channel.group] ||
            (channel.group >= 6 && channel.group <= 8 &&
             channel.samples.size() != SampleCount(channel.group, chunk.frames)) ||
            (channel.group == 9 && channel.floats.size() != static_cast<size_t>(chunk.frames))) {
            return Fail(error, "a channel's constants or samples do not match its group");
        }
        // Group 8 samples are written two bytes wide, those of groups 6 and 7 one byte; a larger
        // value would lose its high bits.
        const uint32_t limit = channel.group == 8 ? 0xFFFFu : 0xFFu;
        for (uint32_t sample : channel.samples) {
            if (sample > limit) {
                return Fail(error, "a channel sample does not fit its width");
            }
        }
        if (channel.group == 5 && (channel.knee < 0 || channel.knee > 0xFFFF)) {
            return Fail(error, "a knee does not fit 16 bits");
        }
        ordered.push_back(&channel);
    }
    // The stream stores only a count per group, so channels must lie in group order. The stable
    // sort keeps the caller's order inside a group, and each output index travels with its
    // channel.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Channel* a, const Channel* b) { return a->group < b->group; });
    uint8_t counts[adf::kGroupCount] = {};
    for (const Channel* channel : ordered) {
        ++counts[channel->group];
    }
    // A chunk without channels is a header of zeros; the layout and the loops below are skipped.
    if (ordered.empty()) {
        out.assign(adf::kStreamHeaderSize, 0);
        return true;
    }
    const adf::StreamLayout layout = adf::AdfStreamLayout(counts, chunk.frames);
    // Sized in one go and zeroed, so the blocks can be filled by position in any order and bytes
    // between them stay zero.
    out.assign(layout.end, 0);
    out[0] = static_cast<uint8_t>(ordered.size());
    std::copy(counts, counts + adf::kGroupCount, out.begin() + 1);
    // Runs on through all channels in sorted order: three bytes a constant, plus two for a knee,
    // so a group 5 channel takes 3 * 3 + 2 = 11 bytes.
    uint32_t at = layout.constants;
    for (size_t k = 0; k < ordered.size(); ++k) {
        const Channel& channel = *ordered[k];
        out[adf::kStreamHeaderSize + k] = static_cast<uint8_t>(channel.outputIndex);
        for (float constant : channel.constants) {
            PutPacked(&out[at], constant);
            at += 3;
        }
        if (channel.group == 5) {
            out[at] = static_cast<uint8_t>(channel.knee);
            out[at + 1] = static_cast<uint8_t>(channel.knee >> 8);
            at += 2;
        }
    }
    // The sample blocks are frame-major: each sample time holds one value per
    // channel of the group.
    const uint32_t blockStart[adf::kGroupCount] = {
        0, 0, 0, 0, 0, 0, layout.samples8, layout.samples8Half, layout.samples16, layout.samples32};
    const uint32_t width[adf::kGroupCount] = {0, 0, 0, 0, 0, 0, 1, 1, 2, 4};
    // Running sum of the counts: with two channels in group 4 and three in group 8, group 8 starts
    // at position 2, so k = 3 is its channel j = 1.
    int firstOfGroup[adf::kGroupCount] = {};
    for (int group = 1; group < adf::kGroupCount; ++group) {
        firstOfGroup[group] = firstOfGroup[group - 1] + counts[group - 1];
    }
    for (size_t k = 0; k < ordered.size(); ++k) {
        const Channel& channel = *ordered[k];
        const int group = channel.group;
        if (group < 6) {
            continue;
        }
        const uint32_t j = static_cast<uint32_t>(static_cast<int>(k) - firstOfGroup[group]);
        const uint32_t stride = counts[group];
        const size_t n = group == 9 ? channel.floats.size() : channel.samples.size();
        for (size_t i = 0; i < n; ++i) {
            // With three group 8 channels, sample i = 2 of channel j = 1 lands (2 * 3 + 1) * 2 =
            // 14 bytes into the 16-bit block.
            uint8_t* place = &out[blockStart[group] + (i * stride + j) * width[group]];
            const uint32_t value =
                group == 9 ? std::bit_cast<uint32_t>(channel.floats[i]) : channel.samples[i];
            big_put(place, value, width[group]);
        }
    }
    return true;
}

bool WriteBank(const Bank& bank, std::vector<uint8_t>& out, std::string* error) {
    if (bank.clips.size() > 0x7FFF) {
        return Fail(error, "a bank holds at most 32767 clips");
    }
    std::vector<uint8_t> entries;
    std::vector<uint8_t> chunks;
    std::vector<uint8_t> triggers;
    std::vector<uint8_t> data;
    // Maps a stream's bytes to its offset in `data`, so chunks with equal streams can share one
    // copy.
    std::map<std::vector<uint8_t>, uint32_t> streams;
    for (const Clip& clip : bank.clips) {
        // Widening to size_t before multiplying matters: two counts of 65535 would overflow an
        // int.
        if (clip.framesPerChunk < 2 || clip.frames < 1 || clip.parts < 0 ||
            clip.chunksPerPart < 1 || clip.frames > 0xFFFF || clip.framesPerChunk > 0xFFFF ||
            clip.parts > 0xFFFF || clip.chunksPerPart > 0xFFFF ||
            clip.chunks.size() != size_t(clip.parts) * size_t(clip.chunksPerPart) ||
            clip.triggerFrames.size() > 0xFFFF) {
            return Fail(error, "a clip's frames, parts or chunks do not match");
        }
        uint8_t row[adf::kEntrySize] = {};
        big_put(row, clip.nameHash, 4);
        // Taken before this clip's chunks are appended, so the current record count is the index
        // of its first chunk.
        big_put(row + 4, chunks.size() / adf::kChunkSize, 4);
        big_put(row + 8, static_cast<uint64_t>(clip.parts), 2);
        big_put(row + 10, static_cast<uint64_t>(clip.chunksPerPart), 2);
        big_put(row + 12, static_cast<uint64_t>(clip.frames), 2);
        big_put(row + 14, static_cast<uint64_t>(clip.framesPerChunk), 2);
        const size_t firstTrigger = triggers.size() / adf::kTriggerSize;
        // The first trigger's index is stored in 16 bits and shared across the bank, so the limit
        // applies to the running total, not to one clip.
        if (firstTrigger + clip.triggerFrames.size() > 0xFFFF) {
            return Fail(error, "a bank holds too many triggers");
        }
        big_put(row + 16, firstTrigger, 2);
        big_put(row + 18, clip.triggerFrames.size(), 2);
        entries.insert(entries.end(), row, row + adf::kEntrySize);
        for (int frame : clip.triggerFrames) {
            uint8_t record[adf::kTriggerSize] = {};
            big_put(record, static_cast<uint64_t>(frame) & 0xFFFFu, 2);
            triggers.insert(triggers.end(), record, record + adf::kTriggerSize);
        }
        for (const Chunk& chunk : clip.chunks) {
            std::vector<uint8_t> stream;
            if (chunk.partClass < 0 || chunk.partClass >= adf::kPartClassCount) {
                return Fail(error, "a chunk's part class is not 0-3");
            }
            if (!WriteChunkStream(chunk, stream, error)) {
                return false;
            }
            // The offset is relative to the start of the channel data. emplace leaves an existing
            // entry alone, so a repeated stream yields its earlier offset and nothing is appended.
            // The narrowing cast is covered by the 4 GB check after the loop.
            auto [found, added] = streams.emplace(stream, static_cast<uint32_t>(data.size()));
            if (added) {
                data.insert(data.end(), stream.begin(), stream.end());
            }
            uint8_t record[adf::kChunkSize] = {};
            big_put(record, found->second, 4);
            record[4] = static_cast<uint8_t>(chunk.partClass);
            record[adf::kChunkSlotByte] = adf::kNoCacheSlot;
            big_put(record + 6, static_cast<uint64_t>(chunk.frames), 2);
            chunks.insert(chunks.end(), record, record + adf::kChunkSize);
        }
    }
    // The tables follow one another in the order they are appended below; changing one order
    // without the other breaks the header's offsets.
    const uint64_t chunkTable = adf::kHeaderSize + entries.size();
    const uint64_t triggerTable = chunkTable + chunks.size();
    const uint64_t channelData = triggerTable + triggers.size();
    if (channelData + data.size() > 0xFFFFFFFFu) {
        return Fail(error, "a bank must stay below 4 GB");
    }
    out.assign(adf::kHeaderSize, 0);
    big_put(&out[2], bank.clips.size(), 2);
    big_put(&out[4], chunkTable, 4);
    big_put(&out[8], triggerTable, 4);
    big_put(&out[12], channelData, 4);
    out.insert(out.end(), entries.begin(), entries.end());
    out.insert(out.end(), chunks.begin(), chunks.end());
    out.insert(out.end(), triggers.begin(), triggers.end());
    out.insert(out.end(), data.begin(), data.end());
    return true;
}

}  // namespace adfgen
