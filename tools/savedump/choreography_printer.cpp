#include "gamedata/backend/BEImage.h"
#include "gamedata/saves/ChoreoManager.h"
#include "gamedata/saves/SaveFileImage.h"
#include "save_printers.h"
#include "save_text.h"

namespace savedump {

namespace {

// The record's own fields belong to the choreography editor; the dump shows
// how much of it is filled and its first bytes.
void PrintRecord(std::FILE* out, const uint8_t* record) {
    uint32_t filled = 0;
    for (uint32_t i = 0; i < ChoreoManager::kRecordSize; ++i) {
        filled += record[i] != 0 ? 1 : 0;
    }
    std::fprintf(out, "  record: %u of %u bytes non-zero, first bytes", filled,
                 ChoreoManager::kRecordSize);
    for (uint32_t i = 0; i < 16; ++i) {
        std::fprintf(out, " %02x", record[i]);
    }
    std::fprintf(out, "\n");
}

}  // namespace

bool PrintChoreographies(const std::vector<uint8_t>& bytes, std::FILE* out, std::FILE* err) {
    // The game reads the index block and single records at fixed offsets of
    // a file it created at exactly this size; any other size is not its file.
    if (bytes.size() != SaveFileImage::kChoreoFileSize) {
        std::fprintf(err, "chor.bco: wrong size: %s bytes, a choreography file has %s\n",
                     Grouped(bytes.size()).c_str(),
                     Grouped(SaveFileImage::kChoreoFileSize).c_str());
        return false;
    }
    const SaveFileImage::eResult result =
        SaveFileImage::CheckChoreographyIndex(bytes.data(), bytes.size());
    if (result == SaveFileImage::eResult::kWrongVersion) {
        std::fprintf(err, "chor.bco: wrong version %u, the game reads version %u\n",
                     BEImage::Get32(bytes.data()), SaveFileImage::kChoreoVersion);
        return false;
    }
    if (result != SaveFileImage::eResult::kOk) {
        std::fprintf(err, "chor.bco: %s: a user header is not one the game wrote\n",
                     SaveFileImage::ResultName(result));
        return false;
    }

    std::fprintf(out, "chor.bco: version %u, %s bytes\n", SaveFileImage::kChoreoVersion,
                 Grouped(bytes.size()).c_str());
    int used = 0;
    for (int index = 0; index < ChoreoManager::kUserChoreoCount; ++index) {
        const uint8_t* header = bytes.data() + 4 + index * ChoreoManager::kUserHeaderSize;
        if (header[ChoreoManager::kHeaderUsed] == 0) {
            continue;
        }
        ++used;
        const uint32_t recordOffset =
            SaveFileImage::kChoreoRecordsOffset + index * ChoreoManager::kRecordSize;
        const int players = header[ChoreoManager::kHeaderPlayers];
        std::fprintf(
            out,
            "choreography %d: song %d, %d player%s, slot %d, level %d, name %s, "
            "creator %s, record at %s\n",
            index, header[ChoreoManager::kHeaderSong], players, players == 1 ? "" : "s",
            header[ChoreoManager::kHeaderSlot], header[ChoreoManager::kHeaderLevel],
            QuoteUtf16(header + ChoreoManager::kHeaderName, ChoreoManager::kHeaderNameUnits)
                .c_str(),
            QuoteUtf16(header + ChoreoManager::kHeaderCreator, ChoreoManager::kHeaderCreatorUnits)
                .c_str(),
            Grouped(recordOffset).c_str());
        PrintRecord(out, bytes.data() + recordOffset);
    }
    std::fprintf(out, "user choreographies: %d of %d\n", used, ChoreoManager::kUserChoreoCount);
    return true;
}

}  // namespace savedump
