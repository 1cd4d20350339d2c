/*
 * Decodes keyframes from a memory image and keeps keyframes in an owning linked list. readKeyframe
 * reads a type word, creates the matching object and hands it to the reader for its fields; these
 * readers go through readWord and readBytes to cDVDFile::read, which moves the one shared position
 * forward, so fields must be read in image order. The two halves meet only in the caller, who owns
 * a decoded keyframe until Add accepts it.
 */
#include "audio/game/cKeyframeList.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "core/files/ByteOrder.h"
#include "core/memory/MemorySystem.h"

bool cKeyframeList::Add(cKeyframe* keyframe) {
    auto* node = new (cKeyframe::kMemoryFlags) sKeyframeNode();
    // On this failure the keyframe has not been taken over, so the caller still has to delete it.
    if (node == nullptr) {
        return false;
    }
    node->mpKeyframe = keyframe;
    // Walking the address of the link rather than the node lets an empty list and a filled one
    // share the same append, and keeps the order of insertion.
    sKeyframeNode** link = &mpHead;
    while (*link != nullptr) {
        link = &(*link)->mpNext;
    }
    *link = node;
    ++mCount;
    return true;
}

void cKeyframeList::Reset() {
    sKeyframeNode* node = mpHead;
    while (node != nullptr) {
        // The next pointer must be saved first, because deleting the node destroys it along with
        // the keyframe it owns.
        sKeyframeNode* next = node->mpNext;
        delete node;
        node = next;
    }
    mpHead = nullptr;
    mCount = 0;
}

bool cDVDFile::read(char* destination, int count) {
    // The order of the tests matters: a negative count is rejected before its cast to size_t, and
    // a position past the end before the subtraction could wrap. With size 10 and position 8, a
    // count of 4 exceeds the 2 bytes left, so the position stays at 8.
    if (count < 0 || mPosition > mSize || static_cast<size_t>(count) > mSize - mPosition) {
        return false;
    }
    std::memcpy(destination, mpImage + mPosition, static_cast<size_t>(count));
    mPosition += static_cast<size_t>(count);
    return true;
}

int cKeyframeDeserializer::readBytes(char* destination, int count) {
    return mpFile->read(destination, count) ? kOk : kTruncated;
}

// The bytes go to a local buffer first, so a short read leaves the caller's word unchanged.
int cKeyframeDeserializer::readWord(uint32_t* word) {
    char bytes[4];
    if (readBytes(bytes, 4) != kOk) {
        return kTruncated;
    }
    *word = JX::Endian::big_get(bytes, 4);
    return kOk;
}

int cKeyframeDeserializer::readHeader(uint32_t* type) {
    return readWord(type);
}

int cKeyframeDeserializer::readKeyframeBase(cKeyframe* keyframe) {
    return readWord(&keyframe->mBase);
}

int cKeyframeDeserializer::readBeatKeyframe(cBeatKeyframe* keyframe) {
    return readKeyframeBase(keyframe);
}

int cKeyframeDeserializer::readMiniGameKeyframeBase(cMiniGameKeyframe* keyframe) {
    const int result = readKeyframeBase(keyframe);
    return result != kOk ? result : readWord(&keyframe->mMiniGame);
}

int cKeyframeDeserializer::readDanceMoveKeyframe(cDanceMoveKeyframe* keyframe) {
    // The image keeps the third field first.
    int result = readKeyframeBase(keyframe);
    for (uint32_t* field : {&keyframe->mThird, &keyframe->mFirst, &keyframe->mSecond}) {
        // After one failed read the remaining fields are skipped and the first error is what the
        // caller gets.
        if (result == kOk) {
            result = readWord(field);
        }
    }
    return result;
}

int cKeyframeDeserializer::readDisplacementKeyframe(cDisplacementKeyframe* keyframe) {
    const int result = readKeyframeBase(keyframe);
    return result != kOk ? result : readWord(&keyframe->mDisplacement);
}

namespace {

template <class T>
T* Make() {
    return new (cKeyframe::kMemoryFlags) T();
}

}  // namespace

// The type word decides how much follows: type 9 takes a base word and three fields, 20 bytes with
// the type, while type 1 ends after its base word, at 8 bytes.
int cKeyframeDeserializer::readKeyframe(cKeyframe** out) {
    *out = nullptr;
    uint32_t type = 0;
    if (readHeader(&type) != kOk) {
        return kTruncated;
    }
    cKeyframe* keyframe = nullptr;
    int result = kOk;
    switch (type) {
        case 1: {
            auto* beat = Make<cBeatKeyframe>();
            keyframe = beat;
            // A failed allocation is reported with the same code as an image that ends too early.
            result = beat != nullptr ? readBeatKeyframe(beat) : kTruncated;
            break;
        }
        // These four types share one layout and differ only in the class created, so a single
        // field reader serves them.
        case 2:
        case 3:
        case 4:
        case 8: {
            cMiniGameKeyframe* miniGame = nullptr;
            if (type == 2) {
                miniGame = Make<cMiniGame_EndKeyframe>();
            } else if (type == 3) {
                miniGame = Make<cMiniGame_StartKeyframe>();
            } else if (type == 4) {
                miniGame = Make<cMiniGame_WordKeyframe>();
            } else {
                miniGame = Make<cMiniGame_HoldKeyframe>();
            }
            keyframe = miniGame;
            result = miniGame != nullptr ? readMiniGameKeyframeBase(miniGame) : kTruncated;
            break;
        }
        case 9: {
            auto* move = Make<cDanceMoveKeyframe>();
            keyframe = move;
            result = move != nullptr ? readDanceMoveKeyframe(move) : kTruncated;
            break;
        }
        case 10: {
            auto* displacement = Make<cDisplacementKeyframe>();
            keyframe = displacement;
            result = displacement != nullptr ? readDisplacementKeyframe(displacement) : kTruncated;
            break;
        }
        default:
            // No object exists yet, so nothing needs freeing; the read position stands just after
            // the type word.
            return kUnknownType;
    }
    if (result != kOk) {
        // The object may be half filled, or null after a failed allocation, which delete accepts.
        // The virtual destructor makes deleting through the base pointer correct.
        delete keyframe;
        return kTruncated;
    }
    *out = keyframe;
    return kOk;
}
