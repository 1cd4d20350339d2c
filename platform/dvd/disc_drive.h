#pragma once

// The modelled disc drive of one machine: the disc's entry table, a queue of
// reads served one at a time, most urgent first, each completing on the
// timeline after a seek and a transfer, and the injected states that stall it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dvd/disc_event_script.h"
#include "dvd/disc_index.h"
#include "dvd/disc_table.h"
#include "dvd/drive_status.h"
#include "host/disc.h"
#include "host/machine.h"
#include "rvl/dvd.h"

namespace host::disc {

struct ReadRequest {
    uint64_t id = 0;
    DVDFileInfo* fileInfo = nullptr;
    int32_t entrynum = -1;
    uint8_t* destination = nullptr;
    uint32_t length = 0;
    uint32_t offset = 0;
    DVDCallback callback = nullptr;
    int32_t priority = 0;
    // Decided when the transfer starts.
    bool fails = false;
    int32_t failStatus = 0;
    OSTime failDuration = 0;
};

class DiscDrive {
public:
    // Indexes the disc and lays the host's event script over the timeline.
    // A disc table that does not parse ends the run with a line on stderr.
    void Init();
    bool Initialised() const { return initialised_; }
    const DiscIndex& Index() const { return index_; }

    void Submit(ReadRequest request);
    // Drops every read of the file, queued or running, without its callback.
    void Drop(const DVDFileInfo* fileInfo);
    int32_t Status() const;

    void SetAutoFatal(bool enabled) { autoFatal_ = enabled; }

    // Injection.
    void InjectStatus(int32_t status, OSTime from, OSTime until);
    void OpenCover(OSTime at);
    void CloseCover(OSTime at);
    void InjectReadFailure(const ReadFailure& failure);
    void ClearStatus();
    uint64_t ReadsStarted() const { return readsStarted_; }
    uint64_t BlocksChecked() const { return blocksChecked_; }
    int64_t CheckHostNanoseconds() const { return checkNanoseconds_; }

    uint64_t NextRequestId() { return ++lastRequestId_; }

private:
    // Starts the next read when the drive is free and not stalled.
    void Pump();
    void Start(ReadRequest request);
    void OnTransferDone(uint64_t id);
    void Finish();
    void WakeAt(OSTime at);
    void CheckAutoFatal(int32_t status) const;
    // The first block that [offset, offset + length) of the entry touches
    // whose bytes differ from the disc's table, -1 when none does or the
    // table does not list the file. Each block is read and hashed once a run;
    // the first time one is found damaged the drive says so on stderr.
    int64_t FirstDamagedBlock(const DiscEntry& entry, uint32_t offset, uint32_t length);

    bool initialised_ = false;
    bool autoFatal_ = true;
    DiscIndex index_;
    std::shared_ptr<const DiscTable> table_;
    // Per file of the table, what each block was found to be: unchecked,
    // good or damaged (empty until a read reaches the file).
    std::vector<std::vector<uint8_t>> verdicts_;
    std::vector<uint8_t> blockBytes_;
    uint64_t blocksChecked_ = 0;
    int64_t checkNanoseconds_ = 0;
    DriveStatusTimeline statuses_;
    std::vector<ReadFailure> failures_;
    std::vector<ReadRequest> queue_;  // in issue order
    std::optional<ReadRequest> current_;
    EventId currentEvent_ = 0;
    bool currentDone_ = false;  // the transfer time has passed; waiting out a stall
    uint64_t headPosition_ = UINT64_MAX;
    uint64_t lastRequestId_ = 0;
    uint64_t readsStarted_ = 0;
};

// Reads `length` bytes at `offset` of a host file whose indexed length is
// `fileLength` into `destination`; bytes past `fileLength` (or past what the
// host file still holds) read as zero. False when the host file cannot be read.
bool ReadHostFile(const std::string& hostPath, uint32_t fileLength, uint32_t offset,
                  uint32_t length, uint8_t* destination);

// The time a read takes once started: a seek unless the head is already at
// `discPosition`, then the transfer.
OSTime ReadTicks(const Timing& timing, uint64_t headPosition, uint64_t discPosition,
                 uint32_t length);

// The host's disc settings.
const DiscEventScript& HostEventScript();
// The root's table once LoadTable has read it; null when it holds none.
std::shared_ptr<const DiscTable> HostDiscTable();

}  // namespace host::disc
