/*
 * Dispatches on the first argument to one of two paths. Writing reads a text source whole, parses
 * it, has WriteChoreoBuffer turn it into a record and saves that. Dumping shows a record twice:
 * PrintElements decodes the stored words straight from the bytes, then the game's reader fills a
 * MoveTimeline that PrintTimeline lists, so a difference between the file and what the game makes
 * of it can be seen. Exit status is 2 for wrong usage, 1 for a failed read, parse or write, and 0
 * otherwise.
 */
#include "choreo_command.h"

#include <bit>
#include <charconv>
#include <memory>

#include "choreo_source.h"
#include "choreo_tool_world.h"
#include "dance/moves/ChoreoFileHandler.h"
#include "gamedata/backend/BEImage.h"
#include "gamedata/saves/ChoreoManager.h"
#include "host/host_file.h"

namespace choreotool {

namespace {

// Anything larger than a few records is not a choreography.
constexpr uint64_t kMaxBctBytes = 1u << 20;

// Indexed by MoveTimeline event type, so the order must follow those values. The longest, "bump
// step", is nine characters and just fills the %-9s column in PrintTimeline.
constexpr const char* kEventNames[10] = {
    "idle",   "trigger", "begin", "end",       "complete",
    "groovy", "swing",   "step",  "bump step", "flourish",
};
// Indexed by a displacement's move number. The first four are in the same order as kSteps in
// choreo_source.cpp, which turns the words into those numbers, so change the two together.
constexpr const char* kStepNames[6] = {"left", "right", "forwards", "backwards", "?", "none"};

void Usage(std::FILE* err) {
    std::fprintf(err,
                 "usage: encore-tool choreo write SRC OUT.bct\n"
                 "       encore-tool choreo dump FILE.bct [--dancer 0|1] [--mirrored] [--bpm N]\n");
}

int Write(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    // arguments[0] is the word "write" itself, so a full command has three entries.
    if (arguments.size() != 3) {
        Usage(err);
        return 2;
    }
    std::string text;
    std::string reason;
    if (!host::ReadHostFile(arguments[1], text, &reason, kMaxBctBytes)) {
        std::fprintf(err, "choreo: %s: %s\n", arguments[1].c_str(), reason.c_str());
        return 1;
    }
    ChoreoSource source;
    if (!ParseChoreoSource(text, source, &reason)) {
        std::fprintf(err, "choreo: %s: %s\n", arguments[1].c_str(), reason.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes =
        WriteChoreoBuffer(source, ChoreoManager::kRecordSize, &reason);
    // An empty buffer is how WriteChoreoBuffer reports failure; the output file has not been
    // touched yet at this point.
    if (bytes.empty()) {
        std::fprintf(err, "choreo: %s: %s\n", arguments[1].c_str(), reason.c_str());
        return 1;
    }
    if (!host::WriteHostFile(arguments[2], bytes)) {
        std::fprintf(err, "choreo: cannot write %s\n", arguments[2].c_str());
        return 1;
    }
    std::fprintf(out, "choreo: %s: %zu bytes\n", arguments[2].c_str(), bytes.size());
    return 0;
}

// Needs at least HeaderChoreoBlock::kSize bytes, which Dump checks first: the sizes are unsigned,
// so a shorter buffer would make `bytes.size() - at` wrap to a huge number.
void PrintElements(const std::vector<uint8_t>& bytes, std::FILE* out) {
    size_t at = HeaderChoreoBlock::kSize;
    for (int section = 0; section < 2; ++section) {
        if (bytes.size() - at < 4) {
            std::fprintf(out, "section %d: missing\n", section);
            return;
        }
        const uint32_t count = BEImage::Get32(bytes.data() + at);
        at += 4;
        // The count comes from the file and may be wrong, so the loop stops at the whole words
        // really present. With a count of 100 and 10 bytes left, held is 2: two elements are
        // printed, 2 bytes remain, and a following section is reported missing.
        const uint64_t held = (bytes.size() - at) / 4;
        std::fprintf(out, "section %d: %u elements%s\n", section, count,
                     count > held ? " (more than the file holds)" : "");
        for (uint32_t i = 0; i < count && i < held; ++i, at += 4) {
            MoveType type;
            eLinkState link;
            int id = 0;
            int beat = 0;
            ChoreoFileHandler::UnpackElement(BEImage::Get32(bytes.data() + at), &type, &link, &id,
                                             &beat);
            std::fprintf(out, "  beat %d type %u link %u id %d\n", beat, type, link, id);
        }
    }
}

void PrintTimeline(const MoveTimeline& timeline, std::FILE* out) {
    std::fprintf(
        out, "timeline: style %d, target start (%g, %g), dancer start (%g, %g), %d events\n",
        static_cast<int>(timeline.m_danceStyle), static_cast<double>(timeline.m_targetStartPos.x),
        static_cast<double>(timeline.m_targetStartPos.y),
        static_cast<double>(timeline.m_dancerStartPos.x),
        static_cast<double>(timeline.m_dancerStartPos.y), timeline.GetCount());
    // The beat grid is the one ScopedToolWorld installs, so this must run while that object is
    // alive.
    const iSongBeats& beats = SongBeats();
    for (int i = 0; i < timeline.GetCount(); ++i) {
        const MoveTimeline::Event& event = *timeline.GetEventAt(i);
        std::fprintf(out, "  %8d ms beat %5d %-9s", event.time,
                     beats.getBeatNumber(static_cast<uint32_t>(event.time)),
                     event.type < 10 ? kEventNames[event.type] : "?");
        switch (event.type) {
            case MoveTimeline::kGroovy:
                std::fprintf(out, " %d", event.AsGroovy().GetId());
                break;
            case MoveTimeline::kDisplacement: {
                const int move = event.AsDisplacement().GetMove();
                std::fprintf(out, " %s", move >= 0 && move < 6 ? kStepNames[move] : "?");
                break;
            }
            case MoveTimeline::kSequenceTrigger:
            case MoveTimeline::kSequenceBegin:
                std::fprintf(out, " sequence %d", event.AsSequence().GetId());
                break;
            default:
                break;
        }
        std::fprintf(out, "\n");
    }
}

int Dump(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    if (arguments.size() < 2) {
        Usage(err);
        return 2;
    }
    int dancer = 0;
    bool mirrored = false;
    float bpm = 120.0f;
    // Options start at index 2, after "dump" and the file name. An option that needs a value but
    // comes last falls through to the usage text.
    for (size_t i = 2; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == "--mirrored") {
            mirrored = true;
        } else if ((option == "--dancer" || option == "--bpm") && i + 1 < arguments.size()) {
            const std::string& value = arguments[++i];
            int number = 0;
            const auto [stop, failure] =
                std::from_chars(value.data(), value.data() + value.size(), number);
            // The number must use up the whole word: "120" passes, while "120.5" and "12x" stop
            // early and are refused.
            const bool whole = failure == std::errc() && stop == value.data() + value.size();
            if (option == "--dancer" && whole && (number == 0 || number == 1)) {
                dancer = number;
            } else if (option == "--bpm" && whole && number > 0 && number <= 1000) {
                bpm = static_cast<float>(number);
            } else {
                std::fprintf(err, "choreo: %s takes %s, not %s\n", option.c_str(),
                             option == "--dancer" ? "0 or 1" : "a tempo 1-1000", value.c_str());
                return 2;
            }
        } else {
            Usage(err);
            return 2;
        }
    }
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!host::ReadHostFile(arguments[1], bytes, &reason, kMaxBctBytes)) {
        std::fprintf(err, "choreo: %s: %s\n", arguments[1].c_str(), reason.c_str());
        return 1;
    }
    if (bytes.size() < HeaderChoreoBlock::kSize) {
        std::fprintf(err, "choreo: %s: %zu bytes is shorter than a header\n", arguments[1].c_str(),
                     bytes.size());
        return 1;
    }
    // The header is read as 32-bit words: the style at offset 0, then four floats kept as raw
    // bits, which bit_cast reinterprets without converting. The word 0x40000000 prints as 2.
    std::fprintf(out, "%s: %zu bytes, style %u, start cells (%g, %g) (%g, %g)\n",
                 arguments[1].c_str(), bytes.size(), BEImage::Get32(bytes.data()),
                 static_cast<double>(std::bit_cast<float>(BEImage::Get32(bytes.data() + 4))),
                 static_cast<double>(std::bit_cast<float>(BEImage::Get32(bytes.data() + 8))),
                 static_cast<double>(std::bit_cast<float>(BEImage::Get32(bytes.data() + 12))),
                 static_cast<double>(std::bit_cast<float>(BEImage::Get32(bytes.data() + 16))));
    PrintElements(bytes, out);

    // Installed before the reader runs and kept until the timeline is printed, because both need
    // the global beats. The null item pointer selects the catalogue, so ids are not judged against
    // a real disc's items.
    ScopedToolWorld world(bpm, nullptr);
    auto timeline = std::make_unique<MoveTimeline>(t2Vector(0, 0), t2Vector(0, 0), true);
    timeline->SetType(mirrored ? kTimelineMirrored : kTimelineNormal);
    ChoreoFileHandler reader(timeline.get(), static_cast<eDancer>(dancer), kParseEverything);
    reader.LoadFromBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
    std::fprintf(out, "dancer %d%s at %g beats per minute\n", dancer, mirrored ? ", mirrored" : "",
                 static_cast<double>(bpm));
    PrintTimeline(*timeline, out);
    return 0;
}

}  // namespace

int RunChoreoCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    // An empty list must be caught before arguments[0] is looked at.
    if (arguments.empty()) {
        Usage(err);
        return 2;
    }
    if (arguments[0] == "write") {
        return Write(arguments, out, err);
    }
    if (arguments[0] == "dump") {
        return Dump(arguments, out, err);
    }
    Usage(err);
    return 2;
}

}  // namespace choreotool
