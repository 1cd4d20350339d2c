#pragma once

// The linear PCM codecs: interleaved integer or float frames into planar
// floats, written straight into the caller's buffer.

#include "audio/engine/Decoder.h"

namespace qz::audio::core {

// "P6B0": signed 16-bit, most significant byte first, x 1/32768. The only
// PCM codec that honours a request's start sample.
class Pcm16BigDec {
public:
    static DecoderDesc* GetDecoderDesc();
};

// "P6L0": signed 16-bit, least significant byte first, x 1/32767.
class Pcm16LittleDec {
public:
    static DecoderDesc* GetDecoderDesc();
};

// "P2B0" and "P2L0": signed 24-bit, x 2^-31 of the value in the top bytes.
class Pcm24BigDec {
public:
    static DecoderDesc* GetDecoderDesc();
};
class Pcm24LittleDec {
public:
    static DecoderDesc* GetDecoderDesc();
};

// "P8S0": signed 8-bit; "P8U0": unsigned 8-bit with 128 as silence; x 1/128.
class Pcm8SignedDec {
public:
    static DecoderDesc* GetDecoderDesc();
};
class Pcm8UnsignedDec {
public:
    static DecoderDesc* GetDecoderDesc();
};

// "PFN0": host-native floats copied unchanged (run-time packets only; never
// stored on disc, where the byte order would matter).
class PcmFloatNativeDec {
public:
    static DecoderDesc* GetDecoderDesc();
};

}  // namespace qz::audio::core
