#pragma once

// The inline half of VexActionInterpreter::ReadMember: a read site's
// remembered slot, tried in the one table the lookup would ask first, or
// in the holder's table when the call's only local table surely lacks the
// name. Anything else goes to the full lookup (VexPaths.cpp).

#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexFunction.h"
#include "ui/vex/VexNativeHash.h"
#include "ui/vex/VexObject.h"

inline VexValue* VexActionInterpreter::ReadMember(VexValue* holder, const JXStringC& name,
                                                  bool searchScope, bool plainName, int32_t& slot) {
    if (name.IsValid() && !name.IsEmpty() && holder != nullptr && holder->isObject()) {
        const uint8_t needed =
            kNameFactsKnown | kOrdinaryName | (plainName ? uint8_t(0) : kPlainPathName);
        if ((name.GetTextFacts() & needed) == needed) {
            VexNativeHash& own = static_cast<VexObject*>(holder)->GetHash();
            if (searchScope && mCurrentFunction != nullptr) {
                VexFrameStack* frames = VexScriptFunctionBase::spFrameStack != nullptr
                                            ? VexScriptFunctionBase::spFrameStack
                                            : mCurrentFunction->GetEnclosingFrameStack();
                if (frames != nullptr) {
                    VexNativeHash& locals = frames->GetHash();
                    if (VexValue* hit = locals.ValueIfHeldAt(&name, slot)) {
                        return hit;
                    }
                    if (frames->GetParent() == nullptr && locals.SurelyLacks(&name)) {
                        if (VexValue* hit = own.ValueIfHeldAt(&name, slot)) {
                            return hit;
                        }
                    }
                    return ReadMemberLookingUp(holder, name, searchScope, plainName, slot);
                }
            }
            if (VexValue* hit = own.ValueIfHeldAt(&name, slot)) {
                return hit;
            }
        }
    }
    return ReadMemberLookingUp(holder, name, searchScope, plainName, slot);
}
