// The capture over the host's microphone library on the virtual timeline:
// a tone heard through --mic's sources, read in whole groups, its level, and
// unplugging and replugging with the held gain.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "audio/game/cWiiUsbMicrophone.h"
#include "host/microphone.h"
#include "rvl/mic.h"
#include "rvl/os.h"
#include "support/machine.h"

namespace {

using Audio::cWiiUsbMicrophone;

TEST(HostMicrophoneCapture, ToneIsReadInWholeGroupsAndSurvivesReplugging) {
    std::string error;
    ASSERT_TRUE(host::microphone::SetSource("tone:440", &error)) << error;
    EXPECT_EQ(0, support::RunOnMachine([] {
                  auto mic = std::make_unique<cWiiUsbMicrophone>();
                  mic->update();
                  ASSERT_TRUE(mic->isPlugged());
                  EXPECT_EQ(112, host::microphone::Volume());  // the default 0.4
                  EXPECT_FALSE(host::microphone::Muted());

                  for (int frame = 0; frame < 10; ++frame) {
                      OSSleepTicks(OS_TIMER_CLOCK / 60);
                      mic->update();
                      // Whatever is left is less than one group of 28.
                      EXPECT_GE(micGetAvailableBytes(0), 0);
                      EXPECT_LT(micGetAvailableBytes(0), 56);
                  }
                  // A sine at half full scale: 16,384 / √2.
                  EXPECT_NEAR(11585.0f / 32767.0f, mic->getRms(), 0.01f);

                  host::microphone::SetPlugged(false);
                  mic->update();
                  EXPECT_FALSE(mic->isPlugged());
                  mic->setInGameVolumeMultiplier(1.0f);
                  mic->update();
                  host::microphone::SetPlugged(true);
                  mic->update();
                  EXPECT_TRUE(mic->isPlugged());
                  EXPECT_EQ(203, host::microphone::Volume());
              }));
    host::microphone::SetSource("silence", &error);
}

}  // namespace
