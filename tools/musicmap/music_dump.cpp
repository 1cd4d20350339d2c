#include "music_dump.h"

#include <cstdio>
#include <cstring>

#include "audio/music/MndrMap.h"
#include "music_encoding.h"
#include "music_writer.h"

namespace musicmap {

namespace {

namespace Map = Mndr::Map;

std::string NodeName(int32_t index, uint32_t nodeCount) {
    if (index < 0) {
        return "-1";
    }
    if (static_cast<uint32_t>(index) >= nodeCount) {
        return std::to_string(index);
    }
    return "n" + std::to_string(index);
}

void Line(std::string* text, const std::string& line) {
    *text += line;
    *text += '\n';
}

}  // namespace

bool DumpMap(const std::vector<uint8_t>& image, const std::vector<uint8_t>& nameBytes,
             std::string* text, std::string* error) {
    Mndr::MapTables t;
    const uint8_t* map = image.data();
    if (image.size() > 0xFFFFFFFFu ||
        !Map::Validate(map, static_cast<uint32_t>(image.size()), &t)) {
        *error = "its tables do not fit its " + std::to_string(image.size()) + " bytes";
        return false;
    }
    if (std::memcmp(map, "MNDx", 4) != 0 || map[4] != 5 || map[5] != 2) {
        *error = "it is not a map of version 5.2";
        return false;
    }
    Map::EventNames names;
    const bool haveNames =
        !nameBytes.empty() &&
        Map::ReadEventNames(nameBytes.data(), static_cast<uint32_t>(nameBytes.size()), &names);
    // The track files ride in the event-name file's unread block.
    std::vector<std::string> files;
    if (haveNames) {
        const size_t at = 12 + 4 * (names.trackHandles.size() + names.eventNumbers.size());
        const size_t block = Map::Word(nameBytes.data() + 8);
        std::string file;
        for (size_t i = at; i < at + block && i < nameBytes.size(); ++i) {
            if (nameBytes[i] == 0) {
                files.push_back(file);
                file.clear();
            } else {
                file.push_back(static_cast<char>(nameBytes[i]));
            }
        }
    }
    text->clear();
    Line(text, "project " + std::to_string(map[12]));
    Line(text, "build " + std::to_string(Map::SignedBits(Map::Half(map + 10), 0, 16)));
    std::vector<uint32_t> firstRegions;
    for (uint32_t slot = 0; slot < t.trackRecordCount; ++slot) {
        firstRegions.push_back(Map::Word(map + 4 * Map::Word(map + t.trackInfoOffsets + 4 * slot)));
    }
    for (uint32_t slot = 0; slot < t.trackRecordCount; ++slot) {
        const uint8_t* record = map + 4 * Map::Word(map + t.trackInfoOffsets + 4 * slot);
        const bool bank = (Map::Word(record + kTrackFlagsOffset) & kTrackFlagBank) != 0;
        std::string line = "track " + std::to_string(slot) + " file \"" +
                           (slot < files.size() ? files[slot] : "") + "\" lead " +
                           std::to_string(Map::Word(record + kTrackLeadOffset));
        if (bank) {
            line += " bank budget " + std::to_string(Map::Word(record + 12)) + " rule " +
                    std::to_string(Map::Half(record + 6));
        } else {
            line += " head " + std::to_string(Map::Word(record + 12));
            if (Map::Half(record + 6) != 0) {
                line += " rule " + std::to_string(Map::Half(record + 6));
            }
        }
        Line(text, line);
        for (uint32_t b = 0; b < Map::Half(record + 4); ++b) {
            const uint8_t* entry = record + 20 + 16 * b;
            Line(text, "subbank " + std::to_string(Map::Word(entry + 4)) + " " +
                           std::to_string(Map::Word(entry + 8)) + " " +
                           std::to_string(Map::Word(entry + 12)) + " " +
                           std::to_string(Map::Word(entry)));
        }
        const uint32_t end = slot + 1 < t.trackRecordCount ? firstRegions[slot + 1] : t.regionCount;
        for (uint32_t r = firstRegions[slot]; r < end && r < t.regionCount; ++r) {
            const uint8_t* region = map + t.regions + 8 * r;
            Line(text, "region " + std::to_string(Map::Word(region)) + " " +
                           std::to_string(Map::Word(region + 4)));
        }
    }
    uint32_t routeSets = 0;
    for (uint32_t i = 0; i < t.nodeCount; ++i) {
        const uint8_t* node = map + 4 * Map::Half(map + t.nodeOffsets + 2 * i);
        const int32_t kind = Map::NodeKind(node);
        std::string line = "node " + NodeName(static_cast<int32_t>(i), t.nodeCount) + " ";
        if (kind > 0) {
            line += "region " + std::to_string(kind);
        } else if (kind == 0) {
            line += "section";
        } else if (kind == -1) {
            line += "loop " + std::to_string(Map::NodeCount(node));
        } else if (kind == -2) {
            line += "random";
        } else if (kind == -3) {
            line += "event " + std::to_string(Map::NodeEventId(node));
        } else {
            *error = "node " + std::to_string(i) + " is of kind " + std::to_string(kind) +
                     ", which has no source form";
            return false;
        }
        line += " track " + std::to_string(Map::NodeOwner(node)) + " group " +
                std::to_string(Map::NodeGroup(node)) + " bars " +
                std::to_string(Map::NodeBars(node)) + " beats " +
                std::to_string(Map::NodeBeatsPerBar(node)) + " timing " +
                NodeName(Map::NodeSection(node), t.nodeCount) + " unit " +
                std::to_string(Map::NodeBeatUnit(node)) + " sync " +
                std::to_string(Map::NodeSyncMode(node));
        if (Map::NodeSyncToMaster(node)) {
            line += " master";
        }
        if (Map::NodeBeatByBeat(node)) {
            line += " beatbybeat";
        }
        if (Map::NodeRouteSet(node) != 0) {
            line += " routes " + std::to_string(Map::NodeRouteSet(node));
            routeSets = Map::NodeRouteSet(node) > routeSets ? Map::NodeRouteSet(node) : routeSets;
        }
        if (Map::NodeSectionOption(node) != 0) {
            line += " option " + std::to_string(Map::NodeSectionOption(node));
        }
        Line(text, line);
        for (uint32_t b = 0; b < Map::NodeBranchCount(node); ++b) {
            const Map::Branch branch = Map::NodeBranch(node, b);
            Line(text, "branch " + std::to_string(branch.lowest) + " " +
                           std::to_string(branch.highest) + " " +
                           NodeName(branch.target, t.nodeCount));
        }
    }
    for (uint32_t set = 1; set <= routeSets; ++set) {
        const uint32_t first = Map::Word(map + t.routeIndex + 4 * (set - 1));
        const uint32_t last = Map::Word(map + t.routeIndex + 4 * set);
        for (uint32_t word = first; word < last; ++word) {
            const uint32_t route = Map::Word(map + 4 * word);
            Line(text, "route " + std::to_string(set) + " " +
                           NodeName(Map::SignedBits(route, 16, 16), t.nodeCount) + " " +
                           NodeName(Map::SignedBits(route, 0, 16), t.nodeCount));
        }
    }
    for (uint32_t v = 0; v < t.variableCount; ++v) {
        const uint8_t* variable = map + t.variables + 20 * v;
        std::string name(reinterpret_cast<const char*>(variable), 16);
        name.resize(std::strlen(name.c_str()));
        if (name.empty()) {
            name = "v" + std::to_string(v);
        }
        Line(text, "variable " + name + " " +
                       std::to_string(static_cast<int32_t>(Map::Word(variable + 16))));
    }
    uint32_t allTracks = 0;
    for (uint32_t slot = 0; slot < t.trackRecordCount && slot < 24; ++slot) {
        allTracks |= 1u << slot;
    }
    for (uint32_t e = 0; e < t.eventCount; ++e) {
        const uint8_t* event = map + 4 * Map::Half(map + t.eventOffsets + 2 * e);
        const uint32_t id = Map::EventId(event);
        std::string name = "e" + std::to_string(id);
        for (size_t i = 0; i < names.eventNumbers.size() && i < names.names.size(); ++i) {
            if ((names.eventNumbers[i] & 0xFFFFFF) == id) {
                name = names.names[i];
                break;
            }
        }
        std::string line = "event " + std::to_string(id) + " \"" + name + "\"";
        if (Map::EventPriority(event) != 0) {
            line += " priority " + std::to_string(Map::EventPriority(event));
        }
        if (Map::Word(event + 4) != 0) {
            line += " timeout " + std::to_string(Map::Word(event + 4));
        }
        if (Map::EventInternal(event)) {
            line += " internal";
        }
        Line(text, line);
        uint32_t mask = allTracks;
        uint32_t voice = 0;
        for (uint32_t a = 0; a < Map::EventActionCount(event); ++a) {
            const uint8_t* action = event + 20 + 12 * a;
            const uint32_t word0 = Map::Word(action);
            if ((word0 & 0xFFFFFF) != mask && (word0 & 0xFFFFFF) != 0) {
                mask = word0 & 0xFFFFFF;
                std::string tracks = "  tracks";
                for (int slot = 0; slot < 24; ++slot) {
                    if ((mask & (1u << slot)) != 0) {
                        tracks += " " + std::to_string(slot);
                    }
                }
                Line(text, tracks);
            }
            const uint32_t voiceBits = word0 & 0xF0000000u;
            if (voiceBits != voice) {
                voice = voiceBits;
                Line(text,
                     std::string("  voice ") +
                         ((voice & 0x10000000u) != 0 ? "main" : (voice != 0 ? "others" : "any")));
            }
            const std::string decoded = DecodeAction(Map::Word(action + 4), Map::Word(action + 8));
            Line(text, "  " + decoded);
        }
    }
    return true;
}

}  // namespace musicmap
