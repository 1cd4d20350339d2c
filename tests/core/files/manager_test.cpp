// The manager and its operations over a recording driver: read steps, queue
// order, cancelling, device look-up and the search path.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/files/filesys/AsyncOp.h"
#include "core/files/filesys/Device.h"
#include "core/files/filesys/DeviceDriver.h"
#include "core/files/filesys/Handle.h"
#include "core/files/filesys/Manager.h"
#include "files_fixture.h"
#include "rvl/os.h"

namespace {

using qz::core::filesys::AsyncOp;
using qz::core::filesys::Device;
using qz::core::filesys::Handle;
using qz::core::filesys::Manager;

// A driver of "mem:" whose one file lies at a chosen medium location and
// whose reads take 1 ms each, recording the count of every step.
class RecordingDriver final : public qz::core::filesys::DeviceDriver {
public:
    explicit RecordingDriver(uint64_t location) : DeviceDriver("mem:"), mLocation(location) {}
    ~RecordingDriver() override { Restore(); }
    void* Open(const char* path, unsigned int, Handle**) override {
        return std::strstr(path, "file") != nullptr ? this : nullptr;
    }
    void Close(void*) override {}
    unsigned int Read(void*, void* buffer, unsigned int count, DeviceDriver*, void*) override {
        OSSleepMilliseconds(1);
        std::memset(buffer, 0x11, count);
        steps.push_back(count);
        return count;
    }
    uint64_t Seek(void*, uint64_t position, int, DeviceDriver*, void*) override { return position; }
    uint64_t GetSize(void*) override { return 1u << 30; }
    uint64_t QueryLocation(void*) override { return mLocation; }

    std::vector<unsigned> steps;  // the count of each read step

private:
    uint64_t mLocation;
};

// Opens "mem:/file" through the manager.
Handle* OpenMem() {
    AsyncOp op;
    op.Open("mem:/file", 0, nullptr, nullptr, 0);
    return op.GetResultHandle();
}

void RunWithDriver(uint64_t location, const std::function<void(RecordingDriver&)>& body) {
    filestest::DiscDirectory disc;
    filestest::CountingAllocator allocator;
    filestest::RunWithFileSystem(disc, allocator, [&] {
        RecordingDriver driver(location);
        Device* device = Manager::GetInstance()->RegisterDevice(&driver, 0);
        ASSERT_NE(device, nullptr);
        body(driver);
        Manager::GetInstance()->UnregisterDevice(device);
    });
    EXPECT_EQ(allocator.Live(), 0) << "every record freed";
}

const std::vector<unsigned>& Counts(const std::vector<unsigned>& steps) {
    return steps;
}

TEST(Manager, ReadsAreCutAtMediumBoundariesAndTheReadSizeLimit) {
    struct Case {
        uint32_t maxReadSize;
        std::vector<unsigned> steps;
    };
    const std::vector<Case> cases = {
        {0xFFFFFFFFu, {25536, 74464}},
        {32768, {25536, 32768, 32768, 8928}},
    };
    for (const Case& test : cases) {
        RunWithDriver(40000, [&](RecordingDriver& driver) {
            Manager::GetInstance()->mMaxReadSize = test.maxReadSize;
            Handle* handle = OpenMem();
            ASSERT_NE(handle, nullptr);
            std::vector<uint8_t> buffer(100000);
            AsyncOp op;
            op.Read(handle, buffer.data(), 0, 100000, nullptr, nullptr, 0);
            EXPECT_EQ(op.GetResultSize(), 100000u);
            EXPECT_EQ(op.GetStatus(0), AsyncOp::kStatusDone);
            EXPECT_EQ(Counts(driver.steps), test.steps);
            op.Close(handle, nullptr, nullptr, 0);
            op.GetStatus(AsyncOp::kWaitForever);
        });
    }
}

TEST(Manager, QueuesRunByPriorityAndALaterUrgentReadRunsBetweenSteps) {
    RunWithDriver(0, [&](RecordingDriver& driver) {
        Manager::GetInstance()->mMaxReadSize = 32768;
        Handle* handle = OpenMem();
        ASSERT_NE(handle, nullptr);
        std::vector<uint8_t> buffer(200000);
        AsyncOp ops[4];
        auto queue = [&](int index, int priority, uint64_t size) {
            ops[index].Read(handle, buffer.data(), 0, size, nullptr, nullptr, priority);
        };
        // Operation 0 (3 steps) starts at once; 1-3 wait behind it.
        queue(0, 0, 3 * 32768);
        queue(1, 5, 100);
        queue(2, 10, 200);
        queue(3, 5, 300);
        for (int index = 0; index < 4; ++index) {
            ops[index].GetStatus(AsyncOp::kWaitForever);
        }
        // Counts identify the operations: the urgent ones between op 0's steps.
        EXPECT_EQ(Counts(driver.steps),
                  (std::vector<unsigned>{32768, 200, 100, 300, 32768, 32768}));

        // A read of equal priority queued after a split read waits for all of it.
        driver.steps.clear();
        queue(0, 7, 2 * 32768);
        queue(1, 7, 50);
        ops[0].GetStatus(AsyncOp::kWaitForever);
        ops[1].GetStatus(AsyncOp::kWaitForever);
        EXPECT_EQ(Counts(driver.steps), (std::vector<unsigned>{32768, 32768, 50}));

        AsyncOp close;
        close.Close(handle, nullptr, nullptr, 0);
        close.GetStatus(AsyncOp::kWaitForever);
    });
}

int gCallbackStatus = 99;
int gCallbacks = 0;
void RecordCallback(AsyncOp* op) {
    gCallbackStatus = op->mStatus;
    ++gCallbacks;
}

TEST(Manager, CancelCallsAQueuedOperationBackWithMinusOneAndLeavesFinishedOnesAlone) {
    RunWithDriver(0, [&](RecordingDriver& driver) {
        Handle* handle = OpenMem();
        ASSERT_NE(handle, nullptr);
        std::vector<uint8_t> buffer(1000);
        AsyncOp running;
        AsyncOp queued;
        running.Read(handle, buffer.data(), 0, 10, nullptr, nullptr, 0);
        gCallbacks = 0;
        queued.Read(handle, buffer.data(), 0, 20, &RecordCallback, nullptr, 0);
        EXPECT_EQ(queued.GetStatus(0), AsyncOp::kStatusBusy) << "timeout 0 never blocks";
        queued.Cancel();
        EXPECT_EQ(gCallbacks, 1);
        EXPECT_EQ(gCallbackStatus, AsyncOp::kStatusCancelled);
        EXPECT_EQ(queued.GetStatus(0), AsyncOp::kStatusCancelled);
        EXPECT_EQ(running.GetResultSize(), 10u);
        EXPECT_EQ(Counts(driver.steps), (std::vector<unsigned>{10}))
            << "the cancelled read never ran";
        running.Cancel();
        EXPECT_EQ(running.GetStatus(0), AsyncOp::kStatusDone)
            << "cancelling a finished one does nothing";

        // GetStatus with a deadline gives up at the deadline.
        queued.Read(handle, buffer.data(), 0, 1000, nullptr, nullptr, 0);
        running.Read(handle, buffer.data(), 0, 1000, nullptr, nullptr, 0);
        const int64_t now = JX::Thread::GetThreadTime();
        EXPECT_EQ(running.GetStatus(static_cast<uint64_t>(now)), AsyncOp::kStatusBusy);
        EXPECT_EQ(running.GetStatus(AsyncOp::kWaitForever), AsyncOp::kStatusDone);
        queued.GetStatus(AsyncOp::kWaitForever);
        AsyncOp close;
        close.Close(handle, nullptr, nullptr, 0);
        close.GetStatus(AsyncOp::kWaitForever);
    });
}

TEST(Manager, DeviceLookUpAndSearchPath) {
    RunWithDriver(0, [&](RecordingDriver&) {
        Manager* manager = Manager::GetInstance();
        Device* disc = Device::GetInstance("dvd:/a");
        ASSERT_NE(disc, nullptr);
        EXPECT_EQ(Device::GetInstance("DVD:/a"), disc) << "prefixes ignore case";
        EXPECT_EQ(Device::GetInstance("data/a.txt"), manager->NullDevice());
        EXPECT_EQ(Device::GetInstance("nope:/a"), nullptr);
        EXPECT_EQ(Device::GetInstance("averyveryverylongprefix:/a"), nullptr);
        char expanded[64];
        EXPECT_EQ(Device::GetInstance("./data/x", expanded, sizeof expanded), disc);
        EXPECT_STREQ(expanded, "dvd:/data/x");

        ASSERT_TRUE(manager->SetSearchPath("dvd:/"));
        ASSERT_TRUE(manager->AddSearchLocation("mem:", 0));
        EXPECT_STREQ(manager->SearchSlots()[0].mpLocation, "dvd:") << "trailing separator removed";
        EXPECT_STREQ(manager->SearchSlots()[1].mpLocation, "mem:");
        EXPECT_EQ(manager->SearchSlots()[1].mpDevice, Device::GetInstance("mem:"));
        ASSERT_TRUE(manager->AddSearchLocation("big:", 1));
        EXPECT_STREQ(manager->SearchSlots()[0].mpLocation, "big:");
        EXPECT_STREQ(manager->SearchSlots()[1].mpLocation, "dvd:");
        EXPECT_STREQ(manager->SearchSlots()[2].mpLocation, "mem:");
        EXPECT_FALSE(manager->SetSearchPath("a:;b:;c:;d:;e:")) << "more locations than slots";
        EXPECT_STREQ(manager->SearchSlots()[0].mpLocation, "big:")
            << "a refused path changes nothing";

        // A name without a device finds the file through the search path.
        ASSERT_TRUE(manager->SetSearchPath("dvd:;mem:"));
        AsyncOp op;
        op.Open("file", 0, nullptr, nullptr, 0);
        Handle* handle = op.GetResultHandle();
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(handle->mSize, 1u << 30);
        op.Close(handle, nullptr, nullptr, 0);
        op.GetStatus(AsyncOp::kWaitForever);
        op.Open("missing", 0, nullptr, nullptr, 0);
        EXPECT_EQ(op.GetResultHandle(), nullptr);
        EXPECT_EQ(op.GetStatus(0), AsyncOp::kStatusOpenFailed);
        op.Open("nope:/file", 0, nullptr, nullptr, 0);
        EXPECT_EQ(op.GetStatus(0), AsyncOp::kStatusOpenFailed) << "an unknown device fails at once";
    });
}

}  // namespace
