/*
 * Packs a folder of text sources into an archive and a matching index. The sources are sorted by
 * path; then, one by one, the name gives a ChoreoHeader and the text becomes a record, and the
 * archive member and its four-byte index entry are appended in the same pass, so the two stay in
 * the same order. Output is written only after the last source has passed; the first bad one stops
 * the run with its reason.
 */
#include "choreo_disc.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "big_writer.h"
#include "choreo_source.h"
#include "gamedata/backend/BEImage.h"
#include "host/host_file.h"

namespace choreotool {

namespace fs = std::filesystem;

bool ParseChoreoName(const std::string& stem, ChoreoHeader& header) {
    // Exactly "%03d_%d_%d_%02d".
    if (stem.size() != 10 || stem[3] != '_' || stem[5] != '_' || stem[7] != '_') {
        return false;
    }
    for (size_t i : {0u, 1u, 2u, 4u, 6u, 8u, 9u}) {
        if (stem[i] < '0' || stem[i] > '9') {
            return false;
        }
    }
    const int song = (stem[0] - '0') * 100 + (stem[1] - '0') * 10 + (stem[2] - '0');
    const int players = stem[4] - '0';
    const int level = stem[6] - '0';
    const int index = (stem[8] - '0') * 10 + (stem[9] - '0');
    // The ranges are checked before the values are narrowed to bytes, and header is left untouched
    // when the name is refused.
    if (song >= ChoreoManager::kSongCount || players < 1 || players > 2 || level < 1 || level > 5) {
        return false;
    }
    header.songId = static_cast<uint8_t>(song);
    header.numPlayers = static_cast<uint8_t>(players);
    header.level = static_cast<uint8_t>(level);
    header.index = static_cast<uint8_t>(index);
    return true;
}

bool WriteChoreoDisc(const fs::path& sources, const fs::path& disc, int* files,
                     std::string* error) {
    std::vector<fs::path> paths;
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(sources, code)) {
        if (entry.is_regular_file() && entry.path().extension() == ".txt") {
            paths.push_back(entry.path());
        }
    }
    // Directory iteration has no defined order; sorting makes the same sources give the same
    // member order on any machine.
    std::sort(paths.begin(), paths.end());
    std::vector<bigtool::Member> members;
    // The first four bytes are held back for the count, which is known only after the loop.
    std::vector<uint8_t> list(4);
    for (const fs::path& path : paths) {
        const std::string stem = path.stem().string();
        ChoreoHeader header;
        if (!ParseChoreoName(stem, header)) {
            *error = path.string() + ": not named song_players_level_index (\"030_1_5_00\")";
            return false;
        }
        std::string text;
        std::string reason;
        ChoreoSource source;
        // The parse runs only if the read worked, and whichever step fails leaves its message in
        // reason.
        if (!host::ReadHostFile(path.string(), text, &reason, 1u << 20) ||
            !ParseChoreoSource(text, source, &reason)) {
            *error = path.string() + ": " + reason;
            return false;
        }
        if ((header.numPlayers == 2) != source.hasSecondSection) {
            *error = path.string() + ": a " + std::to_string(header.numPlayers) +
                     "-player choreography has " + (header.numPlayers == 2 ? "two" : "one") +
                     " sections";
            return false;
        }
        bigtool::Member member;
        member.name = stem + ".bct";
        member.data = WriteChoreoBuffer(source, ChoreoManager::kRecordSize, &reason);
        if (member.data.empty()) {
            *error = path.string() + ": " + reason;
            return false;
        }
        members.push_back(std::move(member));
        // The entry order differs from the name's: "030_1_5_00" is stored as 30, 5, 0, 1.
        // CheckPrebuilt reads the bytes back in this order.
        list.insert(list.end(), {header.songId, header.level, header.index, header.numPlayers});
    }
    BEImage::Put32(list.data(), static_cast<uint32_t>(members.size()));
    bigtool::Archive archive;
    std::string reason;
    if (!bigtool::WriteArchive(members, {}, archive, &reason)) {
        *error = "choreo.big: " + reason;
        return false;
    }
    fs::create_directories(disc, code);
    if (!host::WriteHostFile((disc / "choreo.big").string(), archive.bytes) ||
        !host::WriteHostFile((disc / "choreolist.bcl").string(), list)) {
        *error = "cannot write " + disc.string();
        return false;
    }
    *files += 2;
    return true;
}

}  // namespace choreotool
