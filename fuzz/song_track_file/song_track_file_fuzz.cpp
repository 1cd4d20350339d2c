// Song descriptors and song lists from outside: the bytes as a "track.inf"
// (both descriptor kinds, every beat and phoneme query across its range)
// and as a "tracklist.txt" section walk. Nothing may be read past the text
// or its one spare byte.

#include <cstdint>
#include <vector>

#include "audio/game/FileParser.h"
#include "audio/game/cSoundtrackData.h"
#include "engine_worker.h"

namespace {

void Exercise(const uint8_t* data, size_t size) {
    // Exact size plus the parser's spare byte, so any overrun is caught.
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    Audio::cSoundtrackData* track =
        Audio::cSoundtrackData::Create(text.data(), static_cast<int>(size));
    if (track != nullptr) {
        const int32_t beats = track->getNumBeats();
        for (int32_t beat = -1; beat <= 4 && beat <= beats; ++beat) {
            (void)track->getBeatLength(beat);
            (void)track->BeatNumberToMs(beat);
        }
        for (uint32_t ms : {0u, 1u, 500u, 100000u, 0xFFFFFFFFu, 250u}) {
            (void)track->getBeatNumber(ms);
        }
        (void)track->getTrackLength();
        if (const Audio::cPhonemeData* phonemes = track->GetPhonemeData()) {
            (void)phonemes->Entries()[phonemes->Count() - 1].mCode;
        }
        delete track;
    }
    std::vector<char> list(data, data + size);
    list.push_back('\0');
    Audio::FileParser parser(true, list.data(), static_cast<int>(size));
    if (parser.FindSection("TRACKS")) {
        for (int i = 0; i < 200 && !parser.IsEOF(); ++i) {
            parser.GetName();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) {
        return 0;
    }
    static auto* worker = new fuzzsupport::EngineWorker(&Exercise);
    worker->Run(data, size);
    return 0;
}
