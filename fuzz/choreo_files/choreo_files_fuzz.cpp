// The first byte picks the reader: 0-3 read the rest as a ".bct" record for
// dancer (byte & 1) on a normal or (byte & 2) mirrored timeline, any other
// value reads it as "choreolist.bcl" and walks its entries as the index
// does.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "choreo_tool_world.h"
#include "dance/moves/ChoreoFileHandler.h"
#include "dance/moves/move_services.h"
#include "gamedata/itemdb/ItemDB.h"
#include "gamedata/saves/ChoreoManager.h"

namespace {

// Every groovy and sequence id is valid, so that the reader's blocks all run.
ItemDB& Items() {
    static const std::unique_ptr<ItemDB> items = choreotool::MakeCatalogue();
    return *items;
}

void ReadRecord(uint8_t mode, const uint8_t* data, size_t size) {
    static const cConstantTempoBeats beats(97.0f);
    ItemDB::spInstance = &Items();
    SetSongBeats(&beats);
    // The bytes in an allocation of their own, so any read past them shows.
    std::vector<uint8_t> record(data, data + size);
    MoveTimeline timeline;
    timeline.SetType((mode & 2) != 0 ? kTimelineMirrored : kTimelineNormal);
    ChoreoFileHandler reader(&timeline, static_cast<eDancer>(mode & 1), kParseEverything);
    reader.LoadFromBuffer(record.data(), static_cast<uint32_t>(record.size()));
    // Walk what was read and write it back, as the editor would.
    MoveTimeline::Iterator it = timeline.GetIterator();
    while (it.MoveToNextEvent(MoveTimeline::kEndTime)) {
    }
    uint8_t out[ChoreoManager::kRecordSize];
    ChoreoFileHandler(&timeline, nullptr).SaveToBuffer(out, sizeof out);
    SetSongBeats(nullptr);
    ItemDB::spInstance = nullptr;
}

void ReadIndex(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image(data, data + size);
    const int count =
        ChoreoManager::CountPrebuiltEntries(image.data(), static_cast<uint32_t>(image.size()));
    for (int i = 0; i < count; ++i) {
        const uint8_t* entry = image.data() + 4 + 4 * i;
        ChoreoHeader header;
        header.songId = entry[0];
        header.level = entry[1];
        header.index = entry[2];
        header.numPlayers = entry[3];
        char name[16];
        ChoreoManager::ConstructFilenameFromHeader(header, name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    if (data[0] < 4) {
        ReadRecord(data[0], data + 1, size - 1);
    } else {
        ReadIndex(data + 1, size - 1);
    }
    return 0;
}
