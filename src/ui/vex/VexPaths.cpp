// Variable paths: splitting plain, dotted, slash and colon paths into a
// holder and a name, and where reads look and writes go.

#include <cstring>

#include "ui/vex/StringPool.h"
#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexFunction.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexMemberReads.h"
#include "ui/vex/VexObject.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexUserFunctions.h"

namespace {

// The splitting buffer: components of 256 characters or more resolve to
// nothing rather than overrunning it.
constexpr size_t kComponentLimit = 255;

VexValue* Undefined() {
    return gpUndefinedValue;
}

// The starting holder for paths that begin with a slash.
VexValue* LevelZeroRoot() {
    return VexHooks().AnimationAtLevel(0);
}

// The scope chain of the running call: its own frame stack, else the one
// its function was defined in.
VexFrameStack* ScopeChain(VexScriptFunctionBase* running) {
    // Without a running function there is no scope chain, even if the shared spFrameStack is set.
    if (running == nullptr) {
        return nullptr;
    }
    return VexScriptFunctionBase::spFrameStack != nullptr ? VexScriptFunctionBase::spFrameStack
                                                          : running->GetEnclosingFrameStack();
}

// Walks from the innermost frame outwards and stops at the first hit, so an inner variable hides
// an outer one of the same name. The step limit ends the walk on a chain that loops back on
// itself; it then counts as a miss.
VexValue* GetInScopeChain(VexFrameStack* frames, const JXStringC* name) {
    for (int step = 0; frames != nullptr && step < 4096; ++step) {
        if (VexValue* hit = frames->GetHash().Lookup(name)) {
            return hit;
        }
        frames = frames->GetParent();
    }
    return nullptr;
}

constexpr uint8_t kFactsKnown = VexActionInterpreter::kNameFactsKnown;
constexpr uint8_t kOrdinaryName = VexActionInterpreter::kOrdinaryName;
constexpr uint8_t kPlainPathName = VexActionInterpreter::kPlainPathName;

// Bits 3-7 of the facts byte belong to the Array methods' name codes
// (VexArray::MethodNamed); these three are the name reads' own.
constexpr uint8_t kNameReadFacts = 7;

// Works out the facts about a name once and keeps them in the name's own facts byte, so later
// reads skip the string comparisons. The facts describe the text they were computed from.
uint8_t NameFacts(const JXStringC& name) {
    uint8_t facts = name.GetTextFacts();
    if ((facts & kFactsKnown) == 0) {
        const char* text = name.c_str();
        // Clears just the three low bits and keeps the upper five for the Array methods: a byte of
        // 0x28 stays 0x28 before the known bit is added.
        facts = uint8_t((facts & ~kNameReadFacts) | kFactsKnown);
        // Names starting with '$' are not ordinary because getVariable returns them as literal
        // text without any lookup. The fast read must leave these and the special names to the
        // full path.
        if (text[0] != '$' && std::strcmp(text, "registerClass") != 0 &&
            !VexValue::IsSpecialName(text)) {
            facts |= kOrdinaryName;
        }
        if (VexActionInterpreter::IsPlainPath(text)) {
            facts |= kPlainPathName;
        }
        name.SetTextFacts(facts);
    }
    return facts;
}

// GetInScopeChain with a remembered slot for the innermost table.
VexValue* GetInScopeChainAt(VexFrameStack* frames, const JXStringC* name, int32_t& slot) {
    // The slot is used for the innermost table alone. Outer frames are searched by name, since a
    // position in one table says nothing about another.
    if (frames == nullptr) {
        return nullptr;
    }
    if (VexValue* hit = frames->GetHash().LookupAt(name, slot)) {
        return hit;
    }
    return GetInScopeChain(frames->GetParent(), name);
}

// Overwrites the nearest existing variable and never creates one; false tells the caller to pick a
// place itself. The test is for the key, so a variable that holds undefined still counts as
// existing.
bool SetWhereExistsInScopeChain(VexFrameStack* frames, const JXStringC* name, VexValue* value) {
    for (int step = 0; frames != nullptr && step < 4096; ++step) {
        if (frames->GetHash().HashFindKey(name) >= 0) {
            frames->GetHash().Set(name, value != nullptr ? value : Undefined());
            return true;
        }
        frames = frames->GetParent();
    }
    return false;
}

VexNativeHash* RootMovieTable(VexScriptFunctionBase* running) {
    if (running == nullptr || running->GetRootMovie() == nullptr) {
        return nullptr;
    }
    return running->GetRootMovie()->GetNativeHashVirtual();
}

}  // namespace

// The position in kVexPredefinedNames is used as the StringCode, so that array has to keep the
// order of the codes. Text that matches no entry returns the pooled string for kStringUndefined,
// not null.
const JXStringC* VexPredefinedName(const char* text) {
    for (int i = 0; i < kStringCodeCount; ++i) {
        if (std::strcmp(kVexPredefinedNames[i], text) == 0) {
            return StringPool::GetString(StringCode(i));
        }
    }
    return StringPool::GetString(kStringUndefined);
}

// Defines the name in the running call's own frame, creating the frame stack on first use. The
// pointer is tested again after CreateFrameStack, so if there is still no frame the write is
// dropped.
void VexSetInLocalScope(VexScriptFunctionBase* running, const JXStringC* name, VexValue* value) {
    if (running == nullptr) {
        return;
    }
    if (VexScriptFunctionBase::spFrameStack == nullptr) {
        running->CreateFrameStack();
    }
    if (VexScriptFunctionBase::spFrameStack != nullptr) {
        VexScriptFunctionBase::spFrameStack->GetHash().Set(name, value);
    }
}

// One comparison rules out the separators '.' and '/', which lie below '0' in ASCII, along with
// '$', space and '-'; ':' comes after '9' and needs its own test. The unsigned cast lets bytes
// from 0x80 up pass as plain. An empty string is plain too.
bool VexActionInterpreter::IsPlainPath(const char* text) {
    for (const char* p = text; *p != 0; ++p) {
        if (uint8_t(*p) < '0' || *p == ':') {
            return false;
        }
    }
    return true;
}

// Walks the path to the holder of its last component and returns 1 if it began with a slash, else
// 0. "a.b.c" finds a on the context, b on a, and gives b with the name "c". A failed step gives a
// null object and an empty name, which callers test instead of the return value.
int VexActionInterpreter::getContext(VexValue* context, VexValue* context2, const JXStringC* path,
                                     VexValue** object, JXStringC& name) {
    const char* text = path->c_str();
    if (context2 == nullptr && IsPlainPath(text)) {
        *object = context;
        name = *path;
        return 0;
    }
    int absolute = 0;
    VexValue* current = context;
    const char* p = text;
    // Just this leading slash is consumed. Later slashes stay in the component, so "/a/b:c" asks
    // for a child named "a/b".
    if (*p == '/') {
        absolute = 1;
        current = LevelZeroRoot();
        ++p;
    }
    char component[kComponentLimit + 1];
    size_t length = 0;
    bool overflow = false;
    bool resolvedAny = false;
    // Looks up the collected component on the given holder. The second context is passed until a
    // dot step has been taken; after that the holder is already known, and it must no longer take
    // part.
    auto resolve = [&](VexValue* on) -> VexValue* {
        component[length] = 0;
        if (overflow || on == nullptr) {
            return nullptr;
        }
        JXStringC key(component);
        VexValue* hit = on->findChild(&key, resolvedAny ? nullptr : context2);
        return hit;
    };
    for (;; ++p) {
        const char c = *p;
        if (c == 0) {
            component[length] = 0;
            if (overflow) {
                *object = nullptr;
                name.Clear();
                return absolute;
            }
            // Without a dot step the second context, if there is one, is the holder: "x" gives
            // context2 and "x", while "a.x" gives the child a and "x".
            name = component;
            *object = (!resolvedAny && context2 != nullptr) ? context2 : current;
            return absolute;
        }
        // Two dots in a row are text, not separators, so "a..b" remains one component. The extra
        // step of p skips the second dot, which would otherwise be read again as a separator.
        if (c == '.' && p[1] == '.') {
            for (int k = 0; k < 2; ++k) {
                if (length < kComponentLimit) {
                    component[length++] = '.';
                } else {
                    overflow = true;
                }
            }
            ++p;
            continue;
        }
        // A path ending in a single dot, such as "a.", has no last name and fails as a whole.
        if (c == '.' && p[1] == 0) {
            *object = nullptr;
            name.Clear();
            return absolute;
        }
        if (c == '.') {
            VexValue* hit = resolve(current);
            resolvedAny = true;
            if (hit == nullptr) {
                *object = nullptr;
                name.Clear();
                return absolute;
            }
            current = hit;
            length = 0;
            continue;
        }
        // Once the part before a colon resolves, everything after it is the name, dots included:
        // "a:b.c" gives a and "b.c". If it does not resolve, that part is dropped and the scan
        // goes on with the holder unchanged, unlike a failed dot step, which ends the walk.
        if (c == ':') {
            VexValue* hit = resolve(current);
            if (hit != nullptr) {
                *object = hit;
                name = p + 1;
                return absolute;
            }
            length = 0;
            overflow = false;
            continue;
        }
        // The buffer has 256 bytes: 255 characters fit and the last byte is kept for the
        // terminator.
        if (length < kComponentLimit) {
            component[length++] = c;
        } else {
            overflow = true;
        }
    }
}

// Tries the places in a fixed order: the child of an absolute path, the scope chain, the holder's
// members, its children, then the root movie's table. The first hit wins, so changing the order
// changes which variable hides another. A miss gives the undefined value, not null.
VexValue* VexActionInterpreter::getVariable(VexValue* context, VexValue* context2,
                                            const JXStringC* path, int reserved, int searchScope,
                                            int plainName) {
    if (path == nullptr || !path->IsValid()) {
        return Undefined();
    }
    // Tested before any splitting, so such a path comes back as a string with its '$' and any dots
    // intact.
    if ((*path)[0] == '$') {
        return VexString::Create(path->c_str());
    }
    VexValue* object = nullptr;
    // A plain name is looked up as it stands; a split path's member name
    // goes into `split`.
    JXStringC split;
    const JXStringC* namePointer = path;
    int absolute = 0;
    // plainName is the caller's word that the path is a single name; it skips the check, and the
    // holder is then the first context even if a second was passed.
    if (plainName || (context2 == nullptr && IsPlainPath(path->c_str()))) {
        object = context;
    } else {
        absolute = getContext(context, context2, path, &object, split);
        namePointer = &split;
    }
    const JXStringC& name = *namePointer;
    // A failed split ends here as undefined, before the scope chain could be searched for an empty
    // name. With a holder, an empty name means the holder itself.
    if (name.IsEmpty()) {
        return object != nullptr ? object : Undefined();
    }
    // Comes before the scope chain so that a local x cannot hide "/x".
    if (absolute && object != nullptr) {
        if (VexValue* hit = object->findChild(&name, context2)) {
            return hit;
        }
    }
    if (searchScope && mCurrentFunction != nullptr) {
        if (VexValue* hit = GetInScopeChain(ScopeChain(mCurrentFunction), &name)) {
            return hit;
        }
    }
    if (object == nullptr || object->isUndefined()) {
        // Starts over without the second context and with the scope search on. The repeat has a
        // null context2, so neither retry can happen again and the recursion is one level deep.
        if (context2 != nullptr) {
            return getVariable(context, nullptr, path, reserved, 1, 0);
        }
        return Undefined();
    }
    if (VexValue* hit = object->objectMemberLookup(object, &name)) {
        return hit;
    }
    if (VexValue* hit = object->findChild(&name, context2)) {
        return hit;
    }
    if (context2 != nullptr) {
        return getVariable(context, nullptr, path, reserved, 1, 0);
    }
    // The last resort, for holders that are not clips and names not marked plain: the table of the
    // root movie the running function belongs to.
    if (!object->isCIH(true) && mCurrentFunction != nullptr && !plainName) {
        if (VexNativeHash* table = RootMovieTable(mCurrentFunction)) {
            if (VexValue* hit = table->Lookup(&name)) {
                return hit;
            }
        }
    }
    VexHostCall(gVexFuncs.UninitializedVarAccess, path->c_str());
    return Undefined();
}

// A shortcut for the common reads. Null means "not settled here", not "undefined": children and
// the root movie have not been tried, so the caller must go on to getVariable.
VexValue* VexActionInterpreter::ReadMemberLookingUp(VexValue* holder, const JXStringC& name,
                                                    bool searchScope, bool plainName,
                                                    int32_t& slot) {
    // The steps of getVariable for a plain name without a second context,
    // up to its first member-table hit.
    if (!name.IsValid() || name.IsEmpty()) {
        return nullptr;
    }
    // Other holders than generic objects are left to getVariable before
    // anything is looked up.
    if (holder == nullptr || !holder->isObject()) {
        return nullptr;
    }
    const uint8_t facts = NameFacts(name);
    if ((facts & kOrdinaryName) == 0 || (!plainName && (facts & kPlainPathName) == 0)) {
        return nullptr;
    }
    // The scope chain comes before the holder, as in getVariable; otherwise the two routes could
    // return different variables for one name.
    if (searchScope && mCurrentFunction != nullptr) {
        if (VexValue* hit = GetInScopeChainAt(ScopeChain(mCurrentFunction), &name, slot)) {
            return hit;
        }
    }
    // The cast relies on the isObject test above. The same slot serves this table and the
    // innermost frame, so it may have been left by the other one.
    return static_cast<VexObject*>(holder)->GetHash().LookupAt(&name, slot);
}

// Returns 0 when the path is invalid, no holder was found or the holder is a shape instance, and 1
// otherwise. Unlike getVariable, it makes no second attempt without context2.
int VexActionInterpreter::setVariable(VexValue* context, VexValue* context2, const JXStringC* path,
                                      VexValue* value, int searchScope, int useFrameStack,
                                      int plainName) {
    if (path == nullptr || !path->IsValid()) {
        return 0;
    }
    VexValue* object = nullptr;
    JXStringC split;
    const JXStringC* namePointer = path;
    if (plainName || (context2 == nullptr && IsPlainPath(path->c_str()))) {
        object = context;
    } else {
        getContext(context, context2, path, &object, split);
        namePointer = &split;
    }
    const JXStringC& name = *namePointer;
    if (object == nullptr) {
        return 0;
    }
    if (object->getIsDefined() && object->getVtblIndex() == kVexKindShapeInstance) {
        return 0;
    }
    // The object's own member setter goes first; a non-zero result means it took the value, and no
    // table is touched.
    if (object->getIsDefined() && object->objectMemberSet(object, &name, value) != 0) {
        return 1;
    }
    VexNativeHash* table = object->GetNativeHashVirtual();
    if (searchScope) {
        // Assigns to a variable already visible from the running call; if none exists, the write
        // falls through to the holder.
        if (useFrameStack && mCurrentFunction != nullptr &&
            SetWhereExistsInScopeChain(ScopeChain(mCurrentFunction), &name, value)) {
            return 1;
        }
        if (table != nullptr) {
            table->Set(&name, value);
            // Must follow each Set on the holder's table; the last argument is 1 when the value
            // stored is null or undefined.
            table->UpdateObjectMethods(object, &name,
                                       value == nullptr || value->isUndefined() ? 1 : 0);
            if (object == gpObjectPrototype && value != nullptr && value->isScriptFunction()) {
                VexValue* prototype = value->GetNativeHashVirtual()->GetPrototype();
                if (prototype != nullptr && prototype->GetNativeHashVirtual() != nullptr) {
                    prototype->GetNativeHashVirtual()->Unset__Proto__();
                }
            }
            return 1;
        }
        // Reached when the holder has no table. A holder that is not a clip passes the write to
        // the root movie, a button to its parent.
        if (!object->isCIH(true) && mCurrentFunction != nullptr && !plainName) {
            if (VexNativeHash* root = RootMovieTable(mCurrentFunction)) {
                root->Set(&name, value);
            }
        } else if (object->getIsDefined() && object->getVtblIndex() == kVexKindButtonInstance) {
            VexCIH* parent = static_cast<VexCIH*>(object)->GetParent();
            if (parent != nullptr && parent->GetNativeHashVirtual() != nullptr) {
                parent->GetNativeHashVirtual()->Set(&name, value);
            }
        }
        return 1;
    }
    // With searchScope off the name becomes a local of the running call, and the holder's table is
    // used just outside any function.
    if (mCurrentFunction != nullptr) {
        VexSetInLocalScope(mCurrentFunction, &name, value);
    } else if (table != nullptr) {
        table->Set(&name, value);
        table->UpdateObjectMethods(object, &name, value == nullptr || value->isUndefined() ? 1 : 0);
    }
    return 1;
}

// An empty path returns the context as it is. Otherwise the result must carry a member table, so a
// path that leads to a plain value gives null. An empty last name stands for the holder: "a:"
// gives a itself.
VexValue* VexActionInterpreter::getObject(VexValue* context, VexValue* context2,
                                          const JXStringC* path) {
    if (path == nullptr || !path->IsValid() || path->IsEmpty()) {
        return context;
    }
    VexValue* object = nullptr;
    JXStringC name;
    getContext(context, context2, path, &object, name);
    if (object == nullptr) {
        return nullptr;
    }
    VexValue* found = name.IsEmpty() ? object : object->findChild(&name, context2);
    return found != nullptr && found->ContainsNativeHashVirtual() ? found : nullptr;
}

// Clips and values with a member table are taken directly, and a string is resolved as a path, so
// empty text yields the context. Other values set the object to null and return 0.
int VexActionInterpreter::valueToObject(VexValue* context, VexValue* context2, VexValue* value,
                                        VexValue** object) {
    if (value != nullptr &&
        ((value->getIsDefined() && value->isCIH()) || value->ContainsNativeHashVirtual())) {
        *object = value;
        return 1;
    }
    if (value != nullptr && value->isString()) {
        JXStringC text;
        value->toString(text);
        *object = getObject(context, context2, &text);
        return *object != nullptr ? 1 : 0;
    }
    *object = nullptr;
    return 0;
}
