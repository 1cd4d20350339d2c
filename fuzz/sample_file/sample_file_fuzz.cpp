// Sample files come from the disc: any bytes given to the header reader, the
// seek-table parser and the chunk parsers must fail cleanly, and a memory
// sample the load check accepts must play through SndPlayer1 and decode
// through every codec without reading outside itself. Every input runs on
// one machine booted for the whole run.

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "audio/engine/Decoder.h"
#include "audio/engine/Mixer.h"
#include "audio/engine/PcmDecoders.h"
#include "audio/engine/PlugInConfig.h"
#include "audio/engine/SampleHeader.h"
#include "audio/engine/SeekTableParser.h"
#include "audio/engine/SndPlayer1.h"
#include "audio/engine/System.h"
#include "audio/engine/Voice.h"
#include "audio/engine/XasDec.h"
#include "engine_worker.h"
#include "host_allocator.h"
#include "player_pull.h"

namespace {

using namespace qz::audio::core;

DecoderDesc* AllCodecs(int index) {
    using Accessor = DecoderDesc* (*)();
    static constexpr Accessor kCodecs[] = {
        &Pcm16BigDec::GetDecoderDesc,       &Pcm16LittleDec::GetDecoderDesc,
        &Pcm24BigDec::GetDecoderDesc,       &Pcm24LittleDec::GetDecoderDesc,
        &Pcm8SignedDec::GetDecoderDesc,     &Pcm8UnsignedDec::GetDecoderDesc,
        &PcmFloatNativeDec::GetDecoderDesc, &XasDec::GetDecoderDesc,
        &Xas1Dec::GetDecoderDesc,
    };
    return kCodecs[index]();
}

// Every data chunk of the sample through every codec, as one request each.
void DecodeChunks(System* system, const uint8_t* data, size_t size, const SampleHeader& header) {
    std::vector<float> planes(static_cast<size_t>(header.mChannels) * 256);
    SampleBuffer out;
    out.mpData = planes.data();
    out.mStride = 256;
    DecoderRegistry* registry = system->GetDecoderRegistry();
    for (int codec = 0; codec < 9; ++codec) {
        Decoder* decoder = registry->DecoderFactory(registry->RegisterDecoder(AllCodecs(codec)),
                                                    header.mChannels, 4, system);
        if (decoder == nullptr) {
            continue;
        }
        size_t offset = header.mBytes;
        for (int chunks = 0; chunks < 16 && size - offset >= kDataChunkHeaderBytes; ++chunks) {
            const uint32_t chunkSize = ReadChunkSize(data + offset, header.mVersion);
            if (chunkSize < kDataChunkHeaderBytes || chunkSize > size - offset) {
                break;
            }
            const uint32_t samples = ReadChunkSamples(data + offset);
            const int want = static_cast<int>(samples > 2048 ? 2048 : samples);
            if (want > 0 && decoder->IsSlotFree(decoder->mFeedIndex)) {
                decoder->Feed(data + offset + 8, want, kFeedReset, want / 3, nullptr, 0,
                              static_cast<int>(chunkSize - 8));
                for (int pulls = 0; pulls < 16 && decoder->Decode(&out, 256) > 0; ++pulls) {
                }
            }
            offset += chunkSize;
        }
        decoder->Release();
    }
}

// The sample through SndPlayer1 from memory, for a bounded number of pulls.
void Play(System* system, const uint8_t* data, const SampleHeader& header) {
    const Param slots = Param::FromFloat(2.0f);
    PlugInConfig1 config{&slots, SndPlayer1::GetPlugInDescRunTime(), header.mChannels};
    system->Lock();
    Voice* voice = Voice::CreateInstanceBody(system, 1, 1, &config, false);
    system->Unlock();
    if (voice == nullptr) {
        return;
    }
    auto* player = static_cast<SndPlayer1*>(voice->GetPlugIn(0));
    Param play[7] = {Param::FromDouble(0.0),   Param::FromDouble(0.0), Param::FromPointer(nullptr),
                     Param::FromPointer(data), Param::FromU32(0),      Param::FromFloat(0.0f),
                     Param::FromFloat(0.0f)};
    system->Lock();
    player->Event1(SndPlayer1::kEventPlay, play);
    system->Unlock();
    // A mixer is larger than the sanitizer's pooled block sizes: a new one
    // per input would be a fresh mapping, paged in and unmapped again, which
    // cost more than the playing. Each input constructs its own mixer in the
    // same storage instead.
    alignas(Mixer) static unsigned char mixerStorage[sizeof(Mixer)];
    Mixer* mixer = new (mixerStorage) Mixer();
    for (int block = 0; block < 48; ++block) {
        samplewriter::PullPlayerBlock(system, player, mixer);
    }
    mixer->~Mixer();
    system->Lock();
    voice->Release();
    system->Unlock();
}

void Exercise(const uint8_t* data, size_t size) {
    SampleHeader header;
    ReadSampleHeader(data, size, &header);
    SndPlayer1::FileInfo info;
    SndPlayer1::GetFileInfo(data, size, &info);

    SeekTableParser::Result result;
    SeekTableParser::Validate(data, size);
    const int position = size >= 2 ? (data[size - 1] << 8 | data[size - 2]) : 0;
    SeekTableParser::Parse(&result, data, position, size);
    int value = 0;
    for (size_t offset = 0; offset < size && offset < 64;) {
        const int used = Unpack0::UnpackInt32(data + offset, size - offset, &value);
        if (used == 0) {
            break;
        }
        offset += static_cast<size_t>(used);
    }

    std::vector<uint8_t> copy(data, data + size);
    unsigned int chunk = 0;
    SndPlayer1::Format0ChunkParser(copy.data(), static_cast<unsigned>(size), 0, nullptr, nullptr,
                                   nullptr, &chunk);
    SndPlayer1::Format1ChunkParser(copy.data(), static_cast<unsigned>(size), 0, nullptr, nullptr,
                                   nullptr, &chunk);

    // A buffer of exactly the file's bytes, so that any read past it is seen.
    uint8_t* sample = new uint8_t[size == 0 ? 1 : size];
    std::memcpy(sample, data, size);
    if (SndPlayer1::CheckMemorySample(sample, size) && header.mChannels > 0) {
        // One engine for the whole run, made on the machine's thread: making
        // one costs more than an input, and the players and decoders are
        // what is tested (each input gets its own, released at its end).
        static hostsupport::HostAllocator allocator;
        static System* const system = [] {
            System* made = System::CreateInstance(&allocator, 16384);
            if (made != nullptr) {
                made->SetSampleRate(32000.0f);
                made->Lock();
                made->RegisterStandardRunTime();
                made->GetDecoderRegistry()->RegisterDecoder(Pcm16BigDec::GetDecoderDesc());
                made->Unlock();
            }
            return made;
        }();
        if (system != nullptr) {
            DecodeChunks(system, sample, size, header);
            Play(system, sample, header);
        }
    }
    delete[] sample;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) {
        return 0;
    }
    // Never destroyed: the machine's thread serves until the process ends.
    static auto* worker = new fuzzsupport::EngineWorker(&Exercise);
    worker->Run(data, size);
    return 0;
}
