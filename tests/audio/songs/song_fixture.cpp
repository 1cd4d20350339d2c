/*
 * Builds the disc folders that the song tests play from and runs the game audio on them.
 * WriteSongFolder and WriteTrackList must come first, because RunSongMachine boots from what is on
 * disk. While the machine runs, a frame observer copies the first main channel into the caller's
 * vector, and TonePower then measures how much of a tone is in a stretch of it. The 32000 Hz rate
 * is shared by the writer and the measurement, so both must change together.
 */
#include "song_fixture.h"

#include <gtest/gtest.h>

#include <fstream>

#include "audio/game/cQoxAudio.h"
#include "audio/game/cQoxMusic.h"
#include "core/message/MsgBus.h"
#include "core/shell/shell_links.h"
#include "game_audio_fixture.h"
#include "host/audio.h"
#include "rvl/os.h"
#include "sample_writer.h"
#include "support/engine/engine_machine.h"

namespace songtest {

namespace {

// Creates missing parent folders and replaces an existing file. Binary mode keeps the bytes free
// of newline translation.
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::filesystem::path MusicFolder(const std::filesystem::path& disc) {
    return disc / "data" / "audio" / "Music";
}

}  // namespace

void WriteSongFolder(const std::filesystem::path& disc, const std::string& folder,
                     const ToneSong& song, const std::string& trackInfo) {
    // The default two seconds give 64000 samples per channel.
    const auto length = static_cast<size_t>(song.seconds * 32000.0);
    std::vector<std::vector<int16_t>> channels(4, std::vector<int16_t>(length));
    for (size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / 32000.0;
        // An amplitude of 8000 leaves headroom: both tones added at full level peak at 16000,
        // below the 16-bit limit of 32767.
        const auto music = static_cast<int16_t>(8000.0 * std::sin(2.0 * M_PI * song.musicHz * t));
        const auto vocal = static_cast<int16_t>(8000.0 * std::sin(2.0 * M_PI * song.vocalHz * t));
        channels[0][i] = channels[1][i] = music;
        channels[2][i] = channels[3][i] = vocal;
    }
    samplewriter::SampleOptions options;
    options.playType = 1;
    options.chunkSamples = 16000;
    samplewriter::SampleFiles files;
    std::string error;
    ASSERT_TRUE(samplewriter::WriteSample(channels, options, &files, &error)) << error;
    const std::filesystem::path dir = MusicFolder(disc) / folder;
    WriteFile(dir / "track.snr", files.snr);
    WriteFile(dir / "track.sns", files.sns);
    WriteFile(dir / "track.sek", files.sek);
    if (!trackInfo.empty()) {
        WriteFile(dir / "track.inf", std::vector<uint8_t>(trackInfo.begin(), trackInfo.end()));
    }
}

// The order of the folders is the order of the tracks, so the first one is loaded as index 0.
void WriteTrackList(const std::filesystem::path& disc, const std::vector<std::string>& folders) {
    std::string text = "[TRACKS]\n";
    for (const std::string& folder : folders) {
        text += folder + "\n";
    }
    WriteFile(MusicFolder(disc) / "tracklist.txt", std::vector<uint8_t>(text.begin(), text.end()));
}

void RunSongMachine(const std::filesystem::path& disc, GameStandIns& standIns,
                    std::vector<int32_t>& heard, const std::function<void()>& body) {
    // Set before the boot so that the audio code can already ask which module is present; the
    // caller's object must outlive the run.
    Audio::SetAudioStandIns(&standIns);
    support::RunWithEngineFiles(disc.string(), [&] {
        host::audio::SetFrameObserver([&](const int32_t* const* channels, uint32_t count) {
            heard.insert(heard.end(), channels[0], channels[0] + count);
        });
        // The bus is a local object, so the global pointer to it must be cleared before this
        // function ends, and only after the audio that posts to it is shut down. The observer goes
        // last because it writes to the caller's vector.
        cMsgBus bus;
        cMsgBus::ms_instance = &bus;
        Audio::cQoxAudio::QoxAudio_InitStage1Fast(Audio::kSoundDefMode1);
        ASSERT_NE(Audio::cQoxAudio::mAudio, nullptr);
        Audio::cQoxAudio::mAudio->InitStage2Long();
        body();
        Audio::cQoxAudio::QoxAudio_DeInit();
        gameaudiotest::DestroyLowLevelAudio();
        cMsgBus::ms_instance = nullptr;
        host::audio::SetFrameObserver(nullptr);
    });
    Audio::SetAudioStandIns(nullptr);
    shell::ResetLinks();
}

void LoadTrack(Audio::cQoxMusic* music, int index, bool preview) {
    ASSERT_TRUE(music->LoadTrackAsync(index, preview));
    // Waits at most 600 * 16 ms, or 9.6 s of virtual time. The track is usable only after
    // ProcessAsyncLoad, which must not run before the load has finished.
    for (int i = 0; i < 600 && !music->IsLoadFinished(); ++i) {
        OSSleepMilliseconds(16);
    }
    ASSERT_TRUE(music->IsLoadFinished());
    music->ProcessAsyncLoad();
}

// `end` is exclusive and cut to the samples there are; an empty range gives 0.
double TonePower(const std::vector<int32_t>& samples, size_t begin, size_t end, double hz) {
    end = std::min(end, samples.size());
    if (begin >= end) {
        return 0.0;
    }
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * hz / 32000.0);
    double s1 = 0.0;
    double s2 = 0.0;
    for (size_t i = begin; i < end; ++i) {
        const double s0 = static_cast<double>(samples[i]) + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double n = static_cast<double>(end - begin);
    // Dividing by n squared makes the result independent of the window length: a sine of amplitude
    // A gives about A * A / 4, so 8000 gives roughly 1.6e7.
    return (s1 * s1 + s2 * s2 - coefficient * s1 * s2) / (n * n);
}

}  // namespace songtest
