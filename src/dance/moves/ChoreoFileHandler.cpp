/*
 * Converts between the big-endian choreography buffer and move timelines. On reading, the handler
 * turns the buffer into start and end events for tags; a start event picks the section to read, a
 * block decodes its bytes, and the end event lets the block put its result on the timeline. The
 * block objects are members reused for each element, so StartBlock must run before ReadData, and
 * EndBlock after it. The header comes first because its end resets the timeline. Writing bypasses
 * the blocks and packs timeline events directly.
 */
#include "dance/moves/ChoreoFileHandler.h"

#include <bit>

#include "dance/moves/move_services.h"
#include "gamedata/backend/BEImage.h"

namespace {

// Beats after a combo's trigger at which it begins and completes.
constexpr int kSequenceBeginBeats = 8;
constexpr int kSequenceCompleteBeats = 22;

// Blocks hold beats while the timeline takes milliseconds; each placement converts here against
// the current song's beats.
int BeatTime(int beat) {
    return BeatToTimelineMs(SongBeats(), beat);
}

}  // namespace

// ---- Blocks ----

const uint8_t* MoveChoreoBlock::ReadData(const uint8_t* cursor) {
    // The move type is not unpacked because ReadSections already used it to choose this block. An
    // unexpected link state aborts the block, so EndBlock drops the element, yet the cursor still
    // moves on by one word.
    eLinkState link = kLinkState0;
    ChoreoFileHandler::UnpackElement(BEImage::Get32(cursor), nullptr, &link, &mMoveId, &mBeat);
    if (link != kLinkState0 && link != kLinkStateWritten) {
        Abort();
    }
    return cursor + 4;
}

void GroovyChoreoBlock::End() {
    mHandler.GetTimeline()->AddGroovy(GroovyMove(mMoveId), BeatTime(mBeat));
}

void SequenceChoreoBlock::End() {
    // A combo is stored as its trigger: the begin and complete follow from it.
    const Sequence sequence(mMoveId, kNoDancer);
    // A trigger on beat 16 puts the begin on beat 24 and the complete on beat 38.
    MoveTimeline* timeline = mHandler.GetTimeline();
    timeline->AddSequenceTrigger(sequence, BeatTime(mBeat));
    timeline->AddSequenceBegin(sequence, BeatTime(mBeat + kSequenceBeginBeats));
    timeline->AddSequenceComplete(BeatTime(mBeat + kSequenceCompleteBeats));
}

const uint8_t* DisplacementChoreoBlock::ReadData(const uint8_t* cursor) {
    const uint8_t* next = MoveChoreoBlock::ReadData(cursor);
    // The swap happens while reading, so End places the move already mirrored. Left and right
    // trade places; forwards and backwards stay as they are.
    if (mHandler.GetTimeline()->IsMirrored() && mHandler.GetDancer() == kDancerSecond) {
        mMoveId = GetMirroredDisplacement(static_cast<ePlayerMovement>(mMoveId));
    }
    return next;
}

void DisplacementChoreoBlock::End() {
    mHandler.GetTimeline()->AddDisplacement(DisplacementMove(mMoveId), BeatTime(mBeat));
}

ePlayerMovement DisplacementChoreoBlock::GetMirroredDisplacement(ePlayerMovement move) {
    if (move == kMoveLeft) {
        return kMoveRight;
    }
    if (move == kMoveRight) {
        return kMoveLeft;
    }
    return move;
}

// The header block is reused, so both positions return to -1 here. They stay there when the
// handler has no first or second dancer to pick a cell for.
void HeaderChoreoBlock::Start() {
    mTargetStart = t2Vector(-1.0f, -1.0f);
    mDancerStart = t2Vector(-1.0f, -1.0f);
}

const uint8_t* HeaderChoreoBlock::ReadData(const uint8_t* cursor) {
    mStyle = BEImage::Get32(cursor);
    const eDancer dancer = mHandler.GetDancer();
    if (dancer == kDancerFirst || dancer == kDancerSecond) {
        // Each dancer's start is a pair of float bit patterns, 8 bytes per dancer, after the
        // 4-byte style word. SaveToBuffer writes the same layout.
        const uint8_t* cell = cursor + 4 + 8 * dancer;
        mTargetStart = t2Vector(std::bit_cast<float>(BEImage::Get32(cell)),
                                std::bit_cast<float>(BEImage::Get32(cell + 4)));
    }
    return cursor + kSize;
}

// Mirrors about column 2: x 1 becomes 3, and x 2 stays 2.
void HeaderChoreoBlock::FlipStartPosition() {
    mTargetStart.x = 4.0f - mTargetStart.x;
}

void HeaderChoreoBlock::FindDancerPosition() {
    mDancerStart = mTargetStart;
    // Two dancers sharing a mirrored start in the middle column stand one
    // cell apart.
    if (mHandler.GetTimeline()->IsMirrored() && mTargetStart.x == 2.0f) {
        // Only the dancer's own start moves, to x 1 for the first dancer and x 3 for the second;
        // the target start stays at 2.
        if (mHandler.GetDancer() == kDancerFirst) {
            mDancerStart.x -= 1.0f;
        } else if (mHandler.GetDancer() == kDancerSecond) {
            mDancerStart.x += 1.0f;
        }
    }
}

void HeaderChoreoBlock::End() {
    MoveTimeline* timeline = mHandler.GetTimeline();
    timeline->m_danceStyle = static_cast<DanceStyle>(mStyle);
    // The flip must come before FindDancerPosition, which copies the target start. Reset then
    // receives both positions before any move element is added.
    if (timeline->IsMirrored() && mHandler.GetDancer() == kDancerSecond) {
        FlipStartPosition();
    }
    FindDancerPosition();
    timeline->Reset(mTargetStart, mDancerStart);
}

// ---- Handler ----

ChoreoFileHandler::ChoreoFileHandler(MoveTimeline* timeline, eDancer dancer, tChoreoParseType type)
    : mTimeline(timeline), mParseType(type), mDancer(dancer) {}

ChoreoFileHandler::ChoreoFileHandler(MoveTimeline* first, MoveTimeline* second)
    : mTimeline(first), mSecond(second) {}

// Null outputs are skipped, so a caller can take just the fields it needs, as ReadSections does
// with the type.
void ChoreoFileHandler::UnpackElement(uint32_t element, MoveType* type, eLinkState* link,
                                      int* moveId, int* beat) {
    if (type != nullptr) {
        *type = static_cast<MoveType>(element & 0xFu);
    }
    if (link != nullptr) {
        *link = static_cast<eLinkState>((element >> 4) & 0xFu);
    }
    if (moveId != nullptr) {
        *moveId = static_cast<int>((element >> 8) & 0xFFu);
    }
    if (beat != nullptr) {
        *beat = static_cast<int>(element >> 16);
    }
}

// A groovy with link state 2, id 5 and beat 16 packs to 0x00100521. Bits beyond a field are
// dropped, so beat 65536 would be stored as 0.
uint32_t ChoreoFileHandler::PackElement(MoveType type, eLinkState link, int moveId, int beat) {
    return (static_cast<uint32_t>(type) & 0xFu) | ((static_cast<uint32_t>(link) & 0xFu) << 4) |
           ((static_cast<uint32_t>(moveId) & 0xFFu) << 8) |
           ((static_cast<uint32_t>(beat) & 0xFFFFu) << 16);
}

// Clearing the abort flag matters because the same block object serves many elements; without it
// one rejected element would make all later ones of its kind be dropped.
void ChoreoFileHandler::StartBlock(ChoreoBlock* block) {
    mCurrentBlock = block;
    block->ResetAbort();
    block->Start();
}

// An aborted block is released without its End, so it leaves nothing on the timeline. With no
// current block this does nothing, which lets the end of a skipped element or of a section pass
// harmlessly.
void ChoreoFileHandler::EndBlock() {
    if (mCurrentBlock != nullptr && !mCurrentBlock->IsAborted()) {
        mCurrentBlock->End();
        if (mCurrentBlock == &mHeaderBlock) {
            mHeaderDone = true;
        }
    }
    mCurrentBlock = nullptr;
}

// Decides what is read. In header-only mode a finished header makes this return early, so a
// repeated load starts no block. Otherwise the tag is recorded and the section flags are updated
// for the dancer; a handler with neither dancer never enters a section.
void ChoreoFileHandler::OnStartElement(ChoreographyTags tag) {
    if (tag == kTagHeader) {
        if (mParseType == kParseHeaderOnly && mHeaderDone) {
            return;
        }
        mCurrentTag = tag;
        mHeaderStarted = true;
        StartBlock(&mHeaderBlock);
        return;
    }
    if (mParseType == kParseHeaderOnly && mHeaderDone) {
        return;
    }
    mCurrentTag = tag;
    if (mDancer == kDancerFirst) {
        // Section 0 switches reading on and section 1 switches it off. Once mSectionChosen is set,
        // the elements of section 1 cannot switch it on again.
        if ((tag == kTagMoveElement || tag == kTagSection0) && !mSectionChosen) {
            mReadingSection = true;
            mSectionChosen = true;
        } else if (tag == kTagSection1) {
            mReadingSection = false;
        }
    } else if (mDancer == kDancerSecond && !mSectionChosen) {
        // The second dancer reads its own section; on a mirrored timeline it
        // dances the first dancer's section mirrored, then its own.
        if ((tag == kTagSection0 && mTimeline->IsMirrored()) || tag == kTagSection1) {
            mReadingSection = true;
            mSectionChosen = true;
        }
    }
}

void ChoreoFileHandler::OnEndElement(ChoreographyTags tag) {
    if ((mReadingSection && tag == kTagMoveElement) || tag == mCurrentTag) {
        EndBlock();
    }
}

// Returns true once the header fits, even when the sections are cut short. In header-only mode the
// move data is not looked at.
bool ChoreoFileHandler::LoadFromBuffer(const uint8_t* buffer, uint32_t size) {
    if (buffer == nullptr || mTimeline == nullptr || size < HeaderChoreoBlock::kSize) {
        return false;
    }
    OnStartElement(kTagHeader);
    const uint8_t* cursor = buffer;
    // OnStartElement may have declined the header, leaving no current block; the cursor then steps
    // over its bytes instead.
    if (mCurrentBlock == &mHeaderBlock) {
        cursor = mHeaderBlock.ReadData(cursor);
    } else {
        cursor += HeaderChoreoBlock::kSize;
    }
    OnEndElement(kTagHeader);
    if (mParseType == kParseHeaderOnly) {
        return true;
    }
    ReadSections(cursor, buffer + size);
    return true;
}

// Walks both sections in their fixed order, even the one this dancer doesn't read, because the
// second count can only be found by stepping over the first section's elements.
void ChoreoFileHandler::ReadSections(const uint8_t* cursor, const uint8_t* end) {
    for (const ChoreographyTags section : {kTagSection0, kTagSection1}) {
        if (end - cursor < 4) {
            return;
        }
        OnStartElement(section);
        uint32_t count = BEImage::Get32(cursor);
        // Whole words only: 10 bytes left hold 2 elements, so a count of 5 becomes 2.
        cursor += 4;
        // The count comes from outside: never past the buffer.
        const uint32_t left = static_cast<uint32_t>(end - cursor) / 4;
        if (count > left) {
            count = left;
        }
        for (uint32_t i = 0; i < count; ++i, cursor += 4) {
            OnStartElement(kTagMoveElement);
            if (mReadingSection) {
                MoveType type = kMoveTypeDisplacement;
                UnpackElement(BEImage::Get32(cursor), &type, nullptr, nullptr, nullptr);
                ChoreoBlock* block = type == kMoveTypeDisplacement ? &mDisplacementBlock
                                     : type == kMoveTypeGroovy
                                         ? static_cast<ChoreoBlock*>(&mGroovyBlock)
                                     : type == kMoveTypeSequenceTrigger ? &mSequenceBlock
                                                                        : nullptr;
                // Other types have no block: the element is skipped.
                if (block != nullptr) {
                    // StartBlock comes first since it clears the abort flag that ReadData may set.
                    StartBlock(block);
                    block->ReadData(cursor);
                }
            }
            OnEndElement(kTagMoveElement);
        }
        OnEndElement(section);
    }
}

// Needs room for at least the 36 bytes of an empty buffer: 20 of header, two counts and two
// closing words. Checking that up front lets the later writes of counts and closing words go
// unchecked.
uint32_t ChoreoFileHandler::SaveToBuffer(uint8_t* buffer, uint32_t capacity) const {
    if (buffer == nullptr || mTimeline == nullptr || capacity < kEmptySize) {
        return 0;
    }
    const iSongBeats& beats = SongBeats();
    BEImage::Put32(buffer, static_cast<uint32_t>(mTimeline->m_danceStyle));
    BEImage::Put32(buffer + 4, std::bit_cast<uint32_t>(mTimeline->m_targetStartPos.x));
    BEImage::Put32(buffer + 8, std::bit_cast<uint32_t>(mTimeline->m_targetStartPos.y));
    BEImage::Put32(buffer + 12, std::bit_cast<uint32_t>(
                                    mSecond != nullptr ? mSecond->m_targetStartPos.x : 0.0f));
    BEImage::Put32(buffer + 16, std::bit_cast<uint32_t>(
                                    mSecond != nullptr ? mSecond->m_targetStartPos.y : 0.0f));
    // Element slots are shared by both sections, the first timeline taking its own first: a
    // capacity of 44 leaves 2 slots, and if the first timeline uses both, the second section is
    // written with a count of 0.
    uint32_t room = (capacity - kEmptySize) / 4;
    uint8_t* cursor = buffer + HeaderChoreoBlock::kSize;
    for (const MoveTimeline* timeline : {mTimeline, mSecond}) {
        // The count's place is held back and filled after the loop, since skipped events make the
        // number of elements unknown until then.
        uint8_t* countAt = cursor;
        cursor += 4;
        uint32_t written = 0;
        // Event 0 is the idle every timeline starts with; begin and complete
        // are rebuilt from the trigger, everything else is not stored.
        for (int i = 1; timeline != nullptr && i < timeline->GetCount() && written < room; ++i) {
            const MoveTimeline::Event& event = *timeline->GetEventAt(i);
            MoveType type = kMoveTypeDisplacement;
            int id = -1;
            if (event.type == MoveTimeline::kSequenceTrigger) {
                type = kMoveTypeSequenceTrigger;
                id = event.AsSequence().GetId();
            } else if (event.type == MoveTimeline::kGroovy) {
                type = kMoveTypeGroovy;
                id = event.AsGroovy().GetId();
            } else if (event.type == MoveTimeline::kDisplacement) {
                id = event.AsDisplacement().GetMove();
            } else {
                continue;
            }
            if (id < 0) {
                continue;  // an invalid move has nothing to store
            }
            // Events are kept by time but stored by beat, the reverse of what the blocks do when
            // they place a move.
            const int beat = beats.getBeatNumber(static_cast<uint32_t>(event.time));
            BEImage::Put32(cursor, PackElement(type, kLinkStateWritten, id, beat));
            cursor += 4;
            ++written;
        }
        BEImage::Put32(countAt, written);
        room -= written;
    }
    BEImage::Put32(cursor, 0);
    BEImage::Put32(cursor + 4, 0);
    return static_cast<uint32_t>(cursor + 8 - buffer);
}
