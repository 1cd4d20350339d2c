#pragma once

// The UI's extern variables: a small table of named texts that the movies
// read and write through the runtime's variable callbacks (the host table's
// slots 12 to 17). Names are kept by their 32-bit hash; values are at most
// 31 bytes of text.

#include <cstdint>

struct VexUserFunctions;
class VexValue;

class cVexVariableIntegration {
public:
    static constexpr int32_t kMaxExternVars = 16;
    static constexpr int32_t kValueSize = 32;
    static constexpr uint32_t kFreeHash = 0xFFFFFFFFu;

    struct tExternVar {
        uint32_t nameHash;
        char value[kValueSize];
    };

    cVexVariableIntegration();
    // Frees the table.
    virtual ~cVexVariableIntegration();
    // Makes an empty table.
    virtual void Initialize(bool overlay);

    static void SetExternVariable(const char* name, const char* value);
    static void Command(const char* name, const char* value);
    // False, and nothing changes, when the name is not registered.
    static bool SetExternal(const char* name, const char* value);
    // The value as a new script string; "deadbeef" for an unknown name.
    static VexValue* GetExternVariable(const char* name);
    static VexValue* LoadVariables(const char* path);
    static VexValue* LoadVariablesNULL();
    static void SendVariables(const char* url, const char* target, const char* method,
                              const char* body, int loadBack);
    // False when the table is full (or not made).
    static bool RegisterExternVariable(const char* name, const char* value);
    static void ApplyVariableCallbacks(VexUserFunctions* functions);

    static tExternVar* mpExternVars;
    static int32_t mNumExtern;

    // The movies' script functions the game calls by index (see
    // eActionScriptCall in ui/natives/action_script_calls.h).
    static const char* const gActionScriptCalls[16];

private:
    static tExternVar* FindExtern(const char* name);
    static tExternVar sTable[kMaxExternVars];
};
