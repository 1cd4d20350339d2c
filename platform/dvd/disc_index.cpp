#include "dvd/disc_index.h"

#include "dvd/host_path.h"

namespace host::disc {

namespace {

// Files are laid out one after the other from this alignment, which gives
// the seek model distinct, stable positions; it is the table's block size.
constexpr uint64_t kFileAlignment = kDiscBlockSize;
// Deeper trees are not indexed: the console's own file table has a small depth
// and this keeps a looping tree from running away.
constexpr int kMaxDepth = 32;

}  // namespace

bool DiscIndex::Build(const std::filesystem::path& root, const DiscTable* table) {
    table_ = table;
    entries_.clear();
    byKey_.clear();
    nextOffset_ = 0;
    DiscEntry rootEntry;
    rootEntry.isDirectory = true;
    const std::filesystem::path canonicalRoot = hostpath::CanonicalDirectory(root);
    rootEntry.hostPath = canonicalRoot;
    entries_.push_back(rootEntry);
    byKey_.emplace("", 0);
    if (canonicalRoot.empty()) {
        return false;
    }
    Walk(canonicalRoot, canonicalRoot, "", 0);
    return true;
}

void DiscIndex::Walk(const std::filesystem::path& root, const std::filesystem::path& directory,
                     const std::string& prefix, int depth) {
    if (depth >= kMaxDepth) {
        return;
    }
    for (const std::string& name : hostpath::SortedNames(directory)) {
        // The disc's table of its own bytes is not a file of the disc.
        if (depth == 0 && name == kDiscTableName) {
            continue;
        }
        const std::filesystem::path hostEntry = directory / name;
        const hostpath::FoundEntry found = hostpath::ClassifyEntry(root, hostEntry);
        if (found.kind == hostpath::EntryKind::Missing) {
            continue;
        }
        std::error_code error;
        // A linked directory is not walked: it could lead back into its own
        // parent and would make entry numbers depend on the link.
        if (found.kind == hostpath::EntryKind::Directory &&
            std::filesystem::is_symlink(std::filesystem::symlink_status(hostEntry, error))) {
            continue;
        }
        std::string key =
            prefix.empty() ? hostpath::LowerAscii(name) : prefix + "/" + hostpath::LowerAscii(name);
        // Two host names that differ only in case: the first in byte order is
        // the disc's, as a disc cannot hold both.
        if (byKey_.contains(key)) {
            continue;
        }
        DiscEntry entry;
        entry.key = key;
        entry.hostPath = found.path;
        if (found.kind == hostpath::EntryKind::File) {
            uintmax_t size = 0;
            entry.tableFile = table_ != nullptr ? table_->Find(key) : -1;
            if (entry.tableFile >= 0) {
                // The disc's length, whatever the host file holds: a cut
                // file reads up to its first lost block, which fails.
                size = table_->File(static_cast<size_t>(entry.tableFile)).length;
            } else {
                size = std::filesystem::file_size(found.path, error);
                if (error || size > UINT32_MAX) {
                    continue;
                }
            }
            entry.length = static_cast<uint32_t>(size);
            entry.discOffset = nextOffset_;
            nextOffset_ += (size + kFileAlignment - 1) / kFileAlignment * kFileAlignment;
        } else {
            entry.isDirectory = true;
        }
        const auto entrynum = static_cast<int32_t>(entries_.size());
        entries_.push_back(entry);
        byKey_.emplace(key, entrynum);
        if (entry.isDirectory) {
            Walk(root, found.path, key, depth + 1);
        }
    }
}

int32_t DiscIndex::Find(std::string_view path) const {
    std::vector<std::string> names;
    if (!hostpath::SplitPath(path, &names)) {
        return -1;
    }
    std::string key;
    for (const std::string& name : names) {
        if (!key.empty()) {
            key += '/';
        }
        key += hostpath::LowerAscii(name);
    }
    const auto found = byKey_.find(key);
    return found == byKey_.end() ? -1 : found->second;
}

const DiscEntry* DiscIndex::Entry(int32_t entrynum) const {
    if (entrynum < 0 || static_cast<size_t>(entrynum) >= entries_.size()) {
        return nullptr;
    }
    return &entries_[static_cast<size_t>(entrynum)];
}

}  // namespace host::disc
