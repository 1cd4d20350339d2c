#include "ui/vex/VexSound.h"

#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexGC.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexLibrary.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexUserFunctions.h"

namespace {

VexMovieExportAccess* gpExportAccess = nullptr;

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

void VexSetMovieExportAccess(VexMovieExportAccess* access) {
    gpExportAccess = access;
}

VexSound::VexSound(VexCIH* clip) : VexObject(kVexKindSound, 8) {
    if (clip != nullptr) {
        VexAssignCounted(mMovieRoot, clip->getRootAnimation());
    }
}

void VexSound::Attach(const JXStringC& name) {
    if (mMovieRoot == nullptr || gpExportAccess == nullptr) {
        return;
    }
    const int count = gpExportAccess->ExportCount(mMovieRoot);
    for (int i = 0; i < count; ++i) {
        VexMovieExport entry;
        if (!gpExportAccess->ExportAt(mMovieRoot, i, entry) || entry.name == nullptr ||
            !name.EqualNoCase(entry.name)) {
            continue;
        }
        if (entry.isSound) {
            mSoundHandle = entry.soundHandle;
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
