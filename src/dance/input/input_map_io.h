#pragma once

// What the input-map language needs from its surroundings: whole files by
// path, and somewhere to send its messages. The game reads the disc and
// sends messages to the debug log; the content tools read host files and
// print them; the tests and the fuzz target use files held in memory.

#include <cstdarg>
#include <string>
#include <vector>

class iInputMapFiles {
public:
    virtual ~iInputMapFiles() = default;
    // The whole file at `path`; false when it cannot be read.
    virtual bool load(const std::string& path, std::vector<unsigned char>& data) = 0;
};

// Receives one finished message (no trailing newline is added).
struct tInputMapMessages {
    void (*report)(void* context, const char* text) = nullptr;
    void* context = nullptr;

    void send(const char* text) const {
        if (report != nullptr) {
            report(context, text);
        }
    }
};

// Files held in memory, by exact path.
class cInputMapMemoryFiles final : public iInputMapFiles {
public:
    void add(std::string path, const std::string& text) {
        mFiles.push_back({std::move(path), std::vector<unsigned char>(text.begin(), text.end())});
    }
    bool load(const std::string& path, std::vector<unsigned char>& data) override {
        for (const auto& file : mFiles) {
            if (file.path == path) {
                data = file.data;
                return true;
            }
        }
        return false;
    }

private:
    struct tFile {
        std::string path;
        std::vector<unsigned char> data;
    };
    std::vector<tFile> mFiles;
};
