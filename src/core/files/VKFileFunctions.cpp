#include <cstring>

#include "core/files/VKFileSystem.h"
#include "core/files/big/Big.h"
#include "core/files/filesys/Manager.h"
#include "core/files/zindle/KilnCodec.h"
#include "core/files/zindle/ZindleFormat.h"
#include "core/memory/MemorySystem.h"
#include "rvl/os.h"

bool VKFILE_exists(const char* name) {
    cVKFileSystem::LockMutex();
    const bool exists = qz::core::filesys::Exists(name);
    cVKFileSystem::UnlockMutex();
    return exists;
}

int VKFILE_size(const char* name) {
    cVKFileSystem::LockMutex();
    const uint64_t size = qz::core::filesys::GetSize(name);
    cVKFileSystem::UnlockMutex();
    return static_cast<int>(static_cast<uint32_t>(size));
}

bool FileLoad_Uncompress(void** bufferOut, const char* name, uint32_t* size,
                         const qz::core::Big* archive, int memoryFlags) {
    if (bufferOut == nullptr) {
        return false;
    }
    *bufferOut = nullptr;
    const uint8_t* data = nullptr;
    void* temporary = nullptr;
    uint32_t dataSize = 0;
    if (archive != nullptr) {
        data = static_cast<const uint8_t*>(archive->Locate(name, &dataSize));
    } else {
        temporary = cVKFileSystem::Load(name, &dataSize, cVKFileSystem::kFlagTemporary, false);
        data = static_cast<const uint8_t*>(temporary);
    }
    if (data == nullptr) {
        return false;
    }
    const uint32_t expanded = DecompressSize(data, dataSize);
    qz::core::codec::ZindleHeader header;
    if (expanded != 0 && qz::core::codec::ReadZindleHeader(data, dataSize, header) &&
        expanded > qz::core::codec::MaxZindleOutput(dataSize, header.headerSize)) {
        // The header is outside data: a claim its stream could never fill is
        // refused before anything is allocated for it.
        OSReport(
            "files: %s declares %u bytes decompressed, more than its %u stored bytes can "
            "give; not loaded\n",
            name, expanded, dataSize);
        delete[] static_cast<uint8_t*>(temporary);
        return false;
    }
    void* result = nullptr;
    uint32_t resultSize = 0;
    if (expanded == 0) {
        if (archive == nullptr && (memoryFlags & cVKFileSystem::kFlagCopy) == 0) {
            result = temporary;
            temporary = nullptr;
        } else {
            result = new (memoryFlags, 128) uint8_t[dataSize != 0 ? dataSize : 1];
            if (result != nullptr && dataSize != 0) {
                std::memcpy(result, data, dataSize);
            }
        }
        resultSize = dataSize;
    } else {
        result = new (memoryFlags, 128) uint8_t[expanded];
        if (result != nullptr && DecompressData(data, dataSize, result, expanded) != expanded) {
            delete[] static_cast<uint8_t*>(result);
            result = nullptr;
        }
        resultSize = expanded;
    }
    delete[] static_cast<uint8_t*>(temporary);
    if (result == nullptr) {
        return false;
    }
    *bufferOut = result;
    if (size != nullptr) {
        *size = resultSize;
    }
    return true;
}
