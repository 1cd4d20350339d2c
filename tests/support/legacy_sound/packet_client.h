#pragma once

// A client of the legacy library's packet player: it owns a player state of
// a chosen size, keeps every submitted packet's data alive, and records the
// releases and frames-freed counts the library hands back after each slice.

#include <cstdint>
#include <deque>
#include <vector>

#include "audio/legacy/SndPacketPlayer.h"

namespace support {

class PacketClient {
public:
    // Creates the player (under the engine lock, as the library does).
    explicit PacketClient(int stateBytes = 536);
    ~PacketClient();
    PacketClient(const PacketClient&) = delete;
    PacketClient& operator=(const PacketClient&) = delete;

    int Slot() const { return mSlot; }
    int Start(const SNDSAMPLEFORMAT& format, const SNDSAMPLEATTR& attributes, SNDPLAYOPTS options);
    // One packet: each channel's bytes (copied and kept), the frames it holds
    // and whether it continues the previous packet. The packet player's
    // result (serial or error).
    int Submit(const std::vector<std::vector<uint8_t>>& channels, int frames,
               bool continuation = false);
    // Native 16-bit samples, one vector per channel.
    int SubmitPcm(const std::vector<std::vector<int16_t>>& channels, bool continuation = false);
    int Stop();

    // Released packets, by the index of their submission, in release order.
    const std::vector<int>& Released() const { return mReleased; }
    int64_t FramesFreed() const { return mFramesFreed; }
    int FramesFreedCalls() const { return mFramesFreedCalls; }

private:
    static void OnRelease(const void* data, void* context);
    static void OnFramesFreed(int slot, int frames, void* context);

    std::vector<uint8_t> mState;
    int mSlot = -1;
    // Each packet's channel buffers; released ones stay (their addresses
    // identify them).
    std::deque<std::vector<std::vector<uint8_t>>> mPackets;
    std::vector<int> mReleased;
    int64_t mFramesFreed = 0;
    int mFramesFreedCalls = 0;
};

}  // namespace support
