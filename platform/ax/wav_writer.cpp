#include "ax/wav_writer.h"

#include <algorithm>

namespace host::ax {

namespace {

constexpr uint32_t kHeaderBytes = 44;
// The RIFF size field is 32 bits and counts the header's last 36 bytes too.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;
// About one second of stereo at 32 kHz between header updates.
constexpr uint64_t kFlushFrames = 32768;

void PutLe16(uint8_t* out, uint32_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}

void PutLe32(uint8_t* out, uint32_t value) {
    PutLe16(out, value & 0xFFFF);
    PutLe16(out + 2, value >> 16);
}

}  // namespace

WavWriter::~WavWriter() {
    Close();
}

bool WavWriter::Open(const std::string& path, uint32_t sampleRate, uint16_t channels) {
    Close();
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        return false;
    }
    sampleRate_ = sampleRate;
    channels_ = channels;
    frames_ = 0;
    unflushedFrames_ = 0;
    Flush();
    return true;
}

void WavWriter::Append(const int16_t* samples, uint32_t frames) {
    if (file_ == nullptr || channels_ == 0) {
        return;
    }
    const uint64_t frameBytes = uint64_t{channels_} * 2;
    const uint64_t room = kMaxDataBytes / frameBytes - frames_;
    const uint64_t count = std::min<uint64_t>(frames, room);
    // Little-endian samples, written byte by byte so the file is the same on
    // any host.
    uint8_t buffer[4096];
    const uint64_t total = count * channels_;
    for (uint64_t done = 0; done < total;) {
        const uint64_t chunk = std::min<uint64_t>(total - done, sizeof(buffer) / 2);
        for (uint64_t i = 0; i < chunk; ++i) {
            PutLe16(buffer + i * 2, static_cast<uint16_t>(samples[done + i]));
        }
        std::fwrite(buffer, 2, chunk, file_);
        done += chunk;
    }
    frames_ += count;
    unflushedFrames_ += count;
    if (unflushedFrames_ >= kFlushFrames) {
        Flush();
    }
}

void WavWriter::AppendSilence(uint64_t frames) {
    static constexpr int16_t kSilence[512] = {};
    const uint32_t perChunk = channels_ == 0 ? 0 : 512 / channels_;
    while (frames > 0 && file_ != nullptr && perChunk > 0) {
        const uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(frames, perChunk));
        const uint64_t before = frames_;
        Append(kSilence, chunk);
        if (frames_ == before) {
            break;  // the file is full
        }
        frames -= chunk;
    }
}

void WavWriter::Flush() {
    if (file_ == nullptr) {
        return;
    }
    WriteHeader();
    std::fseek(file_, 0, SEEK_END);
    std::fflush(file_);
    unflushedFrames_ = 0;
}

void WavWriter::Close() {
    if (file_ == nullptr) {
        return;
    }
    Flush();
    std::fclose(file_);
    file_ = nullptr;
}

void WavWriter::WriteHeader() {
    const uint32_t dataBytes = static_cast<uint32_t>(frames_ * channels_ * 2);
    const uint32_t blockAlign = channels_ * 2u;
    uint8_t header[kHeaderBytes] = {'R', 'I', 'F', 'F', 0,   0,   0,   0, 'W', 'A', 'V',
                                    'E', 'f', 'm', 't', ' ', 0,   0,   0, 0,   0,   0,
                                    0,   0,   0,   0,   0,   0,   0,   0, 0,   0,   0,
                                    0,   0,   0,   'd', 'a', 't', 'a', 0, 0,   0,   0};
    PutLe32(header + 4, 36 + dataBytes);
    PutLe32(header + 16, 16);  // size of the format chunk
    PutLe16(header + 20, 1);   // integer PCM
    PutLe16(header + 22, channels_);
    PutLe32(header + 24, sampleRate_);
    PutLe32(header + 28, sampleRate_ * blockAlign);
    PutLe16(header + 32, blockAlign);
    PutLe16(header + 34, 16);  // bits per sample
    PutLe32(header + 40, dataBytes);
    std::fseek(file_, 0, SEEK_SET);
    std::fwrite(header, 1, kHeaderBytes, file_);
}

}  // namespace host::ax
