#pragma once

// UTF-8 text from the movies widened into a fixed UTF-16 buffer.

#include <cstdint>

// Decodes `text` (null: empty) into `out`, at most `units` - 1 units and a
// terminator; a byte that starts no sequence gives U+FFFD, and characters
// beyond U+FFFF (which UCS-2 cannot hold) give U+FFFD. Returns the units
// written without the terminator. `units` must be at least 1.
int32_t WidenUtf8(const char* text, char16_t* out, int32_t units);
