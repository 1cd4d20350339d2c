#include "ui/vex/VexSound.h"

#include "ui/vex/VexCharacter.h"
#include "ui/vex/VexCharacterAnimation.h"
#include "ui/vex/VexCharacterInst.h"

#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexGC.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexLibrary.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexUserFunctions.h"

namespace {

VexSound* SoundOf(VexValue* value) {
    if (value == nullptr || !value->isSound()) {
        return nullptr;
    }
    return static_cast<VexSound*>(value);
}

VexValue* Method_attachSound(VexValue* thisValue, int argCount) {
    if (VexSound* sound = SoundOf(thisValue)) {
        JXStringC name;
        VexNativeArgument(0, argCount)->toString(name);
        sound->Attach(name);
    }
    return gpUndefinedValue;
}

VexValue* Method_start(VexValue* thisValue, int) {
    if (const VexSound* sound = SoundOf(thisValue)) {
        sound->Start();
    }
    return gpUndefinedValue;
}

VexValue* Method_stop(VexValue*, int) {
    return gpUndefinedValue;
}

VexSharedMethod gMethods[] = {
    {"attachSound", Method_attachSound, nullptr},
    {"start", Method_start, nullptr},
    {"stop", Method_stop, nullptr},
};

}  // namespace

VexSound::VexSound(VexCIH* clip) : VexObject(kVexKindSound, 8) {
    if (clip != nullptr) {
        VexAssignCounted(mMovieRoot, clip->getRootAnimation());
    }
}

void VexSound::Attach(const JXStringC& name) {
    // The exports of the movie placed at the root, in table order.
    const auto* movie =
        mMovieRoot != nullptr
            ? dynamic_cast<const VexCharacterAnimationInst*>(mMovieRoot->GetInstance())
            : nullptr;
    const VexCharacterAnimation* image =
        movie != nullptr && movie->file ? movie->file->animation.get() : nullptr;
    if (image == nullptr) {
        return;
    }
    for (const VexExport& entry : image->Exports()) {
        if (entry.name == nullptr || !name.EqualNoCase(entry.name)) {
            continue;
        }
        // A class definition's export index is negated once it ran.
        const int32_t index =
            entry.characterIndex < 0 ? -entry.characterIndex : entry.characterIndex;
        const VexCharacter* character = image->Character(index);
        if (character != nullptr && character->kind == kVexCharacterSound) {
            mSoundHandle = character->hostHandle;
            mAttached = true;
            mExportName = JXStringC(entry.name);
        }
        return;
    }
}

void VexSound::Start() const {
    if (!mAttached) {
        return;
    }
    VexHostCall(gVexFuncs.StartSound, mSoundHandle, mExportName.c_str());
}

VexValue* VexSound::objectMemberLookup(VexValue* target, const JXStringC* name) {
    if (target != nullptr) {
        if (VexNativeFunction* method = VexSharedMethodNamed(gMethods, name)) {
            return method;
        }
    }
    return VexObject::objectMemberLookup(target, name);
}

void VexSound::RegisterReferences(VexGCMarker& marker) {
    VexObject::RegisterReferences(marker);
    marker.Visit(mMovieRoot);
}

void VexSound::DestroyGCPointers() {
    VexDropCounted(mMovieRoot);
    mExportName.Clear();
    VexObject::DestroyGCPointers();
}

void VexSound::CleanNativeFunctions() {
    VexDropSharedMethods(gMethods);
}
