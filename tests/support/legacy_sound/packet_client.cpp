#include "support/legacy_sound/packet_client.h"

#include <cstring>

#include "audio/engine/System.h"

namespace support {

namespace ac = qz::audio::core;

PacketClient::PacketClient(int stateBytes) : mState(static_cast<size_t>(stateBytes)) {
    mSlot = SNDPKTPLAY_create(&OnRelease, &OnFramesFreed, this, mState.data(), stateBytes);
}

PacketClient::~PacketClient() {
    if (mSlot >= 0) {
        SNDPKTPLAY_stop(mSlot);
        SNDPKTPLAY_destroy(mSlot);
    }
}

int PacketClient::Start(const SNDSAMPLEFORMAT& format, const SNDSAMPLEATTR& attributes,
                        SNDPLAYOPTS options) {
    ac::System* system = ac::System::spInstance;
    system->Lock();
    const int handle = SNDPKTPLAY_start(mSlot, &format, &attributes, &options);
    system->Unlock();
    return handle;
}

int PacketClient::Submit(const std::vector<std::vector<uint8_t>>& channels, int frames,
                         bool continuation) {
    mPackets.push_back(channels);
    SNDPACKET packet;
    packet.framesWord = static_cast<uint32_t>(frames) << 1 | (continuation ? 1u : 0u);
    packet.bytes = channels.empty() ? 0 : static_cast<uint32_t>(channels[0].size());
    for (size_t k = 0; k < mPackets.back().size() && k < 6; ++k) {
        packet.data[k] = mPackets.back()[k].data();
    }
    ac::System* system = ac::System::spInstance;
    system->Lock();
    const int result = SNDPKTPLAY_submit(mSlot, &packet);
    system->Unlock();
    if (result < 0) {
        mPackets.pop_back();
    }
    return result;
}

int PacketClient::SubmitPcm(const std::vector<std::vector<int16_t>>& channels, bool continuation) {
    std::vector<std::vector<uint8_t>> bytes;
    for (const std::vector<int16_t>& samples : channels) {
        std::vector<uint8_t> raw(samples.size() * sizeof(int16_t));
        std::memcpy(raw.data(), samples.data(), raw.size());
        bytes.push_back(std::move(raw));
    }
    return Submit(bytes, channels.empty() ? 0 : static_cast<int>(channels[0].size()), continuation);
}

int PacketClient::Stop() {
    ac::System* system = ac::System::spInstance;
    system->Lock();
    const int result = SNDPKTPLAY_stop(mSlot);
    system->Unlock();
    return result;
}

void PacketClient::OnRelease(const void* data, void* context) {
    auto* self = static_cast<PacketClient*>(context);
    for (size_t i = 0; i < self->mPackets.size(); ++i) {
        if (!self->mPackets[i].empty() && self->mPackets[i][0].data() == data) {
            self->mReleased.push_back(static_cast<int>(i));
            return;
        }
    }
    self->mReleased.push_back(-1);
}

void PacketClient::OnFramesFreed(int /*slot*/, int frames, void* context) {
    auto* self = static_cast<PacketClient*>(context);
    self->mFramesFreed += frames;
    self->mFramesFreedCalls += 1;
}

}  // namespace support
