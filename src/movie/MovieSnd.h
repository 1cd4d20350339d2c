#pragma once

// The movie's names for the XA block decoder it shares with the legacy
// sound library.

#include "audio/legacy/xa/CJXXABLKDecf.h"
#include "audio/legacy/xa/XaBlock.h"

namespace qz::movie::Snd {

using CJXXABLKDecf = ::Snd::CJXXABLKDecf;
using MXAPACKETF = ::Snd::MXAPACKETF;
using ::Snd::decodexac;
using ::Snd::process_raw_block;
using ::Snd::xafilterf;
using ::Snd::xatablef;

}  // namespace qz::movie::Snd
