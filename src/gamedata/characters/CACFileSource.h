#pragma once

// Where the parts database's bytes come from. The engine file layer loads
// whole files into the engine heap; until it is wired in here, a loader is
// installed by whoever provides the bytes (start-up, tools, tests).

#include <cstdint>

// Returns a buffer from the engine heap (the caller frees it with delete[])
// and its size, or null when the file cannot be loaded.
using tCACFileLoader = uint8_t* (*)(const char* path, uint32_t* size);

// Null puts back the default, which loads nothing.
void CACSetFileLoader(tCACFileLoader loader);
uint8_t* CACLoadWholeFile(const char* path, uint32_t* size);
