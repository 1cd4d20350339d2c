#include "core/files/zindle/ZindleDeflate.h"

#include <cstring>

#include "core/files/zindle/ZindleEncoder.h"

namespace qz::core::codec {

const ZindleLevel gQMapTable[kZindleLevelCount] = {
    {0, 0},    {3, 1023},  {3, 16383}, {1, 1023},  {1, 2047},
    {1, 4095}, {0, 16383}, {0, 32767}, {0, 65535}, {0, 131071},
};

namespace {

constexpr uint32_t kHeadCount = 16384;
constexpr const char* kWorkAreaName = "qz::core::codec::ZindleDeflate work area";

unsigned int ClampLevel(unsigned int level) {
    return level < kZindleLevelCount ? level : kZindleLevelCount - 1;
}

// The level table's match finder: 16,384 heads hashed from three bytes, 0
// marking an empty head (so position 0 is never a candidate).
class LevelFinder {
public:
    LevelFinder(const uint8_t* data, const ZindleLevel& level, uint32_t* heads, uint32_t* links)
        : mpData(data), mLevel(level), mpHeads(heads), mpLinks(links) {
        std::memset(heads, 0, kHeadCount * sizeof(uint32_t));
    }

    uint32_t MaxLength() const { return mLevel.mode == 3 ? 67 : 1028; }

    ZindleMatch Find(size_t position, uint32_t maxLength) {
        ZindleMatch best;
        const size_t window = mLevel.windowMask;
        const size_t limit = position > window + 1 ? position - window : 1;
        size_t candidate = mpHeads[Hash(position)];
        while (candidate != 0 && candidate >= limit && candidate < position) {
            if (ZindleConsider(mpData, position, candidate, maxLength, best)) {
                break;
            }
            candidate = mpLinks[candidate & mLevel.windowMask];
        }
        return best;
    }

    void Insert(size_t position) {
        const uint32_t hash = Hash(position);
        mpLinks[position & mLevel.windowMask] = mpHeads[hash];
        mpHeads[hash] = static_cast<uint32_t>(position);
    }

    void InsertMatch(size_t position, uint32_t length) {
        if (mLevel.mode == 3) {
            mpHeads[Hash(position)] = static_cast<uint32_t>(position);
            mpLinks[position & mLevel.windowMask] = 0;
            return;
        }
        if (mLevel.mode == 1) {
            Insert(position);
            return;
        }
        for (uint32_t index = 0; index < length; ++index) {
            Insert(position + index);
        }
    }

private:
    uint32_t Hash(size_t position) const {
        return (mpData[position] * 1089u + mpData[position + 1] * 33u + mpData[position + 2]) &
               0x3FFF;
    }

    const uint8_t* mpData;
    ZindleLevel mLevel;
    uint32_t* mpHeads;
    uint32_t* mpLinks;
};

}  // namespace

ZindleDeflate::ZindleDeflate(JX::Allocator::ICoreAllocator* allocator, unsigned int level)
    : ICodec(allocator) {
    Init(level);
}

ZindleDeflate::~ZindleDeflate() {
    End();
}

void ZindleDeflate::Init(unsigned int level) {
    if (mInitialised != 0) {
        return;
    }
    ClearValues();
    mParameter = ClampLevel(level);
    mResult = kWorking;
    mInitialised = 1;
}

void ZindleDeflate::End() {
    mInitialised = 0;
}

uint32_t ZindleDeflate::WorkAreaSize(unsigned int level) {
    return kHeadCount * 4 + 4 * (gQMapTable[ClampLevel(level)].windowMask + 1);
}

uint32_t ZindleDeflate::Encode(void* workArea) {
    const ZindleLevel& level = gQMapTable[ClampLevel(mParameter)];
    auto* heads = static_cast<uint32_t*>(workArea);
    uint32_t* links = heads + kHeadCount;
    ZindleWriter writer(mpOutput, mOutputAvailable);
    LevelFinder finder(mpInput, level, heads, links);
    EncodeZindle(mpInput, mInputAvailable, writer, finder);
    if (writer.Overflow()) {
        return kFailed;
    }
    const auto written = static_cast<uint32_t>(writer.Size());
    mpOutput += written;
    mOutputAvailable -= written;
    mOutputTotal += written;
    mpInput += mInputAvailable;
    mInputAvailable = 0;
    return kFinished;
}

unsigned int ZindleDeflate::Exec(unsigned int) {
    if (mResult != kWorking) {
        return mResult;
    }
    const uint32_t size = WorkAreaSize(mParameter);
    void* workArea =
        mpAllocator != nullptr ? mpAllocator->Alloc(size, kWorkAreaName, 0, 4, 0) : nullptr;
    if (workArea == nullptr) {
        mResult = kFailed;
        return mResult;
    }
    mResult = Encode(workArea);
    mpAllocator->Free(workArea, size);
    return mResult;
}

void ZindleDeflate::Compress(unsigned long codec, unsigned long workArea, unsigned long,
                             unsigned long) {
    auto* self = reinterpret_cast<ZindleDeflate*>(codec);
    if (self == nullptr || workArea == 0 || self->mResult != kWorking) {
        return;
    }
    self->mResult = self->Encode(reinterpret_cast<void*>(workArea));
}

}  // namespace qz::core::codec
