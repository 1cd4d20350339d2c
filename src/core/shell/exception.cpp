#include "core/shell/exception.h"

#include "core/shell/ngc_exception.h"

cException gException;

void cException::InitExceptions() {
    gNGCException.InitNGCExceptions();
}
