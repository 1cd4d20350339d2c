/*
 * Flattens a file and its includes into one growing buffer, working on one character of lookahead.
 * loadFileSize resets the state and starts readFile, which calls copyLine until the file ends;
 * copyLine hands directives to readCmdLine, and that calls readFile again for an include. Position
 * and line number belong to each file's own source record, while the lookahead, the output and the
 * count of files are shared by all nesting levels. Problems are sent as messages and reading goes
 * on.
 */
#include "dance/input/InputPreProcessor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr int32_t kEndOfFile = -1;
constexpr int32_t kMaxDirectiveLetters = 15;

bool isBlank(int32_t c) {
    return c == ' ' || c == '\t' || c == '\r';
}
bool isLetter(int32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

cInputPreProcessor::cInputPreProcessor(iInputMapFiles& files, tInputMapMessages messages)
    : mFiles(files), mMessages(messages) {}

// Splits the path at its last slash, so "maps/pad/a.txt" gives the folder "maps/pad/" and the name
// "a.txt"; without a slash the folder is empty. A null path counts as an empty one.
char* cInputPreProcessor::loadFileSize(const char* path, int* size) {
    mUsed = 0;
    mCapacity = kInitialCapacity;
    mOutOfMemory = false;
    mFilesRead = 0;
    mOutput.reset(new (std::nothrow) char[static_cast<size_t>(mCapacity)]);
    if (mOutput == nullptr) {
        mCapacity = 0;
        mOutOfMemory = true;
    }

    const std::string whole = path != nullptr ? path : "";
    const size_t slash = whole.rfind('/');
    mTopDirectory = slash == std::string::npos ? std::string() : whole.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? whole : whole.substr(slash + 1);
    readFile(name, 0);

    // The text is copied into an array of its exact length with no terminator, so callers must go
    // by the size. At least one byte is allocated, which keeps an empty text distinct from the
    // null returned when this allocation fails.
    char* text = new (std::nothrow) char[static_cast<size_t>(std::max(mUsed, 1))];
    if (text == nullptr) {
        *size = 0;
        mOutput.reset();
        return nullptr;
    }
    if (mUsed > 0) {
        std::memcpy(text, mOutput.get(), static_cast<size_t>(mUsed));
    }
    *size = mUsed;
    mOutput.reset();
    return text;
}

void cInputPreProcessor::readFile(const std::string& name, int32_t depth) {
    tInputSource source;
    // Counted before loading, so files that fail to load also use up the limit.
    mFilesRead += 1;
    const std::string path = mTopDirectory + name;
    if (!mFiles.load(path, source.data)) {
        error(source, name, "cannot read the file; it contributes nothing");
        return;
    }
    if (source.data.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        error(source, name, "file too large; it contributes nothing");
        return;
    }
    source.size = static_cast<int32_t>(source.data.size());
    readChar(source);
    writeTagLine(1, path);
    while (copyLine(source, name, depth)) {
    }
}

void cInputPreProcessor::readChar(tInputSource& source) {
    if (source.position >= source.size) {
        mChar = kEndOfFile;
        return;
    }
    // Bytes are unsigned, 0 to 255, so none can be mistaken for the end mark of -1.
    mChar = source.data[static_cast<size_t>(source.position)];
    source.position += 1;
}

// Handles one line, or one comment or directive at its start, and answers false once the source is
// used up. Leading blanks are copied first, so indented directives and comments are recognised
// too. Text after a block comment is treated as a line start again.
bool cInputPreProcessor::copyLine(tInputSource& source, const std::string& name, int32_t depth) {
    while (isBlank(mChar)) {
        writeChar(mChar);
        readChar(source);
    }
    if (mChar == kEndOfFile) {
        return false;
    }
    if (mChar == '#') {
        readChar(source);
        readCmdLine(source, name, depth);
        return mChar != kEndOfFile;
    }
    if (mChar == '/') {
        readChar(source);
        if (mChar == '/') {
            skipCppComment(source, name);
            return mChar != kEndOfFile;
        }
        if (mChar == '*') {
            readChar(source);
            skipCComment(source, name);
            return mChar != kEndOfFile;
        }
        // The slash began no comment, so it is written here; the character after it is already in
        // mChar for the loop below. Comment marks further along a line are copied unchanged.
        writeChar('/');
    }
    while (mChar != kEndOfFile) {
        const int32_t c = mChar;
        writeChar(c);
        if (c == '\n') {
            source.line += 1;
            readChar(source);
            return mChar != kEndOfFile;
        }
        readChar(source);
    }
    return false;
}

void cInputPreProcessor::skipCppComment(tInputSource& source, const std::string& name) {
    while (mChar != '\n') {
        if (mChar == kEndOfFile) {
            error(source, name, "unexpected EOF in comment");
            return;
        }
        readChar(source);
    }
    // The newline survives the comment, so the output keeps its line count.
    source.line += 1;
    writeChar('\n');
    readChar(source);
}

void cInputPreProcessor::skipCComment(tInputSource& source, const std::string& name) {
    bool multiLine = false;
    for (;;) {
        if (mChar == '\n') {
            source.line += 1;
            writeChar('\n');
            multiLine = true;
            readChar(source);
        } else if (mChar == '*') {
            readChar(source);
            if (mChar == '/') {
                break;
            }
        } else if (mChar == kEndOfFile) {
            error(source, name, "unexpected EOF in comment");
            return;
        } else {
            readChar(source);
        }
    }
    readChar(source);
    // A comment within one line leaves a space in its place; a longer one has already left its
    // newlines.
    if (!multiLine) {
        writeChar(' ');
    }
}

void cInputPreProcessor::readCmdLine(tInputSource& source, const std::string& name, int32_t depth) {
    while (isBlank(mChar)) {
        readChar(source);
    }
    if (mChar == 0 || mChar == kEndOfFile) {
        error(source, name, "unexpected EOF in pre-processor command");
        return;
    }
    char directive[kMaxDirectiveLetters + 1] = {};
    int32_t letters = 0;
    // The zeroed array keeps the name terminated. A name of more than 15 letters is cut there,
    // which cannot make it equal "include".
    while (letters < kMaxDirectiveLetters && isLetter(mChar)) {
        directive[letters++] = static_cast<char>(mChar);
        readChar(source);
    }
    if (std::strcmp(directive, "include") != 0) {
        error(source, name, "illegal pre-processor directive");
        skipToEOL(source);
        return;
    }
    while (isBlank(mChar)) {
        readChar(source);
    }
    if (mChar != '"') {
        error(source, name, "illegal 'include' directive");
        skipToEOL(source);
        return;
    }
    readChar(source);
    std::string included;
    while (mChar != '"') {
        if (mChar == '\n' || mChar == kEndOfFile) {
            error(source, name, "illegal 'include' directive");
            skipToEOL(source);
            return;
        }
        included.push_back(static_cast<char>(mChar));
        readChar(source);
    }
    readChar(source);
    while (isBlank(mChar)) {
        readChar(source);
    }
    // Only blanks may follow the closing quote; even a comment there makes the directive illegal.
    if (mChar != '\n' && mChar != kEndOfFile) {
        error(source, name, "illegal 'include' directive");
        skipToEOL(source);
        return;
    }
    if (mChar == '\n') {
        source.line += 1;
    }
    // Included names are relative to the top file's folder, also inside
    // included files.
    if (depth >= kMaxIncludeDepth) {
        error(source, name, "includes nested deeper than 16; the include is not followed");
    } else if (mFilesRead >= kMaxFiles) {
        error(source, name, "more than 256 files included; the include is not followed");
    } else {
        readFile(included, depth + 1);
    }
    writeTagLine(source.line, mTopDirectory + name);
    // The nested file has overwritten mChar, so the lookahead is loaded again from this source.
    // That also steps past the directive's newline, whose place the marker line takes.
    readChar(source);
}

void cInputPreProcessor::skipToEOL(tInputSource& source) {
    // A directive found bad at its own newline takes only its own line.
    while (mChar != '\n' && mChar != kEndOfFile) {
        readChar(source);
    }
    if (mChar == '\n') {
        readChar(source);
        source.line += 1;
    }
}

void cInputPreProcessor::writeChar(int32_t c) {
    // Once set, the flag drops every later character of this load, so the output is a beginning of
    // the text without gaps.
    if (mOutOfMemory) {
        return;
    }
    if (mUsed == mCapacity) {
        if (mCapacity > std::numeric_limits<int32_t>::max() / 2) {
            mOutOfMemory = true;
            return;
        }
        // Grows by half but at least by 1024: 2048 becomes 3072, then 4608.
        const int32_t grown = std::max(mCapacity + 1024, mCapacity * 3 / 2);
        std::unique_ptr<char[]> larger(new (std::nothrow) char[static_cast<size_t>(grown)]);
        if (larger == nullptr) {
            mOutOfMemory = true;
            return;
        }
        std::memcpy(larger.get(), mOutput.get(), static_cast<size_t>(mUsed));
        mOutput = std::move(larger);
        mCapacity = grown;
    }
    mOutput[static_cast<size_t>(mUsed)] = static_cast<char>(c);
    mUsed += 1;
}

void cInputPreProcessor::writeString(const char* text) {
    for (; *text != '\0'; ++text) {
        writeChar(static_cast<unsigned char>(*text));
    }
}

void cInputPreProcessor::writeTagLine(int32_t line, const std::string& path) {
    char number[32];
    // Only the number goes through the fixed buffer; the path is written separately and may have
    // any length.
    std::snprintf(number, sizeof(number), "# %d \"", static_cast<int>(line));
    writeString(number);
    writeString(path.c_str());
    writeString("\"\n");
}

void cInputPreProcessor::error(const tInputSource& source, const std::string& name,
                               const char* message) {
    char text[1024];
    // Gives messages the form "maps/a.txt(3): text", cut to 1023 characters if longer.
    std::snprintf(text, sizeof(text), "%s%s(%d): %s", mTopDirectory.c_str(), name.c_str(),
                  static_cast<int>(source.line), message);
    mMessages.send(text);
}
