#include "host/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

namespace {

bool Fail(std::string* reason, std::string text) {
    if (reason != nullptr) {
        *reason = std::move(text);
    }
    return false;
}

bool CannotRead(std::string* reason, int error) {
    return Fail(reason, std::string("cannot read (") + std::strerror(error) + ")");
}

// Reads until `size` bytes arrived or the file ended; the count read, or -1.
ssize_t ReadFully(int descriptor, uint8_t* into, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(descriptor, into + done, size - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

// Reads the file into a container of bytes: regular files with one read of
// their size, anything else (a pipe) in pieces until it ends.
template <typename Container>
bool ReadInto(const std::string& path, Container& out, std::string* reason, uint64_t limit) {
    out.clear();
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return errno == EISDIR ? Fail(reason, "is a directory") : CannotRead(reason, errno);
    }
    struct stat status {};
    bool ok = ::fstat(descriptor, &status) == 0;
    int error = errno;
    if (ok && S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        return Fail(reason, "is a directory");
    }
    const auto tooLarge = [&] {
        ::close(descriptor);
        out.clear();
        return Fail(reason, "is larger than " + std::to_string(limit) + " bytes");
    };
    if (ok && S_ISREG(status.st_mode)) {
        const auto size = static_cast<uint64_t>(status.st_size);
        if (size > limit) {
            return tooLarge();
        }
        out.resize(static_cast<size_t>(size));
        const ssize_t got =
            ReadFully(descriptor, reinterpret_cast<uint8_t*>(out.data()), out.size());
        error = errno;
        ok = got >= 0;
        // A file that shrank while it was read keeps what was there.
        if (ok) {
            out.resize(static_cast<size_t>(got));
        }
    } else if (ok) {
        constexpr size_t kPiece = 1 << 16;
        for (;;) {
            const size_t at = out.size();
            out.resize(at + kPiece);
            const ssize_t got =
                ReadFully(descriptor, reinterpret_cast<uint8_t*>(out.data()) + at, kPiece);
            error = errno;
            if (got < 0) {
                ok = false;
                break;
            }
            out.resize(at + static_cast<size_t>(got));
            if (out.size() > limit) {
                return tooLarge();
            }
            if (static_cast<size_t>(got) < kPiece) {
                break;
            }
        }
    }
    ::close(descriptor);
    if (!ok) {
        out.clear();
        return error == EISDIR ? Fail(reason, "is a directory") : CannotRead(reason, error);
    }
    return true;
}

}  // namespace

bool ReadHostFile(const std::string& path, std::vector<uint8_t>& bytes, std::string* reason,
                  uint64_t limit) {
    return ReadInto(path, bytes, reason, limit);
}

bool ReadHostFile(const std::string& path, std::string& text, std::string* reason, uint64_t limit) {
    return ReadInto(path, text, reason, limit);
}

bool WriteHostFile(const std::string& path, const void* data, size_t size) {
    HostFileWriter writer;
    return writer.Open(path) && writer.Write(data, size) && writer.Close();
}

HostFileReader::~HostFileReader() {
    if (mDescriptor >= 0) {
        ::close(mDescriptor);
    }
}

bool HostFileReader::Open(const std::string& path, std::string* reason) {
    if (mDescriptor >= 0) {
        ::close(mDescriptor);
    }
    mSize = -1;
    mDescriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (mDescriptor < 0) {
        return errno == EISDIR ? Fail(reason, "is a directory") : CannotRead(reason, errno);
    }
    struct stat status {};
    if (::fstat(mDescriptor, &status) != 0) {
        const int error = errno;
        ::close(mDescriptor);
        mDescriptor = -1;
        return CannotRead(reason, error);
    }
    if (S_ISDIR(status.st_mode)) {
        ::close(mDescriptor);
        mDescriptor = -1;
        return Fail(reason, "is a directory");
    }
    if (S_ISREG(status.st_mode)) {
        mSize = static_cast<int64_t>(status.st_size);
    }
    return true;
}

int64_t HostFileReader::Read(void* into, size_t size, std::string* reason) {
    if (mDescriptor < 0) {
        Fail(reason, "is not open");
        return -1;
    }
    const ssize_t got = ReadFully(mDescriptor, static_cast<uint8_t*>(into), size);
    if (got < 0) {
        const int error = errno;
        CannotRead(reason, error == EISDIR ? EISDIR : error);
        return -1;
    }
    return got;
}

HostFileWriter::~HostFileWriter() {
    Close();
}

bool HostFileWriter::Open(const std::string& path) {
    Close();
    mFailed = false;
    mDescriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return mDescriptor >= 0;
}

bool HostFileWriter::Write(const void* data, size_t size) {
    if (mDescriptor < 0) {
        mFailed = true;
    }
    const auto* from = static_cast<const uint8_t*>(data);
    while (!mFailed && size > 0) {
        const ssize_t put = ::write(mDescriptor, from, size);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            mFailed = true;
            break;
        }
        from += put;
        size -= static_cast<size_t>(put);
    }
    return !mFailed;
}

bool HostFileWriter::Close() {
    if (mDescriptor < 0) {
        return false;
    }
    const bool closed = ::close(mDescriptor) == 0;
    mDescriptor = -1;
    return closed && !mFailed;
}

}  // namespace host
