#pragma once

// Reads an input-map file and the files it includes into one text for the
// parser. Comments that start a line are removed, "#include" lines are
// replaced by the included file, and "# line \"path\"" markers keep the
// parser's file names and line numbers right.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dance/input/input_map_io.h"

class cInputPreProcessor {
public:
    // Includes nest at most this deep; a deeper one (a file that includes
    // itself, or a cycle) is reported and not followed.
    static constexpr int32_t kMaxIncludeDepth = 16;
    // At most this many files are read for one map, so that files including
    // each other several times cannot multiply the text without end.
    static constexpr int32_t kMaxFiles = 256;
    static constexpr int32_t kInitialCapacity = 2048;

    cInputPreProcessor(iInputMapFiles& files, tInputMapMessages messages);

    // The preprocessed text of the file at `path` (an array the caller
    // frees with delete[]) and its length in `*size`. A file that cannot be
    // read is reported and contributes nothing, so the text may be empty.
    char* loadFileSize(const char* path, int* size);

    // The output's capacity before it was handed over (for the tests).
    int32_t lastCapacity() const { return mCapacity; }

private:
    struct tInputSource {
        std::vector<unsigned char> data;
        int32_t size = 0;
        int32_t position = 0;
        int32_t line = 1;
    };

    void readFile(const std::string& name, int32_t depth);
    bool copyLine(tInputSource& source, const std::string& name, int32_t depth);
    void readCmdLine(tInputSource& source, const std::string& name, int32_t depth);
    void skipCComment(tInputSource& source, const std::string& name);
    void skipCppComment(tInputSource& source, const std::string& name);
    void skipToEOL(tInputSource& source);
    void readChar(tInputSource& source);
    void writeChar(int32_t c);
    void writeString(const char* text);
    void writeTagLine(int32_t line, const std::string& path);
    void error(const tInputSource& source, const std::string& name, const char* message);

    iInputMapFiles& mFiles;
    tInputMapMessages mMessages;
    std::string mTopDirectory;
    int32_t mUsed = 0;
    int32_t mCapacity = 0;
    std::unique_ptr<char[]> mOutput;
    bool mOutOfMemory = false;
    int32_t mFilesRead = 0;
    int32_t mChar = -1;
};
