#pragma once

// The engine's handle of one registered archive, and the archive device's
// set-up.

namespace qz::core {
class BigHandler;
}
namespace qz::core::filesys {
class Device;
}

class cBigFile {
public:
    // Creates the archive device, registers it (shared) and puts "big:" in
    // front of the search path. Called once, after the file system exists.
    static void initDevice();
    // Undoes initDevice (the manager unregisters the device itself when it is
    // destroyed first).
    static void closeDevice();

    cBigFile() = default;
    cBigFile(const char* name, int unused);
    ~cBigFile();
    cBigFile(const cBigFile&) = delete;
    cBigFile& operator=(const cBigFile&) = delete;

    // False when the file does not exist; a file that is not a valid archive
    // is not registered, and open still returns true.
    bool open(const char* name, int unused);
    bool close();
    bool isOpen() const { return mOpen != 0; }
    void* archiveId() const { return mpArchiveId; }

    static qz::core::BigHandler* BigFileHandler;
    static qz::core::filesys::Device* BigFileDevice;

private:
    unsigned char mOpen = 0;
    void* mpArchiveId = nullptr;
};
