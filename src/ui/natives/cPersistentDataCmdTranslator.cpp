/*
 * Script natives over the persistent record cCommonBE::Data.persist, the item database and the
 * choreography index. Profile natives turn their slot argument into an index through SlotArgument;
 * with a bad slot, setters change nothing and getters answer undefined. Songs, groovys and
 * sequences are copied from ItemDB into static lists of fixed capacity, then converted to script
 * values. Both choreography queries fill one shared result list, so each reads its answer out
 * before returning. SaveNewChoreography completes the active recording from the flow in
 * cFeBE::Data before saving it.
 */
#include "ui/natives/cPersistentDataCmdTranslator.h"

#include <cstdio>
#include <cstdlib>

#include "audio/game/cAudioInterface.h"
#include "audio/game/cPlayListMan.h"
#include "core/string/UString.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/FeBE.h"
#include "gamedata/characters/CharacterTypes.h"
#include "gamedata/itemdb/ItemDB.h"
#include "gamedata/saves/ChoreoManager.h"
#include "ui/frontend/Localization.h"
#include "ui/frontend/Singleton.h"
#include "ui/natives/VexConvert.h"
#include "ui/natives/utf8_text.h"
#include "ui/vex/VexObject.h"
#include "ui/vex/VexValueFactory.h"

namespace {

VexValue* Undefined() {
    return VexExtObject::GetUndefinedValue();
}

int32_t IntArgument(int32_t index) {
    return cVexBaseCmdTranslator::GetVexInt(cVexBaseCmdTranslator::GetVexValue(index), nullptr);
}

// The profile slot of argument `index`, or -1 outside 0-19.
int32_t SlotArgument(int32_t index) {
    // One failure value lets callers make a single test, slot >= 0, before indexing the profile
    // arrays: 19 passes, while 20 and -5 both become -1.
    const int32_t slot = IntArgument(index);
    return slot >= 0 && slot < kProfileSlotCount ? slot : -1;
}

// A script number as the console's signed char: its low eight bits.
int8_t SignedByte(int32_t value) {
    // Masking first makes the result depend on the low byte alone: 255 becomes -1, 128 becomes
    // -128 and 300 becomes 44.
    return static_cast<int8_t>(static_cast<uint8_t>(value & 0xFF));
}

const char16_t* SongTitle(int32_t id) {
    cLocalization* localization = Zetl::Singleton<cLocalization>::mSingleton;
    // Every failure gives an empty string, never null, so SongCompare can pass the result straight
    // to the string comparison.
    if (localization == nullptr) {
        return u"";
    }
    // Room to spare: the ten-character prefix, at most eleven characters of number and the
    // terminator make 22.
    char key[32];
    std::snprintf(key, sizeof key, "ITEM_SONG_%d", static_cast<int>(id));
    const char16_t* title = localization->GetStringByName(key, false);
    return title != nullptr ? title : u"";
}

// The choreography query of arguments 0-2 (song, players, type) into the
// shared result list; null without a choreography index.
ChoreoManager::ChoreoQuery* QueryArguments() {
    // Null stands for both a missing manager and an unknown query type, and both callers treat it
    // as an empty answer.
    ChoreoManager* manager = ChoreoManager::GetInstance();
    if (manager == nullptr) {
        return nullptr;
    }
    const int32_t type = IntArgument(2);
    // Checked while still a plain integer, so only a number within the query types is cast to the
    // enum.
    if (type < ChoreoManager::kQueryPrebuilt || type > ChoreoManager::kQueryAll) {
        return nullptr;
    }
    // The script gives the type last, but the query takes it first. The answer lives in a list
    // shared by all calls made here, so a later query can overwrite it and callers must not keep
    // the pointer.
    return manager->Query(static_cast<ChoreoManager::eQueryType>(type), IntArgument(0),
                          IntArgument(1), -1, &ChoreoManager::msDefaultQueryResults);
}

// The creator a saved choreography names: the profile's name, or for a
// profile made without one its character's name, as the screens show it.
const char16_t* CreatorName(const tBECustomCharacterData* profile) {
    if (profile == nullptr) {
        return u"";
    }
    // The names are tried in order: the profile's own, the character's localised name, then the
    // SHOW_CONTESTANT text. The last resort is an empty string, so the result is never null and
    // the caller needs no test.
    if (profile->name[0] != u'\0') {
        return profile->name;
    }
    const char16_t* name = cCommonBE::getLocalizedCharacterNameByID(profile->character);
    if (name != nullptr && name[0] != u'\0') {
        return name;
    }
    char key[32];
    // The sixteen-character prefix, at most eleven characters of number and the terminator need 28
    // of the 32 chars.
    std::snprintf(key, sizeof key, "SHOW_CONTESTANT_%d", static_cast<int>(profile->character));
    const cLocalization* localization = Zetl::Singleton<cLocalization>::mSingleton;
    name = localization != nullptr ? localization->GetStringByName(key, false) : nullptr;
    return name != nullptr ? name : u"";
}

}  // namespace

cPersistentDataCmdTranslator::cPersistentDataCmdTranslator()
    : cVexBaseCmdTranslator("FEPersistentData") {
    Zetl::Singleton<cPersistentDataCmdTranslator>::mSingleton = this;
}

cPersistentDataCmdTranslator::~cPersistentDataCmdTranslator() {
    // The pointer is cleared only while it still names this object, so a translator constructed
    // later remains reachable.
    if (Zetl::Singleton<cPersistentDataCmdTranslator>::mSingleton == this) {
        Zetl::Singleton<cPersistentDataCmdTranslator>::mSingleton = nullptr;
    }
}

void cPersistentDataCmdTranslator::Initialize() {
    RegisterNative("CreateProfile", &sMethod_CreateProfile);
    RegisterNative("GetMaxNameLength", &sMethod_GetMaxNameLength);
    RegisterNative("DeleteProfile", &sMethod_DeleteProfile);
    RegisterNative("GetSongs", &sMethod_GetSongs);
    RegisterNative("GetChoreographies", &sMethod_GetChoreographies);
    RegisterNative("GetChoreographiesQueryInfo", &sMethod_GetChoreographiesQueryInfo);
    RegisterNative("GetFreeSlotChoreoIndex", &sMethod_GetFreeSlotChoreoIndex);
    RegisterNative("SaveNewChoreography", &sMethod_SaveNewChoreography);
    RegisterNative("GetGroovys", &sMethod_GetGroovys);
    RegisterNative("GetSequences", &sMethod_GetSequences);
    RegisterNative("GetStats", &sMethod_GetStats);
    RegisterNative("SetStats", &sMethod_SetStats);
    RegisterNative("GetScore", &sMethod_GetScore);
    RegisterNative("SetScore", &sMethod_SetScore);
    RegisterNative("SetAvatar", &sMethod_SetAvatar);
    RegisterNative("GetSavedNumChallenges", &sMethod_GetSavedNumChallenges);
    RegisterNative("SetSavedNumChallenges", &sMethod_SetSavedNumChallenges);
    RegisterNative("GetRelativeDifficultyInfo", &sMethod_GetRelativeDifficultyInfo);
    RegisterNative("GetIsCheatUnlocked", &sMethod_GetIsCheatUnlocked);
    RegisterNative("SetCheatUnlocked", &sMethod_SetCheatUnlocked);
    RegisterNative("GetStarshowSabotagesEnabled", &sMethod_GetStarshowSabotagesEnabled);
    RegisterNative("SetStarshowSabotagesEnabled", &sMethod_SetStarshowSabotagesEnabled);
}

// --- Profiles and their records ---------------------------------------------

VexValue* cPersistentDataCmdTranslator::sMethod_CreateProfile(VexValue*, int) {
    // The back end refuses a full table and a slot outside 0-19 (-1 is the
    // first free one) and then answers -1 with nothing written.
    const int slot = cCommonBE::addCustomCharacter(
        static_cast<eCharacter>(IntArgument(0)), static_cast<eOutfit>(IntArgument(1)),
        static_cast<char>(SignedByte(IntArgument(2))), SignedByte(IntArgument(3)));
    // A refusal travels in the same member as a success, so the script must compare slotId with -1
    // before using it as a slot.
    VexValue* result = CreateNewVexObject(1);
    AddReturnParam(result, "slotId", static_cast<int32_t>(slot));
    return result;
}

VexValue* cPersistentDataCmdTranslator::sMethod_GetMaxNameLength(VexValue*, int) {
    VexValue* result = CreateNewVexObject(1);
    AddReturnParam(result, "max_length", kMaxNameLength);
    return result;
}

VexValue* cPersistentDataCmdTranslator::sMethod_DeleteProfile(VexValue*, int) {
    const int32_t slot = SlotArgument(0);
    // A bad slot is ignored silently: the script gets undefined in either case.
    if (slot >= 0) {
        cCommonBE::deleteCustomCharacter(slot);
    }
    return Undefined();
}

VexValue* cPersistentDataCmdTranslator::sMethod_SetAvatar(VexValue*, int) {
    const int32_t slot = SlotArgument(0);
    if (slot >= 0) {
        cCommonBE::Data.persist.customCharacters[slot].avatarId = IntArgument(1);
    }
    return Undefined();
}

VexValue* cPersistentDataCmdTranslator::sMethod_GetStats(VexValue*, int) {
    const int32_t slot = SlotArgument(0);
    return slot >= 0 ? VexConvert::From_tBEStats(cCommonBE::Data.persist.stats[slot]) : Undefined();
}

VexValue* cPersistentDataCmdTranslator::sMethod_SetStats(VexValue*, int) {
    const int32_t slot = SlotArgument(0);
    if (slot >= 0) {
        // The conversion works on a copy that starts as the stored record and is then written back
        // whole. A field the conversion does not set therefore keeps its stored value instead of
        // being cleared.
        tBEStats stats = cCommonBE::Data.persist.stats[slot];
        VexConvert::To_tBEStats(GetVexValue(1), stats);
        cCommonBE::Data.persist.stats[slot] = stats;
    }
    return Undefined();
}

VexValue* cPersistentDataCmdTranslator::sMethod_GetScore(VexValue*, int) {
    const int32_t slot = SlotArgument(0);
    return slot >= 0 ? VexConvert::From_tBEScoreData(cCommonBE::Data.persist.scores[slot])
                     : Undefined();
}

VexValue* cPersistentDataCmdTranslator::sMethod_SetScore(VexValue*, int) {
    const int32_t slot = SlotArgument(0);
    if (slot >= 0) {
        // As in SetStats, starting from the stored scores preserves whatever the conversion leaves
        // unset.
        tBEScoreData score = cCommonBE::Data.persist.scores[slot];
        VexConvert::To_tBEScoreData(GetVexValue(1), score);
        cCommonBE::Data.persist.scores[slot] = score;
    }
    return Undefined();
}

VexValue* cPersistentDataCmdTranslator::sMethod_GetSavedNumChallenges(VexValue*, int) {
    return VexValueFactory::CreateInteger(cCommonBE::Data.persist.numChallenges);
}

VexValue* cPersistentDataCmdTranslator::sMethod_SetSavedNumChallenges(VexValue*, int) {
    cCommonBE::Data.persist.numChallenges = IntArgument(0);
    return Undefined();
}

VexValue* cPersistentDataCmdTranslator::sMethod_GetRelativeDifficultyInfo(VexValue*, int) {
    const auto a = static_cast<ePlayerSkillLevel>(IntArgument(0));
    const auto b = static_cast<ePlayerSkillLevel>(IntArgument(1));
    // The arguments are handed over in reverse: script argument 1 comes first and argument 0
    // second. The description and the modifier are both derived from this one result, so they
    // describe the same comparison.
    const eRelativeDifficulty relative = cCommonBE::getRelativeDifficulty(b, a);
    VexValue* result = CreateNewVexObject(2);
    AddReturnParam(result, "description", cCommonBE::getRelativeDifficultyName(relative));
    AddReturnParam(result, "modifier",
                   static_cast<int32_t>(cCommonBE::getRelativeDifficultyModifier(relative)));
    return result;
}

VexValue* cPersistentDataCmdTranslator::sMethod_GetIsCheatUnlocked(VexValue*, int) {
    const int32_t cheat = IntArgument(0);
    // An index outside the table answers undefined, which a script can tell apart from false, the
    // answer for a cheat still locked.
    if (cheat < 0 || cheat >= kBECheatCount) {
        return Undefined();
    }
    return VexValueFactory::CreateBoolean(cCommonBE::Data.persist.cheatUnlocked[cheat]);
}

VexValue* cPersistentDataCmdTranslator::sMethod_SetCheatUnlocked(VexValue*, int) {
    const int32_t cheat = IntArgument(0);
    if (cheat >= 0 && cheat < kBECheatCount) {
        cCommonBE::Data.persist.cheatUnlocked[cheat] = GetVexBool(GetVexValue(1), nullptr);
    }
    return Undefined();
}

VexValue* cPersistentDataCmdTranslator::sMethod_GetStarshowSabotagesEnabled(VexValue*, int) {
    return VexValueFactory::CreateBoolean(cCommonBE::Data.persist.showSabotagesEnabled);
}

VexValue* cPersistentDataCmdTranslator::sMethod_SetStarshowSabotagesEnabled(VexValue*, int) {
    cCommonBE::Data.persist.showSabotagesEnabled = GetVexBool(GetVexValue(0), nullptr);
    return Undefined();
}

// --- Item lists -------------------------------------------------------------

int cPersistentDataCmdTranslator::SongCompare(const void* a, const void* b) {
    const tSong& first = *static_cast<const tSong*>(a);
    const tSong& second = *static_cast<const tSong*>(b);
    // Lower levels come first, and titles decide only within a level. Comparing instead of
    // subtracting cannot overflow.
    if (first.packageItem.level != second.packageItem.level) {
        return first.packageItem.level < second.packageItem.level ? -1 : 1;
    }
    // Titles come from the current localisation, so the order within a level can change with the
    // language. Songs without a title compare as empty strings, and qsort promises no particular
    // order among equals.
    return USTR_compare(SongTitle(first.packageItem.BEId), SongTitle(second.packageItem.BEId));
}

void cPersistentDataCmdTranslator::CollectSongs(tSongs& songs) {
    // Cleared before the early return, so a missing database or playlist gives an empty list and
    // not the songs of a previous call.
    songs.count = 0;
    const ItemDB* db = ItemDB::Instance();
    // Before the audio root exists no song has a track to be listed with.
    Audio::cPlayListMan* playlist = Audio::cAudioInterface::isAudioInited()
                                        ? Audio::cAudioInterface::getPlayListManager()
                                        : nullptr;
    if (db == nullptr || playlist == nullptr) {
        return;
    }
    // The index walks the database while the count tracks songs kept, so skipped songs use no
    // capacity. The limit applies before sorting: a full list holds the first playable songs in
    // database order, not those of the lowest level.
    for (int i = 0; i < db->GetNumSongs() && songs.count < tSongs::kCapacity; ++i) {
        const ItemDB::Song* record = db->GetSongAtIndex(i);
        // A song without an in-game track is left out. If the second of three records has none,
        // the list holds the first and the third.
        if (playlist->getTrackIdForItemDbId(record->mGId, Audio::kTrackCategoryInGame) == -1) {
            continue;
        }
        // The entry may still hold a song from an earlier call, because GetSongs passes a static
        // list. A field added to tSong has to be assigned here too, or the old value shows
        // through.
        tSong& song = songs.songs[songs.count++];
        song.packageItem.BEId = record->mGId;
        song.packageItem.level = record->mLevel;
        song.packageItem.danceStyle = static_cast<int32_t>(record->mDanceStyle);
        song.songType = record->mType;
        song.cheatType = record->mCheat;
    }
    // qsort moves the entries as raw bytes, so tSong must stay trivially copyable.
    std::qsort(songs.songs, static_cast<size_t>(songs.count), sizeof(tSong), &SongCompare);
}

VexValue* cPersistentDataCmdTranslator::sMethod_GetSongs(VexValue*, int) {
    // Static, so one list serves all calls. It is filled and converted within the same call, and
    // nothing should hold on to it afterwards.
    static tSongs songs;
    CollectSongs(songs);
    return VexConvert::From_tSongs(songs);
}

VexValue* cPersistentDataCmdTranslator::sMethod_GetGroovys(VexValue*, int) {
    static tGroovys groovys;
    // The static list survives between calls; without this reset each call would append to the
    // last one's entries until the list was full. Unlike the songs, groovys are neither filtered
    // by track nor sorted.
    groovys.count = 0;
    if (const ItemDB* db = ItemDB::Instance()) {
        for (int i = 0; i < db->GetNumGroovies() && groovys.count < tGroovys::kCapacity; ++i) {
            const ItemDB::Groovy* record = db->GetGroovy(i);
            tGroovy& groovy = groovys.groovys[groovys.count++];
            groovy.packageItem.BEId = record->mGId;
            groovy.halID = record->mHalId;
            groovy.packageItem.level = record->mLevel;
            groovy.packageItem.danceStyle = static_cast<int32_t>(record->mDanceStyle);
        }
    }
    return VexConvert::From_tGroovys(groovys);
}

VexValue* cPersistentDataCmdTranslator::sMethod_GetSequences(VexValue*, int) {
    // The list holds 16: a database of more sequences lists its first 16.
    static tSequences sequences;
    // With the count at zero before the database is looked up, a missing database gives an empty
    // list.
    sequences.count = 0;
    if (const ItemDB* db = ItemDB::Instance()) {
        for (int i = 0; i < db->GetNumSequences() && sequences.count < tSequences::kCapacity; ++i) {
            const ItemDB::Sequence* record = db->GetSequence(i);
            tSequence& sequence = sequences.sequences[sequences.count++];
            sequence.packageItem.BEId = record->mGId;
            sequence.packageItem.danceStyle = static_cast<int32_t>(record->mDanceStyle);
            sequence.packageItem.level = record->mLevel;
        }
    }
    return VexConvert::From_tSequences(sequences);
}

// --- Choreographies ---------------------------------------------------------

VexValue* cPersistentDataCmdTranslator::sMethod_GetChoreographiesQueryInfo(VexValue*, int) {
    // When the query gives null, this default-constructed value is what the script receives, so
    // the defaults of the struct serve as the empty answer.
    tChoreographiesQueryInfo info;
    if (const ChoreoManager::ChoreoQuery* query = QueryArguments()) {
        info.choreographiesNum = query->count;
        for (int i = 0; i < query->count; ++i) {
            const int level = static_cast<int>(query->results[i].GetBaseHeader().level);
            // Keeps the highest level seen: from a lower starting value, results of level 2, 5 and
            // 3 report 5, with a count of 3.
            if (level > info.choreographiesMaxLevel) {
                info.choreographiesMaxLevel = level;
            }
        }
    }
    return VexConvert::From_tChoreographiesQueryInfo(info);
}

VexValue* cPersistentDataCmdTranslator::sMethod_GetChoreographies(VexValue*, int) {
    static tChoreography choreographies[ChoreoManager::kMaxQueryResults];
    int32_t count = 0;
    if (const ChoreoManager::ChoreoQuery* query = QueryArguments()) {
        // Bounded by the array as well as by the query's own count, so the static array cannot be
        // overrun.
        for (; count < query->count && count < ChoreoManager::kMaxQueryResults; ++count) {
            // Entries are reused between calls. Resetting each one first keeps a field that
            // FillData does not set from showing an earlier choreography's value.
            choreographies[count] = tChoreography();
            query->results[count].FillData(choreographies[count]);
        }
    }
    return VexConvert::ArrayFrom_tChoreography(choreographies, count);
}

VexValue* cPersistentDataCmdTranslator::sMethod_GetFreeSlotChoreoIndex(VexValue*, int) {
    return Undefined();
}

VexValue* cPersistentDataCmdTranslator::sMethod_SaveNewChoreography(VexValue*, int) {
    ChoreoManager* manager = ChoreoManager::GetInstance();
    // Only an edit's recording not yet kept is saved as new: after an edit
    // that recorded nothing the active choreography is whatever was loaded
    // last, and saving it would write over one of the player's slots.
    if (manager == nullptr || !manager->IsActiveUnsavedRecording()) {
        return VexValueFactory::CreateBoolean(false);
    }
    const tChoreographyFlow flow = cFeBE::Data.choreographyFlow;
    // Editor type 0 means one player and every other value two. The number also decides which
    // saved names the new one is checked against.
    const int players = flow.editorType == 0 ? 1 : 2;
    // This happens before the name check, so after a refused name the active recording already
    // carries the new level, while its name, player count and creator have not been set here.
    manager->SetActiveChoreographyLevel(flow.level);
    // Names hold at most 12 units: a longer one is cut.
    char16_t name[ChoreoManager::kHeaderNameUnits] = {};
    // The limit passed is 13: the twelve units of a name and one for the terminator.
    WidenUtf8(flow.choreographyName.c_str(), name, ChoreoManager::kMaxNameUnits + 1);
    // The check uses the name as cut, because that is what would be saved. "Summer Party A" and
    // "Summer Party B" both shorten to "Summer Party", so the second counts as taken for the same
    // song and player count. The script gets false, as it does when there is no recording to save.
    if (manager->IsNameUsed(flow.songId, players, name)) {
        return VexValueFactory::CreateBoolean(false);
    }
    manager->SetActiveChoreographyName(name);
    manager->SetActiveChoreographyNumPlayers(players);
    const tBECustomCharacterData* profile =
        cCommonBE::getCustomCharacterBySlot(static_cast<int>(flow.slotId[0]));
    // The creator is the profile in the flow's first slot, even for two players. Without such a
    // profile the name is empty.
    manager->SetActiveChoreographyProfileName(CreatorName(profile));
    // Saving comes last, once the level, name, player count and creator are all set on the active
    // choreography; anything set after it would miss this save.
    manager->SaveActiveChoreography();
    return VexValueFactory::CreateBoolean(true);
}
