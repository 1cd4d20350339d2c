// The audio device output, on SDL's dummy driver (no sound hardware needed).

#include "ax/device_output.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "host/audio.h"
#include "rvl/ax.h"
#include "support/machine.h"

namespace {

TEST(DeviceOutput, RunPlaysToTheDeviceWithoutTouchingTheTimeline) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    host::ax::DeviceOutput device;
    ASSERT_TRUE(device.Open());
    EXPECT_TRUE(device.IsOpen());
    const int16_t silence[AX_SAMPLES_PER_FRAME * 2] = {};
    // Far more than the queue holds: the excess is dropped, nothing blocks.
    for (int i = 0; i < 2000; ++i) {
        device.Queue(silence, AX_SAMPLES_PER_FRAME);
    }
    device.Close();
    EXPECT_FALSE(device.IsOpen());

    // A run with the device as its output counts the same samples as any.
    host::audio::SetDeviceOutput();
    uint64_t samples = 0;
    EXPECT_EQ(0, support::RunOnMachine([&] {
                  host::audio::StartFrames();
                  AXInit();
                  OSSleepTicks(OSMillisecondsToTicks(30));
                  samples = host::audio::SamplesOutput();
              }));
    host::audio::SetNoOutput();
    EXPECT_EQ(samples, 10u * AX_SAMPLES_PER_FRAME);
}

}  // namespace
