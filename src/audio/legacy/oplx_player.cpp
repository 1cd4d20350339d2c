// The player operation: starts, pauses, resumes and stops a sample player
// made by the current factory, feeds it the module's inputs and reads its
// position back; the factory and sub-mix setters and the engine's release.

#include <algorithm>

#include "audio/legacy/Oplx.h"
#include "audio/legacy/OplxStandardSamplePlayerFactory.h"
#include "audio/legacy/oplx_bank_format.h"
#include "audio/legacy/oplx_operations.h"
#include "audio/legacy/snd_numeric.h"
#include "core/files/ByteOrder.h"

namespace oplx {

// Each update derives a layout from the module's big-endian state, compares the requested play
// state with the stored one, and acts on the sample player in the instance's slot only when they
// differ. A playing player then receives the inputs that changed, and its outputs are written back
// into the state. The slot owns the player: a null slot means nothing is sounding, and releasing
// always goes through PlayerStop, which clears it. New players come from the current factory,
// which reads their initial inputs straight from the state bytes through the accessor.
Aur9::IOplxSamplePlayerFactory* gOplxSamplePlayerFactory = &gOplxStandardSamplePlayerFactory;
qz::audio::core::PlugIn* gpMasteringSubMix = nullptr;
qz::audio::core::PlugIn* gpOplxFxBusSubMix = nullptr;

namespace {

// These numbers are the clipped play input, the stored state bytes and the operation's result
// alike.
enum PlayState : int8_t { kStop = 0, kPlay = 1, kPause = 2 };
// One running flag, two position words and eight extra words: 1 + 2 + 8 = 11.
constexpr int kPlayerOutputs = 11;

struct PlayerLayout {
    uint32_t inputs;  // entries that lie inside the instance
    // Offsets relative to the state; -1 means the state's flag is clear and the words must not be
    // written.
    int64_t positions = -1;
    int64_t extras = -1;
};

PlayerLayout LayoutOf(const OperationContext& c) {
    const StateView& s = c.state;
    PlayerLayout layout;
    const uint32_t declared = s.U8(kPlayerInputCount);
    // Can be negative when the state starts near the end of the instance; the clamp below then
    // gives zero inputs.
    const int64_t room =
        (int64_t{c.instance->klass->instanceSize} - s.Offset() - kPlayerInputs) / kPlayerInputBytes;
    layout.inputs = static_cast<uint32_t>(std::clamp<int64_t>(room, 0, declared));
    // Uses the declared count, not the clamped one, because the optional words follow all declared
    // entries. With 4 declared and room for 2, two inputs are used but the offset still skips
    // four.
    int64_t next = kPlayerInputs + int64_t{kPlayerInputBytes} * declared;
    if (s.U8(kPlayerPositionFlag) != 0) {
        layout.positions = next;
        next += 8;
    }
    if (s.U8(kPlayerExtraFlag) != 0) {
        layout.extras = next;
    }
    return layout;
}

int64_t InputAt(uint32_t index) {
    return kPlayerInputs + int64_t{kPlayerInputBytes} * index;
}

// Releases the player and zeroes the position words; the extra words keep their last values.
void ResetOutputs(OperationContext& c, const PlayerLayout& layout) {
    PlayerStop(c.instance, static_cast<uint32_t>(c.instruction->slot));
    if (layout.positions >= 0) {
        c.state.SetI32(layout.positions, 0);
        c.state.SetI32(layout.positions + 4, 0);
    }
}

void SendInput(Aur9::IOplxSamplePlayer* player, StateView& s, uint32_t index) {
    const int64_t at = InputAt(index);
    const int32_t value = s.I32(at + 8);
    PlayerSetInput(player, s.U8(at), value);
    // Records the raw value, not the clipped one. Volume 40000 reaches the player as 32767 but is
    // stored as 40000, so the comparison in UpdatePlayer does not resend it on every update.
    s.SetI32(at + 4, value);
}

// Returns null when the table, the sample or the factory is unavailable; the caller treats that as
// a player that is not running.
Aur9::IOplxSamplePlayer* Start(OperationContext& c, const PlayerLayout& layout) {
    const BankState& bank = *c.instance->klass->bank;
    StateView& s = c.state;
    const uint32_t table = s.Unsigned(kPlayerSampleTable, 4);
    uint32_t count = 0;
    // The signed test refuses a count of zero and also one with its top bit set, which keeps the
    // upper clip bound below from going negative.
    if (!ReadBankWord(bank, table, 4, count) || static_cast<int32_t>(count) < 1) {
        return nullptr;
    }
    // An out-of-range selection picks the nearest entry: with 5 entries, 9 gives entry 4 and -3
    // gives entry 0.
    const int32_t entry =
        SNDI_clipint32(s.I32(kPlayerSelection), 0, static_cast<int32_t>(count) - 1);
    // Computed in 64 bits so that a large table offset cannot wrap round to a valid one before
    // ReadBankWord checks it.
    const uint64_t at = uint64_t{table} + 4u + uint64_t{kSampleEntryBytes} * uint32_t(entry);
    uint32_t index = 0;
    uint32_t priority = 0;
    uint32_t streamOffset = 0;
    if (!ReadBankWord(bank, at, 2, index) || !ReadBankWord(bank, at + 2, 1, priority) ||
        !ReadBankWord(bank, at + 8, 4, streamOffset)) {
        return nullptr;
    }
    // The index is a signed 16-bit value, so 0xFFFF reads as -1 and starts nothing.
    if (static_cast<int16_t>(index) < 0 || gOplxSamplePlayerFactory == nullptr ||
        bank.sampleBlock == 0) {
        return nullptr;
    }
    void* sample = nullptr;
    Aur9::GetSampleInfoFromBank(bank.memory + bank.sampleBlock, static_cast<int16_t>(index),
                                &sample);
    if (sample == nullptr) {
        return nullptr;
    }
    int azimuths[6] = {};
    for (uint32_t i = 0; i < 6; ++i) {
        uint32_t byte = 0;
        ReadBankWord(bank, at + 3 + i, 1, byte);
        // The byte becomes the high byte of a 16-bit value: 64 gives 16384.
        azimuths[i] = static_cast<int>(byte * 256u);
    }
    // The accessor is a local that points into the live state bytes, so it is valid only during
    // the CreateInstance call.
    const Aur9::OplxPlayerInputAccessor inputs{
        layout.inputs, layout.inputs > 0 ? s.Bytes(kPlayerInputs, 1) : nullptr};
    // Added as unsigned because signed overflow would be undefined.
    const int offset = static_cast<int>(static_cast<uint32_t>(bank.streamBase) + streamOffset);
    return gOplxSamplePlayerFactory->CreateInstance(sample, static_cast<int>(priority), azimuths,
                                                    bank.streamPath, offset, &inputs);
}

}  // namespace

void PlayerSetInput(Aur9::IOplxSamplePlayer* player, int selector, int32_t value) {
    using Selector = Aur9::IOplxSamplePlayer::InputSelector;
    if (player == nullptr) {
        return;
    }
    switch (selector) {
        case Aur9::IOplxSamplePlayer::kInputAzimuth:
            // Azimuths are passed on unclipped, together with the legacy azimuth table.
            player->SetAzimuth(value, &gLegacyAzimuths);
            return;
        case Aur9::IOplxSamplePlayer::kInputPitch:
        case Aur9::IOplxSamplePlayer::kInputLowPass:
        case Aur9::IOplxSamplePlayer::kInputHighPass:
            value = SNDI_clipint32(value, 0, 65535);
            break;
        case Aur9::IOplxSamplePlayer::kInputVolume:
        case Aur9::IOplxSamplePlayer::kInputEffectLevel:
        case Aur9::IOplxSamplePlayer::kInputDryLevel:
            value = SNDI_clipint32(value, 0, 32767);
            break;
        default:
            // Remaining selectors up to kInputGameLast pass through unclipped; anything outside
            // the range is dropped.
            if (selector < 0 || selector > Aur9::IOplxSamplePlayer::kInputGameLast) {
                return;
            }
            break;
    }
    player->SetInput(static_cast<Selector>(selector), value);
}

void PlayerStop(ModuleInstance* instance, uint32_t slot) {
    // A reference to the slot, so clearing it makes a second stop harmless and lets UpdatePlayer
    // see the release.
    Aur9::IOplxSamplePlayer*& player = instance->players[slot];
    if (player != nullptr) {
        player->Release();
        player = nullptr;
    }
}

int32_t UpdatePlayer(OperationContext& c) {
    StateView& s = c.state;
    const PlayerLayout layout = LayoutOf(c);
    // Must stay a reference: ResetOutputs clears this slot through PlayerStop, and the tests
    // further down rely on seeing the null.
    Aur9::IOplxSamplePlayer*& player = c.instance->players[c.instruction->slot];
    const int32_t next = SNDI_clipint32(s.I32(kPlayerPlayInput), kStop, kPause);
    const int8_t state = s.S8(kPlayerState);
    if (next != state) {
        if (next == kStop) {
            if (player != nullptr) {
                ResetOutputs(c, layout);
            }
        } else if (next == kPlay) {
            // An existing player is resumed. Without one, stop, pause, play starts a sample, since
            // the previous state is kStop.
            if (player != nullptr) {
                player->Unpause();
            } else if (!(state == kPause && s.S8(kPlayerPreviousState) == kPlay)) {
                // Resuming from a pause does not restart a sample that ended.
                player = Start(c, layout);
                if (player == nullptr) {
                    ResetOutputs(c, layout);
                } else {
                    // Sends every input once and records it as sent, so the comparison below finds
                    // no difference in this same update.
                    for (uint32_t i = 0; i < layout.inputs; ++i) {
                        SendInput(player, s, i);
                    }
                }
            }
        } else if (player != nullptr) {
            player->Pause();
        }
        // Saved even if no player could be started, so a failed start is not retried until the
        // play input changes.
        s.SetS8(kPlayerPreviousState, state);
        s.SetS8(kPlayerState, static_cast<int8_t>(next));
    }
    int32_t playing = 0;
    if (next == kPlay && player != nullptr) {
        for (uint32_t i = 0; i < layout.inputs; ++i) {
            const int64_t at = InputAt(i);
            if (s.I32(at + 8) != s.I32(at + 4)) {
                SendInput(player, s, i);
            }
        }
        int outputs[kPlayerOutputs] = {};
        player->GetOutputs(kPlayerOutputs, outputs);
        // The player has finished. The stored state remains kPlay, so a held play input does not
        // start the sample again; going through stop and back to play does.
        if (outputs[0] == 0) {
            ResetOutputs(c, layout);
        } else {
            if (layout.positions >= 0) {
                s.SetI32(layout.positions, outputs[1]);
                s.SetI32(layout.positions + 4, outputs[2]);
            }
            if (layout.extras >= 0) {
                for (int i = 0; i < 8; ++i) {
                    s.SetI32(layout.extras + 4 * i, outputs[3 + i]);
                }
            }
            playing = 1;
        }
    }
    if (player == nullptr) {
        return 0;
    }
    // The result is 1 while playing and 2 while paused with a player; without a player it is 0.
    return next == kPlay ? playing : next;
}

}  // namespace oplx

namespace Aur9 {

int OplxPlayerInputAccessor::GetType(int index) const {
    // An index outside the clamped count reads as 0 instead of touching bytes past the instance.
    if (inputs == nullptr || index < 0 || static_cast<uint32_t>(index) >= count) {
        return 0;
    }
    return inputs[oplx::kPlayerInputBytes * static_cast<uint32_t>(index)];
}

int OplxPlayerInputAccessor::GetValue(int index) const {
    if (inputs == nullptr || index < 0 || static_cast<uint32_t>(index) >= count) {
        return 0;
    }
    // Reads the current input word at +8, the same one SendInput uses, converting it from
    // big-endian.
    return static_cast<int32_t>(JX::Endian::big_get(
        inputs + oplx::kPlayerInputBytes * static_cast<uint32_t>(index) + 8, 4));
}

namespace Oplx {

void SetSamplePlayerFactory(IOplxSamplePlayerFactory* factory) {
    // The previous factory is not released here, and players it made stay in their slots. With
    // null, Start makes no players.
    oplx::gOplxSamplePlayerFactory = factory;
}
void SetDrySubMix(qz::audio::core::PlugIn* subMix) {
    oplx::gpMasteringSubMix = subMix;
}
void SetFxBusSubMix(qz::audio::core::PlugIn* subMix) {
    oplx::gpOplxFxBusSubMix = subMix;
}

}  // namespace Oplx
}  // namespace Aur9

void SNDOPLXI_restore(qz::audio::core::System*, void*, unsigned) {
    using oplx::gOplxSamplePlayerFactory;
    if (gOplxSamplePlayerFactory != nullptr) {
        gOplxSamplePlayerFactory->Release();
        // A replaced factory is released first, then the standard one is put back and released
        // too. If the standard one was current, it is released just once.
        if (gOplxSamplePlayerFactory != &oplx::gOplxStandardSamplePlayerFactory) {
            gOplxSamplePlayerFactory = &oplx::gOplxStandardSamplePlayerFactory;
            gOplxSamplePlayerFactory->Release();
        }
    }
}
