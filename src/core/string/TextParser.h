#pragma once

// The tokenizer of the game's small hand-written text files (credits, the
// gesture-classifier descriptions, sound-map lists, lookup tables, colour
// tables). It walks a buffer the caller keeps alive, never allocates, never
// fails: reading past the end gives empty tokens, 0 and 0.0, and callers loop
// until `mEndOfText` rises.

#include <cstdint>

class cTextParser {
public:
    static constexpr int kTokenBufferSize = 256;

    cTextParser();

    // Attaches the parser to `length` bytes at `text` (not necessarily
    // terminated) and reads the first character; skips no white space.
    void Init(const char* text, int length);

    // One step forward, dropping every CR; returns the new current character.
    int8_t readByte();
    void SkipSpace();

    // The next token: it ends at the end of the text, a NUL byte, white space
    // or one of "," "(" ")" ":", and that character stays current. The
    // returned buffer is the same for every call and overwritten by the next
    // read. A token longer than 255 bytes keeps its first 255.
    const char* GetToken();
    // The next double-quoted string without its quotes; the opening quote is
    // skipped unchecked, and an unclosed string runs to the end of the text.
    const char* GetTokenStripQuotes();
    // Skips white space, then as many characters as `token` has, unchecked.
    void SkipToken(const char* token);
    // Moves to the first character of the next line.
    void SkipLine();
    int32_t GetInteger();
    float GetFloat();

    int32_t mLength = 0;
    int32_t mPosition = 0;
    const char* mText = nullptr;
    // True once a read went past the last byte (or the text is empty).
    bool mEndOfText = false;
    // Signed as on the console's compiler, so bytes 128-255 are never white
    // space.
    int8_t mCurrent = 0;
    char mToken[kTokenBufferSize] = {};

private:
    // Appends characters while `keep` says so; bytes past the buffer's room
    // are read and dropped so the next token starts after this one.
    template <typename Keep>
    void ReadInto(Keep keep);
};
