#pragma once

// Whole-file reads and writes of host files for the host program and the
// content tools: scripts, WAV files, archives and streams named on a command
// line. Failures come back as values with a short reason, never as
// exceptions, so a directory or an unreadable path given where a file belongs
// is one clear message.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace host {

constexpr uint64_t kNoFileLimit = std::numeric_limits<uint64_t>::max();

// Replaces `bytes` with the file's contents, read with one sized read. False
// when it cannot; `reason` (when given) then says why: "is a directory",
// "cannot read (...)", or "is larger than N bytes" for a file over `limit`.
bool ReadHostFile(const std::string& path, std::vector<uint8_t>& bytes,
                  std::string* reason = nullptr, uint64_t limit = kNoFileLimit);
bool ReadHostFile(const std::string& path, std::string& text, std::string* reason = nullptr,
                  uint64_t limit = kNoFileLimit);

// Creates or truncates the file and writes `size` bytes; false when any of
// it could not be written.
bool WriteHostFile(const std::string& path, const void* data, size_t size);
inline bool WriteHostFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    return WriteHostFile(path, bytes.data(), bytes.size());
}

// A file read in pieces, for input that is decoded as it arrives.
class HostFileReader {
public:
    HostFileReader() = default;
    ~HostFileReader();
    HostFileReader(const HostFileReader&) = delete;
    HostFileReader& operator=(const HostFileReader&) = delete;

    // False when it cannot be read; `reason` (when given) then says why, as
    // ReadHostFile's.
    bool Open(const std::string& path, std::string* reason = nullptr);
    // The size of a regular file; -1 for anything else (a pipe).
    int64_t Size() const { return mSize; }
    // Reads until `size` bytes arrived or the file ended: the count read, or
    // -1 with `reason` set.
    int64_t Read(void* into, size_t size, std::string* reason = nullptr);

private:
    int mDescriptor = -1;
    int64_t mSize = -1;
};

// A file written in pieces, for output that is produced as it is decoded.
class HostFileWriter {
public:
    HostFileWriter() = default;
    ~HostFileWriter();
    HostFileWriter(const HostFileWriter&) = delete;
    HostFileWriter& operator=(const HostFileWriter&) = delete;

    // Creates or truncates the file.
    bool Open(const std::string& path);
    // False once any piece failed to be written whole.
    bool Write(const void* data, size_t size);
    // Closes the file; false when it or any earlier write failed.
    bool Close();

private:
    int mDescriptor = -1;
    bool mFailed = false;
};

}  // namespace host
