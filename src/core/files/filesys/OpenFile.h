#pragma once

// Opening a path into a handle on the current thread: through the search
// path for names without a device, or the named device's driver.

namespace qz::core::filesys {

class Device;
struct Handle;

// False when no driver file was obtained (the handle then holds none).
bool OpenFile(Handle& handle, const char* path, unsigned int flags, Device* device);

}  // namespace qz::core::filesys
