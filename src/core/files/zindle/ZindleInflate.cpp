#include "core/files/zindle/ZindleInflate.h"

#include <cstring>

#include "core/files/zindle/ZindleCopy.h"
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
    mpOutputStart = mpOutput;
    mpOutputEnd = mpOutput + mOutputAvailable;
    mResult = Decompress();
    KeepHistory();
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

// The bytes decoded straight into the caller's output in this call join the
// window once, at its end, so later calls can copy from them.
void ZindleInflate::KeepHistory() {
    if (mpWindow == nullptr || mWindowSize == 0) {
        return;
    }
    size_t count = static_cast<size_t>(mpOutputCursor - mpOutputStart);
    const uint8_t* from = mpOutputStart;
    if (count >= mWindowSize) {
        from += count - mWindowSize;
        count = mWindowSize;
    }
    const size_t first = count < mWindowSize - mWindowWrite ? count : mWindowSize - mWindowWrite;
    std::memcpy(mpWindow + mWindowWrite, from, first);
    std::memcpy(mpWindow, from + first, count - first);
    mWindowWrite = static_cast<uint32_t>((mWindowWrite + count) % mWindowSize);
    mpOutputStart = mpOutputCursor;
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
    mpOutputStart = mpOutputCursor;  // no later call needs the history
    mTotal = result.size;
    mDecoded = result.size;
    return true;
}

uint32_t ZindleInflate::StartCopy(uint32_t distance, uint32_t count) {
    if (distance > mDecoded || distance > mWindowSize || count > mTotal - mDecoded) {
        return kBadStream;
    }
    mCopyDistance = distance;
    mStepCount = count;
    mState = kCopy;
    return kWorking;
}

// Moves as much of the pending literal run as the input and output allow.
bool ZindleInflate::RunLiterals() {
    const auto input = static_cast<size_t>(mpInputEnd - mpInputCursor);
    const auto room = static_cast<size_t>(mpOutputEnd - mpOutputCursor);
    size_t count = mStepCount;
    count = count < input ? count : input;
    count = count < room ? count : room;
    std::memcpy(mpOutputCursor, mpInputCursor, count);
    mpInputCursor += count;
    mpOutputCursor += count;
    mDecoded += count;
    mStepCount -= static_cast<uint32_t>(count);
    return mStepCount == 0;
}

// Moves as much of the pending copy as the output allows. Its source lies in
// the window for bytes decoded before this call and in the output for bytes
// decoded during it.
bool ZindleInflate::RunCopy() {
    const auto room = static_cast<size_t>(mpOutputEnd - mpOutputCursor);
    const size_t count = mStepCount < room ? mStepCount : room;
    const size_t distance = mCopyDistance;
    const auto inCall = static_cast<size_t>(mpOutputCursor - mpOutputStart);
    size_t done = 0;
    if (distance > inCall) {
        // From the window: the span from `back` bytes before this call's
        // first byte, in at most two pieces across the wrap.
        const size_t back = distance - inCall;
        size_t from =
            mWindowWrite >= back ? mWindowWrite - back : mWindowWrite + mWindowSize - back;
        done = back < count ? back : count;
        const size_t first = done < mWindowSize - from ? done : mWindowSize - from;
        std::memcpy(mpOutputCursor, mpWindow + from, first);
        std::memcpy(mpOutputCursor + first, mpWindow, done - first);
    }
    // The rest comes from this call's output, possibly overlapping itself.
    // Wide moves may run past it only into output this stream still fills.
    const size_t rest = count - done;
    const uint64_t left = mTotal - mDecoded;
    const size_t fillable = left < room ? static_cast<size_t>(left) : room;
    if (fillable - count >= kZindleSlack) {
        CopyBackWide(mpOutputCursor + done, distance, rest);
    } else {
        CopyBackExact(mpOutputCursor + done, distance, rest);
    }
    mpOutputCursor += count;
    mDecoded += count;
    mStepCount -= static_cast<uint32_t>(count);
    return mStepCount == 0;
}

// Decodes whole commands in a tight loop while the input holds the longest
// command and the output (and the declared size) has room for the most one
// command gives, so that no command stops half way. It leaves the end
// command, and whatever comes near the end of either buffer, to the state
// machine.
uint32_t ZindleInflate::RunWholeCommands() {
    constexpr size_t kMostInput = 4 + kZindleMaxLiteralRun + kZindleSlack;
    constexpr size_t kMostOutput = kZindleMaxLiteralRun + kZindleMaxCopy + kZindleSlack;
    for (;;) {
        const auto input = static_cast<size_t>(mpInputEnd - mpInputCursor);
        const auto room = static_cast<size_t>(mpOutputEnd - mpOutputCursor);
        if (input < kMostInput || room < kMostOutput || mTotal - mDecoded < kMostOutput) {
            return kWorking;
        }
        const uint8_t* in = mpInputCursor;
        const uint32_t b0 = in[0];
        size_t literals = 0;
        size_t distance = 0;
        size_t count = 0;
        if (b0 < 0x80) {
            literals = b0 & 3;
            distance = ((b0 & 0x60) << 3) + in[1] + 1;
            count = ((b0 >> 2) & 7) + 3;
            mpInputCursor += 2;
        } else if (b0 < 0xC0) {
            literals = in[1] >> 6;
            distance = ((in[1] & 0x3F) << 8) + in[2] + 1;
            count = (b0 & 0x3F) + 4;
            mpInputCursor += 3;
        } else if (b0 < 0xE0) {
            literals = b0 & 3;
            distance = ((b0 & 0x10) << 12) + (in[1] << 8) + in[2] + 1;
            count = ((b0 & 0x0C) << 6) + in[3] + 5;
            mpInputCursor += 4;
        } else if (b0 < 0xFC) {
            literals = ((b0 & 0x1F) + 1) * 4;
            mpInputCursor += 1;
        } else {
            return kWorking;
        }
        if (literals <= kZindleSlack) {
            Copy16(mpOutputCursor, mpInputCursor);
        } else {
            std::memcpy(mpOutputCursor, mpInputCursor, literals);
        }
        mpInputCursor += literals;
        mpOutputCursor += literals;
        mDecoded += literals;
        if (count == 0) {
            continue;
        }
        if (distance > mDecoded || distance > mWindowSize) {
            return kBadStream;
        }
        if (distance <= static_cast<size_t>(mpOutputCursor - mpOutputStart)) {
            CopyBackWide(mpOutputCursor, distance, count);
            mpOutputCursor += count;
            mDecoded += count;
        } else {
            // Reaching back before this call: through the window.
            mCopyDistance = static_cast<uint32_t>(distance);
            mStepCount = static_cast<uint32_t>(count);
            RunCopy();
        }
    }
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
                if (RunWholeCommands() != kWorking) {
                    return kBadStream;
                }
                if (mDecoded == mTotal) {
                    return kFinished;
                }
                if (mpInputCursor == mpInputEnd) {
                    return kWorking;
                }
                if (mpInputEnd - mpInputCursor >= 4) {
                    // The whole command is here: its bytes are read in one go
                    // instead of gathered one at a time.
                    const uint32_t b0 = mpInputCursor[0];
                    if (b0 < 0xE0) {
                        const uint32_t length = b0 < 0x80 ? 2 : (b0 < 0xC0 ? 3 : 4);
                        mBits = 0;
                        for (uint32_t index = 0; index < length; ++index) {
                            mBits = (mBits << 8) | mpInputCursor[index];
                        }
                        mpInputCursor += length;
                        mGatherRemaining = 0;
                        mState = length == 2 ? kShortCommand
                                             : (length == 3 ? kMediumCommand : kLongCommand);
                        break;
                    }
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
                if (!RunLiterals()) {
                    return kWorking;
                }
                mState = mNextState;
                break;
            case kCopy:
                if (!RunCopy()) {
                    return kWorking;
                }
                mState = kCommand;
                break;
            default:
                return kBadStream;
        }
    }
}

}  // namespace qz::core::codec
