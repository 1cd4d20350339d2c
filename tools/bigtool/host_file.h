#pragma once

// encore-tool's commands read and write whole host files through the host
// layer's one reader and writer, which report a directory or an unreadable
// path as a value with its reason.

#include "host/host_file.h"

namespace bigtool {

using host::ReadHostFile;
using host::WriteHostFile;

}  // namespace bigtool
