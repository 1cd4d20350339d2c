#include "ui/vex/VexStage.h"

#include <cstring>

#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexUserFunctions.h"

VexValue* VexStage::objectMemberLookup(VexValue* target, const JXStringC* name) {
    if (target != nullptr && name != nullptr && name->IsValid()) {
        const char* text = name->c_str();
        if (std::strcmp(text, "width") == 0) {
            return VexFloat::Create(VexHostCall(gVexFuncs.GetStageWidth, 0.0f));
        }
        if (std::strcmp(text, "height") == 0) {
            return VexFloat::Create(VexHostCall(gVexFuncs.GetStageHeight, 0.0f));
        }
        if (std::strcmp(text, "align") == 0 || std::strcmp(text, "scaleMode") == 0) {
            return gpUndefinedValue;
        }
    }
    return VexObject::objectMemberLookup(target, name);
}
