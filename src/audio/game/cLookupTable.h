#pragma once

// A curve over 0..1 sampled at evenly spaced points and read by linear
// interpolation. Tables are small text files (".tbl"): a count, then that
// many values, read with the game's tokenizer.

#include <cstdint>

class cTextParser;

class cLookupTable {
public:
    cLookupTable() = default;
    ~cLookupTable();
    cLookupTable(const cLookupTable&) = delete;
    cLookupTable& operator=(const cLookupTable&) = delete;

    // Reads a table file from the disc. A file that cannot be read, holds no
    // token or a negative count, or whose values find no memory leaves the
    // table as it was (the host log says so).
    void Load(const char* path);
    // The same from text in memory; false when the table was left as it was.
    bool LoadText(const char* text, int length);
    // The curve at x: the first value at or below 0, the last at or above 1,
    // linear in between; 0.0 from a table without values.
    float LookupValue(float x) const;
    void Unload();

    int32_t GetCount() const { return mCount; }
    const float* GetValues() const { return mpValues; }

private:
    int32_t mCount = 0;
    float* mpValues = nullptr;
};

// The two steps of reading a table's text, shared with the fuzz target: the
// count (false when the text holds no token), then the values; values the
// text does not hold stay 0.0.
bool ReadLookupTableCount(cTextParser& parser, int32_t* count);
void ReadLookupTableValues(cTextParser& parser, float* values, int32_t count);
// The lookup itself over `count` values at even spacing (0.0 without values).
float LookupTableValue(const float* values, int32_t count, float x);
