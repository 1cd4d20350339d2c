/*
 * Builds four connected engine voices and plays a song through them, driven by a small state
 * machine. Init builds and connects the voices. LoadAsync starts two file reads; once
 * IsLoadFinished reports true, ProcessAsyncLoad takes over the buffers and checks them, and Play
 * hands their addresses to the stream player. Unload stops the song and waits for the player's
 * requests before freeing those buffers. Calls into the plug-ins are made under the system lock,
 * and mState still advances when there are no voices, so a game without sound runs the same way.
 */
#include "audio/game/AuInGameMusicVoice.h"

#include <cstdio>
#include <cstring>

#include "audio/engine/PlugIn.h"
#include "audio/engine/PlugInConfig.h"
#include "audio/engine/SeekTableParser.h"
#include "audio/engine/SndPlayer1.h"
#include "audio/engine/System.h"
#include "audio/engine/Voice.h"
#include "audio/game/LowLevelAudioManager.h"
#include "core/memory/MemorySystem.h"
#include "rvl/os.h"

namespace ac = qz::audio::core;

namespace {

// These values index the plug-in array of a built voice, so each enum must keep the order of its
// config list in BuildVoices.
enum eStreamPlugIn : int {
    kSndPlayer = 0,
    kMapChannels,
    kResample,
    kPause,
    kMusicRoute,
    kVocalRoute
};
enum eMusicPlugIn : int { kMusicSubMix = 0, kHighPass, kDelayRoute, kMusicSend };
enum eDelayPlugIn : int { kDelaySubMix = 0, kDelayEffect, kDelaySend };
enum eVocalPlugIn : int { kVocalSubMix = 0, kVocalSend };
// Indexes mpVoices, and must agree with the name and array lists in BuildVoices.
enum eVoiceIndex : int { kVoiceStream = 0, kVoiceDelay, kVoiceMusic, kVoiceVocals };

constexpr ac::u32 kMusicPoolId = ac::MakePlugInId('M', 'u', 's', 'c');

ac::System* SndSystem() {
    LowLevelAudioManager* manager = LowLevelAudioManager::mSingleton;
    return manager != nullptr ? manager->GetSndSystem() : nullptr;
}

// Does not check the singleton. Init reaches this only after SndSystem has returned a system,
// which proves that the manager exists.
ac::PlugInDescRunTime* Handle(eAuQzacPluginHandleTypes type) {
    return LowLevelAudioManager::mSingleton->GetPlugInHandle(type);
}

// Sends count channels, starting at source, into the sub-mix: the vocal route passes 2 and 2, and
// so picks channels 2 and 3.
void ConnectRoute(ac::PlugIn* route, ac::PlugIn* subMix, float source, float count) {
    ac::Param params[4] = {ac::Param::FromPointer(subMix), ac::Param::FromFloat(source),
                           ac::Param::FromFloat(0.0f), ac::Param::FromFloat(count)};
    route->Event1(0, params);
}

void ConnectSend(ac::PlugIn* send, ac::System* system) {
    ac::Param target = ac::Param::FromPointer(system->GetMasteringSubMix());
    send->Event1(0, &target);
}

}  // namespace

AuInGameMusicVoice::~AuInGameMusicVoice() {
    if (mInitialised) {
        Release();
    }
    // Comes after Release, so the voices are let go before the buffers whose addresses they were
    // given.
    FreeBuffers();
}

void AuInGameMusicVoice::BuildVoices() {
    ac::System* system = SndSystem();
    // The config lists below hold the addresses of these locals, so they must stay in scope until
    // the four voices have been created.
    const ac::Param slots = ac::Param::FromFloat(static_cast<float>(kRequestSlots));
    const ac::Param map[4] = {ac::Param::FromFloat(0.0f), ac::Param::FromFloat(1.0f),
                              ac::Param::FromFloat(2.0f), ac::Param::FromFloat(3.0f)};
    const ac::Param musicName = ac::Param::FromPointer("Music");
    const ac::Param delayName = ac::Param::FromPointer("Music Delay");
    const ac::Param vocalName = ac::Param::FromPointer("Vocals");

    const ac::PlugInConfig1 stream[6] = {
        {&slots, Handle(kAuPlugInSndPlayer1), 4}, {map, Handle(kAuPlugInMapChannels), 4},
        {nullptr, Handle(kAuPlugInResample), 4},  {nullptr, Handle(kAuPlugInPause), 4},
        {nullptr, Handle(kAuPlugInRoute), 4},     {nullptr, Handle(kAuPlugInRoute), 4}};
    const ac::PlugInConfig1 delay[3] = {{&delayName, Handle(kAuPlugInSubMix), 2},
                                        {nullptr, Handle(kAuPlugInDelay), 2},
                                        {nullptr, Handle(kAuPlugInSend), 2}};
    const ac::PlugInConfig1 music[4] = {{&musicName, Handle(kAuPlugInSubMix), 2},
                                        {nullptr, Handle(kAuPlugInHighPassButterworth), 2},
                                        {nullptr, Handle(kAuPlugInRoute), 2},
                                        {nullptr, Handle(kAuPlugInSend), 2}};
    const ac::PlugInConfig1 vocals[2] = {{&vocalName, Handle(kAuPlugInSubMix), 2},
                                         {nullptr, Handle(kAuPlugInSend), 2}};

    // The second argument follows the signal path: the stream is 0, the music and vocal voices it
    // feeds are 1, and the delay fed by the music is 2.
    mpVoices[kVoiceStream] = ac::Voice::CreateInstanceBody(system, 0, 6, stream, false);
    mpVoices[kVoiceDelay] = ac::Voice::CreateInstanceBody(system, 2, 3, delay, false);
    mpVoices[kVoiceMusic] = ac::Voice::CreateInstanceBody(system, 1, 4, music, false);
    mpVoices[kVoiceVocals] = ac::Voice::CreateInstanceBody(system, 1, 2, vocals, false);
    static constexpr const char* kNames[4] = {"Music Stream", "Music Delay", "Music", "Vocals"};
    for (int i = 0; i < 4; ++i) {
        if (mpVoices[i] == nullptr) {
            continue;
        }
        mpVoices[i]->mpName = kNames[i];
    }
    ac::PlugIn*** arrays[4] = {&mppStreamPlugIns, &mppDelayPlugIns, &mppMusicPlugIns,
                               &mppVocalPlugIns};
    // A voice that could not be made leaves its array null, which is what Init tests.
    for (int i = 0; i < 4; ++i) {
        *arrays[i] = mpVoices[i] != nullptr ? mpVoices[i]->mppPlugIns : nullptr;
    }
}

void AuInGameMusicVoice::Init() {
    ac::System* system = SndSystem();
    // A second call, or one without an audio system, changes nothing.
    if (mInitialised || system == nullptr) {
        return;
    }
    system->Lock();
    BuildVoices();
    // All four are needed, because the connections below reach into each array.
    const bool built = mppStreamPlugIns != nullptr && mppDelayPlugIns != nullptr &&
                       mppMusicPlugIns != nullptr && mppVocalPlugIns != nullptr;
    if (built) {
        mppStreamPlugIns[kResample]->SetAttribute(0, 1.0f);
        ConnectSend(mppMusicPlugIns[kMusicSend], system);
        ConnectSend(mppDelayPlugIns[kDelaySend], system);
        ConnectSend(mppVocalPlugIns[kVocalSend], system);
        ConnectRoute(mppStreamPlugIns[kMusicRoute], mppMusicPlugIns[kMusicSubMix], 0.0f, 2.0f);
        ConnectRoute(mppStreamPlugIns[kVocalRoute], mppVocalPlugIns[kVocalSubMix], 2.0f, 2.0f);
        ConnectRoute(mppMusicPlugIns[kDelayRoute], mppDelayPlugIns[kDelaySubMix], 0.0f, 2.0f);
    }
    system->Unlock();
    // Release takes the lock itself, so it is called after Unlock. It lets go of whichever voices
    // were created.
    if (!built) {
        std::fprintf(stderr, "audio: the song voice could not be built; songs play silent\n");
        Release();
        return;
    }
    mState = kStateEmpty;
    mInitialised = true;
}

void AuInGameMusicVoice::Release() {
    ac::System* system = SndSystem();
    if (system != nullptr) {
        system->Lock();
        for (ac::Voice*& voice : mpVoices) {
            if (voice != nullptr) {
                voice->Release();
            }
        }
        system->Unlock();
    }
    // Cleared even when there is no system, so no later call can reach a voice through an old
    // pointer. The plug-in arrays came from the voices and are dropped with them.
    for (ac::Voice*& voice : mpVoices) {
        voice = nullptr;
    }
    mppStreamPlugIns = mppDelayPlugIns = mppMusicPlugIns = mppVocalPlugIns = nullptr;
    mInitialised = false;
}

void AuInGameMusicVoice::FreeBuffers() {
    // Deleting null does nothing, so this can run with either buffer absent.
    operator delete[](mpHeader);
    operator delete[](mpSeekTable);
    mpHeader = nullptr;
    mpSeekTable = nullptr;
    mHeaderSize = 0;
    mSeekTableSize = 0;
    mStreamValid = false;
}

void AuInGameMusicVoice::LoadAsync(const char* base) {
    if (mState != kStateEmpty) {
        Unload();
    }
    std::snprintf(mBaseName, sizeof(mBaseName), "%s", base);
    // The 8 spare bytes hold the suffix: a base name has at most 1023 characters, and 4 more plus
    // the terminator make 1028 of 1032.
    char name[kBaseNameSize + 8];
    std::snprintf(name, sizeof(name), "%s.snr", mBaseName);
    mHeaderLoading = true;
    cVKFileSystem::AsyncLoad(mHeaderLoad, name, nullptr, nullptr, 0, false);
    std::snprintf(name, sizeof(name), "%s.sek", mBaseName);
    mSeekLoading = true;
    cVKFileSystem::AsyncLoad(mSeekLoad, name, nullptr, nullptr, 0, false);
    // Set while the reads may still be running. The caller must wait for IsLoadFinished and then
    // call ProcessAsyncLoad before the song can sound.
    mState = kStateLoaded;
}

bool AuInGameMusicVoice::IsLoadFinished() {
    using Op = qz::core::filesys::AsyncOp;
    // A read that was never started counts as finished, and so does a failed one, since only the
    // busy status holds the caller back.
    return (!mHeaderLoading || cVKFileSystem::AsyncGetStatus(mHeaderLoad) != Op::kStatusBusy) &&
           (!mSeekLoading || cVKFileSystem::AsyncGetStatus(mSeekLoad) != Op::kStatusBusy);
}

void AuInGameMusicVoice::CancelAsyncLoad() {
    for (auto [load, loading] :
         {std::pair{&mHeaderLoad, &mHeaderLoading}, std::pair{&mSeekLoad, &mSeekLoading}}) {
        if (!*loading) {
            continue;
        }
        // A cancelled read may still have a buffer to give, so it is released into a local pointer
        // and freed here.
        cVKFileSystem::AsyncCancel(*load);
        void* buffer = nullptr;
        cVKFileSystem::AsyncRelease(*load, &buffer, nullptr, nullptr, false);
        operator delete[](buffer);
        *loading = false;
    }
    // Also drops buffers that an earlier ProcessAsyncLoad had taken over.
    FreeBuffers();
    mState = kStateEmpty;
}

void AuInGameMusicVoice::ProcessAsyncLoad() {
    // The previous song's buffers must go first, or their pointers would be overwritten and the
    // memory lost.
    FreeBuffers();
    void* buffer = nullptr;
    if (mHeaderLoading) {
        cVKFileSystem::AsyncRelease(mHeaderLoad, &buffer, &mHeaderSize, nullptr, false);
        mpHeader = static_cast<uint8_t*>(buffer);
        mHeaderLoading = false;
    }
    // Reset so that a seek read which delivers nothing cannot leave the header's address here, to
    // be freed twice.
    buffer = nullptr;
    if (mSeekLoading) {
        cVKFileSystem::AsyncRelease(mSeekLoad, &buffer, &mSeekTableSize, nullptr, false);
        mpSeekTable = static_cast<uint8_t*>(buffer);
        mSeekLoading = false;
    }
    // The stream files are outside data: a header that cannot be read gives
    // a song of length 0 that plays out at once, a seek table that cannot be
    // read plays from the start.
    ac::SndPlayer1::FileInfo info;
    // The order matters: the null test comes before both readers, and GetFileInfo must succeed
    // before info is read. The rate test keeps the division below from dividing by zero.
    mStreamValid = mpHeader != nullptr &&
                   ac::SndPlayer1::GetFileInfo(mpHeader, mHeaderSize, &info) &&
                   ac::SndPlayer1::CheckMemorySample(mpHeader, mHeaderSize,
                                                     ac::SndPlayer1::SampleExtent::kHeaderFile) &&
                   info.mSampleRate > 0;
    // 4410000 samples at 44100 per second give 100 seconds.
    mLength = mStreamValid
                  ? static_cast<float>(info.mSampleCount) / static_cast<float>(info.mSampleRate)
                  : 0.0f;
    if (!mStreamValid) {
        std::fprintf(stderr, "audio: %s.snr is missing or unreadable; the song has no sound\n",
                     mBaseName);
    }
    if (mpSeekTable != nullptr && !ac::SeekTableParser::Validate(mpSeekTable, mSeekTableSize)) {
        std::fprintf(stderr, "audio: %s.sek is malformed; the song plays from the start\n",
                     mBaseName);
        // With the table gone, Play takes the branch that starts at the beginning.
        operator delete[](mpSeekTable);
        mpSeekTable = nullptr;
        mSeekTableSize = 0;
    }
    // Each song starts at full level with its filter value and start position at zero, whatever
    // the last one left.
    SetVolume(kChannelMusic, 1.0f);
    SetVolume(kChannelVocal, 1.0f);
    mHighPass.SetValue(0.0f);
    mStartPosition = 0.0f;
}

// Continues a paused song or starts a loaded one; in the empty and playing states it does nothing.
void AuInGameMusicVoice::Play() {
    switch (mState) {
        case kStatePaused:
            Resume();
            return;
        case kStateLoaded:
            break;
        default:
            return;
    }
    ac::System* system = SndSystem();
    // When this fails the state still becomes playing, with no request issued, so that
    // FinishedPlaying can end the song in the normal way.
    if (mStreamValid && mInitialised && system != nullptr) {
        std::snprintf(mStreamName, sizeof(mStreamName), "%s.sns", mBaseName);
        const ac::Param header = ac::Param::FromPointer(mpHeader);
        const ac::Param file = ac::Param::FromPointer(mStreamName);
        const ac::Param pool = ac::Param::FromU32(kMusicPoolId);
        const ac::Param zero = ac::Param::FromDouble(0.0);
        const ac::Param expel = ac::Param::FromFloat(0.0f);
        system->Lock();
        if (mpSeekTable != nullptr) {
            ac::Param params[9] = {zero, zero,   ac::Param::FromDouble(mStartPosition),
                                   file, header, ac::Param::FromPointer(mpSeekTable),
                                   pool, expel,  ac::Param::FromFloat(0.0f)};
            mppStreamPlugIns[kSndPlayer]->Event1(ac::SndPlayer1::kEventPlayFromPosition, params);
            // The last slot goes in as 0 and is read back as the id of the new request, which the
            // finish and wait checks use.
            mLastRequestId = params[8].GetFloat();
        } else {
            // Without a seek table the stream can only start at its beginning.
            ac::Param params[7] = {
                zero, zero, file, header, pool, expel, ac::Param::FromFloat(0.0f)};
            mppStreamPlugIns[kSndPlayer]->Event1(ac::SndPlayer1::kEventPlay, params);
            mLastRequestId = params[6].GetFloat();
        }
        system->Unlock();
        mRequestIssued = true;
    }
    // A level set before the voices existed was only stored, so both are sent again here.
    SetVolume(kChannelMusic, mChannelVolumes[0]);
    SetVolume(kChannelVocal, mChannelVolumes[1]);
    mState = kStatePlaying;
}

void AuInGameMusicVoice::Stop() {
    if (mState == kStatePaused) {
        // Clears the pause attribute first; otherwise the next song started would still be held.
        Resume();
    }
    if (mState == kStateEmpty) {
        return;
    }
    ac::System* system = SndSystem();
    if (mInitialised && system != nullptr) {
        system->Lock();
        mppStreamPlugIns[kSndPlayer]->Event1(ac::SndPlayer1::kEventStop, nullptr);
        system->Unlock();
    }
    // The buffers are kept, so Play can start the same song again.
    mState = kStateLoaded;
    mStartPosition = 0.0f;
}

void AuInGameMusicVoice::Pause() {
    if (mState == kStateEmpty) {
        return;
    }
    ac::System* system = SndSystem();
    if (mInitialised && system != nullptr) {
        system->Lock();
        mppStreamPlugIns[kPause]->SetAttribute(0, 1.0f);
        system->Unlock();
    }
    mState = kStatePaused;
}

void AuInGameMusicVoice::Resume() {
    // Play calls Resume only when paused and Resume calls Play only when loaded, so the two cannot
    // call each other endlessly.
    if (mState == kStateLoaded) {
        Play();
        return;
    }
    if (mState != kStatePaused) {
        return;
    }
    ac::System* system = SndSystem();
    if (mInitialised && system != nullptr) {
        system->Lock();
        mppStreamPlugIns[kPause]->SetAttribute(0, 0.0f);
        system->Unlock();
    }
    mState = kStatePlaying;
}

void AuInGameMusicVoice::SetPosition(float seconds) {
    // A target past the end goes to the start: in a 200-second song, 250 becomes 0. With length 0,
    // every positive target does.
    if (seconds > mLength) {
        seconds = 0.0f;
    }
    mStartPosition = seconds;
    if (mState == kStatePaused) {
        Stop();
        // Stop resets the start position, so it has to be set again. The song is now loaded rather
        // than paused, and the next Play or Resume starts from here.
        mStartPosition = seconds;
    } else if (mState == kStatePlaying) {
        // Seeking during play ends the current request and issues a new one from the new position.
        Stop();
        mStartPosition = seconds;
        Play();
    }
}

float AuInGameMusicVoice::GetPosition() {
    ac::System* system = SndSystem();
    if (mState == kStateEmpty || !mInitialised || system == nullptr) {
        return 0.0f;
    }
    // Attribute 1 is written through a double pointer, so this must not become a float.
    double position = 0.0;
    system->Lock();
    mppStreamPlugIns[kSndPlayer]->GetAttribute(1, &position);
    system->Unlock();
    return static_cast<float>(position);
}

void AuInGameMusicVoice::SetSendGain(ac::PlugIn* send, float gain) {
    send->SetAttribute(0, gain);
}

void AuInGameMusicVoice::SetVolume(StreamChannel channel, float volume) {
    // Stored before the check, so the level survives until Play sends it again.
    mChannelVolumes[channel == kChannelMusic ? 0 : 1] = volume;
    ac::System* system = SndSystem();
    if (!mInitialised || system == nullptr) {
        return;
    }
    system->Lock();
    if (channel == kChannelMusic) {
        // Music reaches the mastering sub-mix through two sends, its own and the delay's, and each
        // gets half. At scale 1, volume 0.8 sets both to 0.4, while the vocal send would get the
        // full 0.8.
        const float gain = 0.5f * mVolumeScale * volume;
        SetSendGain(mppMusicPlugIns[kMusicSend], gain);
        SetSendGain(mppDelayPlugIns[kDelaySend], gain);
    } else {
        SetSendGain(mppVocalPlugIns[kVocalSend], mVolumeScale * volume);
    }
    system->Unlock();
}

// Only sets the target; the filter follows as Update is called.
void AuInGameMusicVoice::SetHighPassFrequency(float hz, float seconds) {
    mHighPass.SetValue(hz, seconds);
}

void AuInGameMusicVoice::Update() {
    mHighPass.Update();
    ac::System* system = SndSystem();
    // Takes the lock only when the value has moved, so a steady filter costs no engine call.
    if (mHighPass.HasChanged() && mInitialised && system != nullptr) {
        system->Lock();
        mppMusicPlugIns[kHighPass]->SetAttribute(0, mHighPass.GetValue());
        system->Unlock();
    }
}

float AuInGameMusicVoice::RequestDone(float id) {
    ac::System* system = SndSystem();
    if (!mInitialised || system == nullptr) {
        // Without voices every request counts as done, so nobody waits for a player that is not
        // there.
        return 1.0f;
    }
    // The answer slot starts at -1. Callers treat only 0 as still running, so a slot left
    // unwritten also counts as done.
    ac::Param params[2] = {ac::Param::FromFloat(id), ac::Param::FromFloat(-1.0f)};
    system->Lock();
    mppStreamPlugIns[kSndPlayer]->Event1(ac::SndPlayer1::kEventRequestDone, params);
    system->Unlock();
    return params[1].GetFloat();
}

// Not a plain query: when the song is over it also stops it. It therefore returns true once, and
// then false, because the state is now loaded.
bool AuInGameMusicVoice::FinishedPlaying() {
    if (mState != kStatePlaying) {
        return false;
    }
    // A song without a readable stream has nothing to wait for.
    if (mRequestIssued && RequestDone(mLastRequestId) == 0.0f) {
        return false;
    }
    Stop();
    return true;
}

int AuInGameMusicVoice::GetCurrentPlayerRequest() {
    ac::System* system = SndSystem();
    if (!mInitialised || system == nullptr) {
        return 0;
    }
    // The player reports ids as floats, and 0 stands when there is nothing to report.
    float id = 0.0f;
    system->Lock();
    mppStreamPlugIns[kSndPlayer]->GetAttribute(0, &id);
    system->Unlock();
    return static_cast<int>(id);
}

bool AuInGameMusicVoice::IsRequestDone(int id) {
    return RequestDone(static_cast<float>(id)) != 0.0f;
}

void AuInGameMusicVoice::WaitForAllRequests() {
    if (!mRequestIssued || !mInitialised) {
        return;
    }
    for (;;) {
        const int current = GetCurrentPlayerRequest();
        // Both tests are needed. If the last id issued is 5 and the player is done with 4, it must
        // go on waiting, since 5 has yet to come up.
        if (static_cast<float>(current) >= mLastRequestId && IsRequestDone(current)) {
            return;
        }
        // The lock is held only within each poll, never across this sleep, so the engine can move
        // on between polls.
        OSSleepTicks(OSMillisecondsToTicks(1));
    }
}

bool AuInGameMusicVoice::Unload() {
    switch (mState) {
        case kStatePlaying:
            Stop();
            break;
        case kStatePaused:
            Resume();
            Stop();
            break;
        case kStateLoaded:
            break;
        default:
            return false;
    }
    // Must come before FreeBuffers, because Stop does not wait and the player was given these
    // addresses.
    WaitForAllRequests();
    FreeBuffers();
    // Keeps a later wait from looking for an id that belongs to the song just removed.
    mRequestIssued = false;
    mState = kStateEmpty;
    return true;
}
