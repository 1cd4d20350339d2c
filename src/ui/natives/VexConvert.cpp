#include "ui/natives/VexConvert.h"

#include "ui/natives/vex_convert_support.h"

using vexconvert::Add;
using vexconvert::ArrayFromWith;
using vexconvert::ArrayInitWith;
using vexconvert::ArrayToWith;
using vexconvert::ClampCount;
using vexconvert::Member;
using vexconvert::NewObject;

namespace VexConvert {

void To_int(VexValue* value, int32_t& out) {
    if (value != nullptr) {
        out = cVexBaseCmdTranslator::GetVexInt(value, nullptr);
    }
}

void To_bool(VexValue* value, bool& out) {
    if (value != nullptr) {
        out = cVexBaseCmdTranslator::GetVexBool(value, nullptr);
    }
}

void To_cVKString(VexValue* value, cVKString& out) {
    if (value != nullptr) {
        out = cVexBaseCmdTranslator::GetVexString(value, nullptr);
    }
}

VexValue* From_int(int32_t value) {
    return VexValueFactory::CreateInteger(value);
}

VexValue* From_bool(bool value) {
    return VexValueFactory::CreateBoolean(value);
}

VexValue* From_cVKString(const cVKString& value) {
    return VexValueFactory::CreateString(value.c_str());
}

void Init_int(int32_t& value) {
    value = 0;
}

void Init_bool(bool& value) {
    value = false;
}

void Init_cVKString(cVKString& value) {
    value = "";
}

// Enumerations: the integer in both directions; Init_ writes the default.
#define VEXCONVERT_ENUM(Name, defaultValue)         \
    void To_##Name(VexValue* value, int32_t& out) { \
        To_int(value, out);                         \
    }                                               \
    VexValue* From_##Name(int32_t value) {          \
        return From_int(value);                     \
    }                                               \
    void Init_##Name(int32_t& value) {              \
        value = (defaultValue);                     \
    }

VEXCONVERT_ENUM(eStage, -1)
VEXCONVERT_ENUM(tBEGameType, 0)
VEXCONVERT_ENUM(eChoreographyMode, 0)
VEXCONVERT_ENUM(eChoreographyEditorType, -1)
VEXCONVERT_ENUM(eFEFlow, -1)
VEXCONVERT_ENUM(eDanceMoveType, -1)
VEXCONVERT_ENUM(DanceStyle, 0)
VEXCONVERT_ENUM(eTrialEvent, -1)

#undef VEXCONVERT_ENUM

void To_ePlayerSkillLevel(VexValue* value, ePlayerSkillLevel& out) {
    if (value != nullptr) {
        out = static_cast<ePlayerSkillLevel>(cVexBaseCmdTranslator::GetVexInt(value, nullptr));
    }
}

VexValue* From_ePlayerSkillLevel(ePlayerSkillLevel value) {
    return From_int(static_cast<int32_t>(value));
}

VexValue* From_eSongTypes(int32_t value) {
    return From_int(value);
}

VexValue* From_eCheatTypes(int32_t value) {
    return From_int(value);
}

void ArrayTo_int(VexValue* array, int32_t* first, int32_t capacity, int32_t& count) {
    ArrayToWith(array, first, capacity, count, &To_int);
}

VexValue* ArrayFrom_int(const int32_t* first, int32_t count) {
    return ArrayFromWith(first, count, &From_int);
}

void ArrayInit_int(int32_t* first, int32_t count) {
    ArrayInitWith(first, count, &Init_int);
}

void ArrayTo_bool(VexValue* array, bool* first, int32_t capacity, int32_t& count) {
    ArrayToWith(array, first, capacity, count, &To_bool);
}

VexValue* ArrayFrom_bool(const bool* first, int32_t count) {
    return ArrayFromWith(first, count, &From_bool);
}

void ArrayInit_bool(bool* first, int32_t count) {
    ArrayInitWith(first, count, &Init_bool);
}

void ArrayTo_ePlayerSkillLevel(VexValue* array, ePlayerSkillLevel* first, int32_t capacity,
                               int32_t& count) {
    ArrayToWith(array, first, capacity, count, &To_ePlayerSkillLevel);
}

VexValue* ArrayFrom_ePlayerSkillLevel(const ePlayerSkillLevel* first, int32_t count) {
    return ArrayFromWith(first, count, &From_ePlayerSkillLevel);
}

VexValue* ArrayFrom_tBEGameType(const int32_t* first, int32_t count) {
    return ArrayFromWith(first, count, &From_tBEGameType);
}

// ---------------------------------------------------------------------------
// The menu flows

void To_tMainFlow(VexValue* value, tMainFlow& out) {
    To_int(Member(value, "slotId"), out.slotId);
}

VexValue* From_tMainFlow(const tMainFlow& record) {
    VexValue* object = NewObject(1);
    Add(object, "slotId", From_int(record.slotId));
    return object;
}

void To_tAcademyFlow(VexValue* value, tAcademyFlow& out) {
    To_int(Member(value, "slotId"), out.slotId);
    To_eFEFlow(Member(value, "previousFlow"), out.previousFlow);
}

VexValue* From_tAcademyFlow(const tAcademyFlow& record) {
    VexValue* object = NewObject(2);
    Add(object, "slotId", From_int(record.slotId));
    Add(object, "previousFlow", From_eFEFlow(record.previousFlow));
    return object;
}

void To_tPrepareFlow(VexValue* value, tPrepareFlow& out) {
    To_int(Member(value, "slotId"), out.slotId);
    To_int(Member(value, "groovyId"), out.groovyId);
    To_int(Member(value, "sequenceId"), out.sequenceId);
    To_DanceStyle(Member(value, "danceStyle"), out.danceStyle);
    To_eDanceMoveType(Member(value, "danceMoveType"), out.danceMoveType);
    To_eFEFlow(Member(value, "previousFlow"), out.previousFlow);
}

VexValue* From_tPrepareFlow(const tPrepareFlow& record) {
    VexValue* object = NewObject(6);
    Add(object, "slotId", From_int(record.slotId));
    Add(object, "groovyId", From_int(record.groovyId));
    Add(object, "sequenceId", From_int(record.sequenceId));
    Add(object, "danceStyle", From_DanceStyle(record.danceStyle));
    Add(object, "danceMoveType", From_eDanceMoveType(record.danceMoveType));
    Add(object, "previousFlow", From_eFEFlow(record.previousFlow));
    return object;
}

void To_tChoreographyFlow(VexValue* value, tChoreographyFlow& out) {
    ArrayTo_int(Member(value, "slotId"), out.slotId, 2, out.slotIdCount);
    ArrayTo_int(Member(value, "result"), out.result, 2, out.resultCount);
    To_eChoreographyEditorType(Member(value, "choreographyEditorType"), out.editorType);
    To_int(Member(value, "songId"), out.songId);
    To_int(Member(value, "level"), out.level);
    To_cVKString(Member(value, "choreoname"), out.choreographyName);
    To_bool(Member(value, "inEdition"), out.inEdition);
}

VexValue* From_tChoreographyFlow(const tChoreographyFlow& record) {
    VexValue* object = NewObject(7);
    Add(object, "slotId", ArrayFrom_int(record.slotId, ClampCount(record.slotIdCount, 2)));
    Add(object, "result", ArrayFrom_int(record.result, ClampCount(record.resultCount, 2)));
    Add(object, "choreographyEditorType", From_eChoreographyEditorType(record.editorType));
    Add(object, "songId", From_int(record.songId));
    Add(object, "level", From_int(record.level));
    Add(object, "choreoname", From_cVKString(record.choreographyName));
    Add(object, "inEdition", From_bool(record.inEdition));
    return object;
}

void To_tAuditionFlow(VexValue* value, tAuditionFlow& out) {
    To_int(Member(value, "slotId"), out.slotId);
    To_int(Member(value, "groovyId"), out.groovyId);
    To_eDanceMoveType(Member(value, "danceMoveType"), out.danceMoveType);
    To_bool(Member(value, "fromMain"), out.fromMain);
}

VexValue* From_tAuditionFlow(const tAuditionFlow& record) {
    VexValue* object = NewObject(4);
    Add(object, "slotId", From_int(record.slotId));
    Add(object, "groovyId", From_int(record.groovyId));
    Add(object, "danceMoveType", From_eDanceMoveType(record.danceMoveType));
    Add(object, "fromMain", From_bool(record.fromMain));
    return object;
}

void To_tTrialEvent(VexValue* value, tTrialEvent& out) {
    To_int(Member(value, "score"), out.score);
    To_int(Member(value, "songId"), out.songId);
}

VexValue* From_tTrialEvent(const tTrialEvent& record) {
    VexValue* object = NewObject(2);
    Add(object, "score", From_int(record.score));
    Add(object, "songId", From_int(record.songId));
    return object;
}

void Init_tTrialEvent(tTrialEvent& record) {
    record.score = 0;
    record.songId = 0;
}

void ArrayTo_tTrialEvent(VexValue* array, tTrialEvent* first, int32_t capacity, int32_t& count) {
    ArrayToWith(array, first, capacity, count, &To_tTrialEvent);
}

VexValue* ArrayFrom_tTrialEvent(const tTrialEvent* first, int32_t count) {
    return ArrayFromWith(first, count, &From_tTrialEvent);
}

void ArrayInit_tTrialEvent(tTrialEvent* first, int32_t count) {
    ArrayInitWith(first, count, &Init_tTrialEvent);
}

void To_tTrialFlow(VexValue* value, tTrialFlow& out) {
    To_int(Member(value, "slotId"), out.slotId);
    To_eTrialEvent(Member(value, "currentIndex"), out.currentTrialEvent);
    int32_t dropped = 0;
    ArrayTo_tTrialEvent(Member(value, "eventsInfo"), out.trialEvents, 2, dropped);
    To_eFEFlow(Member(value, "previousFlow"), out.previousFlow);
}

VexValue* From_tTrialFlow(const tTrialFlow& record) {
    VexValue* object = NewObject(4);
    Add(object, "slotId", From_int(record.slotId));
    Add(object, "currentIndex", From_eTrialEvent(record.currentTrialEvent));
    Add(object, "eventsInfo", ArrayFrom_tTrialEvent(record.trialEvents, 2));
    Add(object, "previousFlow", From_eFEFlow(record.previousFlow));
    return object;
}

}  // namespace VexConvert
