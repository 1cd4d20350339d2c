/*
 * Lists files, orders them and encodes their lengths and block hashes into one table.
 * EncodeDiscTable takes files in memory and WriteDiscTable walks a folder; both build Listed items
 * and hand them to Encode, which checks them before it writes a header and one record per file.
 * The order comes from sorting the lowercased paths, so neither the caller's order nor that of the
 * directory walk shows in the result.
 */
#include "disc_table_writer.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "core/files/ByteOrder.h"
#include "dvd/disc_table.h"
#include "dvd/host_path.h"
#include "host/host_file.h"

namespace disctable {

namespace {

namespace fs = std::filesystem;
using host::disc::kDiscBlockSize;

// Appends `value` big-endian in `width` bytes. The pointer is taken after the resize, which may
// move the buffer.
void Put(std::vector<uint8_t>& out, uint64_t value, long width) {
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(width));
    JX::Endian::big_put(out.data() + at, value, width);
}

// A file of the table before its record is written: where its bytes come
// from.
struct Listed {
    std::string path;
    // The lowercased path, used for sorting and for finding duplicates; the table itself stores
    // `path` as it was given.
    std::string key;
    // Borrowed, so the vector must outlive Encode. Null selects hostPath instead.
    const std::vector<uint8_t>* bytes = nullptr;  // in memory, or
    fs::path hostPath;                            // a host file
};

// Sorts the caller's list as well as checking it: Encode relies on the order this leaves.
bool CheckListed(std::vector<Listed>& listed, std::string* error) {
    std::sort(listed.begin(), listed.end(),
              [](const Listed& a, const Listed& b) { return a.key < b.key; });
    for (size_t i = 0; i < listed.size(); ++i) {
        const std::string& path = listed[i].path;
        if (path.empty() || path.size() > host::disc::kDiscTableMaxPath ||
            path.find('\\') != std::string::npos) {
            *error = "the path \"" + path + "\" cannot be listed";
            return false;
        }
        // Equal keys are neighbours after the sort, so "Data/A.bin" and "data/a.bin" meet here and
        // are refused.
        if (i > 0 && listed[i - 1].key == listed[i].key) {
            *error = "\"" + listed[i - 1].path + "\" and \"" + path + "\" are one disc path";
            return false;
        }
    }
    return true;
}

// Appends the record of one file whose `length` bytes `read` gives block
// by block.
template <typename ReadBlock>
bool AppendFile(std::vector<uint8_t>& table, const std::string& path, uint64_t length,
                ReadBlock read, std::string* error) {
    // The length field has 4 bytes, so 4294967295 is the largest length that can be stored.
    if (length > UINT32_MAX) {
        *error = path + " is larger than a disc file can be";
        return false;
    }
    Put(table, path.size(), 2);
    table.insert(table.end(), path.begin(), path.end());
    Put(table, length, 4);
    std::vector<uint8_t> block(kDiscBlockSize);
    // The last block is hashed at its real size, without padding: 70000 bytes give blocks of
    // 32768, 32768 and 4464, so three hashes. An empty file has a record but no hashes.
    for (uint64_t from = 0; from < length; from += kDiscBlockSize) {
        const auto size = static_cast<size_t>(std::min<uint64_t>(kDiscBlockSize, length - from));
        if (!read(from, block.data(), size)) {
            *error = "cannot read " + path;
            return false;
        }
        Put(table, host::disc::DiscBlockHash(block.data(), size), 8);
    }
    return true;
}

// Works on a local buffer and moves it to `table` only at the end, so a failure leaves the
// caller's table as it was.
bool Encode(std::vector<Listed> listed, std::vector<uint8_t>* table, std::string* error) {
    if (!CheckListed(listed, error)) {
        return false;
    }
    std::vector<uint8_t> out;
    Put(out, JX::Endian::make_id32('D', 'T', 'B', 'L'), 4);
    Put(out, host::disc::kDiscTableVersion, 4);
    Put(out, kDiscBlockSize, 4);
    Put(out, listed.size(), 4);
    for (const Listed& file : listed) {
        if (file.bytes != nullptr) {
            const std::vector<uint8_t>& bytes = *file.bytes;
            auto read = [&bytes](uint64_t from, uint8_t* to, size_t size) {
                std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(from), size, to);
                return true;
            };
            if (!AppendFile(out, file.path, bytes.size(), read, error)) {
                return false;
            }
            continue;
        }
        std::error_code sizeError;
        const uintmax_t length = fs::file_size(file.hostPath, sizeError);
        std::ifstream in(file.hostPath, std::ios::binary);
        // On failure file_size returns the largest uintmax_t, so the error must be tested before
        // `length` is used.
        if (sizeError || !in) {
            *error = "cannot read " + file.hostPath.string();
            return false;
        }
        auto read = [&in](uint64_t from, uint8_t* to, size_t size) {
            in.seekg(static_cast<std::streamoff>(from));
            in.read(reinterpret_cast<char*>(to), static_cast<std::streamsize>(size));
            // A short read, for example when the file shrank after its size was taken, fails the
            // table instead of hashing bytes left over in the block.
            return static_cast<size_t>(in.gcount()) == size;
        };
        if (!AppendFile(out, file.path, length, read, error)) {
            return false;
        }
    }
    *table = std::move(out);
    return true;
}

}  // namespace

bool EncodeDiscTable(std::vector<TableFile> files, std::vector<uint8_t>* table,
                     std::string* error) {
    std::vector<Listed> listed;
    listed.reserve(files.size());
    for (const TableFile& file : files) {
        // The pointer refers to `files`, this function's own copy, which lives until Encode has
        // returned.
        listed.push_back(Listed{file.path, host::hostpath::LowerAscii(file.path), &file.bytes, {}});
    }
    return Encode(std::move(listed), table, error);
}

bool WriteDiscTable(const fs::path& disc, std::string* error) {
    std::vector<Listed> listed;
    std::error_code walkError;
    for (auto entry = fs::recursive_directory_iterator(disc, walkError);
         entry != fs::recursive_directory_iterator(); entry.increment(walkError)) {
        if (walkError) {
            break;
        }
        const fs::path relative = fs::relative(entry->path(), disc);
        // The whole relative path is compared, so only the table in the disc root is skipped.
        // Without this a second run would list the table written by the first.
        if (relative == host::disc::kDiscTableName || !entry->is_regular_file()) {
            continue;
        }
        const std::string path = relative.generic_string();
        listed.push_back(Listed{path, host::hostpath::LowerAscii(path), nullptr, entry->path()});
    }
    // An error turns the iterator into the end iterator, which also ends the loop, so only this
    // test tells a failed walk from a finished one.
    if (walkError) {
        *error = "cannot list " + disc.string() + ": " + walkError.message();
        return false;
    }
    std::vector<uint8_t> table;
    if (!Encode(std::move(listed), &table, error)) {
        return false;
    }
    const fs::path target = disc / host::disc::kDiscTableName;
    if (!host::WriteHostFile(target.string(), table)) {
        *error = "cannot write " + target.string();
        return false;
    }
    return true;
}

}  // namespace disctable
