#pragma once

// The messages of the per-frame bus. Every message is a plain value that
// begins with its type word and is copied byte for byte into a bus slot, so
// each type here is a trivially copyable struct of named fields. Writers
// build one on the stack and post it; readers find it by type and read its
// fields by name (cMsgBus::ReadFrameMsg<T>).
//
// Whether a message belongs in the replayed input of a frame is a table by
// type (IsReplayMsg), not something the slot carries with it.

#include <cstdint>
#include <type_traits>

#include "core/math/Vector2.h"

enum MsgType : int32_t {
    kMsgBeat = 0,
    kMsgKaraoke = 1,
    kMsgMusicEnded = 2,
    kMsgMusicLoadTrack = 3,
    kMsgAudioEvent = 4,
    kMsgChunkEvent = 5,
    kMsgGameEntryAnimBegin = 6,
    kMsgGameEntryAnimComplete = 7,
    kMsgGameExitAnimBegin = 8,
    kMsgGameExitAnimComplete = 9,
    kMsgScoreStatus = 10,
    kMsgStarLoss = 11,
    kMsgSequenceImmunity = 12,
    kMsgSequenceComplete = 13,
    kMsgPage = 14,
    kMsgDanceMeters = 15,
    kMsgCharge = 16,
    kMsgFlourishStatus = 17,
    kMsgFlourishLevelChange = 18,
    kMsgFlourishTriggerStart = 19,
    kMsgFlourishTriggerComplete = 20,
    kMsgFlourishTriggerMiss = 21,
    kMsgPlayerMove = 22,
    kMsgPlayerEndMove = 23,
    kMsgStartBumpingCharge = 24,
    kMsgBumping = 25,
    kMsgEndBumping = 26,
    kMsgTextFeedbackCollision = 27,
    kMsgGroovyFeedback = 28,
    kMsgInputFrameResult = 29,
    kMsgPhonemeChange = 30,
    kMsgExpressionClimax = 31,
    kMsgEntranceWaveAnimation = 32,
    kMsgStopScoring = 33,
    kMsgSabotageBegin = 34,
    kMsgSabotageEnd = 35,
    kMsgMetronomeDemo = 36,
    kMsgTrainerDemo = 37,
    kMsgMoveIconDemo = 38,
    kMsgFlourishDemo = 39,
};

constexpr int32_t kMsgTypeCount = 40;

// The type names as the game spells them ("Beat", "MusicEnded", ...); null
// outside 0-39.
const char* MsgTypeName(int32_t type);

// The header of every message.
struct QoxMsg {
    MsgType mType;

    // 16-bit fixed point over [min, max], for the fields that carry a
    // fraction in 16 bits.
    uint16_t FloatToShort(float value, float min, float max) const;
    float ShortToFloat(uint16_t packed, float min, float max) const;
    // Whether this message belongs in the replayed input of a frame.
    bool isReplayMsg() const;
};

// The replay table: true for every type except those the catalogue marks
// otherwise, and for an audio event only when it starts or stops the in-game
// audio (events 0 and 1).
bool IsReplayMsg(const QoxMsg& message);

// A combo as the dancers' messages carry it: two flag bytes, the sequence id
// and its dancer.
struct tMsgSequence {
    uint8_t mFlag0 = 0;
    uint8_t mFlag1 = 0;
    int32_t mId = -1;
    int32_t mDancer = 0;
};

// Each class stores its type in its constructor; kType names it for the
// typed reads.
#define ENCORE_QOX_MSG(Class, Type)        \
    static constexpr MsgType kType = Type; \
    Class() : QoxMsg{Type} {}

struct sBeatMsg : QoxMsg {
    ENCORE_QOX_MSG(sBeatMsg, kMsgBeat)
    int32_t mBeat = 0;
    int32_t mSongTimeMs = 0;       // song time when posted
    int32_t mScheduledTimeMs = 0;  // the beat's own time
    int32_t mBeatLengthMs = 0;     // 0 past the song's last beat
    uint8_t mLastBeat = 0;
};

struct MusicEndedMsg : QoxMsg {
    ENCORE_QOX_MSG(MusicEndedMsg, kMsgMusicEnded)
};

struct AudioEventMsg : QoxMsg {
    ENCORE_QOX_MSG(AudioEventMsg, kMsgAudioEvent)
    enum : int32_t { kStart = 0, kStop = 1, kRestart = 2 };
    int32_t mEvent = kStart;
};

struct GameEntryAnimCompleteMsg : QoxMsg {
    ENCORE_QOX_MSG(GameEntryAnimCompleteMsg, kMsgGameEntryAnimComplete)
    int32_t mKind = 0;  // 0 after an entrance animation, 1 practice without one
};

struct GameExitAnimBeginMsg : QoxMsg {
    ENCORE_QOX_MSG(GameExitAnimBeginMsg, kMsgGameExitAnimBegin)
};

struct GameExitAnimCompleteMsg : QoxMsg {
    ENCORE_QOX_MSG(GameExitAnimCompleteMsg, kMsgGameExitAnimComplete)
};

struct ScoreStatusMsg : QoxMsg {
    ENCORE_QOX_MSG(ScoreStatusMsg, kMsgScoreStatus)
    int32_t mPlayer = 0;
    float mScore = 0.0f;
    float mMaxScore = 0.0f;
    float mMeter = 0.0f;
    int32_t mStars = 0;
    float mRate = 0.0f;  // 0..1
};

struct StarLossMsg : QoxMsg {
    ENCORE_QOX_MSG(StarLossMsg, kMsgStarLoss)
    int32_t mPlayer = 0;
    int32_t mStarsLost = 1;
};

struct SequenceImmunityMsg : QoxMsg {
    ENCORE_QOX_MSG(SequenceImmunityMsg, kMsgSequenceImmunity)
    int32_t mDancer = 0;
    uint8_t mImmune = 0;
};

struct SequenceCompleteMsg : QoxMsg {
    ENCORE_QOX_MSG(SequenceCompleteMsg, kMsgSequenceComplete)
    enum : int32_t { kFailed = 0, kApproved = 1, kPerfect = 2, kKaraoke = 3 };
    int32_t mDancer = 0;
    tMsgSequence mSequence;
    int32_t mResult = kFailed;
};

struct PageMsg : QoxMsg {
    ENCORE_QOX_MSG(PageMsg, kMsgPage)
    int32_t mPlayer = 0;
    int32_t mGrade = 0;  // 0..3
    int32_t mSingerBefore = 0;
    int32_t mSingerAfter = 0;
};

struct DanceMetersMsg : QoxMsg {
    ENCORE_QOX_MSG(DanceMetersMsg, kMsgDanceMeters)
    int32_t mDancer = 0;
    int32_t mGroovyMeter = 0;  // 0 normal, 1 warning, 2 alert
    int32_t mDisplacementMeter = 0;
    int32_t mSequenceMeter = 0;
    float mPerformanceRatio = 0.0f;
    uint8_t mLowAtHalfTime = 0;
};

struct ChargeMsg : QoxMsg {
    ENCORE_QOX_MSG(ChargeMsg, kMsgCharge)
    int32_t mDancer = 0;
    uint8_t mSuccess = 0;
    uint8_t mEnded = 0;
    uint8_t mSequenceCharge = 0;
    int32_t mNumFullSections = 0;
    int32_t mNumChargeableSections = 0;
    int32_t mNumSectionsTotal = 0;
    uint8_t mChargeOnly = 0;
    uint16_t mAmount = 0;  // packed over [0, 1]

    void SetAmount(float amount);
    float GetAmount() const;
    int GetNumFullSections() const { return mNumFullSections; }
    int GetNumChargeableSections() const { return mNumChargeableSections; }
    int GetNumSectionsTotal() const { return mNumSectionsTotal; }
};

struct FlourishStatusMsg : QoxMsg {
    ENCORE_QOX_MSG(FlourishStatusMsg, kMsgFlourishStatus)
    int32_t mDancer = 0;
    uint8_t mFlourished = 0;
    uint8_t mStarLevelIsOne = 0;
    uint8_t mStarLevelIsTwoOrMore = 0;
    int32_t mStarLevel = 0;
    float mGaugeLevel = 0.0f;
    uint8_t mCanTrigger = 0;
    uint8_t mReady = 0;
};

struct FlourishLevelChangeMsg : QoxMsg {
    ENCORE_QOX_MSG(FlourishLevelChangeMsg, kMsgFlourishLevelChange)
    int32_t mDancer = 0;
    int32_t mLevelPlusOne = 0;
};

struct FlourishTriggerStartMsg : QoxMsg {
    ENCORE_QOX_MSG(FlourishTriggerStartMsg, kMsgFlourishTriggerStart)
    int32_t mDancer = 0;
};

struct FlourishTriggerCompleteMsg : QoxMsg {
    ENCORE_QOX_MSG(FlourishTriggerCompleteMsg, kMsgFlourishTriggerComplete)
    int32_t mDancer = 0;
};

struct FlourishTriggerMissMsg : QoxMsg {
    ENCORE_QOX_MSG(FlourishTriggerMissMsg, kMsgFlourishTriggerMiss)
    int32_t mDancer = 0;
};

struct PlayerMoveMsg : QoxMsg {
    ENCORE_QOX_MSG(PlayerMoveMsg, kMsgPlayerMove)
    float mStepDuration = 0.0f;  // seconds; -1 for a push
    int32_t mDancer = 0;
    t2Vector mCellBefore{0.0f, 0.0f};
    t2Vector mCellAfter{0.0f, 0.0f};
    uint8_t mBumped = 0;
};

struct PlayerEndMoveMsg : QoxMsg {
    ENCORE_QOX_MSG(PlayerEndMoveMsg, kMsgPlayerEndMove)
    int32_t mDancer = 0;
};

struct PlayerStartBumpingChargeMsg : QoxMsg {
    ENCORE_QOX_MSG(PlayerStartBumpingChargeMsg, kMsgStartBumpingCharge)
};

struct PlayerBumpingMsg : QoxMsg {
    ENCORE_QOX_MSG(PlayerBumpingMsg, kMsgBumping)
    int32_t mDancer = 0;
    int32_t mStars = 0;
};

struct PlayerEndBumpingMsg : QoxMsg {
    ENCORE_QOX_MSG(PlayerEndBumpingMsg, kMsgEndBumping)
};

struct GroovyFeedbackMsg : QoxMsg {
    ENCORE_QOX_MSG(GroovyFeedbackMsg, kMsgGroovyFeedback)
    int32_t mDancer = 0;
    int32_t mGroovyScore = 0;  // 0..12
};

// One dancer's dance input of one update, from its brain. Every field a
// brain leaves unset in a frame is 0.
struct InputFrameResults : QoxMsg {
    ENCORE_QOX_MSG(InputFrameResults, kMsgInputFrameResult)
    static constexpr int kSwings = 6;
    int8_t mGroovyId = 0;          // GroovyMove id, -1 none
    uint16_t mGroovyPosition = 0;  // packed over [-1, 1]
    float mGroovyVelocity = 0.0f;  // cycles per second
    uint8_t mIdle = 0;
    uint8_t mDPadStep = 0;      // the step comes from the D-pad
    uint8_t mDisplacement = 0;  // ePlayerMovement, 5 none
    uint8_t mChargeTrigger = 0;
    uint16_t mChargeAmount = 0;  // packed over [0, 1]
    uint8_t mFlourishTrigger = 0;
    uint8_t mSwings[kSwings] = {};  // up, down, out, jump, spin, clap: 0 or 1
    uint8_t mDancer = 0;            // the character's peep index
    uint8_t mStickMovement = 0;     // ePlayerMovement, 5 none
};

struct PhonemeChangeMsg : QoxMsg {
    ENCORE_QOX_MSG(PhonemeChangeMsg, kMsgPhonemeChange)
    int32_t mPhoneme = 9;  // 0..9, 9 the closed mouth
    uint8_t mSinging = 0;
};

struct ExpressionClimaxMsg : QoxMsg {
    ENCORE_QOX_MSG(ExpressionClimaxMsg, kMsgExpressionClimax)
    int32_t mDancer = 0;
};

struct SabotageMsg : QoxMsg {
    ENCORE_QOX_MSG(SabotageMsg, kMsgSabotageBegin)
    int32_t mKind = 0;
    float mStart = 0.0f;  // song time, s
    float mEnd = 0.0f;
    float mLeadTime = 3.002137f;
    int32_t mTarget = 0;
};

struct SabotageEndedMsg : QoxMsg {
    ENCORE_QOX_MSG(SabotageEndedMsg, kMsgSabotageEnd)
    int32_t mKind = 0;
    int32_t mDancer = 0;  // 2 when the song player ended it
};

struct MetronomeDemoMsg : QoxMsg {
    ENCORE_QOX_MSG(MetronomeDemoMsg, kMsgMetronomeDemo)
    int32_t mFeedback = 1;  // 1..4
};

struct TrainerDemoMsg : QoxMsg {
    ENCORE_QOX_MSG(TrainerDemoMsg, kMsgTrainerDemo)
    uint8_t mHide = 0;
    uint8_t mShow = 0;
    int32_t mMode = 0;
};

struct MoveIconDemoMsg : QoxMsg {
    ENCORE_QOX_MSG(MoveIconDemoMsg, kMsgMoveIconDemo)
    uint8_t mHide = 0;
    uint8_t mShow = 0;
    int32_t mSelection = 0;
    uint8_t mFirstIcon = 0;
    uint8_t mSecondIcon = 0;
};

struct FlourishDemoMsg : QoxMsg {
    ENCORE_QOX_MSG(FlourishDemoMsg, kMsgFlourishDemo)
    uint8_t mResetGauge = 0;
    uint8_t mForceTriggerable = 0;
    uint8_t mForceFirstStar = 0;
    int32_t mValue = 0;
};

#undef ENCORE_QOX_MSG

// What a message type must be to travel on the bus.
template <typename T>
concept BusMessage = std::is_base_of_v<QoxMsg, T> && std::is_trivially_copyable_v<T> && requires {
    T::kType;
};
