#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/message/MsgPacking.h"

namespace {

using QoxMsgPacking::FloatToShort;
using QoxMsgPacking::ShortToFloat;

struct PackCase {
    float value;
    float lo;
    float hi;
    int expected;
    const char* why;
};

TEST(MsgPacking, FloatToShortRoundsToTheNearestStep) {
    const PackCase cases[] = {
        {0.0f, 0.0f, 1.0f, 0, "bottom of the range"},
        {1.0f, 0.0f, 1.0f, 65535, "top of the range"},
        {0.5f, 0.0f, 1.0f, 32768, "65535 * 0.5 + 0.5 rounds the half up"},
        {0.0f, -1.0f, 1.0f, 32768, "centre of a symmetric range"},
        {-1.0f, -1.0f, 1.0f, 0, "bottom of a symmetric range"},
        {0.25f, 0.0f, 1.0f, 16384, "16383.75 + 0.5"},
        {-0.0001f, 0.0f, 1.0f, 0, "just below the range pins to 0, not near 65535"},
        {-5.0f, 0.0f, 1.0f, 0, "far below"},
        {1.0001f, 0.0f, 1.0f, 65535, "just above the range pins to the top, not near 0"},
        {1000.0f, 0.0f, 1.0f, 65535, "far above"},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f, 0, "NaN"},
    };
    for (const PackCase& item : cases) {
        EXPECT_EQ(FloatToShort(item.value, item.lo, item.hi), item.expected) << item.why;
    }
}

TEST(MsgPacking, ShortToFloatEndsAndMiddle) {
    EXPECT_EQ(ShortToFloat(0, 0.0f, 1.0f), 0.0f);
    EXPECT_NEAR(ShortToFloat(65535, 0.0f, 1.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(ShortToFloat(32768, 0.0f, 1.0f), 0.500008f, 1e-6f);
    EXPECT_EQ(ShortToFloat(0, -1.0f, 1.0f), -1.0f);
    EXPECT_NEAR(ShortToFloat(65535, -1.0f, 1.0f), 1.0f, 1e-6f);
}

TEST(MsgPacking, RoundTripStaysWithinHalfAStep) {
    for (int step = 0; step <= 1000; ++step) {
        const float value = -1.0f + 2.0f * static_cast<float>(step) / 1000.0f;
        const int packed = FloatToShort(value, -1.0f, 1.0f);
        ASSERT_GE(packed, 0);
        ASSERT_LE(packed, 65535);
        const float back = ShortToFloat(static_cast<uint16_t>(packed), -1.0f, 1.0f);
        ASSERT_NEAR(back, value, 2.0f / 65535.0f) << value;
    }
}

TEST(MsgPacking, ChargeAmount) {
    EXPECT_EQ(QoxMsgPacking::PackChargeAmount(0.5f), 32768);
    EXPECT_EQ(QoxMsgPacking::PackChargeAmount(1.0f), 65535);
    EXPECT_EQ(QoxMsgPacking::PackChargeAmount(0.0f), 0);
    EXPECT_NEAR(QoxMsgPacking::UnpackChargeAmount(32768), 0.500008f, 1e-6f);
    EXPECT_NEAR(QoxMsgPacking::UnpackChargeAmount(65535), 1.0f, 1e-6f);
    // A gauge that overshoots a little reads back full, not empty.
    EXPECT_NEAR(QoxMsgPacking::UnpackChargeAmount(QoxMsgPacking::PackChargeAmount(1.00002f)), 1.0f,
                1e-6f);
    EXPECT_EQ(QoxMsgPacking::UnpackChargeAmount(QoxMsgPacking::PackChargeAmount(-0.00002f)), 0.0f);
}

TEST(MsgPacking, ReplayAudioEvents) {
    const struct {
        int32_t kind;
        bool replay;
    } cases[] = {{0, true}, {1, true}, {2, false}, {3, false}, {-1, false}};
    for (const auto& item : cases) {
        EXPECT_EQ(QoxMsgPacking::IsReplayAudioEvent(item.kind), item.replay) << item.kind;
    }
}

}  // namespace
