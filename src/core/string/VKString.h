#pragma once

// The engine's dynamic 8-bit string: one pointer to a shared, reference-
// counted character buffer with copy-on-write. Copies share the buffer, so
// strings pass by value cheaply. Buffers come from the string pools by size
// class. Reference counts are plain integers: strings sharing a buffer are
// used from one thread at a time.

#include <cstdarg>
#include <cstdint>

// The header in front of every buffer's characters.
struct tVKStringHeader {
    int32_t refCount;  // -1 marks the shared empty buffer
    int32_t length;    // characters in use, terminator not counted
    int16_t capacity;  // bytes for characters and terminator (pool blocks)
    uint16_t storage;  // eVKStringStorage of the block, 0 for the empty buffer
};
static_assert(sizeof(tVKStringHeader) == 12);

class cVKString {
public:
    cVKString();
    cVKString(const char* text);
    cVKString(const cVKString& other);
    ~cVKString();

    cVKString& operator=(const cVKString& other);
    cVKString& operator=(const char* text);

    cVKString& operator+=(const char* text);
    cVKString& operator+=(char character);
    cVKString& operator+=(int value);
    cVKString& operator+=(const cVKString& other);

    friend cVKString operator+(const cVKString& a, const cVKString& b);
    friend cVKString operator+(const cVKString& a, const char* b);
    friend cVKString operator+(const char* a, const cVKString& b);

    const char* c_str() const { return mData; }
    operator const char*() const { return mData; }
    int getLength() const { return header()->length; }
    bool isEmpty() const { return header()->length == 0; }

    // Bytes for characters and terminator, the storage tag and the sharing
    // count of the current buffer (for diagnostics and tests).
    int getCapacity() const;
    uint16_t getStorageTag() const { return header()->storage; }
    int getRefCount() const { return header()->refCount; }

    // A writable buffer for at least `count` characters plus the terminator,
    // with the contents kept. Finish with releaseBuffer.
    char* getBuffer(int count);
    // Sets the length to `count`, or to the C-string length of the contents
    // for -1, and terminates.
    void releaseBuffer(int count = -1);

    // Index of the first `character` at or after `start` (the terminator
    // counts, so 0 finds the length), or -1.
    int find(char character, int start = 0) const;
    int reverseFind(char character) const;
    int find(const char* text, int start = 0) const;

    // ASCII letters only: bytes 0x80-0xFF are left alone.
    void makeUpper();
    void makeLower();

    cVKString mid(int first) const;
    cVKString mid(int first, int count) const;
    cVKString left(int count) const;
    cVKString right(int count) const;

    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void vprintf(const char* format, va_list args);

    static void memcpy(char* destination, const char* source, int count);

private:
    tVKStringHeader* header() const;
    bool isEmptyBuffer() const;

    void allocBuffer(int count);
    void release();
    void purge();
    void copyBeforeWrite();
    void allocBeforeWrite(int count);
    void assignCopy(int count, const char* text);
    void allocCopy(cVKString& destination, int count, int start, int extra) const;
    void concatCopy(int countA, const char* textA, int countB, const char* textB);
    void concatInPlace(int count, const char* text);

    char* mData;
};
