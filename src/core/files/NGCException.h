#pragma once

// The console's disc-error state as the file layer needs it: whether the
// drive reports an error state that the disc-error screens must resolve.

class cNGCException {
public:
    // The global exception object.
    static cNGCException& instance();
    // True while the drive reports fatal (-1), no disc (4), wrong disc (6),
    // motor stopped (7) or retry (11).
    bool isDVDErrorDetected() const;
};
