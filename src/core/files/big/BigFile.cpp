#include "core/files/big/BigFile.h"

#include <new>

#include "core/files/VKFileSystem.h"
#include "core/files/big/BigHandler.h"
#include "core/files/filesys/FileSystemAllocator.h"
#include "core/files/filesys/Manager.h"

qz::core::BigHandler* cBigFile::BigFileHandler = nullptr;
qz::core::filesys::Device* cBigFile::BigFileDevice = nullptr;

void cBigFile::initDevice() {
    using qz::core::filesys::Manager;
    Manager* manager = Manager::GetInstance();
    if (manager == nullptr || BigFileHandler != nullptr) {
        return;
    }
    BigFileHandler = qz::core::filesys::New<qz::core::BigHandler>(Manager::sAllocator);
    if (BigFileHandler == nullptr) {
        return;
    }
    BigFileDevice = manager->RegisterDevice(BigFileHandler, Manager::kDeviceShared);
    manager->AddSearchLocation("big:", 1);
}

void cBigFile::closeDevice() {
    using qz::core::filesys::Manager;
    Manager* manager = Manager::GetInstance();
    if (manager != nullptr && BigFileDevice != nullptr) {
        manager->UnregisterDevice(BigFileDevice);
    }
    qz::core::filesys::Delete(BigFileHandler);
    BigFileHandler = nullptr;
    BigFileDevice = nullptr;
}

cBigFile::cBigFile(const char* name, int unused) {
    open(name, unused);
}

cBigFile::~cBigFile() {
    close();
}

bool cBigFile::open(const char* name, int) {
    close();
    if (!VKFILE_exists(name)) {
        return false;
    }
    mpArchiveId = BigFileHandler != nullptr ? BigFileHandler->AddArchiveFromFile(name, 0) : nullptr;
    mOpen = 1;
    return true;
}

bool cBigFile::close() {
    if (mpArchiveId != nullptr && BigFileHandler != nullptr) {
        BigFileHandler->RemoveArchive(mpArchiveId);
    }
    mpArchiveId = nullptr;
    mOpen = 0;
    return true;
}
