/*
 * Brings the script value layer up and takes it down again through shared globals: the release
 * vector, the zombie vector and the string pool. Start sets up string memory first and the
 * collector last. Stop is no exact mirror of it, because the release vector must outlive the
 * string pool and the scalar pools are cleared near the end.
 */
#include "ui/vex/vex_core_lifecycle.h"

#include "ui/vex/StringPool.h"
#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexArray.h"
#include "ui/vex/VexFunction.h"
#include "ui/vex/VexGC.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexInitParms.h"
#include "ui/vex/VexLibrary.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexUserFunctions.h"
#include "ui/vex/VexValueVector.h"

void VexCoreInitialize(const VexInitParmsT& parameters) {
    JXStringC::MemInitialize(&gVexFuncs);
    // The release vector grows past its start capacity, so every temporary
    // of a frame is reclaimed by the end-of-frame release.
    gpValuesToRelease =
        new VexValueVector(long(parameters.nReleaseVectorSize), VexValueVector::Growth::Grows);
    // Size 0 means no zombie vector; the delete at shutdown accepts the null.
    gpZombieVector = parameters.nZombieVectorSize != 0
                         ? new VexValueVector(long(parameters.nZombieVectorSize))
                         : nullptr;
    StringPool::Initialize(long(parameters.nStringPoolSize));
    VexValueInitialize();
    VexScriptFunctionBase::InitializeStaticData(parameters);
    gVexActionInterpreter.initialize(parameters);
    VexGC::Initialize();
}

void VexCoreShutdown() {
    gVexActionInterpreter.shutdown();
    VexArray::CleanNativeFunctions();
    VexStringCleanNativeFunctions();
    VexLibraryCleanNativeFunctions();
    VexValueShutdown(0);
    VexGC::CleanAll();
    VexValueShutdownRemaining();
    if (gpValuesToRelease != nullptr) {
        gpValuesToRelease->ReleaseValues();
    }
    delete gpZombieVector;
    gpZombieVector = nullptr;
    StringPool::Teardown();
    // This second pass releases whatever was queued since the first one, while the zombie vector
    // and the string pool went away, so the vector can be deleted only after it.
    if (gpValuesToRelease != nullptr) {
        gpValuesToRelease->ReleaseValues();
    }
    delete gpValuesToRelease;
    gpValuesToRelease = nullptr;
    JXStringC::MemUninitialize();
    VexScriptFunctionBase::ShutdownStaticData();
    VexBoolean::ClearPool();
    VexInteger::ClearPool();
    VexFloat::ClearPool();
    StringPool::ClearTemporaryPool();
}
