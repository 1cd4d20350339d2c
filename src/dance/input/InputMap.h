#pragma once

// The compiled input map: one contiguous code array holding a run of
// instructions for each input state, shared by both players. Built once at
// start-up; afterwards only read.

#include <cstdint>
#include <memory>

#include "dance/input/InputOpCodes.h"
#include "dance/input/input_map_io.h"

class cInputMapParser;
class cInputPad;

class cInputMap {
public:
    static constexpr int32_t kGrowWords = 1024;
    static constexpr int32_t kMinFreeWords = 256;

    cInputMap();
    ~cInputMap();
    cInputMap(const cInputMap&) = delete;
    cInputMap& operator=(const cInputMap&) = delete;

    // Sets the number of states, every offset -1, and empties the code.
    void init(int32_t states);
    // Parses the whole preprocessed text; the text may be freed afterwards.
    void loadMapFile(const char* text, int32_t length, tInputMapMessages messages = {});
    // Compiles the statement `name` as the code of `state`. Answers the words
    // added, or -1 when it fails: the state then keeps no code (offset -1,
    // reads 0.0) and the words used do not change.
    int32_t compileMap(int32_t state, const char* name);
    // Drops the parser and trims the code to the words used.
    void purgeMapFile();

    float getValue(const cInputPad* pad, int32_t state) const;
    bool getState(const cInputPad* pad, int32_t state) const;

    int32_t numStates() const { return mNumStates; }
    int32_t codeOffset(int32_t state) const;
    int32_t codeCapacity() const { return mCodeCapacity; }
    int32_t codeUsed() const { return mCodeUsed; }
    const tInputOpCode* code() const { return mCode.get(); }
    const cInputMapParser* parser() const { return mParser.get(); }

private:
    bool reserve(int32_t capacity);
    void report(const char* text) const;

    int32_t mNumStates = 0;
    std::unique_ptr<int32_t[]> mOffsets;
    std::unique_ptr<cInputMapParser> mParser;
    int32_t mCodeCapacity = 0;
    int32_t mCodeUsed = 0;
    std::unique_ptr<tInputOpCode[]> mCode;
    tInputMapMessages mMessages;
};
