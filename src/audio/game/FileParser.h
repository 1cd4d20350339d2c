#pragma once

// The reader of the song list and song descriptor text: sections headed by
// "[NAME]", whitespace-separated tokens, '#' and ';' comments to the end of
// the line, and "key = value" entries whose value is a decimal integer or a
// double-quoted string. The text needs one spare byte after it: the parser
// writes its terminating zero at buffer[size].

#include <cstddef>
#include <cstdint>

namespace Audio {

class FileParser {
public:
    static constexpr int kTokenSize = 2048;

    // Parses text the caller holds (`notOwned` true) or hands over.
    FileParser(bool notOwned, char* buffer, int size);
    // Loads the whole file with the engine flags; a missing or empty file
    // leaves no buffer (and no text).
    FileParser(const char* path, int flags);
    ~FileParser();
    FileParser(const FileParser&) = delete;
    FileParser& operator=(const FileParser&) = delete;

    bool HasText() const { return mpBuffer != nullptr; }
    // Back to the start of the text.
    void Rewind() { mpCursor = mpBuffer; }

    char GetChar();
    bool SkipComment();
    bool FindEOL();
    bool SkipSpace();
    const char* FindNextSection();
    bool FindSection(const char* name);
    void SkipSectionNames();
    bool IsEOF();
    const char* GetName();
    const char* GetString();
    int32_t GetInt();
    int ExpectToken(const char* token);
    // `out` holds kTokenSize bytes.
    bool AssignString(const char* name, char* out);
    bool AssignInt(const char* name, int32_t* out);

    const char* Token() const { return mToken; }

    // A decimal integer at the start of `text` (sign, digits; saturating);
    // text without digits reads as 0.
    static int32_t ParseInt(const char* text);

private:
    bool AtEnd() const { return mpBuffer == nullptr || mpCursor >= mpBuffer + mSize; }
    char Peek() const { return AtEnd() ? '\0' : *mpCursor; }
    // Copies characters into the token while `keep` holds, cutting at the
    // token's size.
    template <class Keep>
    void ReadToken(Keep keep);

    int32_t mSize = 0;
    char* mpBuffer = nullptr;
    char* mpCursor = nullptr;
    char mToken[kTokenSize] = {};
    bool mNotOwned = true;
};

}  // namespace Audio
