#include "core/files/NGCException.h"

#include "rvl/dvd.h"

cNGCException& cNGCException::instance() {
    static cNGCException exception;
    return exception;
}

bool cNGCException::isDVDErrorDetected() const {
    switch (DVDGetDriveStatus()) {
        case DVD_STATE_FATAL_ERROR:
        case DVD_STATE_NO_DISK:
        case DVD_STATE_WRONG_DISK:
        case DVD_STATE_MOTOR_STOPPED:
        case DVD_STATE_RETRY:
            return true;
        default:
            return false;
    }
}
