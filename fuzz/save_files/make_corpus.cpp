// Writes the committed corpus of the save-file fuzz target from the test
// fixtures: whole profile files and choreography index blocks, valid and
// damaged, each behind the byte that picks its reader.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/save_fixture.h"

namespace {

void Write(const std::filesystem::path& folder, const char* name, uint8_t mode,
           std::vector<uint8_t> bytes) {
    bytes.insert(bytes.begin(), mode);
    support::WriteHostFile(folder / name, bytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: save_files_corpus FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    support::ProfilesFileFixture profiles;
    profiles.profiles.push_back({0, 3, u"Kitty", 40, 2});
    profiles.profiles.push_back({19, 10, u"Marisa", 7, 5});
    profiles.playerSlots[1] = 19;
    const auto file = support::MakeProfilesFile(profiles);
    Write(folder, "profiles_two_slots", 0, file);
    Write(folder, "profiles_empty", 0, support::MakeProfilesFile({}));

    auto old = file;
    support::WriteBE32(old, 0, 350);
    Write(folder, "profiles_old_version", 0, old);
    auto badCharacter = file;
    support::WriteBE32(badCharacter, support::kProfilesPersistOffset + 20, 11);
    Write(folder, "profiles_bad_character", 0, badCharacter);
    Write(folder, "profiles_truncated", 0, std::vector<uint8_t>(file.begin(), file.begin() + 200));
    Write(folder, "profiles_padded_head", 1,
          std::vector<uint8_t>(file.begin(), file.begin() + 4000));

    support::ChoreographyFileFixture choreo;
    choreo.used.push_back({0, 1, 0, 3, u"Opening", u"Kitty", 1});
    choreo.used.push_back({71, 2, 9, 5, u"Finale", u"Marisa", 2});
    const auto chor = support::MakeChoreographyFile(choreo);
    const std::vector<uint8_t> index(chor.begin(), chor.begin() + support::kChoreoIndexSize);
    Write(folder, "choreo_index_two_used", 2, index);
    auto misplaced = index;
    misplaced[4 + support::ChoreoRecordIndex(71, 2, 9) * support::kChoreoHeaderSize] = 70;
    Write(folder, "choreo_index_misplaced", 2, misplaced);
    Write(folder, "choreo_index_head", 3, std::vector<uint8_t>(index.begin(), index.begin() + 600));
    return 0;
}
