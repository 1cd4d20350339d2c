/*
 * Lets scripts send an object's members to the host as URL-encoded text and fill an object with
 * the variables the host returns. Member lookup answers the built-in names first and leaves the
 * rest to the ordinary object. The methods work on whatever value they are called on, so each
 * checks for a member table before using it, and the loaded flag is touched only when that value
 * really is a LoadVars object.
 */
#include "ui/vex/VexLoadVars.h"

#include <cstring>
#include <vector>

#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexLibrary.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexUserFunctions.h"
#include "ui/vex/VexVariableLoading.h"

namespace {

// The kind is checked before the cast because a script can call these methods on another sort of
// value; the flag helpers then do nothing.
VexLoadVars* LoadVarsOf(VexValue* value) {
    if (value == nullptr || !value->getIsDefined() || value->getVtblIndex() != kVexKindLoadVars) {
        return nullptr;
    }
    return static_cast<VexLoadVars*>(value);
}

void ClearLoaded(VexValue* thisValue) {
    if (VexLoadVars* object = LoadVarsOf(thisValue)) {
        object->SetLoaded(false);
    }
}

void SetLoaded(VexValue* thisValue, bool loaded) {
    if (VexLoadVars* object = LoadVarsOf(thisValue)) {
        object->SetLoaded(loaded);
    }
}

// Removes every member; the "__proto__" and "prototype" links are not
// members of the table and stay.
void RemoveMembers(VexNativeHash& table) {
    // The names are copied out first, since removing an item during the walk could leave the
    // iteration standing on a removed entry.
    std::vector<JXStringC> names;
    for (VexHashItem* item = table.GetFirstItem(); item != nullptr;
         item = table.GetNextItem(item)) {
        names.push_back(item->key);
    }
    for (const JXStringC& name : names) {
        table.Unset(&name);
    }
}

// A missing argument gives a default-constructed string, so callers can read optional arguments
// without checking the count.
JXStringC ArgumentText(int i, int argCount) {
    JXStringC text;
    if (i < argCount) {
        VexNativeArgument(i, argCount)->toString(text);
    }
    return text;
}

// Shared by send, sendAndLoad and toString, so a script can see through toString the same text
// that would be sent.
JXStringC Body(VexValue* thisValue) {
    JXStringC body;
    if (thisValue != nullptr && thisValue->getIsDefined() &&
        thisValue->ContainsNativeHashVirtual()) {
        thisValue->urlEncode(body);
    }
    return body;
}

VexValue* Method_load(VexValue* thisValue, int argCount) {
    // Cleared before the arguments are checked, so a rejected call also leaves the object not
    // loaded.
    ClearLoaded(thisValue);
    VexNativeHash* table = thisValue != nullptr && thisValue->getIsDefined()
                               ? thisValue->GetNativeHashVirtual()
                               : nullptr;
    if (argCount != 1 || table == nullptr) {
        return VexBoolean::Create(false);
    }
    // The address is converted to text while the old members still exist, as the argument may
    // depend on them.
    const JXStringC url = ArgumentText(0, argCount);
    RemoveMembers(*table);
    // "loaded" tells whether the host answered with variables.
    SetLoaded(thisValue, VexLoadVariables(thisValue, nullptr, &url));
    // True means only that the call was well formed; whether variables arrived is told by the
    // loaded flag.
    return VexBoolean::Create(true);
}

VexValue* Method_send(VexValue* thisValue, int argCount) {
    if (argCount < 1 || argCount > 3) {
        return VexBoolean::Create(false);
    }
    const JXStringC url = ArgumentText(0, argCount);
    const JXStringC target = ArgumentText(1, argCount);
    const JXStringC method = ArgumentText(2, argCount);
    const JXStringC body = Body(thisValue);
    // The last argument tells the two kinds of request apart: 0 here, 1 from sendAndLoad. The
    // loaded flag is not changed by a plain send.
    VexHostCall(gVexFuncs.SendVariables, url.c_str(), target.c_str(), method.c_str(), body.c_str(),
                0);
    return VexBoolean::Create(true);
}

VexValue* Method_sendAndLoad(VexValue* thisValue, int argCount) {
    ClearLoaded(thisValue);
    if (argCount < 1 || argCount > 3) {
        return VexBoolean::Create(false);
    }
    const JXStringC url = ArgumentText(0, argCount);
    VexValue* receiver = VexNativeArgument(1, argCount);
    // The receiver may be held only by a member of this object, and the members are removed below.
    // The extra reference keeps it valid until the variables are in.
    receiver->AddRef();
    const JXStringC method = ArgumentText(2, argCount);
    // Encoded before the members are removed, otherwise there would be nothing left to send.
    const JXStringC body = Body(thisValue);
    VexHostCall(gVexFuncs.SendVariables, url.c_str(), "", method.c_str(), body.c_str(), 1);
    if (thisValue != nullptr && thisValue->getIsDefined()) {
        if (VexNativeHash* table = thisValue->GetNativeHashVirtual()) {
            RemoveMembers(*table);
        }
    }
    SetLoaded(thisValue, VexLoadVariables(receiver, nullptr, nullptr));
    receiver->Release();
    return VexBoolean::Create(true);
}

// The object plays no part in the question, so every LoadVars object gets the same answer from the
// host at a given moment.
VexValue* Method_getBytesTotal(VexValue*, int) {
    return VexFloat::Create(float(VexHostCall(gVexFuncs.GetBytesTotal, 0, nullptr, 3)));
}

VexValue* Method_getBytesLoaded(VexValue*, int) {
    return VexFloat::Create(float(VexHostCall(gVexFuncs.GetBytesLoaded, 0, nullptr, 3)));
}

VexValue* Method_toString(VexValue* thisValue, int) {
    VexString* text = VexString::Create();
    if (text == nullptr) {
        return gpUndefinedValue;
    }
    text->GetString() = Body(thisValue);
    return text;
}

VexSharedMethod gMethods[] = {
    {"load", Method_load, nullptr},
    {"send", Method_send, nullptr},
    {"sendAndLoad", Method_sendAndLoad, nullptr},
    {"getBytesTotal", Method_getBytesTotal, nullptr},
    {"getBytesLoaded", Method_getBytesLoaded, nullptr},
    {"toString", Method_toString, nullptr},
};

}  // namespace

// The built-in names win over members of the same name: a script that stores its own "loaded" or
// "send" still reads the built-in one back through this lookup.
VexValue* VexLoadVars::objectMemberLookup(VexValue* target, const JXStringC* name) {
    if (target != nullptr && name != nullptr && name->IsValid()) {
        if (std::strcmp(name->c_str(), "loaded") == 0) {
            return VexBoolean::Create(IsLoaded());
        }
        if (std::strcmp(name->c_str(), "contentType") == 0) {
            // A new string is made for each read, so a script that assigns to this name does not
            // change what later reads return.
            return VexString::Create(kContentType);
        }
        if (VexNativeFunction* method = VexSharedMethodNamed(gMethods, name)) {
            return method;
        }
    }
    return VexObject::objectMemberLookup(target, name);
}

void VexLoadVars::CleanNativeFunctions() {
    VexDropSharedMethods(gMethods);
}
