/*
 * Forwards both calls to cNGCException, so that callers need not include its header.
 */
#include "shell/shell_checks.h"

#include "core/shell/ngc_exception.h"

void RunShellSpecialChecks() {
    cNGCException::_NGCSpecialChecks(nullptr, 0);
}

void TriggerShellEjectScreen() {
    gNGCException.triggerDvdEjectScreen();
}
