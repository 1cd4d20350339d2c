// The hardware voices: acquisition by priority with stealing, and the
// setters of the voice parameter block.

#include "ax/ax_state.h"
#include "host/machine.h"
#include "rvl/ax.h"

using host::ax::Ax;
using host::ax::AxState;

namespace {

// The voice behind a pointer the game hands back; a pointer that is not one
// of the machine's voices is a misuse.
AXVoice& CheckedVoice(AXVoice* voice, const char* call) {
    AxState& ax = Ax();
    for (AXVoice& candidate : ax.voices) {
        if (&candidate == voice) {
            return candidate;
        }
    }
    host::Misuse("%s: %p is not a DSP voice", call, static_cast<void*>(voice));
}

// The voice to take for a request: the free voice with the lowest index, or
// else the least important voice below the request, earliest acquired first.
AXVoice* ChooseVoice(AxState& ax, uint32_t priority) {
    AXVoice* victim = nullptr;
    for (AXVoice& voice : ax.voices) {
        if (voice.priority == 0) {
            return &voice;
        }
        if (voice.priority >= priority) {
            continue;
        }
        if (victim == nullptr || voice.priority < victim->priority ||
            (voice.priority == victim->priority &&
             ax.acquiredOrder[voice.index] < ax.acquiredOrder[victim->index])) {
            victim = &voice;
        }
    }
    return victim;
}

}  // namespace

AXVoice* AXAcquireVoice(uint32_t priority, AXVoiceCallback dropCallback, void* userContext) {
    host::Tick();
    if (priority < AX_PRIORITY_LOWEST || priority > AX_PRIORITY_HIGHEST) {
        return nullptr;
    }
    AxState& ax = Ax();
    // The whole exchange is atomic with respect to the audio frame: a frame
    // never mixes a voice between its two owners.
    const BOOL enabled = OSDisableInterrupts();
    AXVoice* voice = ChooseVoice(ax, priority);
    if (voice != nullptr && voice->priority != 0) {
        voice->state = AX_VOICE_STOP;
        if (voice->dropCallback != nullptr) {
            voice->dropCallback(voice);
        }
    }
    if (voice != nullptr) {
        host::ax::ResetVoice(*voice, voice->index);
        voice->priority = priority;
        voice->dropCallback = dropCallback;
        voice->userContext = userContext;
        ax.acquiredOrder[voice->index] = ax.nextAcquisition++;
    }
    OSRestoreInterrupts(enabled);
    return voice;
}

void AXFreeVoice(AXVoice* voice) {
    host::Tick();
    if (voice == nullptr) {
        return;
    }
    AXVoice& checked = CheckedVoice(voice, "AXFreeVoice");
    host::ax::ResetVoice(checked, checked.index);
    Ax().acquiredOrder[checked.index] = 0;
}

void AXSetVoiceState(AXVoice* voice, uint16_t state) {
    host::Tick();
    AXVoice& checked = CheckedVoice(voice, "AXSetVoiceState");
    checked.state = state == AX_VOICE_RUN ? AX_VOICE_RUN : AX_VOICE_STOP;
    checked.changes |= AX_CHANGE_STATE;
}

void AXSetVoiceType(AXVoice* voice, uint16_t type) {
    host::Tick();
    AXVoice& checked = CheckedVoice(voice, "AXSetVoiceType");
    checked.type = type;
    checked.changes |= AX_CHANGE_TYPE;
}

void AXSetVoiceSrcType(AXVoice* voice, uint16_t type) {
    host::Tick();
    AXVoice& checked = CheckedVoice(voice, "AXSetVoiceSrcType");
    checked.srcType = type;
    checked.changes |= AX_CHANGE_SRC;
}

void AXSetVoiceSrc(AXVoice* voice, const AXVoiceSrc* src) {
    host::Tick();
    AXVoice& checked = CheckedVoice(voice, "AXSetVoiceSrc");
    if (src != nullptr) {
        checked.src = *src;
        checked.changes |= AX_CHANGE_SRC;
    }
}

void AXSetVoiceSrcRatio(AXVoice* voice, float ratio) {
    host::Tick();
    AXVoice& checked = CheckedVoice(voice, "AXSetVoiceSrcRatio");
    const double scaled = static_cast<double>(ratio) * 65536.0;
    uint32_t fixed = 0;
    if (scaled >= 4294967295.0) {
        fixed = 0xFFFFFFFFu;
    } else if (scaled > 0.0) {
        fixed = static_cast<uint32_t>(scaled);
    }
    checked.src.ratio = fixed;
    checked.changes |= AX_CHANGE_SRC_RATIO;
}

void AXSetVoiceAdpcm(AXVoice* voice, const AXVoiceAdpcm* adpcm) {
    host::Tick();
    AXVoice& checked = CheckedVoice(voice, "AXSetVoiceAdpcm");
    if (adpcm != nullptr) {
        checked.adpcm = *adpcm;
        checked.changes |= AX_CHANGE_ADPCM;
    }
}

void AXSetVoiceAdpcmLoop(AXVoice* voice, const AXVoiceAdpcmLoop* loop) {
    host::Tick();
    AXVoice& checked = CheckedVoice(voice, "AXSetVoiceAdpcmLoop");
    if (loop != nullptr) {
        checked.adpcmLoop = *loop;
        checked.changes |= AX_CHANGE_ADPCM_LOOP;
    }
}

void AXSetVoiceAddr(AXVoice* voice, const AXVoiceAddr* addr) {
    host::Tick();
    AXVoice& checked = CheckedVoice(voice, "AXSetVoiceAddr");
    if (addr != nullptr) {
        checked.addr = *addr;
        checked.changes |= AX_CHANGE_ADDR;
    }
}

void AXSetVoiceRmtOn(AXVoice* voice, uint16_t on) {
    host::Tick();
    AXVoice& checked = CheckedVoice(voice, "AXSetVoiceRmtOn");
    checked.remoteOn = on;
    checked.changes |= AX_CHANGE_REMOTE;
}
