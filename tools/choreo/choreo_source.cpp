/*
 * Converts line-based text into a ChoreoSource, and that into record bytes. The parser keeps a
 * current section, which starts at 0 and can move to 1 once, files move lines under it and stops
 * at the first bad line. The writer puts the moves of a section into a MoveTimeline, lets
 * ChoreoFileHandler pack the timelines, then compares the resulting size with the number of moves.
 * It does not check style, beats or ids against the text format's ranges again, so pass it a
 * source the parser accepted.
 */
#include "choreo_source.h"

#include <charconv>
#include <sstream>

#include "choreo_tool_world.h"
#include "dance/moves/ChoreoFileHandler.h"

namespace choreotool {

namespace {

// A word's position here is the id stored in the move and later passed to DisplacementMove:
// "forwards" gives 2.
constexpr const char* kSteps[4] = {"left", "right", "forwards", "backwards"};

// Accepts only a word that is a number from end to end: "-3" passes, "8x" and "+8" do not. The
// value may have changed even when the result is false, as "8x" still stores 8.
bool ParseInt(const std::string& word, int& value) {
    if (word.empty()) {
        return false;
    }
    const char* end = word.data() + word.size();
    const auto [stop, failure] = std::from_chars(word.data(), end, value);
    return failure == std::errc() && stop == end;
}

bool ParseCell(std::istringstream& words, float cell[2]) {
    int x = 0;
    int y = 0;
    std::string a;
    std::string b;
    if (!(words >> a >> b) || !ParseInt(a, x) || !ParseInt(b, y) || x < 0 || x > 4 || y < 0 ||
        y > 4) {
        return false;
    }
    cell[0] = static_cast<float>(x);
    cell[1] = static_cast<float>(y);
    return true;
}

std::string Where(int line, const std::string& reason) {
    return "line " + std::to_string(line) + ": " + reason;
}

}  // namespace

bool ParseChoreoSource(const std::string& text, ChoreoSource& out, std::string* error) {
    // Old contents are dropped first; after a failure, out holds what was read up to the bad line.
    out = ChoreoSource{};
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    int section = 0;
    bool sawStyle = false;
    while (std::getline(lines, line)) {
        ++number;
        // A comment may follow a statement on the same line, so the rest is cut before splitting
        // into words. The line still counts for error numbers.
        const size_t hash = line.find('#');
        if (hash != std::string::npos) {
            line.erase(hash);
        }
        std::istringstream words(line);
        std::string first;
        if (!(words >> first)) {
            continue;
        }
        std::string extra;
        if (first == "style") {
            std::string value;
            if (!(words >> value) || !ParseInt(value, out.style) || out.style < 0 ||
                out.style > 2) {
                *error = Where(number, "style takes 0, 1 or 2");
                return false;
            }
            sawStyle = true;
        } else if (first == "start") {
            // The count is tested first: with two cells stored, starts[2] would lie outside the
            // array.
            if (out.startCount == 2 || !ParseCell(words, out.starts[out.startCount])) {
                *error = Where(number, "start takes a cell x y of 0-4, at most twice");
                return false;
            }
            ++out.startCount;
        } else if (first == "section") {
            std::string value;
            int which = 0;
            // The first section is implicit and has no line of its own, and a second "section 1"
            // is refused as well.
            if (!(words >> value) || !ParseInt(value, which) || which != 1 || section == 1) {
                *error = Where(number, "only \"section 1\" may follow the first section");
                return false;
            }
            section = 1;
            out.hasSecondSection = true;
        } else {
            ChoreoLine move;
            std::string kind;
            std::string value;
            // 0xFFFF - 22 is 65513, so a beat plus 22 still fits in 16 bits.
            if (!ParseInt(first, move.beat) || move.beat < 0 || move.beat > 0xFFFF - 22) {
                *error = Where(number, "a move line starts with a beat 0-65513");
                return false;
            }
            if (!(words >> kind >> value)) {
                *error =
                    Where(number, "a beat needs \"groovy ID\", \"step DIRECTION\" or \"combo ID\"");
                return false;
            }
            if (kind == "groovy" || kind == "combo") {
                move.kind =
                    kind == "groovy" ? ChoreoLine::eKind::kGroovy : ChoreoLine::eKind::kCombo;
                if (!ParseInt(value, move.id) || move.id < 0 || move.id > 255) {
                    *error = Where(number, kind + " takes an id 0-255");
                    return false;
                }
            } else if (kind == "step") {
                move.kind = ChoreoLine::eKind::kStep;
                move.id = -1;
                for (int i = 0; i < 4; ++i) {
                    if (value == kSteps[i]) {
                        move.id = i;
                    }
                }
                if (move.id < 0) {
                    *error = Where(number, "step takes left, right, forwards or backwards");
                    return false;
                }
            } else {
                *error = Where(number, "unknown move \"" + kind + "\"");
                return false;
            }
            std::vector<ChoreoLine>& moves = out.sections[section];
            // Equal beats are allowed: 8 then 8 passes, 16 then 8 fails. The comparison stays
            // within one section, so section 1 may begin at an earlier beat than section 0 ended.
            if (!moves.empty() && moves.back().beat > move.beat) {
                *error = Where(number, "moves go in beat order");
                return false;
            }
            moves.push_back(move);
        }
        // Shared by the branches above: a leftover word means too many values, as in "8 groovy 3
        // 4".
        if (words >> extra) {
            *error = Where(number, "unexpected \"" + extra + "\"");
            return false;
        }
    }
    if (!sawStyle || out.startCount == 0) {
        *error = "a choreography names its style and at least one start cell";
        return false;
    }
    return true;
}

std::vector<uint8_t> WriteChoreoBuffer(const ChoreoSource& source, uint32_t capacity,
                                       std::string* error) {
    // The moves and the writer need the global beats and items; declared first, this outlives the
    // timelines built below.
    ScopedToolWorld world(120.0f, nullptr);
    const iSongBeats& beats = SongBeats();
    const int sections = source.hasSecondSection ? 2 : 1;
    std::unique_ptr<MoveTimeline> timelines[2];
    size_t moves = 0;
    for (int s = 0; s < sections; ++s) {
        // A second section without its own start cell uses the first one.
        const float* cell = source.starts[s < source.startCount ? s : 0];
        timelines[s] = std::make_unique<MoveTimeline>(t2Vector(cell[0], cell[1]),
                                                      t2Vector(cell[0], cell[1]), true);
        timelines[s]->m_danceStyle = static_cast<DanceStyle>(source.style);
        for (const ChoreoLine& line : source.sections[s]) {
            const int time = BeatToTimelineMs(beats, line.beat);
            bool added = false;
            switch (line.kind) {
                case ChoreoLine::eKind::kGroovy:
                    added = timelines[s]->AddGroovy(GroovyMove(line.id), time);
                    break;
                case ChoreoLine::eKind::kStep:
                    added = timelines[s]->AddDisplacement(DisplacementMove(line.id), time);
                    break;
                case ChoreoLine::eKind::kCombo:
                    added = timelines[s]->AddSequenceTrigger(Sequence(line.id, kNoDancer), time);
                    break;
            }
            if (!added) {
                *error = "too many moves for one timeline";
                return {};
            }
            ++moves;
        }
    }
    std::vector<uint8_t> bytes(capacity);
    const ChoreoFileHandler writer(timelines[0].get(), timelines[1].get());
    const uint32_t size = writer.SaveToBuffer(bytes.data(), capacity);
    // A move takes four bytes, so three moves must give kEmptySize + 12. Any other size means the
    // record does not hold just those moves, and it is refused instead of returned.
    if (size == 0 || size != ChoreoFileHandler::kEmptySize + 4 * moves) {
        *error = std::to_string(moves) + " moves do not fit a record of " +
                 std::to_string(capacity) + " bytes";
        return {};
    }
    bytes.resize(size);
    return bytes;
}

}  // namespace choreotool
