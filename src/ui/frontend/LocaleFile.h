#pragma once

// One loaded locale file: a language string table (core/locale) followed by
// a "LOCT" chunk of {key hash, string id} rows sorted by hash, through which
// the UI finds its texts by key name.

#include <cstdint>

class CLocaleFile {
public:
    // One row of the key-hash table with its string already resolved. The
    // file's rows are left as they are: a 64-bit address does not fit in
    // their 32-bit id field.
    struct tKeyString {
        uint32_t hash;
        const char16_t* text;  // null when the row's id names no string
    };

    CLocaleFile() = default;
    ~CLocaleFile();
    CLocaleFile(const CLocaleFile&) = delete;
    CLocaleFile& operator=(const CLocaleFile&) = delete;

    // Loads the whole file into the second arena and prepares it. A missing,
    // unreadable or malformed file leaves a file without strings (every
    // lookup null) and returns false.
    bool LoadFile(const char* path, char convert);
    // The same for an image already in memory, allocated with new[]; the
    // file takes it over (and frees it at once when it is refused).
    bool AdoptImage(uint8_t* image, uint32_t size, bool convert);
    void UnloadFile();

    // The string at this id of language 0, or null.
    const char16_t* GetStringById(unsigned int id) const;
    // The string of this key hash, or null (also when the file has no
    // key-hash chunk).
    const char16_t* GetStringByHash(unsigned int hash) const;

    bool IsLoaded() const { return mImage != nullptr; }
    bool HasKeyHashChunk() const { return mKeyHashChunk != nullptr; }
    int32_t GetStringCount() const { return mStringCount; }
    // The resolved key-hash rows in file order (GetStringCount of them), or
    // null when the file has no key-hash chunk.
    const tKeyString* GetKeyStrings() const {
        return mKeyHashChunk != nullptr ? mKeyStrings : nullptr;
    }

private:
    // Finds and checks the key-hash chunk; false when there is none that lies
    // wholly inside the image.
    bool FindKeyHashChunk(uint32_t size);
    bool ResolveKeyHashTable();

    int32_t mStringCount = 0;
    uint8_t* mImage = nullptr;
    const uint8_t* mKeyHashChunk = nullptr;
    const uint8_t* mKeyHashTable = nullptr;
    tKeyString* mKeyStrings = nullptr;  // mStringCount rows when the chunk exists
};
