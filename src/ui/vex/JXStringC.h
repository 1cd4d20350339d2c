#pragma once

// The UI runtime's string handle: one pointer to a shared, counted character
// record with a cached case-folded hash. Copies share the record; edits work
// in place when the handle is the only owner and the new text fits, else on
// a fresh record with an eighth of extra room. A null handle is the invalid
// state that member-table slots use for "never used".
//
// Length, capacity and count are 32-bit: scripts concatenate without limit
// and nothing stores these records outside memory.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

struct VexUserFunctions;

class JXStringC {
public:
    struct StringDataC {
        uint32_t referenceCount;
        uint32_t length;
        uint32_t capacity;
        uint16_t hash;
        uint8_t ownerIsPool;
        uint8_t reserved;
        char* Characters() { return reinterpret_cast<char*>(this + 1); }
        const char* Characters() const { return reinterpret_cast<const char*>(this + 1); }
    };

    JXStringC();
    JXStringC(const char* text);  // NOLINT: strings convert from C strings
    JXStringC(const JXStringC& other) : mData(other.mData) { ShareRecord(mData); }
    explicit JXStringC(unsigned long capacity);
    JXStringC(unsigned long byte, unsigned long count);
    ~JXStringC() { DropRecord(mData); }
    JXStringC& operator=(const JXStringC& other) {
        ShareRecord(other.mData);
        DropRecord(mData);
        mData = other.mData;
        return *this;
    }
    JXStringC& operator=(const char* text);

    static void MemInitialize(VexUserFunctions* callbacks);
    static void MemUninitialize();
    static VexUserFunctions* sVexCallbacks;

    void Clear();
    void Invalidate() {
        DropRecord(mData);
        mData = nullptr;
    }
    void Validate();
    void Validate(const JXStringC& other);
    bool IsValid() const { return mData != nullptr; }
    void Duplicate(const JXStringC& other);

    // Reading.
    long Size() const { return long(mData->length); }
    long GetLength() const { return long(mData->length); }
    long UTF8_Size() const;
    const char* c_str() const { return mData->Characters(); }
    const char* GetBuffer() const { return mData->Characters(); }
    const char* ConstRawPtr() const { return mData->Characters(); }
    operator const char*() const { return mData->Characters(); }  // NOLINT
    char operator[](long i) const { return mData->Characters()[i]; }
    bool IsEmpty() const { return mData == EmptyRecord(); }
    bool IsEnoughSize(unsigned long n) const { return n < mData->capacity; }
    long Find(const char* text, long start = 0) const;
    long Find(char c, long start = 0) const;
    long UTF8_Find(const char* text, long start = 0) const;
    // The record this handle shares (tests compare identities with it).
    const StringDataC* Record() const { return mData; }

    // Comparison.
    bool operator==(const JXStringC& other) const { return Equal(other); }
    bool operator!=(const JXStringC& other) const { return !Equal(other); }
    bool operator==(const char* text) const { return Equal(text); }
    bool operator!=(const char* text) const { return !Equal(text); }
    bool Equal(const JXStringC& other) const;
    bool Equal(const char* text) const;
    bool EqualNoCase(const char* text) const;
    bool EqualNoCase(const JXStringC& other) const;
    int CompareNoCase(const JXStringC& other) const;
    // Both cached hashes must be computed.
    bool EqualNoCaseHash(const JXStringC& other) const {
        if (mData == other.mData) {
            return true;
        }
        if (mData->hash != other.mData->hash) {
            return false;
        }
        return EqualNoCase(other);
    }

    // Editing; every edit leaves the hash to be recomputed.
    JXStringC& operator+=(const JXStringC& other);
    JXStringC& operator+=(const char* text);
    void Append(const char* text, unsigned long count);
    void UTF8_Append(const char* text, long characters);
    JXStringC Left(long count) const;
    JXStringC Mid(long start) const;
    JXStringC Mid(long start, long count) const;
    JXStringC UTF8_Mid(long start) const;
    JXStringC UTF8_Mid(long start, long count) const;
    long Delete(long start, long count);
    void MakeLower();
    void UTF8_MakeLower();
    void UTF8_MakeUpper();
    void TrimRight(const char* set);
    bool EndWithRemove(const char* suffix);
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void vsFormat(const char* format, va_list arguments);
    void ReserveSize(unsigned long size);
    void Reserve(long size);
    void UTF8_Initialize(long character);
    void UTF8_SetOneCharacter(long character);

    // Hash.
    static uint16_t CalculateHashValue(const char* text);
    uint16_t CalculateHashValue();
    uint16_t UpdateHashValue() {
        if (mData->hash == 0) {
            mData->hash = CalculateHashValue(c_str());
            mData->reserved = 0;
        }
        return mData->hash;
    }
    // A byte of facts about the text that a user works out once and keeps
    // in the record beside the hash: they stay while the hash does (every
    // edit clears the hash, every new hash clears them). 0: none kept.
    uint8_t GetTextFacts() const { return mData->hash != 0 ? mData->reserved : 0; }
    void SetTextFacts(uint8_t facts) const {
        if (mData == EmptyRecord()) {
            return;
        }
        if (mData->hash == 0) {
            mData->hash = CalculateHashValue(c_str());
        }
        mData->reserved = facts;
    }
    uint16_t GetHashValue() const { return mData->hash; }

    // UTF-8 on raw bytes.
    static long UTF8_GetCharacterSize(const char* p);
    static long UTF8_GetCharacterSize(long character);
    static const char* UTF8_ReadCharacter(const char* p, long* character);
    static long UTF8_GetCharacter(const char* p);
    static long UTF8_SetCharacter(char* p, long character);
    static const char* UTF8_GetBuffer(const char* p, long count);
    const char* UTF8_GetBuffer(long count) const { return UTF8_GetBuffer(c_str(), count); }
    static long UTF8_GetSize(const char* p);

    // The shared empty record: never counted and never freed.
    static StringDataC* EmptyRecord() { return &sEmpty.record; }

private:
    // The empty record with room for its one zero byte.
    struct EmptyStorage {
        StringDataC record;
        char terminator[8];
    };
    static EmptyStorage sEmpty;

    static StringDataC* NewRecord(unsigned long capacity);
    static void DropRecord(StringDataC* record) {
        if (record == nullptr || record == EmptyRecord()) {
            return;
        }
        if (--record->referenceCount == 0) {
            FreeRecord(record);
        }
    }
    static void FreeRecord(StringDataC* record);
    static void ShareRecord(StringDataC* record) {
        if (record != nullptr && record != EmptyRecord()) {
            ++record->referenceCount;
        }
    }
    // The one primitive under every edit.
    void ChangeBuffer(unsigned long newSize, unsigned long sourceOffset, unsigned long keep,
                      bool terminate, unsigned long newLength);
    void AssignBytes(const char* bytes, unsigned long count);
    void MakeUnique();
    // Each byte through `fold`, on an unshared buffer.
    void FoldBytes(char (*fold)(char));

    StringDataC* mData;
};

JXStringC operator+(const char* text, const JXStringC& string);

// Case-insensitive comparison with ASCII folding (the game's one copy).
#include "core/xml/StrICmp.h"
