#pragma once

// Case-insensitive comparison of 8-bit names, as the UI runtime offers it to
// the rest of the game: the XML readers match tag names with it, the
// character code matches part names.

// Compares two NUL-terminated strings with the ASCII letters folded to lower
// case. Returns the difference of the first differing (folded) bytes, read as
// unsigned values as on the console, or 0 when the strings are equal.
int stricmp(const char* a, const char* b);
