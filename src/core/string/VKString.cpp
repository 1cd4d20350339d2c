#include "core/string/VKString.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/string/VKStringStorage.h"

namespace {

// The shared empty buffer: never counted, never freed, never written.
struct tVKEmptyBuffer {
    tVKStringHeader header;
    char text[4];
};
tVKEmptyBuffer gEmptyBuffer = {{-1, 0, 0, 0}, {0, 0, 0, 0}};

// General-heap blocks keep their full capacity in a word in front of the
// header, since a long string's capacity does not fit the 16-bit field.
constexpr size_t kHeapPrefix = sizeof(int32_t);

char* HeaderToText(tVKStringHeader* header) {
    return reinterpret_cast<char*>(header) + sizeof(tVKStringHeader);
}

int32_t LengthOf(const char* text) {
    return text == nullptr ? 0 : static_cast<int32_t>(std::strlen(text));
}

}  // namespace

tVKStringHeader* cVKString::header() const {
    return reinterpret_cast<tVKStringHeader*>(mData - sizeof(tVKStringHeader));
}

bool cVKString::isEmptyBuffer() const {
    return mData == gEmptyBuffer.text;
}

int cVKString::getCapacity() const {
    const tVKStringHeader* head = header();
    if (head->storage == static_cast<uint16_t>(eVKStringStorage::kHeap)) {
        int32_t capacity;
        std::memcpy(&capacity, reinterpret_cast<const char*>(head) - kHeapPrefix, sizeof capacity);
        return capacity;
    }
    return head->capacity;
}

cVKString::cVKString() : mData(gEmptyBuffer.text) {}

cVKString::cVKString(const char* text) : mData(gEmptyBuffer.text) {
    const int32_t length = LengthOf(text);
    if (length > 0) {
        allocBuffer(length);
        if (!isEmptyBuffer()) {
            memcpy(mData, text, length);
        }
    }
}

cVKString::cVKString(const cVKString& other) : mData(gEmptyBuffer.text) {
    if (other.header()->refCount >= 0) {
        mData = other.mData;
        ++header()->refCount;
    } else {
        assignCopy(other.getLength(), other.mData);
    }
}

cVKString::~cVKString() {
    release();
}

cVKString& cVKString::operator=(const cVKString& other) {
    if (mData == other.mData) {
        return *this;
    }
    const int32_t ownCount = header()->refCount;
    const int32_t otherCount = other.header()->refCount;
    if ((ownCount >= 0 || isEmptyBuffer()) && otherCount >= 0) {
        release();
        mData = other.mData;
        ++header()->refCount;
    } else {
        assignCopy(other.getLength(), other.mData);
    }
    return *this;
}

cVKString& cVKString::operator=(const char* text) {
    assignCopy(LengthOf(text), text == nullptr ? "" : text);
    return *this;
}

cVKString& cVKString::operator+=(const char* text) {
    concatInPlace(LengthOf(text), text);
    return *this;
}

cVKString& cVKString::operator+=(char character) {
    concatInPlace(1, &character);
    return *this;
}

cVKString& cVKString::operator+=(int value) {
    char digits[16];
    const int length = std::snprintf(digits, sizeof digits, "%d", value);
    concatInPlace(length, digits);
    return *this;
}

cVKString& cVKString::operator+=(const cVKString& other) {
    concatInPlace(other.getLength(), other.mData);
    return *this;
}

cVKString operator+(const cVKString& a, const cVKString& b) {
    cVKString result;
    result.concatCopy(a.getLength(), a.mData, b.getLength(), b.mData);
    return result;
}

cVKString operator+(const cVKString& a, const char* b) {
    cVKString result;
    result.concatCopy(a.getLength(), a.mData, LengthOf(b), b);
    return result;
}

cVKString operator+(const char* a, const cVKString& b) {
    cVKString result;
    result.concatCopy(LengthOf(a), a, b.getLength(), b.mData);
    return result;
}

char* cVKString::getBuffer(int count) {
    if (count < 0) {
        count = 0;
    }
    if (header()->refCount >= 2 || count + 1 > getCapacity()) {
        // Keep the old buffer alive until its characters are copied over.
        const cVKString old(*this);
        const int32_t length = old.getLength();
        release();
        allocBuffer(count > length ? count : length);
        if (!isEmptyBuffer()) {
            memcpy(mData, old.mData, length);
            header()->length = length;
            mData[length] = '\0';
        }
    }
    return mData;
}

void cVKString::releaseBuffer(int count) {
    if (isEmptyBuffer()) {
        return;
    }
    const int limit = getCapacity() - 1;
    if (count < 0) {
        count = static_cast<int>(strnlen(mData, static_cast<size_t>(limit)));
    } else if (count > limit) {
        count = limit;
    }
    header()->length = count;
    mData[count] = '\0';
}

int cVKString::find(char character, int start) const {
    const int32_t length = getLength();
    if (start < 0) {
        start = 0;
    }
    for (int32_t index = start; index <= length; ++index) {
        if (mData[index] == character) {
            return index;
        }
    }
    return -1;
}

int cVKString::reverseFind(char character) const {
    for (int32_t index = getLength(); index >= 0; --index) {
        if (mData[index] == character) {
            return index;
        }
    }
    return -1;
}

int cVKString::find(const char* text, int start) const {
    if (text == nullptr || start < 0 || start > getLength()) {
        return -1;
    }
    const char* found = std::strstr(mData + start, text);
    return found == nullptr ? -1 : static_cast<int>(found - mData);
}

void cVKString::makeUpper() {
    copyBeforeWrite();
    for (int32_t index = 0; index < getLength(); ++index) {
        const unsigned char byte = static_cast<unsigned char>(mData[index]);
        if (byte < 0x80) {
            mData[index] = static_cast<char>(std::toupper(byte));
        }
    }
}

void cVKString::makeLower() {
    copyBeforeWrite();
    for (int32_t index = 0; index < getLength(); ++index) {
        const unsigned char byte = static_cast<unsigned char>(mData[index]);
        if (byte < 0x80) {
            mData[index] = static_cast<char>(std::tolower(byte));
        }
    }
}

cVKString cVKString::mid(int first) const {
    return mid(first, getLength() - first);
}

cVKString cVKString::mid(int first, int count) const {
    const int64_t start = first > 0 ? first : 0;
    const int64_t wanted = count > 0 ? count : 0;
    const int64_t length = getLength();
    int64_t taken = wanted;
    if (start > length) {
        taken = 0;
    } else if (start + wanted > length) {
        taken = length - start;
    }
    cVKString result;
    allocCopy(result, static_cast<int>(taken), static_cast<int>(start), 0);
    return result;
}

cVKString cVKString::left(int count) const {
    int taken = count > 0 ? count : 0;
    if (taken > getLength()) {
        taken = getLength();
    }
    cVKString result;
    allocCopy(result, taken, 0, 0);
    return result;
}

cVKString cVKString::right(int count) const {
    int taken = count > 0 ? count : 0;
    if (taken > getLength()) {
        taken = getLength();
    }
    cVKString result;
    allocCopy(result, taken, getLength() - taken, 0);
    return result;
}

void cVKString::memcpy(char* destination, const char* source, int count) {
    for (int index = 0; index < count; ++index) {
        destination[index] = source[index];
    }
}

void cVKString::allocBuffer(int count) {
    mData = gEmptyBuffer.text;
    if (count <= 0) {
        return;
    }
    static const eVKStringStorage kPools[] = {eVKStringStorage::kPool32, eVKStringStorage::kPool64,
                                              eVKStringStorage::kPool128,
                                              eVKStringStorage::kPool192};
    const size_t need = static_cast<size_t>(count) + 13;
    tVKStringHeader* head = nullptr;
    int32_t capacity = 0;
    eVKStringStorage storage = eVKStringStorage::kHeap;
    // A pool that cannot supply a block hands the request to the next
    // larger one, and the last pool to the general heap.
    for (const eVKStringStorage pool : kPools) {
        const size_t blockSize = VKStringBlockSize(pool);
        if (need > blockSize) {
            continue;
        }
        if (void* block = VKStringAllocateBlock(pool, blockSize)) {
            head = static_cast<tVKStringHeader*>(block);
            capacity = static_cast<int32_t>(blockSize - sizeof(tVKStringHeader));
            storage = pool;
            break;
        }
    }
    if (head == nullptr) {
        capacity = count + 1;
        void* block = VKStringAllocateBlock(eVKStringStorage::kHeap,
                                            kHeapPrefix + sizeof(tVKStringHeader) + count + 1);
        if (block == nullptr) {
            return;  // the allocator has printed its report; the string stays empty
        }
        std::memcpy(block, &capacity, sizeof capacity);
        head = reinterpret_cast<tVKStringHeader*>(static_cast<char*>(block) + kHeapPrefix);
    }
    head = new (head) tVKStringHeader;
    head->refCount = 1;
    head->length = count;
    head->capacity = static_cast<int16_t>(capacity > INT16_MAX ? INT16_MAX : capacity);
    head->storage = static_cast<uint16_t>(storage);
    mData = HeaderToText(head);
    mData[count] = '\0';
}

void cVKString::release() {
    if (isEmptyBuffer()) {
        return;
    }
    tVKStringHeader* head = header();
    --head->refCount;
    if (head->refCount <= 0) {
        purge();
    }
    // The other sharers keep the buffer; this string no longer does.
    mData = gEmptyBuffer.text;
}

void cVKString::purge() {
    if (!isEmptyBuffer()) {
        tVKStringHeader* head = header();
        const auto storage = static_cast<eVKStringStorage>(head->storage);
        switch (storage) {
            case eVKStringStorage::kPool32:
            case eVKStringStorage::kPool64:
            case eVKStringStorage::kPool128:
            case eVKStringStorage::kPool192:
                VKStringFreeBlock(storage, head);
                break;
            case eVKStringStorage::kHeap:
                VKStringFreeBlock(storage, reinterpret_cast<char*>(head) - kHeapPrefix);
                break;
        }
    }
    mData = gEmptyBuffer.text;
}

void cVKString::copyBeforeWrite() {
    if (header()->refCount > 1) {
        const cVKString old(*this);
        release();
        allocBuffer(old.getLength());
        if (!isEmptyBuffer()) {
            memcpy(mData, old.mData, old.getLength() + 1);
        }
    }
}

void cVKString::allocBeforeWrite(int count) {
    if (header()->refCount < 2 && count + 1 <= getCapacity()) {
        return;
    }
    release();
    allocBuffer(count);
}

void cVKString::assignCopy(int count, const char* text) {
    // The text may lie in this string's own buffer: then it is shorter than
    // the buffer, which is kept (or stays alive with its other sharers), and
    // the move copes with the overlap.
    allocBeforeWrite(count);
    if (isEmptyBuffer()) {
        return;
    }
    std::memmove(mData, text, static_cast<size_t>(count));
    header()->length = count;
    mData[count] = '\0';
}

void cVKString::allocCopy(cVKString& destination, int count, int start, int extra) const {
    if (count + extra == 0) {
        destination.release();
        return;
    }
    destination.release();
    destination.allocBuffer(count + extra);
    if (!destination.isEmptyBuffer()) {
        memcpy(destination.mData, mData + start, count);
        destination.mData[count] = '\0';
    }
}

void cVKString::concatCopy(int countA, const char* textA, int countB, const char* textB) {
    if (countA + countB <= 0) {
        return;
    }
    allocBuffer(countA + countB);
    if (!isEmptyBuffer()) {
        memcpy(mData, textA, countA);
        memcpy(mData + countA, textB, countB);
    }
}

void cVKString::concatInPlace(int count, const char* text) {
    if (count <= 0) {
        return;
    }
    tVKStringHeader* head = header();
    if (head->refCount < 2 && !isEmptyBuffer() && head->length + count + 1 <= getCapacity()) {
        std::memmove(mData + head->length, text, static_cast<size_t>(count));
        head->length += count;
        mData[head->length] = '\0';
        return;
    }
    // The text may point into the old buffer, so it stays alive until the
    // new one holds both parts.
    const cVKString old(*this);
    release();
    concatCopy(old.getLength(), old.mData, count, text);
}
