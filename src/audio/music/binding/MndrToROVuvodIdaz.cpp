/*
 * Creates the music engine's stream and bank tracks and remembers which plug-ins their sends
 * should feed. A stream track gets its own pool only when a buffer length is given and a System
 * exists; otherwise it is returned without one. Tracks look the sub-mixes up here when they create
 * a voice or connect an effect send, so a plug-in has to be registered before that. The binding
 * frees its list nodes but not the plug-ins they point to.
 */
#include "audio/music/binding/MndrToROVuvodIdaz.h"

#include <new>

#include "audio/engine/PlugInDesc.h"
#include "audio/engine/StreamPool.h"
#include "audio/engine/System.h"
#include "audio/music/MndrCore.h"
#include "audio/music/binding/AudioCoreLock.h"
#include "audio/music/binding/MndrTrackROVuvodIdaz.h"

namespace Mndr {

namespace ac = qz::audio::core;

namespace {

constexpr ac::u32 kOwnPoolId = ac::MakePlugInId('M', 'N', 'D', 'O');

}  // namespace

MndrToROVuvodIdaz::~MndrToROVuvodIdaz() {
    FXSubmix* node = mpFXSubmixes;
    while (node != nullptr) {
        FXSubmix* next = node->next;
        MNDRI_memfree(node);
        node = next;
    }
    mpFXSubmixes = nullptr;
}

// Half a second at 47 bytes per ms is 23,500 bytes; adding 15 and clearing the low four bits gives
// 23,504, the next multiple of 16. The negated test also catches a NaN, and 0 means no pool can be
// made.
int MndrToROVuvodIdaz::StreamPoolBytes(float bufferSeconds, int bytesPerMs) {
    const double perMs = bytesPerMs != 0 ? bytesPerMs : 48;
    const double bytes = 1000.0 * static_cast<double>(bufferSeconds) * perMs + 15.0;
    if (!(bytes > 0.0) || bytes >= 2147483647.0) {
        return 0;
    }
    return static_cast<int>(bytes) & ~15;
}

int MndrToROVuvodIdaz::CreateStreamTrack(IMndrTrack** out, int queueLength, float bufferSeconds,
                                         int bytesPerMs) {
    AudioCoreLock lock;
    ac::System* system = lock.Lock();
    auto* track = new MndrTrackROVuvodIdazStream(queueLength);
    if (out != nullptr) {
        *out = track;
    }
    if (track == nullptr || bufferSeconds == 0.0f) {
        return 0;
    }
    const int bytes = StreamPoolBytes(bufferSeconds, bytesPerMs);
    ac::StreamPool* pool = bytes > 0 && system != nullptr
                               ? ac::StreamPool::CreateInstance(
                                     kOwnPoolId, 1, bytes, track->QueueLength(), system, nullptr, 0)
                               : nullptr;
    if (pool != nullptr) {
        track->SetStreamPool(pool);
        track->AttachStreamInstance(static_cast<int>(kOwnPoolId), nullptr);
    }
    return 0;
}

int MndrToROVuvodIdaz::CreateBankTrack(IMndrTrack** out, int maxSubBanks) {
    auto* track = new MndrTrackROVuvodIdazBank(maxSubBanks);
    if (out != nullptr) {
        *out = track;
    }
    return 0;
}

void MndrToROVuvodIdaz::GetDefaultPlayOpts(void*) {}

void MndrToROVuvodIdaz::SetDrySubmixPlugin(ac::PlugIn* plugIn) {
    mpDrySubmix = plugIn;
}

ac::PlugIn* MndrToROVuvodIdaz::GetDrySubmixPlugin() {
    return mpDrySubmix;
}

// A bus has at most one node: a known bus gets its pointer replaced, a new one goes to the front
// of the list. If memory runs out the call has no effect.
void MndrToROVuvodIdaz::SetFXSubmixPlugin(int bus, ac::PlugIn* plugIn) {
    for (FXSubmix* node = mpFXSubmixes; node != nullptr; node = node->next) {
        if (node->bus == bus) {
            node->subMix = plugIn;
            return;
        }
    }
    void* block = MNDRI_memalloc(static_cast<int>(sizeof(FXSubmix)));
    if (block == nullptr) {
        return;
    }
    mpFXSubmixes = new (block) FXSubmix{bus, plugIn, mpFXSubmixes};
}

ac::PlugIn* MndrToROVuvodIdaz::GetFXSubmixPlugin(int bus) {
    for (FXSubmix* node = mpFXSubmixes; node != nullptr; node = node->next) {
        if (node->bus == bus) {
            return node->subMix;
        }
    }
    return nullptr;
}

void MndrToROVuvodIdaz::UnsetFXSubmixPlugin(int bus) {
    // The node stays in the list with a null plug-in, so lookups answer as for an unknown bus and
    // a later registration reuses it.
    SetFXSubmixPlugin(bus, nullptr);
}

ac::PlugIn** MndrToROVuvodIdaz::GetFXSubmixPlugins() {
    // The list head; its sub-mix pointer is the node's second field.
    return mpFXSubmixes != nullptr ? &mpFXSubmixes->subMix : nullptr;
}

}  // namespace Mndr

void MNDR_vectortoqzaudiocore() {
    // Sub-mixes registered with the previous binding go with it and have to be registered again.
    delete Mndr::IMndrToSnd::sndimp;
    Mndr::IMndrToSnd::sndimp = new Mndr::MndrToROVuvodIdaz();
}
