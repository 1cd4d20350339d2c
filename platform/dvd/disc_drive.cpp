#include "dvd/disc_drive.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

namespace host::disc {

namespace {

OSTime AddTicks(OSTime time, OSTime ticks) {
    return time > kForever - ticks ? kForever : time + ticks;
}

OSTime ScriptTicks(int64_t milliseconds) {
    return OSMillisecondsToTicks(milliseconds);
}

bool PathMatches(const DiscIndex& index, const std::string& path, int32_t entrynum) {
    return path.empty() || index.Find(path) == entrynum;
}

enum BlockVerdict : uint8_t { kUnchecked, kGood, kDamaged };

// Reads up to `size` bytes from `offset` of the open host file into
// `destination`: the count read (fewer where the file ends), -1 on an error.
int64_t ReadAt(int descriptor, uint8_t* destination, size_t size, uint64_t offset) {
    size_t done = 0;
    while (done < size) {
        const ssize_t got =
            ::pread(descriptor, destination + done, size - done, static_cast<off_t>(offset + done));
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
    return static_cast<int64_t>(done);
}

}  // namespace

bool ReadHostFile(const std::string& hostPath, uint32_t fileLength, uint32_t offset,
                  uint32_t length, uint8_t* destination) {
    std::memset(destination, 0, length);
    if (offset >= fileLength) {
        return true;
    }
    const int descriptor = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) {
        return false;
    }
    // A host file that shrank leaves the rest zero.
    const bool ok =
        ReadAt(descriptor, destination, std::min(length, fileLength - offset), offset) >= 0;
    ::close(descriptor);
    return ok;
}

OSTime ReadTicks(const Timing& timing, uint64_t headPosition, uint64_t discPosition,
                 uint32_t length) {
    OSTime ticks = headPosition == discPosition ? 0 : timing.seekTicks;
    if (timing.bytesPerSecond > 0) {
        const uint64_t scaled = uint64_t{length} * OS_TIMER_CLOCK;
        ticks += static_cast<OSTime>((scaled + timing.bytesPerSecond - 1) / timing.bytesPerSecond);
    }
    return ticks;
}

void DiscDrive::Init() {
    if (initialised_) {
        return;
    }
    initialised_ = true;
    const std::string& root = Root();
    std::string tableError;
    if (!LoadTable(&tableError)) {
        // The disc cannot vouch for its bytes: no read of it is trusted.
        std::fprintf(stderr, "encore: disc: %s: %s; the run stops\n", root.c_str(),
                     tableError.c_str());
        std::fflush(stderr);
        EndRun(kExitHostError);
    }
    table_ = HostDiscTable();
    verdicts_.assign(table_ ? table_->FileCount() : 0, {});
    if (!index_.Build(root, table_.get())) {
        OSReport("host: the disc root \"%s\" is not a directory; the disc holds no files\n",
                 root.c_str());
    }
    const Timing& timing = GetTiming();
    statuses_.SetCoverTimes(timing.coverOpenTicks, timing.spinUpTicks);
    // The script's events are taken in time order, so that a cover closed
    // before a later opening is written does not cut that opening short.
    std::vector<DiscEvent> events = HostEventScript().events;
    std::stable_sort(events.begin(), events.end(),
                     [](const DiscEvent& a, const DiscEvent& b) { return a.atMs < b.atMs; });
    for (const DiscEvent& event : events) {
        const OSTime at = ScriptTicks(event.atMs);
        const OSTime until = event.forMs < 0 ? kForever : AddTicks(at, ScriptTicks(event.forMs));
        switch (event.kind) {
            case DiscEventKind::Status:
                InjectStatus(event.status, at, until);
                break;
            case DiscEventKind::CoverOpen:
                OpenCover(at);
                break;
            case DiscEventKind::CoverClose:
                CloseCover(at);
                break;
            case DiscEventKind::FailRead:
                InjectReadFailure(
                    ReadFailure{at, event.path, event.status,
                                event.forMs < 0 ? kForever : ScriptTicks(event.forMs)});
                break;
        }
    }
}

void DiscDrive::Submit(ReadRequest request) {
    queue_.push_back(std::move(request));
    Pump();
}

void DiscDrive::Drop(const DVDFileInfo* fileInfo) {
    std::erase_if(queue_, [fileInfo](const ReadRequest& r) { return r.fileInfo == fileInfo; });
    if (current_ && current_->fileInfo == fileInfo) {
        if (currentEvent_ != 0) {
            CancelEvent(currentEvent_);
        }
        current_.reset();
        currentEvent_ = 0;
        currentDone_ = false;
        Pump();
    }
}

int32_t DiscDrive::Status() const {
    const int32_t idle = (current_ || !queue_.empty()) ? DVD_STATE_BUSY : DVD_STATE_END;
    const int32_t status = statuses_.StatusAt(Now(), idle);
    CheckAutoFatal(status);
    return status;
}

void DiscDrive::CheckAutoFatal(int32_t status) const {
    if (autoFatal_ && status == DVD_STATE_FATAL_ERROR) {
        OSFatal(GXColor{255, 255, 255, 255}, GXColor{0, 0, 0, 255},
                "An error has occurred.\nThe disc could not be read.");
    }
}

void DiscDrive::Pump() {
    if (current_ || queue_.empty()) {
        return;
    }
    const OSTime now = Now();
    if (statuses_.StalledAt(now)) {
        WakeAt(statuses_.NextChangeAfter(now));
        return;
    }
    // Most urgent first; the queue is in issue order, so the first of the
    // most urgent is the oldest among equals.
    auto next = std::min_element(
        queue_.begin(), queue_.end(),
        [](const ReadRequest& a, const ReadRequest& b) { return a.priority < b.priority; });
    ReadRequest request = std::move(*next);
    queue_.erase(next);
    Start(std::move(request));
}

void DiscDrive::Start(ReadRequest request) {
    const DiscEntry* entry = index_.Entry(request.entrynum);
    const uint64_t position = entry->discOffset + request.offset;
    const OSTime now = Now();
    for (auto it = failures_.begin(); it != failures_.end(); ++it) {
        if (it->armedAt <= now && PathMatches(index_, it->path, request.entrynum)) {
            request.fails = true;
            request.failStatus = it->status;
            request.failDuration = it->duration;
            failures_.erase(it);
            break;
        }
    }
    ++readsStarted_;
    TraceValue(request.id);
    const OSTime ticks = ReadTicks(GetTiming(), headPosition_, position, request.length);
    headPosition_ = position + request.length;
    const uint64_t id = request.id;
    current_ = std::move(request);
    currentDone_ = false;
    currentEvent_ = ScheduleEvent(
        AddTicks(now, ticks), [this, id] { OnTransferDone(id); }, "disc read");
}

void DiscDrive::OnTransferDone(uint64_t id) {
    if (!current_ || current_->id != id) {
        return;
    }
    currentEvent_ = 0;
    const OSTime now = Now();
    if (statuses_.StalledAt(now)) {
        // The drive stopped under this read: it completes once it can go on.
        currentDone_ = true;
        WakeAt(statuses_.NextChangeAfter(now));
        return;
    }
    Finish();
}

void DiscDrive::Finish() {
    ReadRequest request = std::move(*current_);
    current_.reset();
    currentDone_ = false;
    int32_t result = static_cast<int32_t>(request.length);
    if (request.fails) {
        const OSTime now = Now();
        statuses_.AddSpan(request.failStatus, now, AddTicks(now, request.failDuration));
        WakeAt(AddTicks(now, request.failDuration));
        result = DVD_RESULT_FATAL_ERROR;
    } else {
        const DiscEntry* entry = index_.Entry(request.entrynum);
        if (FirstDamagedBlock(*entry, request.offset, request.length) >= 0) {
            // As a read the drive could not correct: it fails, nothing of it
            // is copied, and the drive asks for a retry for the rest of the
            // run (a later read of the block fails again).
            const OSTime now = Now();
            statuses_.AddSpan(DVD_STATE_RETRY, now, kForever);
            result = DVD_RESULT_FATAL_ERROR;
        } else if (!ReadHostFile(entry->hostPath.string(), entry->length, request.offset,
                                 request.length, request.destination)) {
            // The host file behind the disc went away: the disc is unreadable
            // for good, as a scratched one would be.
            OSReport("host: cannot read %s from the host\n", entry->hostPath.c_str());
            statuses_.AddSpan(DVD_STATE_FATAL_ERROR, Now(), kForever);
            result = DVD_RESULT_FATAL_ERROR;
        }
    }
    request.fileInfo->state = DVD_STATE_END;
    request.fileInfo->request = 0;
    request.fileInfo->callback = nullptr;
    if (request.callback) {
        request.callback(result, request.fileInfo);
    }
    if (result < 0) {
        CheckAutoFatal(statuses_.StatusAt(Now(), DVD_STATE_END));
    }
    Pump();
}

int64_t DiscDrive::FirstDamagedBlock(const DiscEntry& entry, uint32_t offset, uint32_t length) {
    if (!table_ || entry.tableFile < 0 || length == 0 || offset >= entry.length) {
        return -1;
    }
    const DiscTableFile& file = table_->File(static_cast<size_t>(entry.tableFile));
    std::vector<uint8_t>& verdicts = verdicts_[static_cast<size_t>(entry.tableFile)];
    if (verdicts.empty()) {
        verdicts.assign(file.blocks, kUnchecked);
    }
    const uint64_t end = std::min<uint64_t>(uint64_t{offset} + length, file.length);
    const uint32_t first = offset / kDiscBlockSize;
    const auto last = static_cast<uint32_t>((end - 1) / kDiscBlockSize);
    int64_t damaged = -1;
    int descriptor = -1;
    std::chrono::steady_clock::time_point started;
    for (uint32_t block = first; block <= last; ++block) {
        if (verdicts[block] == kGood) {
            continue;
        }
        if (verdicts[block] == kDamaged) {
            damaged = block;
            break;
        }
        if (descriptor < 0) {
            started = std::chrono::steady_clock::now();
            descriptor = ::open(entry.hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (descriptor < 0) {
                break;  // the read itself reports the host file gone
            }
            blockBytes_.resize(kDiscBlockSize);
        }
        const uint64_t from = uint64_t{block} * kDiscBlockSize;
        const auto size =
            static_cast<size_t>(std::min<uint64_t>(kDiscBlockSize, file.length - from));
        // A host file cut short of the table's length has lost the block.
        const bool good =
            ReadAt(descriptor, blockBytes_.data(), size, from) == static_cast<int64_t>(size) &&
            DiscBlockHash(blockBytes_.data(), size) == table_->BlockHash(file, block);
        ++blocksChecked_;
        verdicts[block] = good ? kGood : kDamaged;
        if (!good) {
            std::fprintf(stderr,
                         "encore: disc: %s: block %u does not match the disc's table; the read "
                         "fails\n",
                         file.path.c_str(), block);
            std::fflush(stderr);
            damaged = block;
            break;
        }
    }
    if (descriptor >= 0) {
        ::close(descriptor);
        checkNanoseconds_ += std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now() - started)
                                 .count();
    }
    return damaged;
}

void DiscDrive::WakeAt(OSTime at) {
    if (at == kForever) {
        return;
    }
    ScheduleEvent(
        at,
        [this] {
            if (current_ && currentDone_) {
                if (!statuses_.StalledAt(Now())) {
                    Finish();
                } else {
                    WakeAt(statuses_.NextChangeAfter(Now()));
                }
                return;
            }
            Pump();
        },
        "disc wake");
}

void DiscDrive::InjectStatus(int32_t status, OSTime from, OSTime until) {
    statuses_.AddSpan(status, from, until);
    WakeAt(until);
}

void DiscDrive::OpenCover(OSTime at) {
    statuses_.OpenCover(at);
}

void DiscDrive::CloseCover(OSTime at) {
    statuses_.CloseCover(at);
    WakeAt(AddTicks(at, GetTiming().spinUpTicks));
}

void DiscDrive::InjectReadFailure(const ReadFailure& failure) {
    failures_.push_back(failure);
}

void DiscDrive::ClearStatus() {
    statuses_.ClearAt(Now());
    WakeAt(Now());
}

}  // namespace host::disc
