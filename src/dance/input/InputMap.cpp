/*
 * Builds one code array holding the compiled statements of the input states, and answers a query
 * by running the code at that state's offset. The order is init, loadMapFile, compileMap for each
 * state, then purgeMapFile, after which compileMap fails because the parser is gone. States are
 * tied to code by offsets, not pointers, so they stay valid when the array is reallocated.
 */
#include "dance/input/InputMap.h"

#include <cstring>
#include <new>

#include "dance/input/InputExec.h"
#include "dance/input/InputMapParser.h"

cInputMap::cInputMap() = default;
cInputMap::~cInputMap() = default;

void cInputMap::init(int32_t states) {
    mNumStates = states > 0 ? states : 0;
    mOffsets.reset(new (std::nothrow)
                       int32_t[static_cast<size_t>(mNumStates > 0 ? mNumStates : 1)]);
    if (mOffsets == nullptr) {
        mNumStates = 0;
    }
    for (int32_t i = 0; i < mNumStates; ++i) {
        mOffsets[i] = -1;
    }
    mCode.reset();
    mCodeCapacity = 0;
    mCodeUsed = 0;
}

void cInputMap::loadMapFile(const char* text, int32_t length, tInputMapMessages messages) {
    mMessages = messages;
    mParser.reset(new (std::nothrow) cInputMapParser(text, length, messages));
    if (mParser == nullptr) {
        report("input map: no memory for the parser; no state gets code");
    }
}

void cInputMap::report(const char* text) const {
    mMessages.send(text);
}

// The old array is replaced only after the copy, so a failed allocation leaves code and capacity
// as they were.
bool cInputMap::reserve(int32_t capacity) {
    std::unique_ptr<tInputOpCode[]> larger(
        new (std::nothrow) tInputOpCode[static_cast<size_t>(capacity > 0 ? capacity : 1)]);
    if (larger == nullptr) {
        return false;
    }
    const int32_t kept = mCodeUsed < capacity ? mCodeUsed : capacity;
    if (kept > 0) {
        std::memcpy(larger.get(), mCode.get(), sizeof(tInputOpCode) * static_cast<size_t>(kept));
    }
    mCode = std::move(larger);
    mCodeCapacity = capacity;
    return true;
}

int32_t cInputMap::compileMap(int32_t state, const char* name) {
    if (state < 0 || state >= mNumStates || mParser == nullptr) {
        return -1;
    }
    // Room is made before compiling, as the compiler cannot grow its buffer. With 800 of 1024
    // words used, 224 are free, so the capacity becomes 2048.
    if (mCodeCapacity - mCodeUsed < kMinFreeWords && !reserve(mCodeCapacity + kGrowWords)) {
        report("input map: no memory to grow the code");
        return -1;
    }
    const int32_t words = mParser->compileStatement(
        name, mCode.get() + mCodeUsed, mCodeCapacity - mCodeUsed, kModifierUnspecified);
    if (words < 0) {
        return -1;
    }
    // Reached only on success; words left behind by a failed statement are overwritten by the next
    // one.
    mOffsets[state] = mCodeUsed;
    mCodeUsed += words;
    return words;
}

void cInputMap::purgeMapFile() {
    mParser.reset();
    if (mCode != nullptr && mCodeCapacity != mCodeUsed) {
        reserve(mCodeUsed);
    }
}

int32_t cInputMap::codeOffset(int32_t state) const {
    return state >= 0 && state < mNumStates ? mOffsets[state] : -1;
}

float cInputMap::getValue(const cInputPad* pad, int32_t state) const {
    const int32_t offset = codeOffset(state);
    if (offset < 0 || pad == nullptr) {
        return 0.0f;
    }
    cInputExec exec;
    return exec.execute(pad, mCode.get() + offset);
}

bool cInputMap::getState(const cInputPad* pad, int32_t state) const {
    return getValue(pad, state) != 0.0f;
}
