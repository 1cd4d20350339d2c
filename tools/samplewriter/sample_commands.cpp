/*
 * Picks one of three commands by the first word, and each then parses its own words, works on
 * whole files held in memory and reports to `out` or `err`. Writing turns a WAV into sample files,
 * info lists what a written file holds, and render chooses between the two players by the codec in
 * the sample's header. The exit code is 0 on success, 1 when a file or a sample fails, and 2 when
 * the words themselves cannot be used.
 */
#include "sample_commands.h"

#include <cmath>
#include <cstdlib>

#include "audio/engine/HwSampleLayout.h"
#include "audio/engine/SampleHeader.h"
#include "audio/engine/SeekTableParser.h"
#include "dsp_adpcm_encoder.h"
#include "host/host_file.h"
#include "hw_render.h"
#include "sample_render.h"
#include "sample_writer.h"
#include "wav_file.h"

namespace sampletool {

namespace {

using namespace qz::audio::core;

// Returns the exit code for bad arguments, so that a caller can print the help and leave in one
// statement.
int Usage(std::FILE* err) {
    std::fprintf(err,
                 "usage: sample write --codec xas1|pcm16be --play-type 0|1|2 [--loop START]\n"
                 "                    [--chunk SAMPLES] IN.wav BASE\n"
                 "       sample write --codec dspadpcm [--loop START] IN.wav BASE\n"
                 "       sample info FILE\n"
                 "       sample render BASE --seconds N OUT.wav [--azimuth DEG]\n");
    return 2;
}

// A whole decimal number within [0, limit]; false otherwise.
bool ParseCount(const std::string& text, unsigned long limit, unsigned long* value) {
    // Digits only, because strtoul would also take leading spaces and signs and turn "-1" into a
    // huge number. Ten digits may still pass 32 bits; where unsigned long is that narrow, strtoul
    // gives its maximum, which lies above every limit used here.
    if (text.empty() || text.size() > 10 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    *value = std::strtoul(text.c_str(), nullptr, 10);
    // The value is stored even when it is over the limit, so callers must look at the result
    // first.
    return *value <= limit;
}

// A hardware-player sample: one file, BASE.snr, holding the whole sample.
int WriteDspAdpcm(const samplewriter::PcmWav& wav, const samplewriter::SampleOptions& options,
                  const std::string& base, std::FILE* out, std::FILE* err) {
    samplewriter::DspAdpcmSample sample;
    std::string error;
    // The sample is encoded completely in memory before any file is opened, so a refusal here
    // leaves no .snr behind. Of the options only the loop fields are used; the rate comes straight
    // from the WAV.
    if (!samplewriter::WriteDspAdpcmSample(wav.channels, wav.sampleRate, options.loop,
                                           options.loopStart, &sample, &error)) {
        std::fprintf(err, "sample: %s; nothing written\n", error.c_str());
        return 1;
    }
    if (!host::WriteHostFile(base + ".snr", sample.bytes)) {
        std::fprintf(err, "sample: cannot write %s.snr\n", base.c_str());
        return 1;
    }
    std::fprintf(out, "sample: %zu channels, %zu samples at %u Hz as DSP-ADPCM\n",
                 wav.channels.size(), wav.channels[0].size(), wav.sampleRate);
    return 0;
}

// Takes options and file names in any order, collecting the names in `files`, and checks the
// combination only after the last word. Index 0 is the word "write" itself, so parsing starts at
// 1.
int Write(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    samplewriter::SampleOptions options;
    bool dspAdpcm = false;
    std::vector<std::string> files;
    bool haveCodec = false;
    bool havePlayType = false;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        // An option that comes last has no value: its own branch is passed over and the test for a
        // leading "--" further down refuses it.
        const bool hasValue = i + 1 < arguments.size();
        unsigned long value = 0;
        if (word == "--codec" && hasValue) {
            const std::string& codec = arguments[++i];
            if (codec == "xas1") {
                options.codec = samplewriter::Codec::kXas1;
            } else if (codec == "pcm16be") {
                options.codec = samplewriter::Codec::kPcm16Big;
            } else if (codec == "dspadpcm") {
                dspAdpcm = true;
            } else {
                return Usage(err);
            }
            haveCodec = true;
        } else if (word == "--play-type" && hasValue) {
            if (!ParseCount(arguments[++i], 2, &value)) {
                return Usage(err);
            }
            options.playType = static_cast<uint8_t>(value);
            havePlayType = true;
        } else if (word == "--loop" && hasValue) {
            if (!ParseCount(arguments[++i], 0x7FFFFFFF, &value)) {
                return Usage(err);
            }
            options.loop = true;
            options.loopStart = static_cast<uint32_t>(value);
        } else if (word == "--chunk" && hasValue) {
            // Zero is refused here, although WriteSample would raise it to one codec block.
            if (!ParseCount(arguments[++i], 1u << 20, &value) || value == 0) {
                return Usage(err);
            }
            options.chunkSamples = static_cast<uint32_t>(value);
        } else if (word.rfind("--", 0) == 0) {
            // Any unknown word with two leading dashes ends up here, so a file name cannot start
            // that way; a single dash is taken as part of a name.
            return Usage(err);
        } else {
            files.push_back(word);
        }
    }
    // The hardware players take whole samples from memory: play type 0
    // only, and no chunks.
    if (!haveCodec || files.size() != 2 || (!dspAdpcm && !havePlayType) ||
        (dspAdpcm && options.playType != 0)) {
        // The chunked codecs have no default play type and must be given one. For dspadpcm it may
        // be left out, or given as 0.
        return Usage(err);
    }
    std::vector<uint8_t> bytes;
    if (!host::ReadHostFile(files[0], bytes)) {
        std::fprintf(err, "sample: cannot read %s\n", files[0].c_str());
        return 1;
    }
    samplewriter::PcmWav wav;
    std::string error;
    if (!samplewriter::ReadPcmWav(bytes, &wav, &error)) {
        std::fprintf(err, "sample: %s: %s\n", files[0].c_str(), error.c_str());
        return 1;
    }
    // There is no option for the rate. It has to be set before WriteSample, which refuses a rate
    // of zero.
    options.sampleRate = wav.sampleRate;
    if (dspAdpcm) {
        return WriteDspAdpcm(wav, options, files[1], out, err);
    }
    samplewriter::SampleFiles written;
    if (!samplewriter::WriteSample(wav.channels, options, &written, &error)) {
        std::fprintf(err, "sample: %s\n", error.c_str());
        return 1;
    }
    const std::string& base = files[1];
    bool ok = host::WriteHostFile(base + ".snr", written.snr);
    // Play type 0 keeps its data in the .snr, so it has neither a stream nor a seek table. The
    // first failed write skips the later ones, but files already written stay on disk.
    if (options.playType != 0) {
        ok = ok && host::WriteHostFile(base + ".sns", written.sns) &&
             host::WriteHostFile(base + ".sek", written.sek);
    }
    if (!ok) {
        std::fprintf(err, "sample: cannot write the files of %s\n", base.c_str());
        return 1;
    }
    std::fprintf(out, "sample: %zu channels, %zu samples at %u Hz in %zu chunks\n",
                 wav.channels.size(), wav.channels[0].size(), wav.sampleRate,
                 written.chunkSamples.size());
    return 0;
}

bool EndsWith(const std::string& text, const char* suffix) {
    // The comparison is case-sensitive, and the length test comes first because the subtraction in
    // the next step would wrap for a text shorter than the suffix.
    const std::string tail(suffix);
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Walks the chunks by their own sizes and prints one line for each. `offset` must not lie past the
// end of `bytes`, as the remaining length is an unsigned difference; a rest too short for a chunk
// header ends the walk silently.
void PrintChunks(const std::vector<uint8_t>& bytes, size_t offset, uint8_t version,
                 std::FILE* out) {
    int index = 0;
    while (bytes.size() - offset >= kChunkHeaderBytes) {
        const uint8_t* chunk = bytes.data() + offset;
        const uint32_t size = ReadChunkSize(chunk, version);
        const bool data = !IsSkippedChunkType(chunk[0], true);
        std::fprintf(out, "chunk %d: offset %zu size %u", index++, offset, size);
        // In version 1 the first byte is a type letter, shown as '?' when it is not printable. In
        // version 0 its top bit marks the last chunk, as AppendDataChunk sets it.
        if (version == 1) {
            std::fprintf(out, " type '%c'", chunk[0] >= 32 && chunk[0] < 127 ? chunk[0] : '?');
        } else if ((chunk[0] & 0x80) != 0) {
            std::fprintf(out, " last");
        }
        // The sample count is read only if both the stated size and the bytes really left cover
        // it, so a cut-off file is not read past its end.
        if (data && size >= kDataChunkHeaderBytes &&
            bytes.size() - offset >= kDataChunkHeaderBytes) {
            std::fprintf(out, " samples %u", ReadChunkSamples(chunk));
        }
        std::fprintf(out, "\n");
        // A size below the header's would stall the walk: with size 0 the offset would never move.
        // The index has already been raised for the printed line, hence the minus one.
        if (size < kChunkHeaderBytes || size > bytes.size() - offset) {
            std::fprintf(out, "chunk %d does not fit the file\n", index - 1);
            return;
        }
        offset += size;
    }
}

// Used instead of PrintChunks for DSP-ADPCM, whose payload is described by a layout and one record
// per channel. Loop state is printed only if the header has a loop.
int PrintHwPayload(const std::vector<uint8_t>& bytes, const std::string& path, std::FILE* out,
                   std::FILE* err) {
    HwSampleLayout layout;
    if (!ReadHwSampleLayout(bytes.data(), bytes.size(), &layout)) {
        std::fprintf(err, "sample: %s: the DSP-ADPCM payload does not fit the file\n",
                     path.c_str());
        return 1;
    }
    std::fprintf(out, "DSP-ADPCM: data offset %u loop nibble %u end nibble %u stride %u\n",
                 layout.mDataOffset, layout.mLoopNibble, layout.mEndNibble, layout.mChannelStride);
    for (u32 c = 0; c < layout.mHeader.mChannels; ++c) {
        const HwChannelRecord record = layout.ReadChannelRecord(c);
        std::fprintf(out, "channel %u: predictor/scale 0x%02x", c, record.mPredictorScale);
        if (layout.mHeader.mLoop != 0) {
            std::fprintf(out, " loop predictor/scale 0x%02x history %d %d",
                         record.mLoopPredictorScale, record.mLoopHistory1, record.mLoopHistory2);
        }
        std::fprintf(out, "\n");
    }
    return 0;
}

// Chooses the reader by the file's ending: .sek as a seek table, .sns as bare chunks, and anything
// else as a file that begins with a sample header.
int Info(const std::string& path, std::FILE* out, std::FILE* err) {
    std::vector<uint8_t> bytes;
    if (!host::ReadHostFile(path, bytes)) {
        std::fprintf(err, "sample: cannot read %s\n", path.c_str());
        return 1;
    }
    if (EndsWith(path, ".sek")) {
        SeekTableParser::RecordReader reader;
        if (!reader.Open(bytes.data(), bytes.size())) {
            std::fprintf(err, "sample: %s is no seek table the game reads\n", path.c_str());
            return 1;
        }
        const SeekTableParser::Header& header = reader.GetHeader();
        // Opening and validating are separate checks, so a table that opens but fails validation
        // is still listed, marked as invalid.
        std::fprintf(out, "seek table version %u section %s preroll %u seek-data format %u%s\n",
                     header.mVersion, header.mSectionType == 0 ? "raw" : "packed", header.mPreroll,
                     header.mSeekDataFormat,
                     SeekTableParser::Validate(bytes.data(), bytes.size()) ? "" : " (invalid)");
        SeekTableParser::ChunkInfo info;
        // A record with a negative sample count ends the table, as WriteSeekTable closes it with
        // -1, and is not printed. The fixed limit bounds the listing if no such record comes.
        for (int index = 0; index < 100000 && reader.Next(&info) && info.mSamples >= 0; ++index) {
            std::fprintf(out, "record %d: file bytes %d seek bytes %d samples %d reset %d\n", index,
                         info.mFileBytes, info.mSeekDataBytes, info.mSamples, info.mResetPoint);
        }
        return 0;
    }
    if (EndsWith(path, ".sns")) {
        // The stream has no header to name its version, so the first byte decides. Version 1
        // starts with a letter; a version 0 chunk starting with 'A' would need a size of at least
        // 0x41000000, over a billion bytes. An empty file counts as version 0.
        const uint8_t version = !bytes.empty() && bytes[0] >= 'A' && bytes[0] <= 'Z' ? 1 : 0;
        std::fprintf(out, "chunk stream, format %u\n", version);
        PrintChunks(bytes, 0, version, out);
        return 0;
    }
    SampleHeader header;
    if (!ReadSampleHeader(bytes.data(), bytes.size(), &header)) {
        std::fprintf(err, "sample: %s holds no sample header\n", path.c_str());
        return 1;
    }
    std::fprintf(out,
                 "header %u bytes: version %u codec %u channels %u rate %u play type %u samples %u",
                 header.mBytes, header.mVersion, header.mCodec, header.mChannels,
                 header.mSampleRate, header.mPlayType, header.mSampleCount);
    if (header.mLoopStart >= 0) {
        std::fprintf(out, " loop start %d loop offset %u", header.mLoopStart, header.mLoopOffset);
    }
    if (header.mPlayType == kPlayTypeFirstChunkInMemory) {
        std::fprintf(out, " memory samples %u", header.mMemorySamples);
    }
    std::fprintf(out, "\n");
    if (header.mCodec == kCodecNumberDspAdpcm) {
        return PrintHwPayload(bytes, path, out, err);
    }
    PrintChunks(bytes, header.mBytes, header.mVersion, out);
    return 0;
}

bool ParseNumber(const std::string& text, double* value) {
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    // The whole text must be a number, so "3s" and an empty word fail. strtod also accepts "inf"
    // and "nan", which the last test refuses.
    return end != text.c_str() && *end == '\0' && std::isfinite(*value);
}

// Unlike in Write, the order is fixed: BASE is word 1, "--seconds" word 2, its value word 3, the
// output word 4, and the optional azimuth pair words 5 and 6.
int Render(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    if ((arguments.size() != 5 && arguments.size() != 7) || arguments[2] != "--seconds") {
        return Usage(err);
    }
    double seconds = 0.0;
    if (!ParseNumber(arguments[3], &seconds) || !(seconds > 0.0) || seconds > 3600.0) {
        return Usage(err);
    }
    double azimuth = 0.0;
    const bool haveAzimuth = arguments.size() == 7;
    if (haveAzimuth && (arguments[5] != "--azimuth" || !ParseNumber(arguments[6], &azimuth) ||
                        std::fabs(azimuth) > 100000.0)) {
        return Usage(err);
    }
    // A DSP-ADPCM sample plays on the DSP's voices; the others through
    // SndPlayer1.
    std::vector<uint8_t> snr;
    SampleHeader header;
    // Each test relies on the one before it, so the codec is looked at only once the header was
    // read. An unreadable .snr counts as not hardware and goes on to RenderSample, which reports
    // the error.
    const bool hardware = host::ReadHostFile(arguments[1] + ".snr", snr) &&
                          ReadSampleHeader(snr.data(), snr.size(), &header) &&
                          header.mCodec == kCodecNumberDspAdpcm;
    if (haveAzimuth && !hardware) {
        std::fprintf(err, "sample: --azimuth places DSP-ADPCM samples only\n");
        return 2;
    }
    const bool rendered = hardware ? RenderHwSample(arguments[1], seconds,
                                                    static_cast<float>(azimuth), arguments[4], err)
                                   : RenderSample(arguments[1], seconds, arguments[4], err);
    if (!rendered) {
        return 1;
    }
    std::fprintf(out, "sample: rendered %g s into %s\n", seconds, arguments[4].c_str());
    return 0;
}

}  // namespace

// Write and Render get the full list with the command word still in front, and their indexes count
// on that. Info gets only its path, so its word count is checked here.
int RunSampleCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    if (arguments.empty()) {
        return Usage(err);
    }
    if (arguments[0] == "write") {
        return Write(arguments, out, err);
    }
    if (arguments[0] == "info" && arguments.size() == 2) {
        return Info(arguments[1], out, err);
    }
    if (arguments[0] == "render") {
        return Render(arguments, out, err);
    }
    return Usage(err);
}

}  // namespace sampletool
