#include "ui/vex/VexScriptColour.h"

#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexGC.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexLibrary.h"
#include "ui/vex/VexScalars.h"

namespace {

enum Channel { kRed, kGreen, kBlue, kAlpha };

// The members of getTransform and setTransform: name, channel, multiply
// (a percentage) or add term (0-255), in the order setTransform applies them.
struct TransformMember {
    const char* name;
    Channel channel;
    bool multiply;
};
constexpr TransformMember kSetOrder[] = {
    {"ra", kRed, true},  {"rb", kRed, false},  {"ga", kGreen, true}, {"gb", kGreen, false},
    {"ba", kBlue, true}, {"bb", kBlue, false}, {"aa", kAlpha, true}, {"ab", kAlpha, false},
};
constexpr TransformMember kGetOrder[] = {
    {"ra", kRed, true},  {"ga", kGreen, true},  {"ba", kBlue, true},  {"aa", kAlpha, true},
    {"rb", kRed, false}, {"gb", kGreen, false}, {"bb", kBlue, false}, {"ab", kAlpha, false},
};

// The holder keeps alpha first; Color keeps it last.
constexpr int kHolderChannel[4] = {1, 2, 3, 0};

void SetColourTerms(VexCIH* clip, const VexColourTerms& terms) {
    for (int c = 0; c < 4; ++c) {
        clip->colourTransform.multiplier[kHolderChannel[c]] = terms.multiply[c];
        clip->colourTransform.term[kHolderChannel[c]] = terms.add[c];
    }
}

// The colour's target with its current terms; null without a usable one
// (an instance removed or without its instance object).
VexCIH* TargetTerms(VexValue* thisValue, VexColourTerms& terms) {
    if (thisValue == nullptr || thisValue->getVtblIndex() != kVexKindScriptColour ||
        !thisValue->getIsDefined()) {
        return nullptr;
    }
    VexCIH* clip = static_cast<VexScriptColour*>(thisValue)->GetTarget();
    if (clip == nullptr || !clip->getIsDefined()) {
        return nullptr;
    }
    for (int c = 0; c < 4; ++c) {
        terms.multiply[c] = clip->colourTransform.multiplier[kHolderChannel[c]];
        terms.add[c] = clip->colourTransform.term[kHolderChannel[c]];
    }
    return clip;
}

// An add term as the instance's procedural property shows it (0-255 units).
int32_t AddUnits(float fraction) {
    return VexFloatToInt(fraction * 255.0f);
}

VexValue* Method_setRGB(VexValue* thisValue, int argCount) {
    VexColourTerms terms;
    VexCIH* clip = TargetTerms(thisValue, terms);
    // A call without an argument has no colour to set.
    if (clip == nullptr || argCount < 1) {
        return gpUndefinedValue;
    }
    const int32_t rgb = VexNativeArgument(0, argCount)->toInteger();
    terms.add[kRed] = float((rgb >> 16) & 255) / 255.0f;
    terms.add[kGreen] = float((rgb >> 8) & 255) / 255.0f;
    terms.add[kBlue] = float(rgb & 255) / 255.0f;
    terms.multiply[kRed] = 0.0f;
    terms.multiply[kGreen] = 0.0f;
    terms.multiply[kBlue] = 0.0f;
    SetColourTerms(clip, terms);
    clip->SetHolderFlags(clip->GetHolderFlags() | VexScriptColour::kColourSetByScriptFlag);
    return gpUndefinedValue;
}

VexValue* Method_getRGB(VexValue* thisValue, int) {
    VexColourTerms terms;
    if (TargetTerms(thisValue, terms) == nullptr) {
        return gpUndefinedValue;
    }
    const uint32_t r = uint32_t(AddUnits(terms.add[kRed]));
    const uint32_t g = uint32_t(AddUnits(terms.add[kGreen]));
    const uint32_t b = uint32_t(AddUnits(terms.add[kBlue]));
    return VexInteger::Create(int32_t((r << 16) | (g << 8) | b));
}

VexValue* Method_getTransform(VexValue* thisValue, int argCount) {
    VexColourTerms terms;
    if (argCount != 0 || TargetTerms(thisValue, terms) == nullptr) {
        return gpUndefinedValue;
    }
    VexObject* result = VexCreateObject(8);
    if (result == nullptr) {
        return gpUndefinedValue;
    }
    for (const TransformMember& member : kGetOrder) {
        const float term = member.multiply ? terms.multiply[member.channel] * 100.0f
                                           : terms.add[member.channel] * 255.0f;
        JXStringC name(member.name);
        result->GetHash().Set(&name, VexInteger::Create(VexFloatToInt(term)));
    }
    return result;
}

VexValue* Method_setTransform(VexValue* thisValue, int argCount) {
    VexColourTerms terms;
    VexCIH* clip = TargetTerms(thisValue, terms);
    VexValue* object = VexNativeArgument(0, argCount);
    if (clip == nullptr || argCount < 1 || !object->isObject()) {
        return gpUndefinedValue;
    }
    VexNativeHash* table = object->GetNativeHashVirtual();
    for (const TransformMember& member : kSetOrder) {
        JXStringC name(member.name);
        VexValue* value = table->Lookup(&name);
        if (value == nullptr) {
            continue;
        }
        const float amount = float(value->toInteger());
        if (member.multiply) {
            terms.multiply[member.channel] = amount / 100.0f;
        } else {
            terms.add[member.channel] = amount / 255.0f;
        }
    }
    SetColourTerms(clip, terms);
    return gpUndefinedValue;
}

VexSharedMethod gMethods[] = {
    {"setRGB", Method_setRGB, nullptr},
    {"getRGB", Method_getRGB, nullptr},
    {"getTransform", Method_getTransform, nullptr},
    {"setTransform", Method_setTransform, nullptr},
};

bool IsColourTarget(const VexValue* value) {
    if (value == nullptr || !value->getIsDefined()) {
        return false;
    }
    const int kind = value->getVtblIndex();
    return kind == kVexKindSpriteInstance || kind == kVexKindMovieRootInstance ||
           kind == kVexKindEditTextInstance;
}

}  // namespace

VexScriptColour::VexScriptColour(VexValue* target) : VexObject(kVexKindScriptColour, 8) {
    if (IsColourTarget(target)) {
        VexAssignCounted(mTarget, static_cast<VexCIH*>(target));
    }
}

VexValue* VexScriptColour::objectMemberLookup(VexValue* target, const JXStringC* name) {
    if (target != nullptr && name != nullptr && name->IsValid()) {
        for (VexSharedMethod& slot : gMethods) {
            if (name->EqualNoCase(slot.name)) {
                return slot.Get();
            }
        }
    }
    return VexObject::objectMemberLookup(target, name);
}

void VexScriptColour::RegisterReferences(VexGCMarker& marker) {
    VexObject::RegisterReferences(marker);
    marker.Visit(mTarget);
}

void VexScriptColour::DestroyGCPointers() {
    VexDropCounted(mTarget);
    VexObject::DestroyGCPointers();
}

void VexScriptColour::CleanNativeFunctions() {
    VexDropSharedMethods(gMethods);
}
