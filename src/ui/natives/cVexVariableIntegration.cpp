/*
 * Keeps a fixed table of named texts and gives the UI runtime the static functions that read and
 * write it. Initialize clears the records and makes the table reachable, RegisterExternVariable
 * then appends names, and after that values are read and set by name hash. The table, its pointer
 * and its count are static, so all instances share them, and destroying one instance closes the
 * table for the others too.
 */
#include "ui/natives/cVexVariableIntegration.h"

#include <cstring>

#include "core/hash/HashName.h"
#include "ui/vex/VexUserFunctions.h"
#include "ui/vex/VexValueFactory.h"

namespace {

// Copies at most `size` - 1 bytes of `text`, never ending inside a UTF-8
// character, and terminates.
void CopyValueText(char* out, size_t size, const char* text) {
    // `size` must be at least 1, or `size - 1` would wrap around. A null text is copied as an
    // empty one.
    size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length > size - 1) {
        // With size 32 the cut falls at 31. If a two-byte character fills bytes 30 and 31, byte 31
        // is a continuation byte, so the length drops to 30 and the whole character is left out.
        length = size - 1;
        // Step back over continuation bytes to the start of the cut character.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    if (length > 0) {
        std::memcpy(out, text, length);
    }
    out[length] = '\0';
}

}  // namespace

cVexVariableIntegration::tExternVar* cVexVariableIntegration::mpExternVars = nullptr;
int32_t cVexVariableIntegration::mNumExtern = 0;
cVexVariableIntegration::tExternVar cVexVariableIntegration::sTable[kMaxExternVars];

cVexVariableIntegration::cVexVariableIntegration() {
    mNumExtern = 0;
}

cVexVariableIntegration::~cVexVariableIntegration() {
    mpExternVars = nullptr;
    mNumExtern = 0;
}

void cVexVariableIntegration::Initialize(bool) {
    for (tExternVar& record : sTable) {
        record.nameHash = kFreeHash;
        record.value[0] = '\0';
    }
    mpExternVars = sTable;
    mNumExtern = 0;
}

// Searches just the first mNumExtern records, so kFreeHash needs no test here. Names are compared
// by hash alone, and the first match wins.
cVexVariableIntegration::tExternVar* cVexVariableIntegration::FindExtern(const char* name) {
    if (mpExternVars == nullptr || name == nullptr) {
        return nullptr;
    }
    const uint32_t hash = GetHashValue32(name);
    for (int32_t i = 0; i < mNumExtern; ++i) {
        if (mpExternVars[i].nameHash == hash) {
            return &mpExternVars[i];
        }
    }
    return nullptr;
}

// Null texts are printed as empty because %s needs a valid string. SetExternal's result is
// dropped, so the caller does not learn that a name was unregistered.
void cVexVariableIntegration::SetExternVariable(const char* name, const char* value) {
    if (gVexFuncs.DebugPrint != nullptr) {
        gVexFuncs.DebugPrint("%s?%s=%s", "extern", name != nullptr ? name : "",
                             value != nullptr ? value : "");
    }
    SetExternal(name, value);
}

void cVexVariableIntegration::Command(const char* name, const char* value) {
    SetExternVariable(name, value);
}

bool cVexVariableIntegration::SetExternal(const char* name, const char* value) {
    tExternVar* record = FindExtern(name);
    if (record == nullptr) {
        return false;
    }
    CopyValueText(record->value, sizeof record->value, value);
    return true;
}

VexValue* cVexVariableIntegration::GetExternVariable(const char* name) {
    const tExternVar* record = FindExtern(name);
    return VexValueFactory::CreateString(record != nullptr ? record->value : "deadbeef");
}

VexValue* cVexVariableIntegration::LoadVariables(const char*) {
    return VexValueFactory::CreateString("");
}

VexValue* cVexVariableIntegration::LoadVariablesNULL() {
    return VexValueFactory::CreateString("");
}

// Nothing is sent: the request is printed, and that only when DebugPrint is set.
void cVexVariableIntegration::SendVariables(const char* url, const char* target, const char* method,
                                            const char* body, int) {
    if (gVexFuncs.DebugPrint != nullptr) {
        gVexFuncs.DebugPrint("sendVariables : '%s' at target '%s ----%s ----%s '\n",
                             url != nullptr ? url : "", target != nullptr ? target : "",
                             method != nullptr ? method : "", body != nullptr ? body : "");
    }
}

bool cVexVariableIntegration::RegisterExternVariable(const char* name, const char* value) {
    // The test for a full table comes before the increment: the sixteenth name goes to index 15
    // and a seventeenth is refused. Names are not compared with earlier ones; a repeat takes
    // another record while lookups keep finding the first.
    if (mpExternVars == nullptr || name == nullptr || mNumExtern >= kMaxExternVars) {
        return false;
    }
    tExternVar& record = mpExternVars[mNumExtern++];
    record.nameHash = GetHashValue32(name);
    CopyValueText(record.value, sizeof record.value, value);
    return true;
}

void cVexVariableIntegration::ApplyVariableCallbacks(VexUserFunctions* functions) {
    if (functions == nullptr) {
        return;
    }
    functions->Command = &Command;
    functions->LoadVariables = &LoadVariables;
    functions->LoadVariablesNULL = &LoadVariablesNULL;
    functions->SetExternVariable = &SetExternVariable;
    functions->GetExternVariable = &GetExternVariable;
    functions->SendVariables = &SendVariables;
}
