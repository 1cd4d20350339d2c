#pragma once

// The text source of an interactive-music map, compiled into track.mpf (the
// map) and track.pfe (the event names). One statement a line; '#' starts a
// comment. Node names are words; "-1" (or "none") names no node.
//
//   project 0                     project number 0-3
//   build 7                       build id (-32768..32767)
//   track 0 file "music/a.mus" lead 200 head 4096
//                                 track slots in order from 0: file, lead time
//                                 (ms), stream head bytes; "bank budget KB
//                                 rule R" instead of "head" makes a bank track
//   subbank PRIORITY KB1 KB2 [WORD]   a sub-bank entry of the last track
//   region LOCATOR LENGTH         a region of the last track (locator in 128-
//                                 byte units, or bank << 16 | sample; length
//                                 in ms); regions are numbered from 1 in order
//   region stream LENGTH [part P] a region of the last track's stream: the
//                                 compiler cuts it from the audio below (or
//                                 its part P; the regions of one part follow
//                                 each other in its music) and writes its
//                                 locator; every part is some region's
//   audio                         the last track's stream, track.mus, made by
//     tempo BPM                   the compiler in the song generator's words
//     key NOTE                    (MIDI note of the bass's C)
//     chords C Am F G             (one chord per bar, repeating)
//     drums k.h.s.h.k.k.s.h       (eighth notes of a bar: k kick, s snare,
//                                 h hat)
//     part NAME [key NOTE] chords C G [drums D]
//                                 music of its own for the regions that
//                                 name it (an intro, a bridge, an ending):
//                                 the block's tempo, its key and drums
//                                 unless given; the block ends at the next
//                                 other statement. One stream a map; its
//                                 head size goes into the track record.
//   node NAME KIND [fields]       KIND: region R | section | loop COUNT |
//                                 random | event ID; fields: track S, group G,
//                                 bars N, beats M, timing NODE (the section
//                                 node governing it, itself by default),
//                                 unit U, sync MODE, master, beatbybeat,
//                                 routes SET, option O
//     branch LOW HIGH NODE        a branch of the last node
//   route SET NODE NODE           in route set SET (from 1), replace the
//                                 first node by the second
//   variable NAME VALUE
//   event ID NAME [priority P] [timeout MS] [internal]
//     tracks S...                 track slots of the actions that follow
//                                 (all declared tracks by default)
//     voice main|others|any
//     ACTION                      one of:
//       wait V | waitbeat STEP DIVISION_EXPONENT FIRST
//       goto NODE [stop] | goto group G [N] [stop] | goto none [stop]
//       fade volume|dry|send TARGET DURATION CURVE
//       fade pitch|stretch TARGET DURATION CURVE
//                                 CURVE: linear, quadratic, hyperbolic or 0-7
//       set TARGET V              TARGET: val INDEX (track or event value) or
//                                 var INDEX (project variable)
//       calc TARGET OP V          OP: = + - * / %
//       queue ID | callback B A | pause MS | resume MS
//       bank load N | bank unload N | nop
//       while A CMP B | if A CMP B | elseif A CMP B | else | end
//                                 CMP: always == != > < >= <= ?
//   V, A and B are numbers, "var N", "val N" or one of the value names
//   branch, node, status, random, clock, volume.

#include <cstdint>
#include <string>
#include <vector>

namespace musicmap {

struct SubBankSource {
    uint32_t words[4] = {};  // first word, priority, two memory figures
};

struct TrackSource {
    std::string file;
    uint32_t leadMs = 0;
    uint32_t headSize = 0;  // stream head bytes, or a bank track's budget in KB
    uint32_t rule = 0;
    bool bank = false;
    std::vector<SubBankSource> subBanks;
    uint32_t firstRegion = 0;  // index into the region list
};

struct RegionSource {
    uint32_t locator = 0;
    uint32_t lengthMs = 0;
    bool stream = false;  // cut from the map's audio; the locator is written
    std::string part;     // the audio block's part it is cut from; empty: the block's own
    int line = 0;
};

// Music of its own for some regions of the stream.
struct AudioPart {
    std::string name;
    int key = -1;  // -1: the block's
    std::vector<std::string> chords;
    std::string drums;  // empty: the block's
    int line = 0;
};

// The music of a map's stream, synthesised by the song generator's backing.
struct AudioSource {
    uint32_t track = 0;
    double tempo = 0.0;
    int key = 48;
    std::vector<std::string> chords;
    std::string drums;
    std::vector<AudioPart> parts;
    int line = 0;
};

struct BranchSource {
    int lowest = 0;
    int highest = 0;
    std::string target;
    int line = 0;
};

struct NodeSource {
    std::string name;
    int kind = 0;  // > 0 region, 0 section, -1 loop, -2 random, -3 event
    int count = 0;
    uint32_t eventId = 0;
    uint32_t track = 0;
    uint32_t group = 0;
    uint32_t bars = 0;
    uint32_t beats = 0;
    std::string timing;  // empty: itself
    uint32_t unit = 0;
    uint32_t sync = 0;
    bool master = false;
    bool beatByBeat = false;
    uint32_t routes = 0;
    uint32_t option = 0;
    std::vector<BranchSource> branches;
    int line = 0;
};

struct RouteSource {
    uint32_t set = 0;
    std::string from;
    std::string to;
    int line = 0;
};

struct VariableSource {
    std::string name;
    int32_t value = 0;
};

// An action as written, kept as its words for the writer; node names are
// resolved once every node is known.
struct ActionSource {
    uint32_t words[3] = {};
    std::string node;  // goto's node name, resolved into the operand
    int line = 0;
};

struct EventSource {
    uint32_t id = 0;
    std::string name;
    int priority = 0;
    uint32_t timeoutMs = 0;
    bool internal = false;
    std::vector<ActionSource> actions;
    int line = 0;
};

struct MapSource {
    uint32_t project = 0;
    int32_t build = 0;
    std::vector<TrackSource> tracks;
    std::vector<RegionSource> regions;
    std::vector<NodeSource> nodes;
    std::vector<RouteSource> routes;
    std::vector<VariableSource> variables;
    std::vector<EventSource> events;
    std::vector<AudioSource> audio;  // at most one
};

// False with "FILE:LINE: reason" in `error` for a source it cannot use.
bool ParseMapSource(const std::string& text, const std::string& fileName, MapSource* source,
                    std::string* error);

}  // namespace musicmap
