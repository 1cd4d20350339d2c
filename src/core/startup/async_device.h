#pragma once

// The engine's static asynchronous file for the disc spin-up file: the
// application manager opens "\data\worlds\stream-info3a-start.txt" through it
// at start-up and never closes it, so that the disc-error handling can always
// issue its eject probe reads on an open file.

#include "core/files/VKFileSystem.h"

extern cVKAsyncFile g_asyncDevice;

// Opens `path` through g_asyncDevice and keeps the handle in it (null when
// the file is missing or no file system exists). The periodic main-thread
// tasks keep running while the open waits, so a disc error meanwhile gets
// its screen.
void OpenDiscSpinUpFile(const char* path);
