#pragma once

// The sound-module runtime as the game's sound code sees it: loading and
// removing module banks, the sample-player factory that the player modules
// create their players through, and the sub-mixes new players send to.
// Banks are outside data: a bank that fails any check is refused whole.

#include <cstdint>

namespace qz::audio::core {
class PlugIn;
class System;
}  // namespace qz::audio::core

// Returns the bank's final memory (at least `needed` bytes, 32-byte aligned)
// or null; `bankSize` is the header's bank size.
using OplxBankAllocate = void* (*)(void* image, int needed, int bankSize);

// Loads a bank from an image of `imageSize` bytes: validates it, asks the
// callback for its final memory, copies the resident part and the sample
// block there and resolves it. Returns the bank handle (1, 2, 3, ...) or -6
// when the bank is refused or the callback returns null; nothing is listed
// then. The image may be freed afterwards. A null or empty stream path keeps
// no copy.
int SNDOPLX_addmodulebank(void* image, uint32_t imageSize, const char* streamPath, int streamBase,
                          OplxBankAllocate allocate);

// The engine's release of the "OPLX" object: releases the current factory
// and makes the standard one current again.
void SNDOPLXI_restore(qz::audio::core::System* system, void* context, unsigned id);

// The engine timer of the module programs ("Oplx Modules", stage 0).
void SNDOPLXI_timerupdate(void* context, float seconds);

namespace Aur9 {

// The player operation's inputs as the factory sees them: `count` entries of
// 12 bytes {u8 selector, 3 bytes, i32 last value sent, i32 value}, big-endian
// as they stand in the module instance.
struct OplxPlayerInputAccessor {
    uint32_t count = 0;
    const uint8_t* inputs = nullptr;

    // 0 when i is out of range or the list is empty.
    int GetType(int index) const;
    int GetValue(int index) const;
};

class IOplxSamplePlayer {
public:
    enum InputSelector : int {
        kInputPitch = 0,
        kInputPassThrough1 = 1,
        kInputVolume = 2,
        kInputAzimuth = 3,
        kInputPassThrough4 = 4,
        kInputEffectLevel = 5,
        kInputLowPass = 6,
        kInputHighPass = 7,
        kInputDryLevel = 8,
        kInputGameFirst = 9,
        kInputGameLast = 136,
    };

    virtual void Release() = 0;
    virtual void Pause() = 0;
    virtual void Unpause() = 0;
    virtual void SetInput(InputSelector selector, int value) = 0;
    virtual void SetAzimuth(int azimuth, const int (*table)[6][6]) = 0;
    // Fills `count` words: 0 first when the sample has finished, else 1, the
    // remaining and the elapsed milliseconds, then player-specific words.
    virtual void GetOutputs(int count, int* out) = 0;
    virtual ~IOplxSamplePlayer() = default;
};

class IOplxSamplePlayerFactory {
public:
    // Null: no player; the module plays nothing for that request.
    virtual IOplxSamplePlayer* CreateInstance(void* sample, int priority, const int* azimuths,
                                              const char* streamPath, int streamOffset,
                                              const OplxPlayerInputAccessor* inputs) = 0;
    virtual void Release() = 0;
    virtual ~IOplxSamplePlayerFactory() = default;
};

// Stores the address of sample `index` of a bank's sample-header block in
// `out`; null when the block has no such sample.
void GetSampleInfoFromBank(void* block, int index, void** out);

// Recomputes the programs' update period from the engine timer's period.
void CalculateOplxTimerFrequency(float seconds);

namespace Oplx {

// Starts removing a bank: its classes stop making instances, live ones are
// destroyed and the audio thread unlists the bank with its next command
// pass. 0, or -10 when no listed bank has the handle. A second request for a
// bank already being removed returns 0 and does nothing.
int BeginRemoveModuleBank(int handle);
// True once no listed bank has the handle; only then may its memory go.
bool IsModuleBankRemoved(int handle);

// The caller holds the engine lock.
void SetSamplePlayerFactory(IOplxSamplePlayerFactory* factory);
void SetDrySubMix(qz::audio::core::PlugIn* subMix);
void SetFxBusSubMix(qz::audio::core::PlugIn* subMix);

}  // namespace Oplx
}  // namespace Aur9
