// The choreography editor through the program's own loop on the demo disc,
// with "Neon Steps" (song 30) cut to its first 16 beats so that an edit
// lasts seconds: an edit of one dancer, then Dance again twice from the
// editor's end (its natives, as the end's script calls them), then Quit
// and an edit of two dancers (game type 69). In each edit the test gives
// each dancer groovies on the timeline they performed before the exit
// (nobody dances here), and between edits it spoils the choreography
// index's active record: each edit, the restarted ones too, records its
// dancers into the record afresh, and the two-dancer edit records both
// timelines, each with its own dancer's moves. Under the sanitizers the
// restarts, which replace the running sequence from the end's natives,
// run clean.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/app/app_man.h"
#include "dance/moves/ChoreoFileHandler.h"
#include "dance/moves/MoveTimeline.h"
#include "dance/stage/MoveMan.h"
#include "demo_disc.h"
#include "disc_table_writer.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/FeBE.h"
#include "gamedata/backend/FeRecords.h"
#include "gamedata/saves/ChoreoManager.h"
#include "gameflow/events/cEditionEvent.h"
#include "gameflow/game/cGame.h"
#include "gameflow/game/cGameFlowMan.h"
#include "host/machine.h"
#include "host_game_run.h"
#include "song_writer.h"
#include "ui/vex/JXStringC.h"
#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexNativeHash.h"
#include "ui/vex/VexObject.h"

namespace editor_again_run_test {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kSong = 30;
constexpr int32_t kBeats = 16;
constexpr int32_t kLevel = 2;
// Edits of one dancer: the first and two Dance again; then one of two.
constexpr int kSoloEdits = 3;
// The groovies given to each dancer, ms after the last move they performed:
// the first dancer one, the second two, 8 beats apart (both kept).
const std::vector<int32_t> kGroovies[2] = {{1000}, {1000, 5000}};
// Updates on the end screen before its choice is made.
constexpr int kEndUpdates = 60;

// What one edit recorded: the groovies read back from the active record
// for each dancer, and whether the record read at all.
struct tEdit {
    int32_t gameType = 0;
    bool read = false;
    std::vector<int32_t> groovies[2];
    bool unsaved = false;
};

struct tRunRecord {
    int launched = 0;
    // The edit being watched: its moves given, its record read.
    bool given = false;
    bool recorded = false;
    int endUpdates = 0;
    bool exited = false;
    std::vector<tEdit> edits;
    std::string failure;
};

tRunRecord gRecord;

// OBJECT.METHOD() as a front-end script calls it.
void CallNative(const char* object, const char* method) {
    const JXStringC objectName(object);
    VexValue* target = gpGlobalExtensionObject->GetHash().Lookup(&objectName);
    const JXStringC name(method);
    VexValue* function = target != nullptr ? target->objectMemberLookup(target, &name) : nullptr;
    if (function == nullptr || function->isUndefined()) {
        gRecord.failure = std::string("no native ") + object + "." + method;
        return;
    }
    gVexActionInterpreter.callFunction(target, function, 0);
    gVexActionInterpreter.stackPop();
}

// The editor's set-up's start, as its script makes it: the flow, the song,
// the editor's sequence, the front end's music stopped, the game.
void Launch(bool two) {
    static int32_t slots[2] = {-1, -1};
    if (slots[0] < 0) {
        slots[0] = cCommonBE::addCustomCharacter(kCharacterKit, eOutfit{0}, 0, 0);
        slots[1] = cCommonBE::addCustomCharacter(kCharacterKit, eOutfit{0}, 0, 0);
    }
    tChoreographyFlow& flow = cFeBE::Data.choreographyFlow;
    flow.slotId[0] = slots[0];
    flow.slotId[1] = slots[1];
    flow.slotIdCount = two ? 2 : 1;
    flow.editorType = two ? 1 : 0;
    flow.songId = kSong;
    flow.level = kLevel;
    flow.choreographyName = cVKString("");
    flow.inEdition = true;
    cFeBE::Data.currentFlow = kFEFlowChoreography;
    cCommonBE::Data.song = kSong;
    CallNative("Game", "LaunchChoreographyEditor");
    CallNative("FEAudio", "StopSong");
    CallNative("Game", "Launch");
    ++gRecord.launched;
    gRecord.given = false;
    gRecord.recorded = false;
    gRecord.endUpdates = 0;
}

// The groovies after each dancer's last performed move.
void GiveMoves(const cEditionEvent& event) {
    for (uint32_t d = 0; d < event.m_numHumans && d < 2; ++d) {
        const eDancer dancer = static_cast<eDancer>(d);
        if (!MoveMan::CanGet(dancer)) {
            gRecord.failure = "no moves of dancer " + std::to_string(d);
            return;
        }
        MoveTimeline& performed = MoveMan::Get(dancer)->GetPlayerTimeline();
        const int32_t last =
            performed.GetCount() > 0 ? performed.GetEventAt(performed.GetCount() - 1)->time : 0;
        for (int32_t after : kGroovies[d]) {
            if (!performed.AddGroovy(GroovyMove::FromRaw(1), last + after)) {
                gRecord.failure = "a groovy was refused";
            }
        }
    }
}

// The active record as the edit left it, read back dancer by dancer.
tEdit ReadRecord(const cEditionEvent& event) {
    tEdit edit;
    edit.gameType = static_cast<int32_t>(event.getGameType());
    const ChoreoManager* index = ChoreoManager::instance;
    if (index == nullptr || index->mActive.record == nullptr) {
        return edit;
    }
    edit.unsaved = index->mActive.unsavedRecording;
    edit.read = true;
    for (int d = 0; d < 2; ++d) {
        MoveTimeline timeline(t2Vector(0, 0), t2Vector(0, 0), true);
        ChoreoFileHandler reader(&timeline, static_cast<eDancer>(d), kParseEverything);
        if (!reader.LoadFromBuffer(index->mActive.record, ChoreoManager::kRecordSize)) {
            edit.read = false;
            continue;
        }
        for (int i = 0; i < timeline.GetCount(); ++i) {
            const MoveTimeline::Event* e = timeline.GetEventAt(i);
            if (e->type == MoveTimeline::kGroovy) {
                edit.groovies[d].push_back(e->time);
            }
        }
    }
    return edit;
}

void Watch(void*, int) {
    cAppMan* app = cAppMan::TheAppMan;
    if (app == nullptr || !gRecord.failure.empty()) {
        return;
    }
    if (gRecord.launched == 0) {
        if (gameflow_test::FrontEndReadyForGame(*app)) {
            Launch(false);
        }
        return;
    }
    if (gRecord.exited) {
        if (gameflow_test::FrontEndReadyForGame(*app)) {
            gRecord.exited = false;
            Launch(true);
        }
        return;
    }
    if (dynamic_cast<cGame*>(app->getCurrentModule()) == nullptr) {
        return;
    }
    auto* event = dynamic_cast<cEditionEvent*>(cGameFlowMan::get()->getCurrentEvent());
    if (event == nullptr || (!gRecord.given && event->m_bRecorded)) {
        // The edit just left, or the next one is not running yet.
        return;
    }
    if (!gRecord.given && event->getState() == kEventOutro) {
        GiveMoves(*event);
        gRecord.given = true;
        return;
    }
    if (!gRecord.given || !event->m_bRecorded) {
        return;
    }
    if (!gRecord.recorded) {
        gRecord.recorded = true;
        gRecord.edits.push_back(ReadRecord(*event));
        // The next edit must write the record anew.
        if (ChoreoManager* index = ChoreoManager::instance; index && index->mActive.record) {
            std::memset(index->mActive.record, 0xA5, ChoreoManager::kRecordSize);
        }
    }
    if (++gRecord.endUpdates < kEndUpdates) {
        return;
    }
    const int edits = static_cast<int>(gRecord.edits.size());
    if (edits < kSoloEdits) {
        // Dance again, as the end's script does it.
        gRecord.given = false;
        gRecord.recorded = false;
        gRecord.endUpdates = 0;
        CallNative("FEOverlay", "RestartChoreography");
        CallNative("FEOverlay", "RestartGame");
    } else if (edits == kSoloEdits) {
        gRecord.exited = true;
        gRecord.endUpdates = 0;
        CallNative("FEOverlay", "ExitGame");
    } else {
        host::EndRun(host::kExitOk);
    }
}

// The demo disc with song 30's music cut to its first kBeats beats (the
// notes that end after them dropped), written by the disc's own song
// writer.
bool ShortenSong(const std::string& disc, std::string* error) {
    const fs::path root = fs::path(disc).parent_path() / "short-song";
    fs::remove_all(root);
    fs::create_directories(root / "content" / "songs");
    std::ifstream in(fs::path(ENCORE_CONTENT_DIR) / "songs" / "030.txt");
    std::ofstream out(root / "content" / "songs" / "030.txt");
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        int start = 0;
        int length = 0;
        if (word == "beats") {
            line = "beats " + std::to_string(kBeats);
        } else if (word == "note" && words >> start >> length && start + length > kBeats) {
            continue;
        }
        out << line << "\n";
    }
    out.close();
    int files = 0;
    if (!songgen::WriteSongs(root / "content", root / "disc", &files, error)) {
        return false;
    }
    const fs::path music = fs::path("data") / "audio" / "Music" / "030";
    fs::copy(root / "disc" / music, fs::path(disc) / music,
             fs::copy_options::overwrite_existing | fs::copy_options::recursive);
    // The disc's table of its bytes follows the song written anew.
    return disctable::WriteDiscTable(disc, error);
}

TEST(EditorAgainRun, EveryEditRecordsAfreshAndTwoDancersRecordBothTimelines) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    std::string error;
    ASSERT_TRUE(ShortenSong(disc.Path(), &error)) << error;
    gRecord = tRunRecord{};
    const gameflow_test::HostGameEnd end =
        gameflow_test::RunHostGame({.disc = disc.Path(),
                                    .inputText = "0 0 connect\n0 1 connect\n",
                                    .microphone = "silence",
                                    .resetCode = 1,
                                    .draw = false,
                                    .endRetrace = 60 * 240,
                                    .everyFrame = &Watch});
    EXPECT_EQ(end.error, "");
    EXPECT_EQ(gRecord.failure, "");
    EXPECT_EQ(end.code, host::kExitOk) << "the edits did not all end";
    ASSERT_EQ(gRecord.edits.size(), static_cast<size_t>(kSoloEdits + 1));
    for (size_t i = 0; i < gRecord.edits.size(); ++i) {
        SCOPED_TRACE("edit " + std::to_string(i + 1));
        const tEdit& edit = gRecord.edits[i];
        const bool two = i == kSoloEdits;
        EXPECT_EQ(edit.gameType, two ? 69 : 65);
        ASSERT_TRUE(edit.read) << "the record does not read back";
        EXPECT_TRUE(edit.unsaved);
        EXPECT_EQ(edit.groovies[0].size(), kGroovies[0].size());
        // One dancer's record holds no second timeline; two dancers' holds
        // the second's own moves.
        EXPECT_EQ(edit.groovies[1].size(), two ? kGroovies[1].size() : 0u);
        if (two && edit.groovies[1].size() == 2) {
            EXPECT_GT(edit.groovies[1][1], edit.groovies[1][0]);
        }
    }
    EXPECT_EQ(gRecord.launched, 2) << "the restarts launched nothing from the front end";
}

}  // namespace
}  // namespace editor_again_run_test
