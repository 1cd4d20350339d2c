// The pad cache: one frame per cacheInput and per nextInput, a reader that
// falls behind never has its frame overwritten, missing devices read no
// values, and the rumble stops on every device.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/memory/MemorySystem.h"
#include "dance/pad/PadCache.h"
#include "support/engine/engine_machine.h"

namespace {

// A device whose first value counts its samples and which records what its
// actuators are set to.
class cCountingDevice final : public cPadDevice {
public:
    // By default a device has no rumble and two values, of which it writes just the first.
    explicit cCountingDevice(int actuators = 0, int values = 2)
        : mActuators(actuators), mValues(values) {}
    // The count returned is capped by the caller's buffer. Value 0 is the running sample number,
    // which lets a test tell which sample a frame holds; the other values are left as the cache
    // prepared them.
    int sampleButtons(float* values, int max) override {
        ++samples;
        const int n = std::min(mValues, max);
        if (n > 0) {
            values[0] = static_cast<float>(samples);
        }
        return n;
    }
    int numActuators() override { return mActuators; }
    void setActuator(int index, float level) override { calls.push_back({index, level}); }
    void resetMotionValues() override {}

    struct Call {
        int index;
        float level;
    };
    int samples = 0;
    // Calls are kept in order, so a test can check both the level and how often an actuator was
    // set.
    std::vector<Call> calls;

private:
    int mActuators;
    int mValues;
};

// A cache over counting devices (owned by the cache).
struct tCacheFixture {
    std::unique_ptr<cPadCache> cache = std::make_unique<cPadCache>();
    // Plain pointers for looking into the devices; they are valid for as long as the cache that
    // owns them.
    cCountingDevice* devices[cPadDevice::kMaxDevices] = {};

    explicit tCacheFixture(int count, int actuators = 0) {
        cPadDevice* raw[cPadDevice::kMaxDevices] = {};
        for (int i = 0; i < count; ++i) {
            // Ownership passes to the cache in initWithDevices, so nothing here deletes the
            // device.
            devices[i] = new cCountingDevice(actuators);
            raw[i] = devices[i];
        }
        cache->initWithDevices(raw, count);
    }
};

TEST(PadCache, OneFrameForEachSampleWhileTheReaderKeepsUp) {
    tCacheFixture fixture(1);
    cPadCache& cache = *fixture.cache;
    // Before the first sample there is no frame to take.
    EXPECT_FALSE(cache.nextInput());
    cache.cacheInput();
    EXPECT_TRUE(cache.nextInput());
    EXPECT_EQ(cache.buttonValues(0)[0], 1.0f);
    EXPECT_FALSE(cache.nextInput());

    for (int i = 0; i < 3; ++i) {
        cache.cacheInput();
    }
    std::vector<bool> taken;
    std::vector<float> firstValues;
    // Three frames wait and four are asked for. The fourth call fails and the reader stays on its
    // frame, so 4.0 is read twice.
    for (int i = 0; i < 4; ++i) {
        taken.push_back(cache.nextInput());
        firstValues.push_back(cache.buttonValues(0)[0]);
    }
    EXPECT_EQ(taken, (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(firstValues, (std::vector<float>{2.0f, 3.0f, 4.0f, 4.0f}));
    EXPECT_EQ(cache.numButtons(0), 2);
}

TEST(PadCache, AReaderFarBehindNeverHasItsFrameWritten) {
    tCacheFixture fixture(1);
    cPadCache& cache = *fixture.cache;
    cache.cacheInput();
    ASSERT_TRUE(cache.nextInput());
    // The pointer is held across the following 40 samples. It goes straight into the reader's
    // frame, so any write to that frame would change the 1.0 seen through it.
    const float* reading = cache.buttonValues(0);
    ASSERT_EQ(reading[0], 1.0f);
    for (int i = 0; i < 40; ++i) {
        cache.cacheInput();
        ASSERT_EQ(reading[0], 1.0f) << "sample " << i + 2;
    }
    // 29 frames wait; the other 11 samples were dropped.
    EXPECT_EQ(cache.droppedCount(), 11u);
    int waiting = 0;
    float last = 0.0f;
    while (cache.nextInput()) {
        ++waiting;
        last = cache.buttonValues(0)[0];
    }
    EXPECT_EQ(waiting, 29);
    // Samples 2 to 30 were kept, so a full cache drops the newest input and leaves the waiting
    // frames alone.
    EXPECT_EQ(last, 30.0f);
    // Sampling goes on once the reader has caught up.
    cache.cacheInput();
    EXPECT_TRUE(cache.nextInput());
    // The value is 31 and not 42, which shows that the device was not even read for the 11 dropped
    // samples.
    EXPECT_EQ(cache.buttonValues(0)[0], 31.0f);
}

TEST(PadCache, MissingDevicesAndUnwrittenValuesReadZero) {
    auto cache = std::make_unique<cPadCache>();
    EXPECT_EQ(cache->numButtons(0), 0);
    EXPECT_EQ(cache->buttonValues(0), nullptr);
    cache->cacheInput();  // not initialised: nothing happens
    EXPECT_FALSE(cache->nextInput());

    // A device that could not be made is skipped.
    auto* device = new cCountingDevice(0, 1);
    // The null entries keep their places: the device stays at index 1 and index 0 reads as having
    // no values.
    cPadDevice* devices[3] = {nullptr, device, nullptr};
    cache->initWithDevices(devices, 3);
    cache->cacheInput();
    ASSERT_TRUE(cache->nextInput());
    EXPECT_EQ(cache->numButtons(0), 0);
    EXPECT_EQ(cache->numButtons(1), 1);
    EXPECT_EQ(cache->numButtons(3), 0);
    EXPECT_EQ(cache->numButtons(4), 0);
    // Indices outside the devices given, negative ones included, answer 0 or null and are not used
    // to index the frame.
    EXPECT_EQ(cache->buttonValues(-1), nullptr);
    // The device wrote value 0 only: the rest of the slot reads 0.0.
    const float* values = cache->buttonValues(1);
    EXPECT_EQ(values[0], 1.0f);
    for (int i = 1; i < cPadCache::kNumValues; ++i) {
        ASSERT_EQ(values[i], 0.0f) << i;
    }
}

TEST(PadCache, ClearingVibrationsSetsEveryActuatorToZero) {
    tCacheFixture withRumble(2, 1);
    withRumble.cache->clearAllVibrations();
    for (int d = 0; d < 2; ++d) {
        // Fatal, because the next lines read the first call. Exactly one call is expected, as each
        // device has one actuator.
        ASSERT_EQ(withRumble.devices[d]->calls.size(), 1u);
        EXPECT_EQ(withRumble.devices[d]->calls[0].index, 0);
        EXPECT_EQ(withRumble.devices[d]->calls[0].level, 0.0f);
    }
    tCacheFixture without(1, 0);
    without.cache->clearAllVibrations();
    // A device without actuators must not be called at all.
    EXPECT_TRUE(without.devices[0]->calls.empty());
}

TEST(PadCache, ConstructMakesAtMostFourRemotes) {
    EXPECT_EQ(0, support::RunWithEngineHeap([] {
                  struct Case {
                      int asked;
                      int made;
                  };
                  // Asking for six is cut to four, and asking for none makes none.
                  for (const Case c : {Case{6, 4}, Case{2, 2}, Case{0, 0}}) {
                      cPadDevice* devices[cPadDevice::kMaxDevices] = {};
                      EXPECT_EQ(cPadDevice::construct(devices, c.asked), c.made);
                      for (int i = 0; i < cPadDevice::kMaxDevices; ++i) {
                          // The array is filled from the front, and the entries past the number
                          // made stay null.
                          EXPECT_EQ(devices[i] != nullptr, i < c.made) << c.asked << " " << i;
                          // construct hands the remotes to the caller, who deletes them here;
                          // deleting a null entry does nothing.
                          delete devices[i];
                      }
                  }
                  // The remote library's allocator hands out MEM2 blocks.
                  void* block = alloc32_MEM2(64);
                  EXPECT_TRUE(Memory::isEngineBlock(block));
                  EXPECT_TRUE(free32_MEM2(block));

                  auto cache = std::make_unique<cPadCache>();
                  cache->init();
                  EXPECT_EQ(cache->deviceCount(), 4);
                  // The reader starts one place behind the writer in a ring, so no frame waits at
                  // first. Holding 29, it leaves 0 to 28 for the writer, the same 29 frames that
                  // can wait in the test above.
                  EXPECT_EQ(cache->readIndex(), 29);
                  EXPECT_EQ(cache->writeIndex(), 0);
                  EXPECT_NE(cache->remote(3), nullptr);
                  // Purging returns the cache to its uninitialised state, where asking for a
                  // remote gives null.
                  cache->purge();
                  EXPECT_FALSE(cache->isInitialised());
                  EXPECT_EQ(cache->remote(0), nullptr);
              }));
}

}  // namespace
