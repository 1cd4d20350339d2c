#pragma once

// The platform-neutral front of the console shell: start-up calls
// InitExceptions once the graphics, pads and file system exist.

class cException {
public:
    cException() {}
    ~cException() {}

    void InitExceptions();
};

extern cException gException;
