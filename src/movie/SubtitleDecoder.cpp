/*
 * Turns subtitle chunks from the stream tap into the single record the renderer reads. Decode
 * first tests the held subtitle against the frame and takes a new chunk only when that one does
 * not apply; DecodePayload then parses the chunk into the record. The texts are kept in the
 * decoder's own two buffers and the record only points at them, so each parsed chunk overwrites
 * the text of the one before. Until a tap is set, no chunk can be fetched.
 */
#include "movie/SubtitleDecoder.h"

#include <cstdio>

#include "core/files/stream/Stream.h"
#include "movie/RIFFUtils.h"

namespace qz::movie {

using RIFFUtils::Little16;
using RIFFUtils::Little32;

namespace {

// The end frame is exclusive and a negative end means the subtitle has no end: 10 to 20 applies to
// frames 10 through 19, 10 to -1 to every frame from 10 on.
bool Applies(const SubtitleRenderable& subtitle, int32_t frame) {
    return subtitle.mStartFrame <= frame && (subtitle.mEndFrame > frame || subtitle.mEndFrame < 0);
}

// Codes other than 'C' and 'R' fall back to the left edge.
SUBTITLE_JUSTIFICATION Horizontal(uint8_t code) {
    switch (code) {
        case 'C':
            return SUBTITLE_JUSTIFICATION_CENTER;
        case 'R':
            return SUBTITLE_JUSTIFICATION_RIGHT;
        default:
            return SUBTITLE_JUSTIFICATION_LEFT;
    }
}

// Codes other than 'T' and 'B' fall back to the centre.
SUBTITLE_JUSTIFICATION Vertical(uint8_t code) {
    switch (code) {
        case 'T':
            return SUBTITLE_JUSTIFICATION_TOP;
        case 'B':
            return SUBTITLE_JUSTIFICATION_BOTTOM;
        default:
            return SUBTITLE_JUSTIFICATION_CENTER;
    }
}

}  // namespace

uint32_t Unicode2Ascii(char* narrow, uint32_t capacity, const char16_t* wide) {
    if (capacity == 0) {
        return 0;
    }
    uint32_t written = 0;
    for (uint32_t i = 0; wide[i] != 0; ++i) {
        const char16_t unit = wide[i];
        // Looking one unit ahead stays inside the text, since the current unit is not the
        // terminator. A literal backslash before 'x' is escaped too, so it cannot be mistaken for
        // the start of an escape.
        const bool escape = unit >= 256 || (unit == u'\\' && wide[i + 1] == u'x');
        const uint32_t length = escape ? 6 : 1;
        // Room for the unit and the terminator, or the text ends here.
        if (written + length + 1 > capacity) {
            break;
        }
        if (escape) {
            // A 16-bit unit gives exactly four hex digits, so U+0107 becomes the six characters
            // \x0107 and the terminator still fits.
            char buffer[8];
            std::snprintf(buffer, sizeof(buffer), "\\x%04x", static_cast<unsigned int>(unit));
            for (uint32_t k = 0; k < 6; ++k) {
                narrow[written + k] = buffer[k];
            }
        } else {
            narrow[written] = static_cast<char>(static_cast<unsigned char>(unit));
        }
        written += length;
    }
    narrow[written] = '\0';
    return written;
}

bool SubtitleDecoder::Init(JX::Allocator::ICoreAllocator* allocator) {
    mpAllocator = allocator;
    return true;
}

void SubtitleDecoder::Shutdown() {}

void SubtitleDecoder::SetStreamTapHandle(qz::core::filesys::Stream* tap) {
    mpTap = tap;
}

void SubtitleDecoder::Decode(int32_t frameNumber, SubtitleRenderable* subtitle) {
    if (subtitle->mpWideText != nullptr && subtitle->mTextSize > 0) {
        if (Applies(*subtitle, frameNumber)) {
            subtitle->mVisible = 1;
            return;
        }
        subtitle->mVisible = 0;
    }
    if (mpTap == nullptr) {
        return;
    }
    // A chunk too short for its header is given back and the next one tried.
    while (qz::core::filesys::Stream::ChunkInfo* chunk = mpTap->GetChunk()) {
        const bool decoded = DecodePayload(chunk->mpData, chunk->mSize, frameNumber, subtitle);
        // The text and fields have been copied out by now, so the record keeps nothing that points
        // into the chunk.
        mpTap->ReleaseChunk(chunk);
        if (decoded) {
            return;
        }
    }
}

bool SubtitleDecoder::DecodePayload(const uint8_t* payload, uint32_t size, int32_t frameNumber,
                                    SubtitleRenderable* subtitle) {
    if (payload == nullptr || size < kSubtitleHeaderSize) {
        return false;
    }
    // An odd last byte is dropped: a payload of 37 bytes has 5 after the header and gives 2 units.
    const uint32_t units = (size - kSubtitleHeaderSize) / 2;
    const uint8_t* text = payload + kSubtitleHeaderSize;
    uint32_t written = 0;
    for (uint32_t i = 0; i < units && written < kSubtitleWideUnits - 1; ++i) {
        const char16_t unit = Little16(text + 2 * i);
        // A backslash and an 'n' fold into one newline unit, but only when the 'n' is still inside
        // the payload.
        if (unit == u'\\' && i + 1 < units && Little16(text + 2 * (i + 1)) == u'n') {
            mWideText[written++] = u'\n';
            ++i;
        } else {
            mWideText[written++] = unit;
        }
    }
    mWideText[written] = 0;
    uint32_t textSize = (written + 1) * 2;
    if (textSize > kSubtitleWideUnits) {
        textSize = kSubtitleWideUnits;
    }
    Unicode2Ascii(mNarrowText, kSubtitleNarrowBytes, mWideText);

    subtitle->mStartFrame = static_cast<int32_t>(Little32(payload));
    subtitle->mEndFrame = static_cast<int32_t>(Little32(payload + 4));
    // Applies reads the range from the record, so both frames must be stored before this test.
    subtitle->mVisible = Applies(*subtitle, frameNumber) ? 1 : 0;
    subtitle->mUser0 = Little32(payload + 8);
    subtitle->mUser1 = Little32(payload + 12);
    for (int i = 0; i < 4; ++i) {
        subtitle->mColour[i] = payload[24 + i];
    }
    subtitle->mpNarrowText = mNarrowText;
    subtitle->mpWideText = mWideText;
    subtitle->mTextSize = textSize;
    subtitle->mPositionX = static_cast<float>(Little32(payload + 16));
    subtitle->mPositionY = static_cast<float>(Little32(payload + 20));
    subtitle->mXJustification = Horizontal(payload[28]);
    subtitle->mYJustification = Vertical(payload[29]);
    return true;
}

}  // namespace qz::movie
