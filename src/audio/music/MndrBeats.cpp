// Beat timing: the start of a piece against the master track, the beat
// information and waits for a beat, time left, readiness, the track status
// codes and the choice of the master track.

#include "audio/music/IMndrTrack.h"
#include "audio/music/MndrCore.h"
#include "audio/music/MndrMap.h"

using namespace Mndr;

// Turns node data and playback times into beat positions, waits and status codes. MNDRI_beatinfo
// packs a track's status into a beat record; MNDRI_choosesynchtime reads such a record of the
// master to find when a new piece starts and on which beat, and MNDRI_calcwaitbeat reads one to
// find the wait for a point in the bar. MNDRI_trackstatus builds on MNDRI_readyfornewrequest and
// MNDRI_timeremaining, while MNDRI_getmastertrack stores its choice in the current project.
int MNDRI_choosesynchtime(int node, const uint8_t* section, const MNDRBEATINFO& master,
                          uint32_t& time) {
    const uint8_t* current = MNDRI_getnode(node);
    if (section == nullptr || static_cast<int32_t>(Map::Word(section + 8)) < 0 || node < 0 ||
        current == nullptr) {
        return 1;
    }
    const int64_t beatsPerBar = Map::NodeBeatsPerBar(current);
    const int64_t beats = beatsPerBar * Map::NodeBars(current);
    const int64_t length = MNDRI_regionlength(node);
    // With 4 beats per bar, 8 bars and a region of 16000 ms a beat lasts 500 ms. A piece synced to
    // the master takes the master's beat length instead.
    int64_t beatLength = beats != 0 ? length / beats : length;
    if (Map::NodeSyncToMaster(current)) {
        beatLength = master.word[kBeatInfoBeatLength];
    }
    const int64_t left = static_cast<int32_t>(master.word[kBeatInfoTimeLeft]);
    const int64_t elapsed = static_cast<int32_t>(master.word[kBeatInfoRequestLength]) - left;
    // Without a beat length or beats per bar there is no beat to aim at:
    // the piece starts at once on its first beat.
    if (beatLength <= 0 || beatsPerBar == 0) {
        time = 0;
        return 1;
    }
    const int64_t wholeLeft = left / beatLength;
    const int64_t wholeElapsed = elapsed / beatLength;
    int64_t chosen = 0;
    int result = 1;
    switch (Map::NodeSyncMode(section)) {
        case 1:
            // Aims at the master's next beat. With beats of 500 and 1300 elapsed, two are
            // complete, so the wait is 1500 - 1300 = 200 and, at 4 beats per bar, the piece enters
            // on beat 3 % 4 + 1 = 4.
            chosen = (wholeElapsed + 1) * beatLength - elapsed;
            result = static_cast<int>((wholeElapsed + 1) % beatsPerBar + 1);
            break;
        case 2:
            // Less than one whole beat left would make the divisor below 0, so the piece starts at
            // once.
            if (wholeLeft * beatLength == 0) {
                time = 0;
                return 1;
            }
            // Counts back from the master's end. With beats of 500 and 1300 left, two whole beats
            // fit: the wait is 1300 % 1000 = 300 and the piece enters on beat 4 - 2 + 1 = 3.
            chosen = left % (wholeLeft * beatLength);
            result = static_cast<int>(beatsPerBar - (wholeLeft % beatsPerBar) + 1);
            break;
        case 3:
            chosen = (wholeElapsed + 1) * beatLength - elapsed;
            result = 1;
            break;
        default:
            break;
    }
    time = static_cast<uint32_t>(chosen);
    // A time of 0 means at once and must stay 0; other waits become a point on the engine's clock.
    if (time != 0) {
        time += milliseconds;
    }
    return result;
}

int MNDRI_beatinfo(MNDRTRACK* track, MNDRBEATINFO* info) {
    const uint8_t* node = track->currentNode >= 0 ? MNDRI_getnode(track->currentNode) : nullptr;
    if (node == nullptr) {
        return -1;
    }
    MNDRSTATUS status;
    MNDRI_status(track, &status);
    if (info != nullptr) {
        const uint32_t beat = static_cast<uint32_t>(status.word[kStatusBeat]) & 0xFF;
        // Beats per bar go to bits 28 to 31, the beat unit to 24 to 27 and the beat to 16 to 23,
        // so 4, 4 and 3 give 0x4403 in the upper half. The lower half keeps the caller's value.
        info->word[kBeatInfoPacked] = (Map::NodeBeatsPerBar(node) << 28) |
                                      (Map::NodeBeatUnit(node) << 24) | (beat << 16) |
                                      (info->word[kBeatInfoPacked] & 0xFFFF);
        info->word[kBeatInfoBeatLength] = static_cast<uint32_t>(status.word[kStatusBeatLength]);
        info->word[kBeatInfoBarLength] = static_cast<uint32_t>(status.word[kStatusBarLength]);
        info->word[kBeatInfoRequestLength] =
            static_cast<uint32_t>(status.word[kStatusNewestLength]);
        info->word[kBeatInfoToNextBeat] = static_cast<uint32_t>(status.word[kStatusToNextBeat]);
        info->word[kBeatInfoToNextBar] = static_cast<uint32_t>(status.word[kStatusToNextBar]);
        info->word[kBeatInfoTimeLeft] = static_cast<uint32_t>(status.word[kStatusTimeLeft]);
    }
    return status.word[kStatusBeat];
}

int MNDRI_calcwaitbeat(int step, int division, int first, const MNDRBEATINFO* info) {
    if (info == nullptr || division <= 0) {
        return 0;
    }
    const double beatUnit = Map::Bits(info->word[kBeatInfoPacked], 24, 4);
    const int64_t beatLength = static_cast<int32_t>(info->word[kBeatInfoBeatLength]);
    const int64_t barLength = static_cast<int32_t>(info->word[kBeatInfoBarLength]);
    const int64_t intoBar = barLength - static_cast<int32_t>(info->word[kBeatInfoToNextBar]);
    // Length of one division: a beat unit of 4, a division of 8 and a beat of 500 give 250.
    const double unit = beatUnit / division * static_cast<double>(beatLength);
    const int64_t firstPoint = static_cast<int64_t>(first * unit);
    const int64_t stepLength = static_cast<int64_t>(step * unit);
    int64_t point = firstPoint;
    if (point < intoBar) {
        if (stepLength <= 0) {
            // No later point in this bar: wait for the first one of the next.
            return static_cast<int>(barLength + firstPoint - intoBar);
        }
        // Steps to the first point after the current position. At 900 in a bar of 2000, steps of
        // 500 from 0 reach 1000, a wait of 100.
        while (point <= intoBar && point < barLength) {
            point += stepLength;
        }
    }
    // A point exactly on the bar line counts; one beyond it gives way to the next bar's first
    // point. From 1600 in a bar of 2000, steps of 750 reach 2250, so the wait becomes 2000 - 1600
    // = 400.
    if (point > barLength) {
        point = barLength + firstPoint;
    }
    return static_cast<int>(point - intoBar);
}

int MNDRI_timeremaining(MNDRTRACK* track) {
    if (track->implementation == nullptr) {
        return 0;
    }
    int total = 0;
    // Requests are asked in order until one answers with a negative time: 1200, 800 and -1 add up
    // to 2000.
    for (int request = 0; request < 256; ++request) {
        const int left = track->implementation->TimeRemaining(request);
        if (left < 0) {
            break;
        }
        total += left;
    }
    return total;
}

// A track that is loading a sub-bank refuses before its playback is asked; MNDRI_subbankready and
// MNDRI_unloadbank lift this by setting loadingBank back to -1.
int MNDRI_readyfornewrequest(MNDRTRACK* track) {
    if (track->loadingBank >= 0 || track->implementation == nullptr) {
        return 0;
    }
    return track->implementation->ReadyForNewRequest();
}

int MNDRI_trackstatus(MNDRTRACK* track) {
    // Pause outranks the other codes, and 1 remains when there is no current node or no playback.
    // While playing, 5 is the starting point, which 4 or 2 may replace, and a volume fade with a
    // target of 0 or more replaces any of these with 6.
    int code = 1;
    if (track->paused) {
        code = 3;
    } else if (track->currentNode >= 0 && track->implementation != nullptr) {
        code = 5;
        const bool nearEnd = MNDRI_readyfornewrequest(track) != 0 &&
                             MNDRI_timeremaining(track) <= static_cast<int>(track->leadTime);
        if (nearEnd) {
            code = 4;
        } else if (track->implementation->TimeBuffered() <
                   track->implementation->TimeRemaining(-1)) {
            code = 2;
        }
        if (track->fades[kFadeVolume].to >= 0) {
            code = 6;
        }
    }
    track->statusCode = static_cast<uint8_t>(code);
    return code;
}

void MNDRI_getmastertrack() {
    mdstate->masterTrack = -1;
    mdstate->masterLeadTime = 0;
    mdstate->masterGroup = 0;
    for (int k = 0; k < kTrackSlots; ++k) {
        const MNDRTRACK* track = mdstate->tracks[k];
        if (track == nullptr || track->paused || track->currentNode < 0 || track->sectionNode < 0) {
            continue;
        }
        // Strictly greater, so equal lead times leave the lower slot as master and a lead time of
        // 0 is not enough: 300, 500 and 500 pick the second track.
        if (track->leadTime > mdstate->masterLeadTime) {
            mdstate->masterTrack = k;
            mdstate->masterLeadTime = track->leadTime;
            const uint8_t* section = MNDRI_getnode(track->sectionNode);
            mdstate->masterGroup = section != nullptr ? Map::NodeGroup(section) : 0;
        }
    }
}
