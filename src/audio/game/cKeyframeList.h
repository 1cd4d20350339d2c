#pragma once

// Keyframes: typed, timed marks in a song (a beat, a dance move, a
// displacement, the start, end, word or hold of a mini-game), a list that
// owns them, and the reader of a keyframe image. The karaoke HUD element
// owns a list; nothing fills it yet.

#include <cstddef>
#include <cstdint>

class cKeyframe {
public:
    static constexpr int kMemoryFlags = 0x4010;

    cKeyframe() = default;
    virtual ~cKeyframe() = default;
    virtual uint32_t getTypeID() const { return 0; }

    uint32_t mBase = 0;
};

class cBeatKeyframe : public cKeyframe {
public:
    uint32_t getTypeID() const override { return 1; }
};

class cMiniGameKeyframe : public cKeyframe {
public:
    uint32_t mMiniGame = 0;
};

class cMiniGame_EndKeyframe : public cMiniGameKeyframe {
public:
    uint32_t getTypeID() const override { return 2; }
};

class cMiniGame_StartKeyframe : public cMiniGameKeyframe {
public:
    uint32_t getTypeID() const override { return 3; }
};

class cMiniGame_WordKeyframe : public cMiniGameKeyframe {
public:
    uint32_t getTypeID() const override { return 4; }
};

class cMiniGame_HoldKeyframe : public cMiniGameKeyframe {
public:
    uint32_t getTypeID() const override { return 8; }
};

class cDanceMoveKeyframe : public cKeyframe {
public:
    uint32_t getTypeID() const override { return 9; }
    uint32_t mFirst = 0;
    uint32_t mSecond = 0;
    uint32_t mThird = 0;
};

class cDisplacementKeyframe : public cKeyframe {
public:
    uint32_t getTypeID() const override { return 10; }
    uint32_t mDisplacement = 0;
};

class cKeyframeList {
public:
    struct sKeyframeNode {
        cKeyframe* mpKeyframe = nullptr;  // owned
        sKeyframeNode* mpNext = nullptr;
        ~sKeyframeNode() { delete mpKeyframe; }
    };

    cKeyframeList() = default;
    ~cKeyframeList() { Reset(); }
    cKeyframeList(const cKeyframeList&) = delete;
    cKeyframeList& operator=(const cKeyframeList&) = delete;

    // Appends a keyframe the list then owns; false when no node is left.
    bool Add(cKeyframe* keyframe);
    void Reset();

    sKeyframeNode* GetHead() const { return mpHead; }
    int32_t GetCount() const { return mCount; }

private:
    sKeyframeNode* mpHead = nullptr;
    int32_t mCount = 0;
};

// A keyframe image in memory and a read position. Reads stop at the image's
// end: a read that would pass it copies nothing and fails.
class cDVDFile {
public:
    cDVDFile(const void* image, size_t size)
        : mpImage(static_cast<const uint8_t*>(image)), mSize(size) {}
    bool read(char* destination, int count);
    size_t GetPosition() const { return mPosition; }

private:
    const uint8_t* mpImage;
    size_t mSize;
    size_t mPosition = 0;
};

class cKeyframeDeserializer {
public:
    static constexpr int kOk = 0;
    static constexpr int kTruncated = 1;
    static constexpr int kUnknownType = 999;

    explicit cKeyframeDeserializer(cDVDFile* file) : mpFile(file) {}

    // 0 with the keyframe in `out`; 999 for a type outside the table and 1
    // for an image that ends inside the keyframe, both with `out` null.
    int readKeyframe(cKeyframe** out);

    int readBytes(char* destination, int count);
    int readHeader(uint32_t* type);
    int readKeyframeBase(cKeyframe* keyframe);
    int readBeatKeyframe(cBeatKeyframe* keyframe);
    int readMiniGameKeyframeBase(cMiniGameKeyframe* keyframe);
    int readDanceMoveKeyframe(cDanceMoveKeyframe* keyframe);
    int readDisplacementKeyframe(cDisplacementKeyframe* keyframe);

private:
    int readWord(uint32_t* word);

    cDVDFile* mpFile;
};
