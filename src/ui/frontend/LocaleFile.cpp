/*
 * Loads a locale image and builds an index from key hash to text over it. LoadFile reads the file
 * and hands it to AdoptImage, which has LOCALE_create check it, then finds the key-hash chunk and
 * resolves its rows; each step relies on the one before. Returned texts belong to the image, so
 * they end with UnloadFile or the next load.
 */
#include "ui/frontend/LocaleFile.h"

#include <cstring>
#include <new>

#include "core/files/VKFileSystem.h"
#include "core/locale/Endian.h"
#include "core/locale/Locale.h"
#include "core/memory/MemoryTypes.h"
#include "rvl/os.h"

namespace {

constexpr uint32_t kLanguageCountAt = 0x0C;
constexpr uint32_t kLanguageOffsetsAt = 0x10;
constexpr uint32_t kChunkDistanceAt = 0x04;  // in the last language block
constexpr uint32_t kChunkHeaderSize = 8;
constexpr uint32_t kTableOffsetAt = 0x04;  // in the key-hash chunk
constexpr uint32_t kRowSize = 8;
constexpr char kChunkMagic[4] = {'L', 'O', 'C', 'T'};

// File values are little-endian. The offset is 64 bits wide so that sums of 32-bit file values
// cannot wrap.
uint32_t Read32(const uint8_t* bytes, uint64_t at) {
    return JX::Endian::little_get(bytes + at, 4);
}

}  // namespace

CLocaleFile::~CLocaleFile() {
    UnloadFile();
}

bool CLocaleFile::LoadFile(const char* path, char convert) {
    // Unloading first means that a failed load leaves no texts of the previous file behind.
    UnloadFile();
    uint32_t size = 0;
    auto* image =
        static_cast<uint8_t*>(cVKFileSystem::Load(path, &size, Memory::kAllocMem2, false));
    if (image == nullptr) {
        OSReport("CLocaleFile: cannot read %s; the UI shows its keys instead of texts\n", path);
        return false;
    }
    if (!AdoptImage(image, size, convert != 0)) {
        OSReport("CLocaleFile: %s is not a string table; the UI shows its keys instead of texts\n",
                 path);
        return false;
    }
    // A missing chunk is only reported, because lookups by id still work without it.
    if (!HasKeyHashChunk()) {
        OSReport("CLocaleFile: %s has no usable key-hash chunk; texts by key are missing\n", path);
    }
    return true;
}

bool CLocaleFile::AdoptImage(uint8_t* image, uint32_t size, bool convert) {
    UnloadFile();
    if (image == nullptr) {
        return false;
    }
    if (LOCALE_create(image, size, convert ? 1 : 0) == nullptr) {
        delete[] image;
        return false;
    }
    mImage = image;
    LOCALE_setstate(mImage, LOCALESTATE_LANGUAGE, 0);
    mStringCount = LOCALE_getstate(mImage, LOCALESTATE_STRINGS);
    // The order matters: a negative count must be ruled out before FindKeyHashChunk widens it to
    // unsigned. A failure drops only the chunk pointers and keeps the image.
    if (mStringCount < 0 || !FindKeyHashChunk(size) || !ResolveKeyHashTable()) {
        mKeyHashChunk = nullptr;
        mKeyHashTable = nullptr;
    }
    return true;
}

bool CLocaleFile::FindKeyHashChunk(uint32_t size) {
    // The string table passed its checks, so the header and every language
    // block's first 16 bytes lie inside the image; the chunk's distance, its
    // header and its rows come from the file and are checked here.
    const uint32_t languages = JX::Endian::little_get(mImage + kLanguageCountAt, 2);
    // The offsets are 4 bytes each, so with three languages the last one is read at 0x10 + 8 =
    // 0x18.
    const uint64_t lastBlock = Read32(mImage, kLanguageOffsetsAt + 4ull * (languages - 1));
    const uint64_t distance = Read32(mImage, lastBlock + kChunkDistanceAt);
    // Comparing with the space left avoids an overflowing sum: with size 1000 and the block at
    // 600, a distance up to 400 passes.
    if (distance > size - lastBlock) {
        return false;
    }
    const uint64_t chunk = lastBlock + distance;
    if (size - chunk < kChunkHeaderSize || std::memcmp(mImage + chunk, kChunkMagic, 4) != 0) {
        return false;
    }
    const uint64_t tableOffset = Read32(mImage, chunk + kTableOffsetAt);
    if (tableOffset > size - chunk) {
        return false;
    }
    const uint64_t table = chunk + tableOffset;
    // The table needs one 8-byte row per string, so 100 strings need 800 bytes after its start.
    if (static_cast<uint64_t>(mStringCount) * kRowSize > size - table) {
        return false;
    }
    mKeyHashChunk = mImage + chunk;
    mKeyHashTable = mImage + table;
    return true;
}

bool CLocaleFile::ResolveKeyHashTable() {
    // With no strings the array stays null, and GetStringByHash then returns null.
    if (mStringCount == 0) {
        return true;
    }
    mKeyStrings = new (std::nothrow) tKeyString[static_cast<size_t>(mStringCount)];
    if (mKeyStrings == nullptr) {
        return false;
    }
    for (int32_t row = 0; row < mStringCount; ++row) {
        const uint8_t* bytes = mKeyHashTable + static_cast<size_t>(row) * kRowSize;
        mKeyStrings[row].hash = Read32(bytes, 0);
        // A row holds the hash in bytes 0 to 3 and the string id in bytes 4 to 7.
        mKeyStrings[row].text = LOCALE_getstrA(mImage, static_cast<int32_t>(Read32(bytes, 4)));
    }
    return true;
}

void CLocaleFile::UnloadFile() {
    delete[] mKeyStrings;
    mKeyStrings = nullptr;
    delete[] mImage;
    mImage = nullptr;
    mKeyHashChunk = nullptr;
    mKeyHashTable = nullptr;
    mStringCount = 0;
}

const char16_t* CLocaleFile::GetStringById(unsigned int id) const {
    if (mImage == nullptr) {
        return nullptr;
    }
    return LOCALE_getstrA(mImage, static_cast<int32_t>(id));
}

// Binary search, which needs the rows in ascending unsigned order; nothing here sorts them. For
// hash 30 in 10, 20, 30, 40 it tries row 1, moves low to 2 and hits row 2.
const char16_t* CLocaleFile::GetStringByHash(unsigned int hash) const {
    if (mKeyHashChunk == nullptr || mKeyStrings == nullptr) {
        return nullptr;
    }
    int32_t low = 0;
    int32_t high = mStringCount - 1;
    while (low <= high) {
        const int32_t middle = low + (high - low) / 2;
        const uint32_t rowHash = mKeyStrings[middle].hash;
        if (hash < rowHash) {
            high = middle - 1;
        } else if (hash > rowHash) {
            low = middle + 1;
        } else {
            return mKeyStrings[middle].text;
        }
    }
    return nullptr;
}
