#include "dvd/disc_table.h"

#include <xxhash.h>

#include <algorithm>

#include "dvd/host_path.h"

namespace host::disc {

namespace {

// The big-endian value of `width` bytes at `at`.
uint64_t BigEndianAt(const uint8_t* at, size_t width) {
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) {
        value = (value << 8) | at[i];
    }
    return value;
}

// Reads the big-endian fields of the table, never past its end.
class FieldReader {
public:
    explicit FieldReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool Read(size_t width, uint64_t* value) {
        if (bytes_.size() - position_ < width) {
            return false;
        }
        *value = BigEndianAt(bytes_.data() + position_, width);
        position_ += width;
        return true;
    }
    bool Skip(uint64_t count) {
        if (bytes_.size() - position_ < count) {
            return false;
        }
        position_ += static_cast<size_t>(count);
        return true;
    }
    size_t Position() const { return position_; }
    size_t Left() const { return bytes_.size() - position_; }

private:
    std::span<const uint8_t> bytes_;
    size_t position_ = 0;
};

// A disc path as the table may name it: names joined by '/', none empty,
// "." or "..", and no byte the disc's paths cannot hold.
bool ValidPath(std::string_view path) {
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view name = path.substr(start, end - start);
        if (name.empty() || name == "." || name == "..") {
            return false;
        }
        start = end + 1;
    }
    return path.find('\0') == std::string_view::npos && path.find('\\') == std::string_view::npos;
}

bool Refuse(std::string* error, const std::string& why) {
    if (error != nullptr) {
        *error = why;
    }
    return false;
}

}  // namespace

uint64_t DiscBlockHash(const uint8_t* bytes, size_t size) {
    return XXH3_64bits(bytes, size);
}

bool DiscTable::Parse(std::vector<uint8_t> bytes, std::string* error) {
    bytes_.clear();
    files_.clear();
    FieldReader reader(bytes);
    uint64_t magic = 0;
    uint64_t version = 0;
    uint64_t blockSize = 0;
    uint64_t count = 0;
    if (!reader.Read(4, &magic) || magic != 0x4454424Cu /* "DTBL" */) {
        return Refuse(error, "not a disc table (no \"DTBL\" at its start)");
    }
    if (!reader.Read(4, &version) || version != kDiscTableVersion) {
        return Refuse(error, "a disc table of version " + std::to_string(version) + ", not " +
                                 std::to_string(kDiscTableVersion));
    }
    if (!reader.Read(4, &blockSize) || blockSize != kDiscBlockSize) {
        return Refuse(error, "blocks of " + std::to_string(blockSize) + " bytes, not " +
                                 std::to_string(kDiscBlockSize));
    }
    if (!reader.Read(4, &count)) {
        return Refuse(error, "cut short in its header");
    }
    // Each file takes at least seven bytes: a count beyond what is left is
    // refused before anything is reserved for it.
    if (count > reader.Left() / 7) {
        return Refuse(error, "lists " + std::to_string(count) + " files in " +
                                 std::to_string(bytes.size()) + " bytes");
    }
    std::vector<DiscTableFile> files;
    files.reserve(static_cast<size_t>(count));
    for (uint64_t i = 0; i < count; ++i) {
        const std::string where = "file " + std::to_string(i + 1);
        uint64_t pathLength = 0;
        if (!reader.Read(2, &pathLength) || pathLength == 0 || pathLength > kDiscTableMaxPath ||
            reader.Left() < pathLength) {
            return Refuse(error, where + ": a path length that does not fit");
        }
        DiscTableFile file;
        file.path.assign(reinterpret_cast<const char*>(bytes.data() + reader.Position()),
                         static_cast<size_t>(pathLength));
        reader.Skip(pathLength);
        if (!ValidPath(file.path)) {
            return Refuse(error, where + ": the path \"" + file.path + "\" is not a disc path");
        }
        file.key = hostpath::LowerAscii(file.path);
        if (!files.empty() && !(files.back().key < file.key)) {
            return Refuse(error, where + ": \"" + file.path + "\" is out of order or listed twice");
        }
        uint64_t length = 0;
        if (!reader.Read(4, &length)) {
            return Refuse(error, where + ": cut short before its length");
        }
        file.length = static_cast<uint32_t>(length);
        file.blocks = static_cast<uint32_t>((length + kDiscBlockSize - 1) / kDiscBlockSize);
        file.hashOffset = reader.Position();
        if (!reader.Skip(uint64_t{file.blocks} * 8)) {
            return Refuse(error, where + ": \"" + file.path + "\" is cut short in its hashes");
        }
        files.push_back(std::move(file));
    }
    if (reader.Left() != 0) {
        return Refuse(error, std::to_string(reader.Left()) + " bytes after the last file");
    }
    bytes_ = std::move(bytes);
    files_ = std::move(files);
    return true;
}

int32_t DiscTable::Find(std::string_view key) const {
    const auto found = std::lower_bound(
        files_.begin(), files_.end(), key,
        [](const DiscTableFile& file, std::string_view wanted) { return file.key < wanted; });
    if (found == files_.end() || found->key != key) {
        return -1;
    }
    return static_cast<int32_t>(found - files_.begin());
}

uint64_t DiscTable::BlockHash(const DiscTableFile& file, uint32_t block) const {
    return BigEndianAt(bytes_.data() + file.hashOffset + size_t{block} * 8, 8);
}

}  // namespace host::disc
