#pragma once

// The script class Key: key-code constants and methods that read the input
// event being handled, and the key-listener set.

#include "ui/vex/VexObject.h"

class VexKey final : public VexObject {
public:
    VexKey() : VexObject(kVexKindKey, 8) {}

    // A constant or method for the names of the class (exact match); null
    // for any other name.
    VexValue* objectMemberLookup(VexValue* target, const JXStringC* name) override;

    static void CleanNativeFunctions();
};

// The key code of a button-event input type: letters upper-cased, the
// published button codes below 20 mapped to key codes.
int VexKeyCodeOfInputType(int type);
