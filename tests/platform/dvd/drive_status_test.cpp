#include "dvd/drive_status.h"

#include <gtest/gtest.h>

#include "rvl/dvd.h"

namespace {

using host::disc::DriveStatusTimeline;
using host::disc::kForever;

TEST(DriveStatusTimeline, SpansCoverTheirTimeAndTheLaterWins) {
    DriveStatusTimeline timeline;
    timeline.AddSpan(DVD_STATE_RETRY, 100, 200);
    timeline.AddSpan(DVD_STATE_WRONG_DISK, 150, 300);
    timeline.AddSpan(DVD_STATE_END, 400, 500);
    struct Case {
        OSTime time;
        int32_t status;
        bool stalled;
    };
    const Case cases[] = {
        {99, DVD_STATE_BUSY, false},        {100, DVD_STATE_RETRY, true},
        {149, DVD_STATE_RETRY, true},       {150, DVD_STATE_WRONG_DISK, true},
        {299, DVD_STATE_WRONG_DISK, true},  {300, DVD_STATE_BUSY, false},
        {450, DVD_STATE_END, false},  // a ready span changes the answer only
    };
    for (const Case& c : cases) {
        EXPECT_EQ(timeline.StatusAt(c.time, DVD_STATE_BUSY), c.status) << c.time;
        EXPECT_EQ(timeline.StalledAt(c.time), c.stalled) << c.time;
    }
    EXPECT_EQ(timeline.NextChangeAfter(0), 100);
    EXPECT_EQ(timeline.NextChangeAfter(150), 200);
    EXPECT_EQ(timeline.NextChangeAfter(500), kForever);
}

TEST(DriveStatusTimeline, CoverOpensToNoDiscAndSpinsUpWhenClosed) {
    DriveStatusTimeline timeline;
    timeline.SetCoverTimes(10, 50);
    timeline.OpenCover(100);
    EXPECT_EQ(timeline.StatusAt(105, 0), DVD_STATE_COVER_OPEN);
    EXPECT_EQ(timeline.StatusAt(1'000'000, 0), DVD_STATE_NO_DISK);
    timeline.CloseCover(1000);
    struct Case {
        OSTime time;
        int32_t status;
    };
    const Case cases[] = {{99, 0}, {100, DVD_STATE_COVER_OPEN}, {110, DVD_STATE_NO_DISK},
                          {999, DVD_STATE_NO_DISK}, {1000, DVD_STATE_BUSY}, {1049, DVD_STATE_BUSY},
                          {1050, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(timeline.StatusAt(c.time, 0), c.status) << c.time;
    }
}

TEST(DriveStatusTimeline, CoverClosedBeforeNoDiscNeverReportsNoDisc) {
    DriveStatusTimeline timeline;
    timeline.SetCoverTimes(100, 10);
    timeline.OpenCover(0);
    timeline.CloseCover(50);
    EXPECT_EQ(timeline.StatusAt(49, 0), DVD_STATE_COVER_OPEN);
    EXPECT_EQ(timeline.StatusAt(55, 0), DVD_STATE_BUSY);
    EXPECT_EQ(timeline.StatusAt(200, 0), 0);
    EXPECT_EQ(timeline.NextChangeAfter(60), kForever);
}

TEST(DriveStatusTimeline, ClearEndsOnlyTheSpansThatCoverNow) {
    DriveStatusTimeline timeline;
    timeline.AddSpan(DVD_STATE_RETRY, 0, kForever);
    timeline.AddSpan(DVD_STATE_NO_DISK, 500, 600);
    timeline.ClearAt(100);
    EXPECT_EQ(timeline.StatusAt(99, 0), DVD_STATE_RETRY);
    EXPECT_EQ(timeline.StatusAt(100, 0), 0);
    EXPECT_EQ(timeline.StatusAt(550, 0), DVD_STATE_NO_DISK);
}

}  // namespace
