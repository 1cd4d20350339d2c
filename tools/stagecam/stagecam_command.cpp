/*
 * Front end of the stagecam tool: it turns a recipe into a camera file, or prints a camera file as
 * text. RunStageCamCommand picks the job by the first argument and passes the whole list on, so
 * each job's argument count includes its own name. Results go to `out` and complaints to `err`.
 * The exit status is 0 on success, 1 when a file cannot be read, converted or written, and 2 for
 * wrong usage.
 */
#include "stagecam_command.h"

#include <memory>

#include "host/host_file.h"
#include "stagecam_recipe.h"

namespace stagecam {

namespace {

// A camera file with the most intro cameras is far below this.
constexpr uint64_t kMaxFileBytes = 1u << 20;

void Usage(std::FILE* err) {
    std::fprintf(err,
                 "usage: encore-tool stagecam write RECIPE OUT.cam\n"
                 "       encore-tool stagecam dump FILE.cam\n");
}

// %g keeps six significant digits, so a dump is rounded: 1234.5678 prints as 1234.57.
void PrintCamera(std::FILE* out, const char* label, const tCameraLoc& loc) {
    std::fprintf(out, "%s pos (%g, %g, %g) tgt (%g, %g, %g)\n", label,
                 static_cast<double>(loc.position.x), static_cast<double>(loc.position.y),
                 static_cast<double>(loc.position.z), static_cast<double>(loc.target.x),
                 static_cast<double>(loc.target.y), static_cast<double>(loc.target.z));
}

int Write(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    if (arguments.size() != 3) {
        Usage(err);
        return 2;
    }
    std::vector<uint8_t> source;
    std::string reason;
    // The recipe is held to the same cap as a camera file, 1048576 bytes.
    if (!host::ReadHostFile(arguments[1], source, &reason, kMaxFileBytes)) {
        std::fprintf(err, "stagecam: %s: %s\n", arguments[1].c_str(), reason.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes;
    // The conversion finishes in memory before the output path is touched, so a rejected recipe
    // leaves an earlier OUT.cam as it was.
    if (!WriteCamFromSource(source, arguments[1], bytes, &reason)) {
        std::fprintf(err, "stagecam: %s\n", reason.c_str());
        return 1;
    }
    if (!host::WriteHostFile(arguments[2], bytes)) {
        std::fprintf(err, "stagecam: cannot write %s\n", arguments[2].c_str());
        return 1;
    }
    std::fprintf(out, "stagecam: %s: %zu bytes\n", arguments[2].c_str(), bytes.size());
    return 0;
}

int Dump(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    if (arguments.size() != 2) {
        Usage(err);
        return 2;
    }
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!host::ReadHostFile(arguments[1], bytes, &reason, kMaxFileBytes)) {
        std::fprintf(err, "stagecam: %s: %s\n", arguments[1].c_str(), reason.c_str());
        return 1;
    }
    auto cameras = std::make_unique<tStageCameras>();
    const eReadResult result = ReadCameraFile(bytes.data(), bytes.size(), *cameras);
    // Only this result ends the dump. A cut intro list (kCountCut) still prints what was read, and
    // still exits with 0.
    if (result == eReadResult::kTooShort) {
        std::fprintf(err, "stagecam: %s: %zu bytes is shorter than the camera tables (%u)\n",
                     arguments[1].c_str(), bytes.size(), kIntroOffset);
        return 1;
    }
    std::fprintf(out, "%s: %zu bytes\n", arguments[1].c_str(), bytes.size());
    // Room for the longest label: a pair with four ten-digit numbers takes 54 characters and the
    // terminator.
    char label[64];
    // x runs fastest: (0, 0) is followed by (1, 0).
    for (uint32_t y = 0; y < kGridCells; ++y) {
        for (uint32_t x = 0; x < kGridCells; ++x) {
            std::snprintf(label, sizeof label, "single (%u, %u)", x, y);
            PrintCamera(out, label, cameras->single[SingleIndex(x, y)]);
        }
    }
    // Both orders of two cells get a line, as does a cell paired with itself, so this prints
    // kGridCells to the fourth power lines.
    for (uint32_t y1 = 0; y1 < kGridCells; ++y1) {
        for (uint32_t x1 = 0; x1 < kGridCells; ++x1) {
            for (uint32_t y2 = 0; y2 < kGridCells; ++y2) {
                for (uint32_t x2 = 0; x2 < kGridCells; ++x2) {
                    std::snprintf(label, sizeof label, "pair (%u, %u) (%u, %u)", x1, y1, x2, y2);
                    PrintCamera(out, label, cameras->pair[PairIndex(x1, y1, x2, y2)]);
                }
            }
        }
    }
    std::fprintf(out, "intro duration %g s\n", static_cast<double>(cameras->introDuration));
    // The count is of the cameras held in memory, not the number the file states.
    std::fprintf(out, "intro cameras %zu%s\n", cameras->intro.size(),
                 result == eReadResult::kCountCut ? " (the file lists more than it holds)" : "");
    for (size_t i = 0; i < cameras->intro.size(); ++i) {
        std::snprintf(label, sizeof label, "intro %zu", i);
        PrintCamera(out, label, cameras->intro[i]);
    }
    return 0;
}

}  // namespace

int RunStageCamCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    // Must come before the comparisons below, which read arguments[0].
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

}  // namespace stagecam
