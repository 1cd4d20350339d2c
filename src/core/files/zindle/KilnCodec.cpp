#include "core/files/zindle/KilnCodec.h"

#include <cstdlib>
#include <cstring>

#include "core/files/zindle/ZindleEncoder.h"
#include "core/files/zindle/ZindleFormat.h"

namespace KilnCodec {

int32_t ZindleMaxBack = 16384;
int32_t ZindleHashSize = 7331;
int32_t ZindleQuick = 0;
int32_t* ZindleHashTable = nullptr;
int32_t* ZindleLinkTable = nullptr;

namespace {

void* HostAllocate(const char*, int size, int, int, int) {
    return std::malloc(static_cast<size_t>(size));
}
void HostFree(void* block) {
    std::free(block);
}

AllocateFunction gAllocate = &HostAllocate;
FreeFunction gFree = &HostFree;
FreeSizeFunction gFreeSize = &DefaultSizeFree;

using qz::core::codec::ZindleMatch;

// The codec library's match finder: hash chains over ZindleHashSize heads
// and a ZindleMaxBack window.
class ChainFinder {
public:
    ChainFinder(const uint8_t* data, int32_t* heads, int32_t* links)
        : mpData(data),
          mpHeads(heads),
          mpLinks(links),
          mMask(static_cast<uint32_t>(ZindleMaxBack - 1)),
          mHashSize(static_cast<uint32_t>(ZindleHashSize)) {
        for (uint32_t index = 0; index < mHashSize; ++index) {
            mpHeads[index] = -1;
        }
    }

    uint32_t MaxLength() const { return 1028; }

    ZindleMatch Find(size_t position, uint32_t maxLength) {
        ZindleMatch best;
        const size_t window = mMask;
        const int64_t limit = position > window ? static_cast<int64_t>(position - window) : 0;
        int64_t candidate = mpHeads[Hash(position)];
        while (candidate >= 0 && candidate >= limit) {
            if (qz::core::codec::ZindleConsider(mpData, position, static_cast<size_t>(candidate),
                                                maxLength, best)) {
                break;
            }
            candidate = mpLinks[static_cast<size_t>(candidate) & mMask];
        }
        return best;
    }

    void Insert(size_t position) {
        const uint32_t hash = Hash(position);
        mpLinks[position & mMask] = mpHeads[hash];
        mpHeads[hash] = static_cast<int32_t>(position);
    }

    void InsertMatch(size_t position, uint32_t length) {
        if (ZindleQuick != 0) {
            Insert(position);
            return;
        }
        for (uint32_t index = 0; index < length; ++index) {
            Insert(position + index);
        }
    }

private:
    uint32_t Hash(size_t position) const {
        const uint32_t b0 = mpData[position];
        const uint32_t b1 = mpData[position + 1];
        const uint32_t b2 = mpData[position + 2];
        return (((b1 ^ 0xAA) << 8) ^ ((b0 << 16) | (~b2 & 0xFF))) % mHashSize;
    }

    const uint8_t* mpData;
    int32_t* mpHeads;
    int32_t* mpLinks;
    uint32_t mMask;
    uint32_t mHashSize;
};

bool SettingsValid() {
    return ZindleMaxBack > 0 && (ZindleMaxBack & (ZindleMaxBack - 1)) == 0 &&
           ZindleMaxBack <= 131072 && ZindleHashSize > 0;
}

uint32_t Encode(const void* source, unsigned long size, void* destination, uint64_t capacity) {
    if (!SettingsValid() || (source == nullptr && size != 0) || size > 0xFFFFFFFFul) {
        return 0;
    }
    int32_t* heads = ZindleHashTable;
    int32_t* links = ZindleLinkTable;
    const int headBytes = ZindleHashSize * 4;
    const int linkBytes = ZindleMaxBack * 4;
    if (heads == nullptr) {
        heads = static_cast<int32_t*>(AllocateMem("Zindle hash table", headBytes, 4, 0, 0));
    }
    if (links == nullptr) {
        links = static_cast<int32_t*>(AllocateMem("Zindle link table", linkBytes, 4, 0, 0));
    }
    uint32_t result = 0;
    if (heads != nullptr && links != nullptr) {
        const auto* data = static_cast<const uint8_t*>(source);
        qz::core::codec::ZindleWriter writer(static_cast<uint8_t*>(destination),
                                             static_cast<size_t>(capacity));
        ChainFinder finder(data, heads, links);
        qz::core::codec::EncodeZindle(data, size, writer, finder);
        result = writer.Overflow() ? 0 : static_cast<uint32_t>(writer.Size());
    }
    if (heads != nullptr && heads != ZindleHashTable) {
        FreeMemSize(heads, headBytes);
    }
    if (links != nullptr && links != ZindleLinkTable) {
        FreeMemSize(links, linkBytes);
    }
    return result;
}

}  // namespace

void SetMemoryHooks(AllocateFunction allocate, FreeFunction free, FreeSizeFunction freeSize) {
    gAllocate = allocate != nullptr ? allocate : &HostAllocate;
    gFree = free != nullptr ? free : &HostFree;
    gFreeSize = freeSize != nullptr ? freeSize : &DefaultSizeFree;
}

void* AllocateMem(const char* name, int size, int alignment, int flags, int offset) {
    return gAllocate(name, size, alignment, flags, offset);
}

void FreeMem(void* block) {
    gFree(block);
}

void FreeMemSize(void* block, int size) {
    gFreeSize(block, size);
}

void DefaultSizeFree(void* block, int) {
    FreeMem(block);
}

Codec::Codec(const char* name, uint32_t id) : mName{}, mId(id) {
    std::strncpy(mName, name, sizeof mName - 1);
}

uint32_t Codec::GetDecompressedSize(const void* source, uint32_t available) {
    const auto* bytes = static_cast<const uint8_t*>(source);
    if (source == nullptr || available < 2 || bytes[1] != 0xFB || (bytes[0] & ~0x81u) != mId) {
        return 0;
    }
    qz::core::codec::ZindleHeader header;
    if (!qz::core::codec::ReadZindleHeader(source, available, header)) {
        return 0;
    }
    return header.decompressedSize;
}

Zindle::Zindle() : Codec("Zindle", 16) {}

uint32_t Zindle::Compress(const void* source, unsigned long size, void* destination) {
    return Encode(source, size, destination,
                  destination != nullptr ? GetMaxCompressedSize(size) : 0);
}

uint32_t Zindle::Decompress(const void* source, uint32_t sourceSize, void* destination,
                            uint32_t capacity) {
    if (source == nullptr) {
        return 0;
    }
    const auto result = qz::core::codec::DecodeZindle(source, sourceSize, destination, capacity);
    return result.status == qz::core::codec::ZindleStatus::kDone ? result.size : 0;
}

uint32_t Zindle::GetCompressedSize(const void* source, unsigned long size) {
    return Compress(source, size, nullptr);
}

uint64_t Zindle::GetMaxCompressedSize(uint64_t size) {
    // Header, every byte as a literal, one command per 112 literals, the end.
    return 6 + size + size / 112 + 2;
}

}  // namespace KilnCodec

KilnCodec::Zindle sZindleCodec;

uint32_t DecompressData(const void* source, uint32_t sourceSize, void* destination,
                        uint32_t capacity) {
    return sZindleCodec.Decompress(source, sourceSize, destination, capacity);
}

uint32_t DecompressSize(const void* source, uint32_t available) {
    return sZindleCodec.GetDecompressedSize(source, available);
}
