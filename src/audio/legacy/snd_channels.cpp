// Channel allocation with priority stealing, handles, volume and pitch, the
// 10 ms housekeeping and the voice controls.

#include "audio/legacy/snd_channels.h"
#include "audio/legacy/snd_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "audio/legacy/snd_numeric.h"
#include "audio/legacy/snd_system.h"

namespace {

constexpr int kMaxVoiceChannels = 6;
// 1 / (127 x 127)
constexpr float kVolumeScale = 6.200012285262346e-05f;

int16_t sndvoicereserved[kMaxVoiceChannels];
int32_t gSerial = 0;

struct CentsTable {
    uint8_t entries[256] = {};
};

CentsTable MakeCents() {
    CentsTable table;
    for (int i = 0; i < 256; ++i) {
        const double value = std::floor(256.0 * (std::pow(2.0, (i + 1) / 256.0) - 1.0));
        table.entries[i] = static_cast<uint8_t>(std::min(value, 255.0));
    }
    return table;
}

const CentsTable kCents = MakeCents();

// Whether the master's voice has channel list entry k.
int VoiceChannelCount(const CHANPUB& master) {
    return std::clamp<int>(master.channelCount, 1, kMaxVoiceChannels);
}

}  // namespace

const uint8_t* SNDI_centstable() {
    return kCents.entries;
}

bool SNDVOICEI_isreserved(int channel, int reservations) {
    for (int i = 0; i < reservations; ++i) {
        if (sndvoicereserved[i] == channel) {
            return true;
        }
    }
    return false;
}

int SNDVOICEI_alloc(int channels, int priority, int* handle, int first, int end) {
    if (sndgs.channels == nullptr || channels < 1 || channels > kMaxVoiceChannels) {
        return kSndErrNoChannel;
    }
    first = std::max(first, 0);
    end = std::min(end, static_cast<int>(sndgs.activeChannels));
    for (int i = 0; i < channels; ++i) {
        sndvoicereserved[i] = -1;
    }
    gSerial += 256;
    if (gSerial < 0) {
        gSerial = 0;
    }

    int reserved = 0;
    for (int pass = 0; pass < channels; ++pass) {
        int best = -1;
        for (int c = first; c < end; ++c) {
            if (SndChannel(c)->state != 0 || SNDVOICEI_isreserved(c, reserved)) {
                continue;
            }
            if (best < 0 || SndChannel(c)->age < SndChannel(best)->age) {
                best = c;
            }
        }
        if (best >= 0) {
            sndvoicereserved[reserved++] = static_cast<int16_t>(best);
        }
    }
    const int limit = sndgs.current.stealing == 0 ? priority - 1 : priority;
    while (reserved < channels) {
        int best = -1;
        for (int c = first; c < end; ++c) {
            const CHANPUB& candidate = *SndChannel(c);
            if (SNDVOICEI_isreserved(c, reserved) || candidate.priority >= kChannelUnstealable ||
                candidate.priority > limit) {
                continue;
            }
            if (best < 0 || candidate.priority < SndChannel(best)->priority ||
                (candidate.priority == SndChannel(best)->priority &&
                 candidate.age < SndChannel(best)->age)) {
                best = c;
            }
        }
        if (best < 0) {
            break;
        }
        sndvoicereserved[reserved++] = static_cast<int16_t>(best);
    }
    if (reserved < channels) {
        return kSndErrNoChannel;
    }

    std::sort(sndvoicereserved, sndvoicereserved + channels);
    const int master = sndvoicereserved[0];
    const int32_t newHandle = gSerial | master;
    for (int k = 0; k < channels; ++k) {
        CHANPUB& channel = *SndChannel(sndvoicereserved[k]);
        if (channel.state == 1 || channel.state == 2) {
            const int owner =
                channel.master < 0 ? channel.handle : SndChannel(channel.master)->handle;
            SNDstop(owner);
        }
        channel.state = 1;
        channel.age = sndgs.ticks;
        channel.priority = static_cast<uint8_t>(std::clamp(priority, 0, 255));
    }
    CHANPUB& masterChannel = *SndChannel(master);
    masterChannel.handle = newHandle;
    masterChannel.channelList[0] = static_cast<int16_t>(master);
    masterChannel.master = -1;
    for (int k = 1; k < channels; ++k) {
        CHANPUB& channel = *SndChannel(sndvoicereserved[k]);
        channel.handle = -1;
        channel.master = static_cast<int16_t>(master);
        masterChannel.channelList[k] = sndvoicereserved[k];
    }
    for (int k = channels; k < kMaxVoiceChannels; ++k) {
        masterChannel.channelList[k] = -1;
    }
    if (handle != nullptr) {
        *handle = newHandle;
    }
    return master;
}

void SNDVOICEI_free(int channel) {
    if (!SndValidChannel(channel)) {
        return;
    }
    CHANPUB& record = *SndChannel(channel);
    record.state = 0;
    record.patchGroup = 0;
    record.primary = 0;
    record.age = sndgs.ticks;
}

int SNDVOICEI_get(int handle) {
    if (handle < 0 || sndgs.channels == nullptr) {
        return kSndErrNoSuchChannel;
    }
    const int index = handle & 255;
    if (index >= sndgs.activeChannels || SndChannel(index)->state == 0 ||
        SndChannel(index)->handle != handle) {
        return kSndErrNoSuchChannel;
    }
    return index;
}

bool iSNDpatchkey(int channel, int* cursor) {
    if (!SndValidChannel(channel)) {
        return false;
    }
    const uint8_t group = SndChannel(channel)->patchGroup;
    if (group == 0) {
        if (*cursor == -1) {
            *cursor = channel;
            return true;
        }
        return false;
    }
    for (int c = *cursor + 1; c < sndgs.activeChannels; ++c) {
        const CHANPUB& other = *SndChannel(c);
        if (other.patchGroup == group && other.state == 1 && other.master < 0) {
            *cursor = c;
            return true;
        }
    }
    *cursor = sndgs.activeChannels;
    return false;
}

void iSNDcalcvol(int channel) {
    CHANPUB& record = *SndChannel(channel);
    float volume = static_cast<float>(record.volume) * record.level *
                   static_cast<float>(record.envelopeLevel >> 16) * kVolumeScale;
    if (record.volumeSequence != nullptr) {
        volume = volume * static_cast<float>(record.volumeSequence[record.volumeSequencePosition]) /
                 127.0f;
    }
    if (record.volumeCurve != nullptr) {
        const int index = std::clamp(SNDI_ftoiround(127.0f * volume), 0, 127);
        volume = static_cast<float>(record.volumeCurve[index]);
    }
    record.computedVolume = volume;
}

int iSNDdetunetolinear(int cents) {
    int32_t m = 4096;
    while (cents >= 1200) {
        m *= 2;
        cents -= 1200;
        if (m > (1 << 24)) {
            // Far beyond anything a pitch field holds; stop doubling.
            m = 1 << 24;
        }
    }
    while (cents <= -1200) {
        m >>= 1;
        cents += 1200;
    }
    const int i = std::max((cents * 13981) >> 16, -255);
    const uint8_t* table = kCents.entries;
    if (i >= 0) {
        return static_cast<int>((static_cast<int64_t>(m) * (table[i] + 256)) >> 8);
    }
    return static_cast<int>((static_cast<int64_t>(m) * (table[i + 256] + 256)) >> 9);
}

void iSNDcalcpitch(int channel) {
    CHANPUB& record = *SndChannel(channel);
    if (record.cachedPitch == 0) {
        int cents = record.detune;
        if (record.pitchSequence != nullptr) {
            cents += (record.pitchSequenceDepth *
                      (record.pitchSequence[record.pitchSequencePosition] - 64)) >>
                     6;
        }
        record.cachedPitch = static_cast<uint16_t>(iSNDdetunetolinear(cents));
    }
    record.pitch = static_cast<uint16_t>(
        (static_cast<uint32_t>(record.cachedPitch) * record.pitchMultiplier) >> 12);
}

void SNDCHANI_housekeeping(int channel) {
    CHANPUB& record = *SndChannel(channel);
    bool volumeChanged = false;
    if (record.master < 0 && record.pitchSequence != nullptr && record.pitchSequenceLength > 0) {
        record.pitchSequencePosition =
            static_cast<uint8_t>((record.pitchSequencePosition + 1) % record.pitchSequenceLength);
        record.cachedPitch = 0;
        iSNDcalcpitch(channel);
        SNDPLATFORM_setpitch(channel);
    }
    if (record.volumeSequence != nullptr && record.volumeSequenceLength > 0) {
        record.volumeSequencePosition =
            static_cast<uint8_t>((record.volumeSequencePosition + 1) % record.volumeSequenceLength);
        volumeChanged = true;
    }
    if (record.rampStep != 0.0f) {
        record.level += record.rampStep;
        volumeChanged = true;
        if ((record.rampStep < 0.0f && record.level <= record.rampTarget) ||
            (record.rampStep > 0.0f && record.level >= record.rampTarget)) {
            record.level = record.rampTarget;
            record.rampStep = 0.0f;
        }
        if (record.level < 0.0f) {
            SNDstop(record.master < 0 ? record.handle : SndChannel(record.master)->handle);
            return;
        }
    }
    record.envelopeTicks -= 1;
    if (record.envelopeStep != 0) {
        record.envelopeLevel += record.envelopeStep;
        volumeChanged = true;
    }
    // A segment of 0 ticks jumps to its level and the next segment starts in
    // the same tick.
    while (record.envelopeTicks == 0) {
        record.envelopeSegmentIndex += 1;
        if (record.envelopeSegmentIndex >= record.envelopeSegmentCount ||
            record.envelope == nullptr) {
            SNDstop(record.master < 0 ? record.handle : SndChannel(record.master)->handle);
            return;
        }
        const SNDENVSEGMENT& segment = record.envelope[record.envelopeSegmentIndex];
        const int64_t target = static_cast<int64_t>(std::clamp(segment.level, 0, 127)) << 16;
        if (segment.ticks == 0) {
            record.envelopeLevel = static_cast<int32_t>(target);
            record.envelopeStep = 0;
            volumeChanged = true;
            continue;
        }
        record.envelopeTicks = segment.ticks < 0 ? 0x7FFFFFFF : segment.ticks;
        record.envelopeStep =
            static_cast<int32_t>((target - record.envelopeLevel) / record.envelopeTicks);
    }
    if (volumeChanged) {
        iSNDcalcvol(channel);
        Aur9::Hal::SetVol(channel);
    }
}

namespace Aur9::Util {

void SetDefaultAzimuths(CHANPUB* master) {
    static constexpr uint8_t kSpacings[6][6] = {
        {0, 1, 1, 1, 1, 1},       {224, 32, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1},
        {224, 32, 160, 96, 1, 1}, {1, 1, 1, 1, 1, 1},    {224, 0, 32, 160, 96, 0},
    };
    const int n = VoiceChannelCount(*master);
    for (int k = 0; k < n; ++k) {
        const int index = master->channelList[k];
        if (SndValidChannel(index)) {
            SndChannel(index)->azimuth = static_cast<uint16_t>(kSpacings[n - 1][k] * 256);
        }
    }
}

}  // namespace Aur9::Util

// Controls. Each resolves the handle, then walks the voice's group, which
// here is the master alone.
namespace {

template <class Body>
int ForEachMaster(int handle, Body body) {
    const int master = SNDVOICEI_get(handle);
    if (master < 0) {
        return master;
    }
    int cursor = -1;
    while (iSNDpatchkey(master, &cursor)) {
        body(cursor);
    }
    return master;
}

// The channels of a voice: its master's list, up to the first free entry.
template <class Body>
void ForEachChannel(int master, Body body) {
    const CHANPUB& record = *SndChannel(master);
    for (int k = 0; k < 6; ++k) {
        const int index = record.channelList[k];
        if (!SndValidChannel(index)) {
            break;
        }
        body(index);
    }
}

}  // namespace

int SNDstop(int handle) {
    return ForEachMaster(handle, [](int master) { SNDPLATFORM_stop(master); });
}

int SNDvol(int handle, int volume) {
    const float level = static_cast<float>(volume) / 127.0f;
    return ForEachMaster(handle, [level](int master) {
        ForEachChannel(master, [level](int c) {
            CHANPUB& record = *SndChannel(c);
            record.rampStep = 0.0f;
            if (record.level != level) {
                record.level = level;
                iSNDcalcvol(c);
                Aur9::Hal::SetVol(c);
            }
        });
    });
}

int SNDfxlevel(int handle, int bus, int level) {
    return ForEachMaster(handle, [bus, level](int master) {
        if (bus < 0 || bus >= gMaxFxBuses) {
            return;
        }
        ForEachChannel(master, [bus, level](int c) {
            SndChannel(c)->wetLevels[bus] = static_cast<float>(level) / 127.0f;
            SNDPLATFORM_setfxlevel(c, bus);
        });
    });
}

int SNDCTRL_drylevel(int handle, int level) {
    return ForEachMaster(handle, [level](int master) {
        ForEachChannel(master, [level](int c) {
            SndChannel(c)->dryLevel = static_cast<int8_t>(std::clamp(level, 0, 127));
            Aur9::Hal::SetVol(c);
        });
    });
}

int SNDCTRL_lowpass(int handle, int cutoff) {
    return ForEachMaster(handle, [cutoff](int master) { SNDPLATFORM_lowpass(master, cutoff); });
}

int SNDCTRL_highpass(int handle, int cutoff) {
    return ForEachMaster(handle, [cutoff](int master) { SNDPLATFORM_highpass(master, cutoff); });
}

int SNDpitchmult(int handle, int multiplier) {
    const int master = SNDVOICEI_get(handle);
    if (master < 0) {
        return master;
    }
    if (SndChannel(master)->pitchMultiplier == multiplier) {
        return 0;
    }
    return ForEachMaster(handle, [multiplier](int m) {
        SndChannel(m)->pitchMultiplier = static_cast<uint16_t>(std::clamp(multiplier, 0, 0xFFFF));
        iSNDcalcpitch(m);
        SNDPLATFORM_setpitch(m);
    });
}
