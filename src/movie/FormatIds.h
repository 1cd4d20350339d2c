#pragma once

// The four-character format ids by which the containers describe their
// streams, each the big-endian value of its characters. Every unit that
// includes this header holds the same values at compile time.

#include <cstdint>

#include "core/files/ByteOrder.h"

namespace qz::movie {

inline constexpr uint32_t AUDIO_FORMAT_GUID_MSIMAADPCM = JX::Endian::make_id32('M', 'S', 'A', 'D');
inline constexpr uint32_t AUDIO_FORMAT_GUID_FLVIMAADPCM = JX::Endian::make_id32('F', 'L', 'A', 'D');
inline constexpr uint32_t AUDIO_FORMAT_GUID_PCM = JX::Endian::make_id32('P', 'C', 'M', ' ');
inline constexpr uint32_t AUDIO_FORMAT_GUID_JXXA_BLK = JX::Endian::make_id32('J', 'X', 'X', 'A');
inline constexpr uint32_t AUDIO_FORMAT_GUID_JXLAYER3 = JX::Endian::make_id32('J', 'X', 'L', '3');
inline constexpr uint32_t AUDIO_FORMAT_GUID_UNKNOWNFORMAT =
    JX::Endian::make_id32('A', '?', '?', '?');
inline constexpr uint32_t VIDEO_FORMAT_GUID_MJPG = JX::Endian::make_id32('M', 'J', 'P', 'G');
inline constexpr uint32_t VIDEO_FORMAT_GUID_MPEG = JX::Endian::make_id32('M', 'P', 'E', 'G');
inline constexpr uint32_t VIDEO_FORMAT_GUID_VP6 = JX::Endian::make_id32('V', 'P', '6', '0');
inline constexpr uint32_t VIDEO_FORMAT_GUID_UNKNOWNFORMAT =
    JX::Endian::make_id32('V', '?', '?', '?');

}  // namespace qz::movie
