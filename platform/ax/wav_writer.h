#pragma once

// Writes 16-bit PCM WAV files. The header is rewritten with the true sizes at
// every flush as well as at the end, so a file cut short by a crash still
// reads as a valid WAV of the audio flushed so far.

#include <cstdint>
#include <cstdio>
#include <string>

namespace host::ax {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates (or truncates) the file; false when it cannot be written.
    bool Open(const std::string& path, uint32_t sampleRate, uint16_t channels);
    bool IsOpen() const { return file_ != nullptr; }
    // Appends interleaved frames (one sample per channel each). Audio beyond
    // the 4 GiB a WAV can describe is dropped.
    void Append(const int16_t* samples, uint32_t frames);
    // Appends silent frames.
    void AppendSilence(uint64_t frames);
    uint64_t FramesWritten() const { return frames_; }
    // Writes the buffered audio and the header.
    void Flush();
    // Flushes and closes; the writer can be opened again.
    void Close();

private:
    void WriteHeader();

    std::FILE* file_ = nullptr;
    uint32_t sampleRate_ = 0;
    uint16_t channels_ = 0;
    uint64_t frames_ = 0;
    uint64_t unflushedFrames_ = 0;
};

}  // namespace host::ax
