#include "core/exec/execution_man.h"

#include "core/app/app_man.h"

cExecutionMan* cExecutionMan::getTheExecutionMan() {
    return cAppMan::TheAppMan != nullptr ? cAppMan::TheAppMan->getExecutionMan() : nullptr;
}

void cExecutionMan::timerFunction() {
    if (cAppMan::TheAppMan != nullptr) {
        cAppMan::TheAppMan->timerFunction();
    }
}

void cExecutionMan::checkHalt(bool signal) {
    if (mHaltCallback == nullptr) {
        return;
    }
    mHaltCallback(mHaltCallbackArg);
    if (signal) {
        signalHalt();
    }
}

void cExecutionMan::setHaltCallback(tHaltCallback callback, void* argument) {
    mHaltCallback = callback;
    mHaltCallbackArg = argument;
}
