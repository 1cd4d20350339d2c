// The values actions read and write: track and event values by index
// (kind 1), project variables (kind 2), literals (kinds 0 and 3).

#include "audio/music/IMndrTrack.h"
#include "audio/music/MndrCore.h"
#include "audio/music/MndrMap.h"

using namespace Mndr;

namespace {

// Kind 3 has no enumerator: whatever is neither 1 nor 2 is handled as a literal.
enum ValueKind : int { kLiteral = 0, kTrackValue = 1, kVariable = 2 };

// The record starts zeroed and the result code is ignored, so a track without a playback track
// reads as 0.
int ReadStatusWord(MNDRTRACK* track, int word) {
    MNDRSTATUS status;
    MNDRI_status(track, &status);
    return status.word[word];
}

}  // namespace

// For a literal, index is itself the value and comes back unchanged. A track value does the same
// when there is no track, and so does an unknown index.
int MNDRI_getvalue(int index, int kind, MNDRTRACK* track, uint8_t* event) {
    if (kind == kVariable) {
        return index >= 0 ? MNDRI_getvariable(mdstate, static_cast<uint32_t>(index)) : 0;
    }
    if (kind != kTrackValue || track == nullptr) {
        return index;
    }
    IMndrTrack* playback = track->implementation;
    // Null before the first node and after a stop; the node values below then read as -1.
    const uint8_t* current = track->currentNode >= 0 ? MNDRI_getnode(track->currentNode) : nullptr;
    switch (index) {
        case 1:
            return track->branchValue;
        case 2:
            return track->currentNode;
        case 3:
            return current != nullptr ? static_cast<int>(Map::Field(current, 2, 16, 16)) : -1;
        case 4:
            return current != nullptr ? static_cast<int>(Map::NodeGroup(current)) : -1;
        case 5:
            // Event values are read from the event's own big-endian record, and are 0 when the
            // action runs without an event.
            return event != nullptr
                       ? static_cast<int32_t>(Map::Word(event + 4 * Map::kEventTimeout))
                       : 0;
        case 6:
            return event != nullptr ? Map::EventPriority(event) : 0;
        case 7:
            return track->effectBus;
        case 8:
            return track->dryLevel;
        case 9:
            return track->effectSendLevel;
        case 10:
            return track->mainVoice;
        // Works out the node that would follow the current one under the present branch value,
        // passing the candidate through MNDRI_enternode. -1 means that nothing follows.
        case 11: {
            const int next = MNDRI_nextnode(track->currentNode, track->branchValue, 0);
            return next >= 0 ? MNDRI_enternode(track->currentNode, next, track->branchValue, 0)
                             : -1;
        }
        case 12:
            return track->hold;
        case 13:
            return ReadStatusWord(track, kStatusNewestLength);
        case 14:
            return track->paused;
        case 15:
            return playback != nullptr ? playback->GetPitchMult() : 1;
        case 16:
            return ReadStatusWord(track, kStatusPlayingNode);
        case 17:
            return MNDRI_trackstatus(track);
        case 18:
            // The mask keeps the random value within 0 to 65535.
            return static_cast<int>((MNDRI_random() / 23) & 0xFFFF);
        case 19:
            return static_cast<int>(MNDR_milliseconds());
        case 20:
            return ReadStatusWord(track, kStatusToNextBeat);
        case 21:
            return ReadStatusWord(track, kStatusToNextBar);
        case 22:
            return ReadStatusWord(track, kStatusTimeLeft);
        case 23:
            // With no volume fade running, the stored level is the answer. During a fade the
            // playback track is asked instead, because the stored level does not follow the fade.
            if (track->fades[kFadeVolume].to < 0 || playback == nullptr) {
                return track->volume;
            }
            return playback->GetVolume();
        case 24:
            return playback != nullptr ? playback->GetStretchMult() : 1;
        case 25:
            return ReadStatusWord(track, kStatusBarLength);
        case 26:
            return ReadStatusWord(track, kStatusBeatLength);
        default:
            return index;
    }
}

// Accepts fewer indices than MNDRI_getvalue: nodes, times, status words and the random value are
// read-only, and writing to them does nothing.
void MNDRI_setvalue(int index, int kind, int value, MNDRTRACK* track, uint8_t* event) {
    if (kind == kVariable) {
        if (index < 0 || mdstate == nullptr) {
            return;
        }
        // A variable is written to every loaded instance of the current project, while reads use
        // only the current one. The mask drops the instance bits, so ids 0x12000000 and 0x22000000
        // both compare as 0x02000000.
        const uint32_t projectBits = mdstate->projectId & kProjectMask;
        for (MNDRFINDERSTATE* project : mdstates) {
            if (project != nullptr && (project->projectId & kProjectMask) == projectBits) {
                MNDRI_setvariable(project, static_cast<uint32_t>(index), value);
            }
        }
        return;
    }
    if (kind != kTrackValue || track == nullptr) {
        return;
    }
    IMndrTrack* playback = track->implementation;
    switch (index) {
        case 1:
            // Keeps the low byte: 300 is stored as 44.
            track->branchValue = static_cast<uint8_t>(value & 0xFF);
            break;
        case 5:
            if (event != nullptr) {
                Map::SetWord(event + 4 * Map::kEventTimeout, static_cast<uint32_t>(value));
            }
            break;
        case 6:
            if (event != nullptr) {
                // Limits the priority to -7 to 7 before it goes into its narrow field, so 12 is
                // stored as 7.
                Map::SetField(event, 4, 16, 4, static_cast<uint32_t>(Map::ClampInt(value, -7, 7)));
            }
            break;
        case 7:
            // Keeps three bits, so 9 selects bus 1. The playback track is not told here; it
            // receives the bus with the next write of the send level (index 9).
            track->effectBus = static_cast<uint8_t>(value & 7);
            break;
        case 8:
            track->dryLevel = static_cast<uint16_t>(Map::ClampInt(value, 0, 127));
            if (playback != nullptr) {
                playback->SetDryLevel(track->dryLevel);
            }
            break;
        case 9:
            track->effectSendLevel = static_cast<uint16_t>(Map::ClampInt(value, 0, 127));
            if (playback != nullptr) {
                playback->SetFXSendLevel(track->effectBus, track->effectSendLevel);
            }
            break;
        case 10:
            // Can also change other tracks: the role moves between tracks with the same slot
            // number.
            MNDRI_mainvoice(track, value);
            break;
        case 12:
            track->hold = value != 0 ? 1 : 0;
            break;
        case 14:
            // While this flag is set the service passes do not step the track. A timed pause or
            // resume that is already set stays in place and still takes effect later.
            track->paused = value != 0 ? 1 : 0;
            if (playback != nullptr) {
                playback->Pause(track->paused);
            }
            break;
        case 15:
            if (playback != nullptr) {
                playback->SetPitchMult(value);
            }
            break;
        case 23:
            // The clamp has to come before the cast, as 200 would otherwise turn into -56. This
            // also cancels a running volume fade.
            MNDRI_volume(track, static_cast<signed char>(Map::ClampInt(value, 0, 127)));
            break;
        case 24:
            if (playback != nullptr) {
                playback->SetStretchMult(value);
            }
            break;
        default:
            break;
    }
}
