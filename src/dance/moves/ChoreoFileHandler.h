#pragma once

// The ".bct" choreography buffer: a header with the dance style and the
// start cells of up to two dancers, then two sections of packed move
// elements placed on song beats, then two words of zero. All words are
// big-endian. The reader fills one dancer's choreography timeline,
// mirrored for the second dancer when the timeline says so; the writer
// packs one or two timelines back into a buffer.
//
// Element word: bits 0-3 move type (0 displacement, 1 groovy, 3 sequence
// trigger), 4-7 link state (2 when written; 0 and 2 are read), 8-15 move
// id, 16-31 beat.

#include <cstdint>

#include "core/math/Vector2.h"
#include "dance/moves/MoveTimeline.h"

enum MoveType : uint32_t {
    kMoveTypeDisplacement = 0,
    kMoveTypeGroovy = 1,
    kMoveTypeSequenceTrigger = 3,
};

enum eLinkState : uint32_t {
    kLinkState0 = 0,
    kLinkStateWritten = 2,
};

enum ChoreographyTags : int32_t {
    kTagHeader = 0,
    kTagMoveElement = 3,
    kTagSection0 = 4,
    kTagSection1 = 5,
    kTagNone = 12,
};

enum tChoreoParseType : int32_t {
    kParseHeaderOnly = 0,
    kParseEverything = 1,
};

class ChoreoFileHandler;

class ChoreoBlock {
public:
    ChoreoBlock(ChoreoFileHandler& handler) : mHandler(handler) {}
    virtual ~ChoreoBlock() = default;
    virtual void Start() {}
    // Reads the block's bytes at `cursor` (the caller has checked they are
    // there) and returns the cursor past them.
    virtual const uint8_t* ReadData(const uint8_t* cursor) = 0;
    virtual void End() = 0;
    // Bytes ReadData consumes.
    virtual uint32_t DataSize() const { return 4; }

    void ResetAbort() { mAborted = false; }
    void Abort() { mAborted = true; }
    bool IsAborted() const { return mAborted; }

protected:
    ChoreoFileHandler& mHandler;
    bool mAborted = false;
};

// One move element: its link state, id and beat.
class MoveChoreoBlock : public ChoreoBlock {
public:
    MoveChoreoBlock(ChoreoFileHandler& handler, int noId) : ChoreoBlock(handler), mNoId(noId) {}
    const uint8_t* ReadData(const uint8_t* cursor) override;

protected:
    int mNoId;
    int mBeat = 0;
    int mMoveId = -1;
};

class GroovyChoreoBlock final : public MoveChoreoBlock {
public:
    explicit GroovyChoreoBlock(ChoreoFileHandler& handler) : MoveChoreoBlock(handler, -1) {}
    void End() override;
};

class SequenceChoreoBlock final : public MoveChoreoBlock {
public:
    explicit SequenceChoreoBlock(ChoreoFileHandler& handler) : MoveChoreoBlock(handler, -1) {}
    void End() override;
};

class DisplacementChoreoBlock final : public MoveChoreoBlock {
public:
    explicit DisplacementChoreoBlock(ChoreoFileHandler& handler)
        : MoveChoreoBlock(handler, kMoveNone) {}
    const uint8_t* ReadData(const uint8_t* cursor) override;
    void End() override;
    static ePlayerMovement GetMirroredDisplacement(ePlayerMovement move);
};

class HeaderChoreoBlock final : public ChoreoBlock {
public:
    static constexpr uint32_t kSize = 20;

    explicit HeaderChoreoBlock(ChoreoFileHandler& handler) : ChoreoBlock(handler) {}
    void Start() override;
    const uint8_t* ReadData(const uint8_t* cursor) override;
    void End() override;
    uint32_t DataSize() const override { return kSize; }
    void FlipStartPosition();
    void FindDancerPosition();

    t2Vector mTargetStart{-1.0f, -1.0f};
    t2Vector mDancerStart{-1.0f, -1.0f};
    uint32_t mStyle = 0;
};

class ChoreoFileHandler {
public:
    // Header, two counts and two trailing words.
    static constexpr uint32_t kEmptySize = 36;

    // A reader for one dancer.
    ChoreoFileHandler(MoveTimeline* timeline, eDancer dancer, tChoreoParseType type);
    // A writer of one or two timelines (`second` may be null).
    ChoreoFileHandler(MoveTimeline* first, MoveTimeline* second);
    virtual ~ChoreoFileHandler() = default;
    ChoreoFileHandler(const ChoreoFileHandler&) = delete;
    ChoreoFileHandler& operator=(const ChoreoFileHandler&) = delete;

    // Reads `size` bytes into the timeline, whose type must be set. Reads
    // never pass the end: a count larger than what is left ends its section.
    // False when not even the header is there (the timeline is untouched).
    bool LoadFromBuffer(const uint8_t* buffer, uint32_t size);
    // Writes the timelines into `capacity` bytes and returns the bytes
    // written: as many elements as fit, each section's count matching what
    // it holds; 0 when not even an empty buffer fits.
    uint32_t SaveToBuffer(uint8_t* buffer, uint32_t capacity) const;

    static void UnpackElement(uint32_t element, MoveType* type, eLinkState* link, int* moveId,
                              int* beat);
    // Masks each field to its bits.
    static uint32_t PackElement(MoveType type, eLinkState link, int moveId, int beat);

    virtual void OnStartElement(ChoreographyTags tag);
    virtual void OnEndElement(ChoreographyTags tag);
    void StartBlock(ChoreoBlock* block);
    void EndBlock();

    MoveTimeline* GetTimeline() const { return mTimeline; }
    eDancer GetDancer() const { return mDancer; }
    bool IsReadingSection() const { return mReadingSection; }

private:
    void ReadSections(const uint8_t* cursor, const uint8_t* end);

    MoveTimeline* mTimeline;
    MoveTimeline* mSecond = nullptr;
    ChoreoBlock* mCurrentBlock = nullptr;
    HeaderChoreoBlock mHeaderBlock{*this};
    GroovyChoreoBlock mGroovyBlock{*this};
    SequenceChoreoBlock mSequenceBlock{*this};
    DisplacementChoreoBlock mDisplacementBlock{*this};
    ChoreographyTags mCurrentTag = kTagNone;
    tChoreoParseType mParseType = kParseEverything;
    eDancer mDancer = kNoDancer;
    bool mHeaderStarted = false;
    bool mHeaderDone = false;
    bool mReadingSection = false;
    bool mSectionChosen = false;
};
