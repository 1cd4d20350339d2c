#include "nand/nand_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "nand/nand_path.h"

namespace host::nand {

namespace fs = std::filesystem;

bool ReadWholeFile(const fs::path& path, std::string* bytes) {
    bytes->clear();
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) {
        return false;
    }
    char chunk[16 * 1024];
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(descriptor, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0) {
            break;
        }
        bytes->append(chunk, static_cast<size_t>(got));
    }
    ::close(descriptor);
    return ok;
}

bool ReplaceFile(const fs::path& path, std::string_view bytes) {
    const fs::path temporary =
        path.parent_path() / (std::string(kTemporaryPrefix) + path.filename().string());
    const int descriptor =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (descriptor < 0) {
        return false;
    }
    bool ok = true;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(put);
    }
    ok = ok && ::fsync(descriptor) == 0;
    ok = (::close(descriptor) == 0) && ok;
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
    }
    return ok;
}

Usage MeasureUsage(const fs::path& root) {
    Usage usage;
    std::error_code error;
    fs::recursive_directory_iterator it(root, error);
    for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().starts_with(kTemporaryPrefix)) {
            continue;
        }
        const fs::file_status status = it->symlink_status(error);
        if (error) {
            break;
        }
        if (fs::is_regular_file(status)) {
            std::error_code sizeError;
            const uintmax_t size = it->file_size(sizeError);
            usage.blocks += sizeError ? 0 : BlocksFor(size);
            ++usage.entries;
        } else if (fs::is_directory(status)) {
            ++usage.entries;
        }
    }
    return usage;
}

void RemoveTemporaryFiles(const fs::path& root) {
    std::error_code error;
    std::vector<fs::path> leftovers;
    fs::recursive_directory_iterator it(root, error);
    for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().starts_with(kTemporaryPrefix)) {
            leftovers.push_back(it->path());
        }
    }
    for (const fs::path& path : leftovers) {
        fs::remove(path, error);
    }
}

}  // namespace host::nand
