#include "core/files/zindle/ZindleInflate.h"

#include "core/files/zindle/ZindleFormat.h"

namespace qz::core::codec {

namespace {
constexpr uint32_t kLargeWindow = 131072;
constexpr uint32_t kSmallWindow = 16384;
constexpr const char* kWindowName = "qz::core::codec::ZindleInflate window";
}  // namespace

ZindleInflate::ZindleInflate(JX::Allocator::ICoreAllocator* allocator) : ICodec(allocator) {
    Init(0);
}

ZindleInflate::~ZindleInflate() {
    End();
}

void ZindleInflate::Init(unsigned int) {
    if (mInitialised != 0) {
        return;
    }
    ClearValues();
    mState = kHeader;
    mNextState = kHeader;
    mGatherRemaining = 2;
    mTotal = 0;
    mStepCount = 0;
    mBits = 0;
    mDecoded = 0;
    mWindowWrite = 0;
    mWindowSize = 0;
    mResult = kWorking;
    mInitialised = 1;
}

void ZindleInflate::End() {
    if (mpWindow != nullptr && mpAllocator != nullptr) {
        mpAllocator->Free(mpWindow, mWindowSize);
    }
    mpWindow = nullptr;
    mInitialised = 0;
}

unsigned int ZindleInflate::Exec(unsigned int) {
    if (mResult != kWorking) {
        return mResult;
    }
    mpInputCursor = mpInput;
    mpInputEnd = mpInput + mInputAvailable;
    mpOutputCursor = mpOutput;
    mpOutputEnd = mpOutput + mOutputAvailable;
    mResult = Decompress();
    const auto consumed = static_cast<uint32_t>(mpInputCursor - mpInput);
    const auto produced = static_cast<uint32_t>(mpOutputCursor - mpOutput);
    mpInput = mpInputCursor;
    mInputAvailable -= consumed;
    mpOutput = mpOutputCursor;
    mOutputAvailable -= produced;
    mOutputTotal += produced;
    return mResult;
}

bool ZindleInflate::Gather() {
    while (mGatherRemaining > 0) {
        if (mpInputCursor == mpInputEnd) {
            return false;
        }
        mBits = (mBits << 8) | *mpInputCursor++;
        --mGatherRemaining;
    }
    return true;
}

bool ZindleInflate::MakeRoom() {
    if (mDecoded < mWindowSize) {
        return true;
    }
    if (mpOutputCursor == mpOutputEnd) {
        return false;
    }
    *mpOutputCursor++ = mpWindow[mWindowWrite];
    return true;
}

void ZindleInflate::Store(uint8_t byte) {
    mpWindow[mWindowWrite] = byte;
    if (++mWindowWrite == mWindowSize) {
        mWindowWrite = 0;
    }
    ++mDecoded;
}

// A whole stream already in the input, with room for all of its output,
// decodes in one pass. When the input turns out to end inside the stream (or
// anything else is wrong) the state machine takes over from the start and
// decides.
bool ZindleInflate::TryWholeStream() {
    const auto available = static_cast<size_t>(mpInputEnd - mpInputCursor);
    ZindleHeader header;
    if (available < 6 || !ReadZindleHeader(mpInputCursor, available, header) ||
        header.decompressedSize > static_cast<size_t>(mpOutputEnd - mpOutputCursor)) {
        return false;
    }
    const ZindleDecodeResult result =
        DecodeZindle(mpInputCursor, available, mpOutputCursor, header.decompressedSize);
    if (result.status != ZindleStatus::kDone) {
        return false;
    }
    mpInputCursor += result.consumed;
    mpOutputCursor += result.size;
    mTotal = result.size;
    mDecoded = result.size;
    return true;
}

uint32_t ZindleInflate::StartCopy(uint32_t distance, uint32_t count) {
    if (distance > mDecoded || distance > mWindowSize || count > mTotal - mDecoded) {
        return kBadStream;
    }
    mCopySource =
        mWindowWrite >= distance ? mWindowWrite - distance : mWindowWrite + mWindowSize - distance;
    mStepCount = count;
    mState = kCopy;
    return kWorking;
}

uint32_t ZindleInflate::Decompress() {
    for (;;) {
        switch (mState) {
            case kHeader: {
                if (mGatherRemaining == 2 && TryWholeStream()) {
                    return kFinished;
                }
                if (!Gather()) {
                    return kWorking;
                }
                const uint32_t flags = mBits & 0xFFFF;
                if ((flags & kZindleMagicMask) != kZindleMagic) {
                    return kBadStream;
                }
                const uint32_t width = (flags & kZindleWideSizes) != 0 ? 4 : 3;
                mSizeMask = width == 4 ? 0xFFFFFFFFu : 0xFFFFFFu;
                // With the compressed size first, both fields are gathered and
                // the mask keeps the second.
                mGatherRemaining = (flags & kZindleCompressedSize) != 0 ? width * 2 : width;
                mWindowSize = (flags & kZindleSmallWindow) != 0 ? kSmallWindow : kLargeWindow;
                mpWindow = mpAllocator != nullptr ? static_cast<uint8_t*>(mpAllocator->Alloc(
                                                        mWindowSize, kWindowName, 0, 4, 0))
                                                  : nullptr;
                if (mpWindow == nullptr) {
                    mWindowSize = 0;
                    return kBadStream;
                }
                mWindowWrite = 0;
                mBits = 0;
                mState = kSizeField;
                break;
            }
            case kSizeField:
                if (!Gather()) {
                    return kWorking;
                }
                mTotal = mBits & mSizeMask;
                mState = kCommand;
                break;
            case kCommand:
                if (mDecoded == mTotal) {
                    mState = kFinish;
                    break;
                }
                if (mpInputCursor == mpInputEnd) {
                    return kWorking;
                }
                mBits = *mpInputCursor++;
                mState = kDispatch;
                break;
            case kDispatch: {
                const uint32_t b0 = mBits;
                if (b0 < 0x80) {
                    mGatherRemaining = 1;
                    mState = kShortCommand;
                } else if (b0 < 0xC0) {
                    mGatherRemaining = 2;
                    mState = kMediumCommand;
                } else if (b0 < 0xE0) {
                    mGatherRemaining = 3;
                    mState = kLongCommand;
                } else {
                    uint32_t count = ((b0 & 0x1F) << 2) + 4;
                    const bool end = count > kZindleMaxLiteralRun;
                    if (end) {
                        count = b0 & 3;
                    }
                    // An end command must complete the declared size exactly.
                    if (count > mTotal - mDecoded || (end && count != mTotal - mDecoded)) {
                        return kBadStream;
                    }
                    mStepCount = count;
                    mNextState = kCommand;
                    mState = kLiterals;
                }
                break;
            }
            case kShortCommand:
            case kMediumCommand:
            case kLongCommand: {
                if (!Gather()) {
                    return kWorking;
                }
                uint32_t literals = 0;
                if (mState == kShortCommand) {
                    literals = (mBits >> 8) & 3;
                    mNextState = kShortCopy;
                } else if (mState == kMediumCommand) {
                    literals = (mBits >> 8) >> 6 & 3;
                    mNextState = kMediumCopy;
                } else {
                    literals = (mBits >> 24) & 3;
                    mNextState = kLongCopy;
                }
                if (literals > mTotal - mDecoded) {
                    return kBadStream;
                }
                mStepCount = literals;
                mState = literals != 0 ? kLiterals : mNextState;
                break;
            }
            case kShortCopy: {
                const uint32_t b0 = (mBits >> 8) & 0xFF;
                const uint32_t b1 = mBits & 0xFF;
                if (StartCopy(((b0 & 0x60) << 3) + b1 + 1, ((b0 >> 2) & 7) + 3) != kWorking) {
                    return kBadStream;
                }
                break;
            }
            case kMediumCopy: {
                const uint32_t b0 = (mBits >> 16) & 0xFF;
                const uint32_t b1 = (mBits >> 8) & 0xFF;
                const uint32_t b2 = mBits & 0xFF;
                if (StartCopy(((b1 & 0x3F) << 8) + b2 + 1, (b0 & 0x3F) + 4) != kWorking) {
                    return kBadStream;
                }
                break;
            }
            case kLongCopy: {
                const uint32_t b0 = (mBits >> 24) & 0xFF;
                const uint32_t b1 = (mBits >> 16) & 0xFF;
                const uint32_t b2 = (mBits >> 8) & 0xFF;
                const uint32_t b3 = mBits & 0xFF;
                if (StartCopy(((b0 & 0x10) << 12) + (b1 << 8) + b2 + 1,
                              ((b0 & 0x0C) << 6) + b3 + 5) != kWorking) {
                    return kBadStream;
                }
                break;
            }
            case kLiterals:
                while (mStepCount > 0) {
                    if (mpInputCursor == mpInputEnd || !MakeRoom()) {
                        return kWorking;
                    }
                    Store(*mpInputCursor++);
                    --mStepCount;
                }
                mState = mNextState;
                break;
            case kCopy:
                while (mStepCount > 0) {
                    if (!MakeRoom()) {
                        return kWorking;
                    }
                    const uint8_t byte = mpWindow[mCopySource];
                    if (++mCopySource == mWindowSize) {
                        mCopySource = 0;
                    }
                    Store(byte);
                    --mStepCount;
                }
                mState = kCommand;
                break;
            case kFinish:
                mCopySource = mDecoded < mWindowSize ? 0 : mWindowWrite;
                mStepCount = static_cast<uint32_t>(mDecoded < mWindowSize ? mDecoded : mWindowSize);
                mState = kFlush;
                break;
            case kFlush:
                while (mStepCount > 0) {
                    if (mpOutputCursor == mpOutputEnd) {
                        return kWorking;
                    }
                    *mpOutputCursor++ = mpWindow[mCopySource];
                    if (++mCopySource == mWindowSize) {
                        mCopySource = 0;
                    }
                    --mStepCount;
                }
                return kFinished;
            default:
                return kBadStream;
        }
    }
}

}  // namespace qz::core::codec
