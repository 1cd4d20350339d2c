// Name resolution of script values: the special names ("this", "_root",
// "_levelN", "super", ...), members along the prototype chain, then the
// extension objects and the global table. Also the prototype-chain test of
// movie clips and the URL encoding of an object's members.

#include <cstring>

#include "ui/vex/StringPool.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexFunction.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexObject.h"
#include "ui/vex/VexRuntimeHooks.h"
#include "ui/vex/VexScalars.h"

namespace {

// A script can link prototypes into a loop; every chain walk stops after
// this many steps instead of spinning for ever.
constexpr int kMaxChainSteps = 256;

enum class SpecialName {
    None,
    Target,
    This,
    Root,
    Key,
    Math,
    Level,
    Parent,
    Extern,
    Super,
    Global,
    Mouse,
    String,
    Stage,
};

SpecialName ClassifyName(const char* name, int& level) {
    // Every special name starts with one of these letters; most names a
    // script looks up do not, and leave before any comparison.
    switch (name[0]) {
        case '_':
        case 't':
        case 'K':
        case 'M':
        case 'e':
        case 's':
        case 'S':
            break;
        default:
            return SpecialName::None;
    }
    const size_t length = std::strlen(name);
    if (length < 3 || length > 8) {
        return SpecialName::None;
    }
    struct Entry {
        const char* text;
        SpecialName kind;
    };
    static constexpr Entry kNames[] = {
        {"_target", SpecialName::Target}, {"this", SpecialName::This},
        {"_root", SpecialName::Root},     {"Key", SpecialName::Key},
        {"Math", SpecialName::Math},      {"_parent", SpecialName::Parent},
        {"extern", SpecialName::Extern},  {"super", SpecialName::Super},
        {"_global", SpecialName::Global}, {"Mouse", SpecialName::Mouse},
        {"String", SpecialName::String},  {"Stage", SpecialName::Stage},
    };
    for (const Entry& entry : kNames) {
        if (entry.text[0] == name[0] && std::strcmp(name, entry.text) == 0) {
            return entry.kind;
        }
    }
    if (std::strncmp(name, "_level", 6) == 0) {
        const char* digits = name + 6;
        if (length == 7 && digits[0] >= '0' && digits[0] <= '9') {
            level = digits[0] - '0';
            return SpecialName::Level;
        }
        if (length == 8 && (digits[0] == '1' || digits[0] == '2') && digits[1] >= '0' &&
            digits[1] <= '9') {
            level = (digits[0] - '0') * 10 + (digits[1] - '0');
            if (level >= 10 && level <= 24) {
                return SpecialName::Level;
            }
        }
    }
    return SpecialName::None;
}

VexValue* ProtoOf(VexValue* value) {
    VexNativeHash* table = value != nullptr ? value->GetNativeHashVirtual() : nullptr;
    return table != nullptr ? table->Get__Proto__() : nullptr;
}

bool ChainMeets(VexValue* start, VexValue* wanted) {
    VexValue* p = ProtoOf(start);
    for (int step = 0; p != nullptr && step < kMaxChainSteps; ++step) {
        if (p == wanted) {
            return true;
        }
        p = ProtoOf(p);
    }
    return false;
}

VexCIH* TopmostAncestor(VexCIH* clip) {
    return clip != nullptr ? clip->getRootAnimation() : nullptr;
}

VexValue* ResolveThis(VexValue* self) {
    VexValue* current = VexHooks().TopOfThisStack();
    if (current == self) {
        return self;
    }
    VexValue* receiver = VexHooks().TopOfMethodObjectStack();
    if (receiver != nullptr && receiver->getIsDefined()) {
        if (receiver == current) {
            return current;
        }
        if (ChainMeets(receiver, current)) {
            return receiver;
        }
    }
    if (ChainMeets(self, current)) {
        return self;
    }
    return current;
}

VexValue* ResolveSuper(VexValue* self) {
    VexValue* current = VexHooks().TopOfThisStack();
    VexNativeHash* table = current != nullptr ? current->GetNativeHashVirtual() : nullptr;
    if (table == nullptr) {
        return gpUndefinedValue;
    }
    VexValue* p = table->Get__Proto__();
    if (p == nullptr) {
        return gpUndefinedValue;
    }
    const bool isGenericObject = current->getVtblIndex() == kVexKindObject;
    // The kind test before the chain test (a pure query of two global
    // lookups and a walk), which clips never need.
    if (current != self && !current->isCIH() && current->isMCInParentChain()) {
        if (!isGenericObject || !static_cast<VexObject*>(current)->getMethodCall()) {
            return p;
        }
        if (p->GetNativeHashVirtual() == nullptr) {
            return p;
        }
        return ProtoOf(p);
    }
    if (current->isPrototype()) {
        return p;
    }
    if (p->isPrototype() && static_cast<VexPrototype*>(p)->GetConstructor() != nullptr) {
        VexValue* receiver = VexHooks().TopOfMethodObjectStack();
        if (receiver == nullptr || receiver != current) {
            return p;
        }
        if (!current->isCIH()) {
            if (!isGenericObject || !current->getHasClass()) {
                return p;
            }
            return ProtoOf(p);
        }
        const uint32_t flags = static_cast<VexCIH*>(current)->GetHolderFlags();
        return (flags & VexCIH::kConstructedByClassFlag) != 0 ? p : ProtoOf(p);
    }
    VexValue* above = ProtoOf(p);
    return above != nullptr ? above : gpUndefinedValue;
}

VexValue* ResolveRoot(VexValue* object) {
    if (object != nullptr && object->isCIH(true)) {
        return TopmostAncestor(static_cast<VexCIH*>(object));
    }
    VexScriptFunctionBase* running = VexHooks().CurrentFunction();
    if (running != nullptr && running->GetRootMovie() != nullptr &&
        running->GetRootMovie()->isCIH(true)) {
        return TopmostAncestor(running->GetRootMovie());
    }
    return VexHooks().AnimationAtLevel(0);
}

}  // namespace

bool VexValue::IsSpecialName(const char* name) {
    int level = 0;
    return ClassifyName(name, level) != SpecialName::None;
}

VexValue* VexValue::findChild(const JXStringC* name, VexValue* target) {
    if (name == nullptr || !name->IsValid()) {
        return nullptr;
    }
    VexValue* object = target != nullptr ? target : this;
    int level = 0;
    switch (ClassifyName(name->c_str(), level)) {
        case SpecialName::Target:
            return nullptr;
        case SpecialName::This:
            return ResolveThis(this);
        case SpecialName::Root:
            return ResolveRoot(object);
        case SpecialName::Key:
            return gpGlobalKeyObject;
        case SpecialName::Math:
            return gpGlobalMathObject;
        case SpecialName::Level:
            return VexHooks().AnimationAtLevel(level);
        case SpecialName::Parent:
            if (object->isCIH(true)) {
                return static_cast<VexCIH*>(object)->GetParent();
            }
            return nullptr;
        case SpecialName::Extern:
            return gpExternValue;
        case SpecialName::Super:
            return ResolveSuper(this);
        case SpecialName::Global:
            return gpGlobalGlobalObject;
        case SpecialName::Mouse:
            return gpUndefinedValue;
        case SpecialName::String:
            return gpGlobalStringObject;
        case SpecialName::Stage:
            return gpGlobalStageObject;
        case SpecialName::None:
            break;
    }
    if (object->isUndefined()) {
        return nullptr;
    }
    VexNativeHash* table = object->GetNativeHashVirtual();
    for (int step = 0; table != nullptr && step < kMaxChainSteps; ++step) {
        VexValue* hit = table->Lookup(name);
        if (hit != nullptr) {
            return hit;
        }
        VexValue* proto = table->Get__Proto__();
        table = proto != nullptr ? proto->GetNativeHashVirtual() : nullptr;
    }
    if (gpGlobalExtensionObject != nullptr) {
        VexValue* extension = gpGlobalExtensionObject->Lookup(name);
        if (extension != nullptr) {
            return extension;
        }
    }
    return gpGlobalGlobalObject != nullptr ? gpGlobalGlobalObject->Lookup(name) : nullptr;
}

bool VexValue::isMCInParentChain() {
    if (gpGlobalGlobalObject == nullptr) {
        return false;
    }
    JXStringC movieclip(*StringPool::GetString(kStringMovieclip));
    JXStringC object(*StringPool::GetString(kStringObject));
    VexValue* clipConstructor = gpGlobalGlobalObject->Lookup(&movieclip);
    VexValue* objectConstructor = gpGlobalGlobalObject->Lookup(&object);
    VexNativeHash* clipTable =
        clipConstructor != nullptr ? clipConstructor->GetNativeHashVirtual() : nullptr;
    VexNativeHash* objectTable =
        objectConstructor != nullptr ? objectConstructor->GetNativeHashVirtual() : nullptr;
    VexValue* clipPrototype = clipTable != nullptr ? clipTable->GetPrototype() : nullptr;
    VexValue* objectPrototype = objectTable != nullptr ? objectTable->GetPrototype() : nullptr;
    if (this == clipPrototype) {
        return true;
    }
    VexValue* p = ProtoOf(this);
    for (int step = 0; p != nullptr && step < kMaxChainSteps; ++step) {
        if (p == clipPrototype) {
            return true;
        }
        if (p == objectPrototype) {
            return false;
        }
        p = ProtoOf(p);
    }
    return false;
}

namespace {

void EncodeMembers(VexValue* value, JXStringC& out, bool customRender) {
    out.Clear();
    if (value->isUndefined()) {
        return;
    }
    VexNativeHash* table = value->GetNativeHashVirtual();
    if (table == nullptr) {
        return;
    }
    for (VexHashItem* item = table->GetFirstItem(); item != nullptr;
         item = table->GetNextItem(item)) {
        if (item->value == nullptr) {
            continue;
        }
        const char* name = item->key.c_str();
        if (std::strcmp(name, "__proto__") == 0 || std::strcmp(name, "prototype") == 0) {
            continue;
        }
        if (customRender) {
            if (name[0] != '_' || std::strcmp(name + 1, "_proto__") == 0 ||
                std::strcmp(name + 1, "type") == 0 || item->value->isNativeFunction()) {
                continue;
            }
        }
        JXStringC text;
        item->value->toString(text);
        out += item->key;
        out += "=";
        out += text;
        out += "&";
    }
    out.EndWithRemove("&");
}

}  // namespace

void VexValue::urlEncode(JXStringC& out) {
    EncodeMembers(this, out, false);
}

void VexValue::urlEncodeCustomRender(JXStringC& out) {
    EncodeMembers(this, out, true);
}
