/*
 * Implements a reference-counted byte string whose handles share one character record until one of
 * them edits it. Text enters through AssignBytes, which builds a fresh record; ChangeBuffer and
 * ReserveSize reuse a record only when this handle is its sole owner and the size fits, and
 * otherwise copy it. The static sEmpty record is recognised by its address, so edits replace it
 * and never write characters into it. Lengths and offsets are bytes, except in the UTF8_ methods,
 * which count characters and convert to byte offsets. The counts are plain integers, so handles
 * sharing a record need outside locking across threads.
 */
#include "ui/vex/JXStringC.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ui/vex/VexMemory.h"

namespace {

// Characters() begins right behind the record, so the header size is also the offset of the text
// within the block.
constexpr unsigned long kRecordHeader = sizeof(JXStringC::StringDataC);
static_assert(kRecordHeader == 16);

// Header, characters and one terminator byte: capacity 5 takes 16 + 5 + 1 = 22 bytes. The capacity
// itself leaves the terminator out.
unsigned long BlockBytes(unsigned long capacity) {
    return kRecordHeader + capacity + 1;
}

// Only ASCII letters change; bytes from 0x80 up pass through, so multi-byte UTF-8 characters stay
// intact.
char FoldLower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

char FoldUpper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 32) : c;
}

}  // namespace

VexUserFunctions* JXStringC::sVexCallbacks = nullptr;
// Length 0 and a zero byte behind the record make c_str() read as an empty C string. The count of
// 1 is never changed.
JXStringC::EmptyStorage JXStringC::sEmpty = {{1, 0, 0, 0, 0, 0}, {0}};

void JXStringC::MemInitialize(VexUserFunctions* callbacks) {
    sVexCallbacks = callbacks;
}

void JXStringC::MemUninitialize() {
    sVexCallbacks = nullptr;
}

JXStringC::StringDataC* JXStringC::NewRecord(unsigned long capacity) {
    // Records come from the non-GC pool; a string made while the runtime's
    // memory is down (the host building names early) uses the C library.
    void* memory = VexNonGCAlloc(BlockBytes(capacity));
    // Kept in the record because the pool may come up later, and the block must still go back to
    // where it came from.
    uint8_t fromPool = 1;
    if (memory == nullptr) {
        memory = std::malloc(BlockBytes(capacity));
        fromPool = 0;
        if (memory == nullptr) {
            return nullptr;
        }
    }
    StringDataC* record = new (memory) StringDataC{1, 0, uint32_t(capacity), 0, fromPool, 0};
    record->Characters()[0] = 0;
    return record;
}

void JXStringC::FreeRecord(StringDataC* record) {
    if (record->ownerIsPool != 0) {
        // The pool is given the block size, worked out again from the capacity, so a record's
        // capacity must not change after NewRecord.
        VexNonGCFree(record, BlockBytes(record->capacity));
    } else {
        std::free(record);
    }
}

JXStringC::JXStringC() : mData(EmptyRecord()) {}

JXStringC::JXStringC(const char* text) : mData(EmptyRecord()) {
    if (text != nullptr && text[0] != 0) {
        AssignBytes(text, std::strlen(text));
    }
}

// Makes room without text. The length is 0, yet IsEmpty() is false, because IsEmpty() tests for
// the shared empty record and not for the length. If no memory is found, the handle stays on the
// shared record.
JXStringC::JXStringC(unsigned long capacity) : mData(EmptyRecord()) {
    if (capacity != 0) {
        StringDataC* record = NewRecord(capacity);
        if (record != nullptr) {
            mData = record;
        }
    }
}

JXStringC::JXStringC(unsigned long byte, unsigned long count) : mData(EmptyRecord()) {
    if (count == 0) {
        return;
    }
    StringDataC* record = NewRecord(count);
    if (record == nullptr) {
        return;
    }
    // Only the low 8 bits are used: 0x141 fills with 0x41.
    std::memset(record->Characters(), int(byte & 0xFF), count);
    record->Characters()[count] = 0;
    record->length = uint32_t(count);
    mData = record;
}

// Builds the new text first, so `text` may point into this string's own buffer. Null gives the
// empty string.
JXStringC& JXStringC::operator=(const char* text) {
    JXStringC copy(text);
    return *this = copy;
}

// Copies before dropping the old record, so `bytes` may lie inside it. The capacity is exactly
// `count`, with no spare room, and a failed allocation leaves the old text in place.
void JXStringC::AssignBytes(const char* bytes, unsigned long count) {
    StringDataC* record = NewRecord(count);
    if (record == nullptr) {
        return;
    }
    std::memcpy(record->Characters(), bytes, count);
    record->Characters()[count] = 0;
    record->length = uint32_t(count);
    DropRecord(mData);
    mData = record;
}

void JXStringC::Clear() {
    DropRecord(mData);
    mData = EmptyRecord();
}

// Does not release the current record, so it is meant for a handle that is null or on the shared
// empty record; a counted record would leak.
void JXStringC::Validate() {
    mData = EmptyRecord();
}

// Like the other form, it releases nothing: it takes a share in the other record and overwrites
// the pointer.
void JXStringC::Validate(const JXStringC& other) {
    ShareRecord(other.mData);
    mData = other.mData;
}

// Makes a private copy where assignment would only share. The cached hash and the text facts are
// carried over, since the bytes are the same.
void JXStringC::Duplicate(const JXStringC& other) {
    if (other.mData == EmptyRecord() || other.mData == nullptr) {
        Clear();
        return;
    }
    // Holds the source record through AssignBytes, which matters when `other` is this very string
    // and its record is about to be dropped.
    JXStringC keep(other);
    AssignBytes(keep.c_str(), keep.mData->length);
    mData->hash = keep.mData->hash;
    mData->reserved = keep.mData->reserved;
}

// Keeps `keep` bytes from `sourceOffset` and sets the length to `newLength`. The in-place path
// needs a sole owner and enough capacity. With `terminate` false the caller must write the
// remaining bytes and the terminator itself, as Append does.
void JXStringC::ChangeBuffer(unsigned long newSize, unsigned long sourceOffset, unsigned long keep,
                             bool terminate, unsigned long newLength) {
    if (mData != EmptyRecord() && mData->referenceCount == 1 && newSize <= mData->capacity) {
        char* characters = mData->Characters();
        if (sourceOffset != 0) {
            // The kept bytes slide down within one buffer and may overlap, which memcpy does not
            // allow.
            std::memmove(characters, characters + sourceOffset, keep);
        }
        mData->length = uint32_t(newLength);
        mData->hash = 0;
        if (terminate) {
            characters[newLength] = 0;
        }
        return;
    }
    if (newSize != 0) {
        // An eighth of spare room lets a run of small appends stay in place: 80 bytes get a
        // capacity of 90. Below 8 bytes the division adds nothing.
        StringDataC* record = NewRecord(newSize + newSize / 8);
        if (record == nullptr) {
            return;
        }
        std::memcpy(record->Characters(), mData->Characters() + sourceOffset, keep);
        record->length = uint32_t(newLength);
        record->hash = 0;
        if (terminate) {
            record->Characters()[newLength] = 0;
        }
        DropRecord(mData);
        mData = record;
        return;
    }
    Clear();
}

// Run before writing through Characters(), so that other handles on the record keep their text. A
// sole owner keeps its buffer and only loses the cached hash.
void JXStringC::MakeUnique() {
    const unsigned long length = mData->length;
    if (length != 0) {
        ChangeBuffer(length, 0, length, true, length);
    }
}

long JXStringC::UTF8_Size() const {
    return UTF8_GetSize(c_str());
}

// Returns a byte offset or -1. A start at or past the end fails even for an empty `text`, while a
// negative start counts as 0.
long JXStringC::Find(const char* text, long start) const {
    const long length = GetLength();
    if (start >= length) {
        return -1;
    }
    if (start < 0) {
        start = 0;
    }
    const char* hit = std::strstr(c_str() + start, text);
    return hit != nullptr ? long(hit - c_str()) : -1;
}

long JXStringC::Find(char c, long start) const {
    const long length = GetLength();
    if (start >= length) {
        return -1;
    }
    if (start < 0) {
        start = 0;
    }
    const void* hit = std::memchr(c_str() + start, c, size_t(length - start));
    return hit != nullptr ? long(static_cast<const char*>(hit) - c_str()) : -1;
}

// Takes and returns character positions, though the search itself compares bytes.
long JXStringC::UTF8_Find(const char* text, long start) const {
    if (start < 0) {
        start = 0;
    }
    const char* from = UTF8_GetBuffer(c_str(), start);
    if (from == nullptr) {
        return -1;
    }
    const char* hit = std::strstr(from, text);
    if (hit == nullptr) {
        return -1;
    }
    // Turns the byte position of the hit into a character index by walking from the start: with a
    // two-byte character before the hit at byte 2, the loop runs once and gives index 1.
    long index = start;
    for (const char* p = from; p < hit; ++index) {
        long character = 0;
        p = UTF8_ReadCharacter(p, &character);
    }
    return index;
}

// Handles on one record are equal without reading it, which also makes two null handles equal. A
// null handle must not be compared with a valid one.
bool JXStringC::Equal(const JXStringC& other) const {
    if (mData == other.mData) {
        return true;
    }
    return mData->length == other.mData->length &&
           std::memcmp(c_str(), other.c_str(), mData->length) == 0;
}

bool JXStringC::Equal(const char* text) const {
    return std::strcmp(c_str(), text != nullptr ? text : "") == 0;
}

bool JXStringC::EqualNoCase(const char* text) const {
    return stricmp(c_str(), text != nullptr ? text : "") == 0;
}

// The length test is sound because ASCII folding never changes the number of bytes.
bool JXStringC::EqualNoCase(const JXStringC& other) const {
    if (mData == other.mData) {
        return true;
    }
    return mData->length == other.mData->length && stricmp(c_str(), other.c_str()) == 0;
}

int JXStringC::CompareNoCase(const JXStringC& other) const {
    if (mData == other.mData) {
        return 0;
    }
    return stricmp(c_str(), other.c_str());
}

JXStringC& JXStringC::operator+=(const JXStringC& other) {
    if (other.GetLength() == 0) {
        return *this;
    }
    if (IsEmpty()) {
        // Shares the other record instead of copying it; the first later edit separates the two.
        return *this = other;
    }
    JXStringC keep(other);  // other may be this very string
    Append(keep.c_str(), keep.mData->length);
    return *this;
}

JXStringC& JXStringC::operator+=(const char* text) {
    if (text == nullptr || text[0] == 0) {
        return *this;
    }
    Append(text, std::strlen(text));
    return *this;
}

// `count` is an upper limit: copying stops early at a zero byte in `text`.
void JXStringC::Append(const char* text, unsigned long count) {
    if (text == nullptr || count == 0) {
        return;
    }
    const unsigned long added = strnlen(text, count);
    if (added == 0) {
        return;
    }
    // The text may lie in this string's own buffer, which the change can
    // free: then the old record is kept alive until the bytes are copied.
    const uintptr_t address = reinterpret_cast<uintptr_t>(text);
    const uintptr_t own = reinterpret_cast<uintptr_t>(c_str());
    JXStringC keep;
    if (address >= own && address <= own + mData->capacity) {
        // The extra share raises the count to 2, which forces ChangeBuffer onto a fresh record and
        // leaves the source bytes untouched.
        keep = *this;
    }
    const unsigned long length = mData->length;
    const unsigned long newLength = length + added;
    // No terminator yet, since it belongs after the bytes added next: "abc" plus "de" sets the
    // length to 5, copies to offset 3 and ends at offset 5.
    ChangeBuffer(newLength, 0, length, false, newLength);
    std::memmove(mData->Characters() + length, text, added);
    mData->Characters()[newLength] = 0;
}

// Walks whole characters to find the byte count for Append: 2 characters of sizes 2 and 1 append 3
// bytes. It stops early at the end of `text`.
void JXStringC::UTF8_Append(const char* text, long characters) {
    if (text == nullptr || characters <= 0) {
        return;
    }
    const char* end = text;
    for (long i = 0; i < characters && *end != 0; ++i) {
        long character = 0;
        end = UTF8_ReadCharacter(end, &character);
    }
    Append(text, static_cast<unsigned long>(end - text));
}

// Counts bytes, so a cut can fall inside a UTF-8 character. Asking for the whole string or more
// shares the record.
JXStringC JXStringC::Left(long count) const {
    if (count <= 0) {
        return JXStringC();
    }
    if (count >= GetLength()) {
        return *this;
    }
    JXStringC result;
    result.AssignBytes(c_str(), static_cast<unsigned long>(count));
    return result;
}

JXStringC JXStringC::Mid(long start) const {
    if (start <= 0) {
        return *this;
    }
    if (start >= GetLength()) {
        return JXStringC();
    }
    JXStringC result;
    result.AssignBytes(c_str() + start, static_cast<unsigned long>(GetLength() - start));
    return result;
}

JXStringC JXStringC::Mid(long start, long count) const {
    if (start < 0) {
        // The part before the string uses up some of the count: Mid(-2, 5) becomes Mid(0, 3).
        count += start;
        start = 0;
    }
    const long length = GetLength();
    if (count <= 0 || start >= length) {
        return JXStringC();
    }
    if (count > length - start) {
        count = length - start;
    }
    if (start == 0 && count == length) {
        return *this;
    }
    JXStringC result;
    result.AssignBytes(c_str() + start, static_cast<unsigned long>(count));
    return result;
}

JXStringC JXStringC::UTF8_Mid(long start) const {
    if (start < 0) {
        start = 0;
    }
    const char* from = UTF8_GetBuffer(c_str(), start);
    if (from == nullptr) {
        return JXStringC();
    }
    return Mid(long(from - c_str()));
}

JXStringC JXStringC::UTF8_Mid(long start, long count) const {
    if (start < 0) {
        count -= start;
        start = 0;
    }
    if (count <= 0) {
        return JXStringC();
    }
    const char* from = UTF8_GetBuffer(c_str(), start);
    if (from == nullptr) {
        return JXStringC();
    }
    const char* to = UTF8_GetBuffer(from, count);
    if (to == nullptr) {
        // Fewer than `count` characters remain, so the result is everything from the start
        // position on.
        return Mid(long(from - c_str()));
    }
    return Mid(long(from - c_str()), long(to - from));
}

long JXStringC::Delete(long start, long count) {
    if (count <= 0 || start + count <= 0) {
        Clear();
        return 0;
    }
    const long length = GetLength();
    // The end counts from the start as given; only then does a negative
    // start count as 0.
    const long end = (start + count < length) ? start + count : length;
    if (start < 0) {
        start = 0;
    }
    if (start >= length) {
        return length;
    }
    const long newLength = length - (end - start);
    if (newLength == 0) {
        Clear();
        return 0;
    }
    // The bytes are moved in place below, so the record must belong to this handle alone. The
    // pointer is read afterwards because the record may have been replaced.
    MakeUnique();
    char* characters = mData->Characters();
    // The extra byte carries the terminator along. Deleting 2 bytes at 1 from "abcde" moves "de"
    // and its zero to offset 1, leaving "ade".
    std::memmove(characters + start, characters + end, size_t(length - end) + 1);
    mData->length = uint32_t(newLength);
    mData->hash = 0;
    return newLength;
}

void JXStringC::FoldBytes(char (*fold)(char)) {
    MakeUnique();
    if (IsEmpty()) {
        return;
    }
    for (char* p = mData->Characters(); *p != 0; ++p) {
        *p = fold(*p);
    }
    // With the hash at 0, GetTextFacts also answers 0, so facts worked out for the old letters are
    // no longer used.
    mData->hash = 0;
}

void JXStringC::MakeLower() {
    FoldBytes(FoldLower);
}

void JXStringC::UTF8_MakeLower() {
    // In the "C" locale only the ASCII letters have another case, and they
    // are one-byte characters, so the encoded size never changes.
    MakeLower();
}

void JXStringC::UTF8_MakeUpper() {
    FoldBytes(FoldUpper);
}

void JXStringC::TrimRight(const char* set) {
    if (set == nullptr || IsEmpty()) {
        return;
    }
    long length = GetLength();
    // The zero test is needed because strchr also finds the terminator of `set`, which would make
    // a zero byte count as a member.
    while (length > 0 && c_str()[length - 1] != 0 &&
           std::strchr(set, c_str()[length - 1]) != nullptr) {
        --length;
    }
    if (length == GetLength()) {
        return;
    }
    if (length == 0) {
        // Returns to the shared record so that IsEmpty() holds; a private record cut to length 0
        // would not count as empty.
        Clear();
        return;
    }
    ChangeBuffer(static_cast<unsigned long>(length), 0, static_cast<unsigned long>(length), true,
                 static_cast<unsigned long>(length));
}

bool JXStringC::EndWithRemove(const char* suffix) {
    const long suffixLength = suffix != nullptr ? long(std::strlen(suffix)) : 0;
    const long length = GetLength();
    if (suffixLength > length || std::strcmp(c_str() + (length - suffixLength), suffix) != 0) {
        return false;
    }
    // For "file.txt" and ".txt" the compare starts at byte 4 and 4 bytes are kept. The match is
    // case-sensitive.
    const long kept = length - suffixLength;
    if (kept == 0) {
        Clear();
    } else if (suffixLength != 0) {
        ChangeBuffer(static_cast<unsigned long>(kept), 0, static_cast<unsigned long>(kept), true,
                     static_cast<unsigned long>(kept));
    }
    return true;
}

void JXStringC::Format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vsFormat(format, arguments);
    va_end(arguments);
}

// Prints straight into the string's own buffer and tries again with more room until the output
// fits. Neither the format nor the arguments may point into this string, whose text is
// overwritten.
void JXStringC::vsFormat(const char* format, va_list arguments) {
    unsigned long room = 4 * std::strlen(format);
    if (room == 0) {
        room = 1;
    }
    for (;;) {
        ReserveSize(room);
        if (IsEmpty()) {
            return;
        }
        // vsnprintf uses up the list it is given, so each pass needs its own copy.
        va_list copy;
        va_copy(copy, arguments);
        const int written = std::vsnprintf(mData->Characters(), mData->capacity + 1, format, copy);
        va_end(copy);
        if (written < 0) {
            Clear();
            return;
        }
        // The C library reports the full length when the output was cut.
        if (static_cast<unsigned long>(written) <= mData->capacity) {
            mData->length = uint32_t(written);
            mData->hash = 0;
            return;
        }
        // At least doubles, or jumps to the reported length: "%s" starts with room for 8, and an
        // output of 20 bytes makes the second pass reserve 20, which fits.
        room = room * 2 > static_cast<unsigned long>(written) ? room * 2
                                                              : static_cast<unsigned long>(written);
    }
}

// Makes room for `size` bytes on an unshared record, without the spare eighth. It also cuts: a
// size of 2 turns "hello" into "he", while a larger size keeps the text.
void JXStringC::ReserveSize(unsigned long size) {
    const unsigned long length = mData->length;
    const unsigned long kept = size < length ? size : length;
    if (mData != EmptyRecord() && mData->referenceCount == 1 && size <= mData->capacity) {
        mData->length = uint32_t(kept);
        mData->Characters()[kept] = 0;
        mData->hash = 0;
        return;
    }
    if (mData == EmptyRecord() && size == 0) {
        return;
    }
    StringDataC* record = NewRecord(size);
    if (record == nullptr) {
        return;
    }
    std::memcpy(record->Characters(), mData->Characters(), kept);
    record->Characters()[kept] = 0;
    record->length = uint32_t(kept);
    DropRecord(mData);
    mData = record;
}

// A negative size acts as 0, which cuts the text to length 0.
void JXStringC::Reserve(long size) {
    ReserveSize(size > 0 ? static_cast<unsigned long>(size) : 0);
}

// The bytes need no terminator here, because AssignBytes takes a count and adds its own.
void JXStringC::UTF8_Initialize(long character) {
    char bytes[4];
    const long size = UTF8_SetCharacter(bytes, character);
    Clear();
    AssignBytes(bytes, static_cast<unsigned long>(size));
}

// Unlike UTF8_Initialize, this reuses the present record when it is unshared and large enough.
void JXStringC::UTF8_SetOneCharacter(long character) {
    const long size = UTF8_GetCharacterSize(character);
    ReserveSize(static_cast<unsigned long>(size));
    if (IsEmpty()) {
        return;
    }
    UTF8_SetCharacter(mData->Characters(), character);
    mData->Characters()[size] = 0;
    mData->length = uint32_t(size);
    mData->hash = 0;
}

uint16_t JXStringC::CalculateHashValue(const char* text) {
    // This is 32-bit FNV-1a: each byte is mixed in with xor before the multiplication by the
    // prime.
    uint32_t hash = 2166136261u;
    for (const char* p = text; p != nullptr && *p != 0; ++p) {
        // Each byte as a signed 8-bit value widened with its sign, whatever
        // the host's char signedness.
        int32_t value = static_cast<int8_t>(static_cast<unsigned char>(*p));
        if (value >= 'A' && value <= 'Z') {
            // Folding the ASCII capitals gives "Ab" and "aB" one hash, as EqualNoCaseHash needs
            // before it compares the text.
            value += 32;
        }
        hash = (hash ^ static_cast<uint32_t>(value)) * 16777619u;
    }
    const uint16_t result = static_cast<uint16_t>(hash & 0xFFFF);
    // A stored 0 means "not computed", so a real result of 0 is replaced by a fixed non-zero
    // value.
    return result == 0 ? 17767 : result;
}

uint16_t JXStringC::CalculateHashValue() {
    mData->hash = CalculateHashValue(c_str());
    // Facts kept with an earlier hash end here, as a new hash starts with none.
    mData->reserved = 0;
    return mData->hash;
}

long JXStringC::UTF8_GetCharacterSize(const char* p) {
    const unsigned char lead = static_cast<unsigned char>(*p);
    if (lead < 0x80) {
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        return 2;
    }
    if ((lead & 0xF0) == 0xE0) {
        return 3;
    }
    return 4;
}

long JXStringC::UTF8_GetCharacterSize(long character) {
    if (character < 0x80) {
        return 1;
    }
    if (character < 0x800) {
        return 2;
    }
    if (character < 0x10000) {
        return 3;
    }
    return 4;
}

// Returns the position after the character. `p` must not be at the terminator, which would be read
// as a one-byte character and stepped over; the walking loops test for it first. The bytes C3 A9
// give (0x03 << 6) | 0x29 = 0xE9.
const char* JXStringC::UTF8_ReadCharacter(const char* p, long* character) {
    const long size = UTF8_GetCharacterSize(p);
    const unsigned char lead = static_cast<unsigned char>(*p);
    long value = size == 1   ? lead
                 : size == 2 ? (lead & 0x1F)
                 : size == 3 ? (lead & 0x0F)
                             : (lead & 0x07);
    const char* next = p + 1;
    // A character cut short by the terminator ends there: the walk never
    // steps over a string's end.
    for (long i = 1; i < size && *next != 0; ++i, ++next) {
        value = (value << 6) | (static_cast<unsigned char>(*next) & 0x3F);
    }
    if (character != nullptr) {
        *character = value;
    }
    return next;
}

long JXStringC::UTF8_GetCharacter(const char* p) {
    long character = 0;
    UTF8_ReadCharacter(p, &character);
    return character;
}

// Writes 1 to 4 bytes without a terminator, so `p` needs room for the size returned. 0x20AC takes
// the three-byte case and becomes E2 82 AC.
long JXStringC::UTF8_SetCharacter(char* p, long character) {
    const long size = UTF8_GetCharacterSize(character);
    const unsigned long c = static_cast<unsigned long>(character);
    switch (size) {
        case 1:
            p[0] = char(c & 0xFF);
            break;
        case 2:
            p[0] = char(0xC0 | ((c >> 6) & 0x1F));
            p[1] = char(0x80 | (c & 0x3F));
            break;
        case 3:
            p[0] = char(0xE0 | ((c >> 12) & 0x0F));
            p[1] = char(0x80 | ((c >> 6) & 0x3F));
            p[2] = char(0x80 | (c & 0x3F));
            break;
        default:
            p[0] = char(0xF0 | ((c >> 18) & 0x07));
            p[1] = char(0x80 | ((c >> 12) & 0x3F));
            p[2] = char(0x80 | ((c >> 6) & 0x3F));
            p[3] = char(0x80 | (c & 0x3F));
            break;
    }
    return size;
}

// Null means the text ended before `count` characters. A count equal to the number of characters
// is still valid and returns the terminator's position.
const char* JXStringC::UTF8_GetBuffer(const char* p, long count) {
    for (long i = 0; i < count; ++i) {
        if (*p == 0) {
            return nullptr;
        }
        long character = 0;
        p = UTF8_ReadCharacter(p, &character);
    }
    return p;
}

long JXStringC::UTF8_GetSize(const char* p) {
    long count = 0;
    while (*p != 0) {
        long character = 0;
        p = UTF8_ReadCharacter(p, &character);
        ++count;
    }
    return count;
}

// A null or empty `text` makes the result share the record of `string` without copying it.
JXStringC operator+(const char* text, const JXStringC& string) {
    JXStringC result(text);
    result += string;
    return result;
}
