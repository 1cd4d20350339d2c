#include "audio/game/FileParser.h"

#include <strings.h>
#include <cstring>

#include "core/files/VKFileSystem.h"
#include "core/memory/MemorySystem.h"

namespace Audio {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

FileParser::FileParser(bool notOwned, char* buffer, int size)
    : mSize(buffer != nullptr && size > 0 ? size : 0),
      mpBuffer(buffer),
      mpCursor(buffer),
      mNotOwned(notOwned) {
    if (mpBuffer != nullptr) {
        mpBuffer[mSize] = '\0';
    }
}

FileParser::FileParser(const char* path, int flags) : mNotOwned(false) {
    const int size = VKFILE_size(path);
    if (size <= 0) {
        return;
    }
    auto* buffer = static_cast<char*>(operator new[](static_cast<size_t>(size) + 1, flags));
    if (buffer == nullptr) {
        return;
    }
    uint32_t loaded = 0;
    if (cVKFileSystem::LoadAt(path, buffer, static_cast<uint32_t>(size), flags, false, &loaded) ==
        nullptr) {
        operator delete[](buffer);
        return;
    }
    // A file that shrank between the size query and the load parses as what
    // arrived.
    mSize = static_cast<int32_t>(loaded < static_cast<uint32_t>(size) ? loaded : size);
    mpBuffer = buffer;
    mpCursor = buffer;
    mpBuffer[mSize] = '\0';
}

FileParser::~FileParser() {
    if (!mNotOwned && mpBuffer != nullptr) {
        operator delete[](mpBuffer);
    }
}

char FileParser::GetChar() {
    if (AtEnd()) {
        return '\0';
    }
    return *mpCursor++;
}

bool FileParser::FindEOL() {
    while (!AtEnd()) {
        if (*mpCursor == '\n' || *mpCursor == '\r') {
            return false;
        }
        ++mpCursor;
    }
    return true;
}

bool FileParser::SkipComment() {
    if (AtEnd()) {
        return true;
    }
    if (*mpCursor == '#' || *mpCursor == ';') {
        return FindEOL();
    }
    return false;
}

bool FileParser::SkipSpace() {
    for (;;) {
        if (AtEnd()) {
            return true;
        }
        const char c = *mpCursor;
        if (IsSpace(c)) {
            ++mpCursor;
        } else if (c == '#' || c == ';') {
            if (SkipComment()) {
                return true;
            }
        } else {
            return c == '[';
        }
    }
}

template <class Keep>
void FileParser::ReadToken(Keep keep) {
    int length = 0;
    while (!AtEnd() && keep(*mpCursor)) {
        // Longer tokens are cut: the rest is read past, not kept.
        if (length < kTokenSize - 1) {
            mToken[length++] = *mpCursor;
        }
        ++mpCursor;
    }
    mToken[length] = '\0';
}

const char* FileParser::FindNextSection() {
    for (;;) {
        SkipSpace();
        if (AtEnd()) {
            return nullptr;
        }
        if (*mpCursor != '[') {
            ReadToken([](char c) { return !IsSpace(c); });
            continue;
        }
        ++mpCursor;
        ReadToken([](char c) { return c != ']'; });
        if (GetChar() != ']') {
            return nullptr;
        }
        return mToken;
    }
}

bool FileParser::FindSection(const char* name) {
    while (const char* section = FindNextSection()) {
        if (strcasecmp(section, name) == 0) {
            return true;
        }
    }
    return false;
}

void FileParser::SkipSectionNames() {
    while (SkipSpace() && !AtEnd()) {
        if (FindNextSection() == nullptr) {
            return;
        }
    }
}

bool FileParser::IsEOF() {
    if (AtEnd()) {
        return true;
    }
    return SkipSpace();
}

const char* FileParser::GetName() {
    SkipSpace();
    ReadToken([](char c) { return !IsSpace(c); });
    return mToken;
}

const char* FileParser::GetString() {
    SkipSpace();
    if (Peek() != '"') {
        return GetName();
    }
    ++mpCursor;
    ReadToken([](char c) { return c != '"'; });
    GetChar();  // the closing quote
    return mToken;
}

int32_t FileParser::ParseInt(const char* text) {
    bool negative = false;
    if (*text == '-' || *text == '+') {
        negative = *text == '-';
        ++text;
    }
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > int64_t{INT32_MAX} + 1) {
            value = int64_t{INT32_MAX} + 1;
        }
    }
    value = negative ? -value : value;
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

int32_t FileParser::GetInt() {
    return ParseInt(GetName());
}

int FileParser::ExpectToken(const char* token) {
    SkipSpace();
    for (const char* expected = token; *expected != '\0'; ++expected) {
        if (GetChar() != *expected) {
            return 1;
        }
    }
    return 0;
}

bool FileParser::AssignString(const char* name, char* out) {
    if (strcasecmp(mToken, name) != 0 || ExpectToken("=") != 0) {
        return false;
    }
    std::strncpy(out, GetString(), kTokenSize - 1);
    out[kTokenSize - 1] = '\0';
    return true;
}

bool FileParser::AssignInt(const char* name, int32_t* out) {
    if (strcasecmp(mToken, name) != 0 || ExpectToken("=") != 0) {
        return false;
    }
    *out = GetInt();
    return true;
}

}  // namespace Audio
