// The message bus: one update's posts become readable for exactly the next
// update, in posting order; the ring wraps; a post never overwrites a
// readable message and an oversize message is refused.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/message/MsgBus.h"
#include "support/machine.h"

namespace {

// Exercises cMsgBus from outside: WriteMsg adds to a pending batch, Update turns that batch into
// the readable one, and ReadFrameMsg with NextReadFrameMsg walks it by type. No bus is shared
// between tests, so slot positions and counters start fresh wherever one is used. The player
// number serves as the identity of a score message, letting a test compare a whole batch against a
// list of integers. Tests that provoke rejected posts run inside support::RunOnMachine, and the
// last test checks message types without a bus.
ScoreStatusMsg Score(int32_t player, float score) {
    ScoreStatusMsg msg;
    msg.mPlayer = player;
    msg.mScore = score;
    return msg;
}

// Reading consumes nothing: the bus is const here, and a caller can walk the same batch again
// before the next Update. Players are copied out, so the result stays usable after the window
// moves on. An empty batch gives an empty vector.
std::vector<int32_t> ScorePlayers(const cMsgBus& bus) {
    std::vector<int32_t> players;
    for (const ScoreStatusMsg* m = bus.ReadFrameMsg<ScoreStatusMsg>(); m != nullptr;
         m = bus.NextReadFrameMsg(m)) {
        players.push_back(m->mPlayer);
    }
    return players;
}

TEST(MsgBus, APostIsReadableDuringTheNextUpdateOnly) {
    auto bus = std::make_unique<cMsgBus>();
    bus->Update();  // update N
    ASSERT_TRUE(bus->WriteMsg(Score(1, 10.0f)));
    EXPECT_EQ(bus->ReadFrameMsg<ScoreStatusMsg>(), nullptr);  // not in N
    bus->Update();                                            // N + 1
    const ScoreStatusMsg* read = bus->ReadFrameMsg<ScoreStatusMsg>();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->mType, kMsgScoreStatus);
    EXPECT_EQ(read->mPlayer, 1);
    EXPECT_EQ(read->mScore, 10.0f);
    bus->Update();  // N + 2
    // The message vanished because Update moved the window, not because it was read earlier.
    EXPECT_EQ(bus->ReadFrameMsg<ScoreStatusMsg>(), nullptr);
}

TEST(MsgBus, SameTypeInPostingOrderOthersSkipped) {
    auto bus = std::make_unique<cMsgBus>();
    bus->WriteMsg(Score(0, 1.0f));
    StarLossMsg loss;
    loss.mPlayer = 7;
    bus->WriteMsg(loss);
    bus->WriteMsg(Score(1, 2.0f));
    bus->Update();
    EXPECT_EQ(ScorePlayers(*bus), (std::vector<int32_t>{0, 1}));
    // The loss was posted between two scores, so finding it means stepping over the first one.
    const StarLossMsg* readLoss = bus->ReadFrameMsg<StarLossMsg>();
    ASSERT_NE(readLoss, nullptr);
    EXPECT_EQ(readLoss->mPlayer, 7);
    // Score 1 still follows the loss in the window, so null here shows that the walk matches on
    // type and doesn't just return the next message.
    EXPECT_EQ(bus->NextReadFrameMsg(readLoss), nullptr);  // the last of its type
    EXPECT_EQ(bus->ReadFrameMsg<ChargeMsg>(), nullptr);

    // A pointer from outside the read window finds nothing after it.
    const QoxMsg stranger{kMsgScoreStatus};
    // Two readable messages have the stranger's type, so the null result comes from its address
    // and not from a lack of matches.
    EXPECT_EQ(bus->InternalGetNextReadFrameMsg(kMsgScoreStatus, &stranger), nullptr);
}

TEST(MsgBus, TheRingWrapsAtSixtySlots) {
    auto bus = std::make_unique<cMsgBus>();
    for (int i = 0; i < 58; ++i) {
        ASSERT_TRUE(bus->WriteMsg(Score(i, 0.0f)));
    }
    bus->Update();
    // The first Update makes the 58 messages readable; this one releases them. Without it only 60
    // - 58 = 2 slots would be free and the third post below would be dropped.
    bus->Update();
    ASSERT_EQ(bus->writeStart(), 58);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(bus->WriteMsg(Score(100 + i, 0.0f)));
    }
    bus->Update();
    EXPECT_EQ(bus->readStart(), 58);
    EXPECT_EQ(bus->readCount(), 3);
    std::vector<int32_t> slots;
    for (const ScoreStatusMsg* m = bus->ReadFrameMsg<ScoreStatusMsg>(); m != nullptr;
         m = bus->NextReadFrameMsg(m)) {
        slots.push_back(bus->slotOf(m));
    }
    // The batch starts at slot 58 and holds three messages: 58, 59, then 60 wraps to 0. The walk
    // has to follow the wrap to keep posting order.
    EXPECT_EQ(slots, (std::vector<int32_t>{58, 59, 0}));
    EXPECT_EQ(ScorePlayers(*bus), (std::vector<int32_t>{100, 101, 102}));
}

TEST(MsgBus, InitDropsReadableAndPendingMessages) {
    auto bus = std::make_unique<cMsgBus>();
    bus->WriteMsg(Score(0, 0.0f));
    bus->Update();
    // At this point message 0 is readable and message 1 is pending, so Init has both kinds to
    // discard.
    bus->WriteMsg(Score(1, 0.0f));
    bus->Init();
    EXPECT_EQ(bus->ReadFrameMsg<ScoreStatusMsg>(), nullptr);
    // A pending message that survived Init would surface after this Update, which is why the check
    // is repeated.
    bus->Update();
    EXPECT_EQ(bus->ReadFrameMsg<ScoreStatusMsg>(), nullptr);
}

TEST(MsgBus, APostBeyondTheFreeSlotsIsDroppedAndReadableMessagesStay) {
    // A refused or dropped post is told in the debug log, which needs a
    // console to print to.
    EXPECT_EQ(support::RunOnMachine([&] {
                  auto bus = std::make_unique<cMsgBus>();
                  for (int i = 0; i < 40; ++i) {
                      ASSERT_TRUE(bus->WriteMsg(Score(i, static_cast<float>(i))));
                  }
                  bus->Update();
                  // 40 readable: 20 more posts fit, the 21st would land on a readable one.
                  for (int i = 0; i < 20; ++i) {
                      ASSERT_TRUE(bus->WriteMsg(Score(1000 + i, -1.0f))) << i;
                  }
                  // 40 readable plus 20 pending fill all 60 slots. Two failing posts show that the
                  // bus stays full and that the counter rises once per drop.
                  EXPECT_FALSE(bus->WriteMsg(Score(2000, -1.0f)));
                  EXPECT_FALSE(bus->WriteMsg(Score(2001, -1.0f)));
                  EXPECT_EQ(bus->droppedCount(), 2u);
                  std::vector<int32_t> expected;
                  for (int i = 0; i < 40; ++i) {
                      expected.push_back(i);
                  }
                  EXPECT_EQ(ScorePlayers(*bus), expected);
                  const ScoreStatusMsg* first = bus->ReadFrameMsg<ScoreStatusMsg>();
                  ASSERT_NE(first, nullptr);
                  // Every later post carries -1, so a readable slot that had been overwritten
                  // would show up here as a wrong score.
                  EXPECT_EQ(first->mScore, 0.0f);

                  // The 20 accepted posts are next update's messages, intact.
                  bus->Update();
                  std::vector<int32_t> next;
                  for (int i = 0; i < 20; ++i) {
                      next.push_back(1000 + i);
                  }
                  EXPECT_EQ(ScorePlayers(*bus), next);
              }),
              0);
}

TEST(MsgBus, MessagesOfTheWrongSizeAreRefused) {
    // A refused or dropped post is told in the debug log, which needs a
    // console to print to.
    EXPECT_EQ(support::RunOnMachine([&] {
                  auto bus = std::make_unique<cMsgBus>();
                  struct Oversize : QoxMsg {
                      // The payload alone is kMaxMsgSize bytes, so with the inherited header the
                      // struct is certain to exceed the limit.
                      unsigned char payload[cMsgBus::kMaxMsgSize];
                  };
                  Oversize big{};
                  big.mType = kMsgScoreStatus;
                  EXPECT_FALSE(bus->InternalWriteMsg(&big, static_cast<int>(sizeof big)));
                  const QoxMsg header{kMsgMusicEnded};
                  EXPECT_FALSE(bus->InternalWriteMsg(&header, 2));
                  EXPECT_FALSE(bus->InternalWriteMsg(nullptr, 8));
                  EXPECT_EQ(bus->refusedCount(), 3u);
                  // Refusals have their own counter, separate from drops, and use up no slot.
                  EXPECT_EQ(bus->writeCount(), 0);
                  // Exactly the largest size still travels.
                  EXPECT_TRUE(bus->InternalWriteMsg(&big, cMsgBus::kMaxMsgSize));
              }),
              0);
}

TEST(MsgBus, FieldsTravelByNameAndStayAligned) {
    auto bus = std::make_unique<cMsgBus>();
    PlayerMoveMsg move;
    move.mStepDuration = -1.0f;
    move.mDancer = 1;
    move.mCellBefore = t2Vector(2.0f, 3.0f);
    move.mCellAfter = t2Vector(4.0f, 1.0f);
    move.mBumped = 1;
    ChargeMsg charge;
    charge.mDancer = 1;
    charge.mNumFullSections = 2;
    charge.mNumChargeableSections = 3;
    charge.mNumSectionsTotal = 4;
    charge.SetAmount(1.0f);
    bus->WriteMsg(move);
    bus->WriteMsg(charge);
    bus->Update();
    const PlayerMoveMsg* readMove = bus->ReadFrameMsg<PlayerMoveMsg>();
    const ChargeMsg* readCharge = bus->ReadFrameMsg<ChargeMsg>();
    ASSERT_NE(readMove, nullptr);
    ASSERT_NE(readCharge, nullptr);
    EXPECT_EQ(readMove->mCellAfter.x, 4.0f);
    EXPECT_EQ(readMove->mCellBefore.y, 3.0f);
    EXPECT_EQ(readMove->mBumped, 1);
    EXPECT_EQ(readCharge->GetNumSectionsTotal(), 4);
    EXPECT_EQ(readCharge->GetAmount(), 1.0f);
    // The charge was posted second, so its address depends on the spacing between slots as well as
    // on where the storage begins.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(readCharge) % alignof(std::max_align_t), 0u);
}

TEST(MsgBus, ReplayIsDecidedByTheTypeAndTheAudioEvent) {
    struct Case {
        int32_t event;
        bool replay;
    };
    // For audio the event value decides: 0 and 1 replay, while 2 and 7 don't.
    for (const Case c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{7, false}}) {
        AudioEventMsg audio;
        audio.mEvent = c.event;
        EXPECT_EQ(audio.isReplayMsg(), c.replay) << c.event;
    }
    EXPECT_TRUE(sBeatMsg().isReplayMsg());
    EXPECT_TRUE(InputFrameResults().isReplayMsg());
    EXPECT_TRUE(ChargeMsg().isReplayMsg());
    EXPECT_FALSE(ScoreStatusMsg().isReplayMsg());
    EXPECT_FALSE(SabotageMsg().isReplayMsg());
    EXPECT_STREQ(MsgTypeName(kMsgFlourishDemo), "FlourishDemo");
    // kMsgTypeCount is a count and not a message type, so the lookup has to return null for it.
    EXPECT_EQ(MsgTypeName(kMsgTypeCount), nullptr);
}

}  // namespace
