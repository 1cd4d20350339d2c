#pragma once

// The C-style library for the game's UTF-16 text: zero-terminated strings of
// 16-bit code units, every unit one character (no surrogate handling). The
// functions keep no state and allocate nothing; the caller owns every buffer.
// Every function that can write an unbounded amount takes the size of its
// destination (in its own units, terminator included) and truncates there.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Number of code units before the terminator.
int USTR_length(const char16_t* text);

// Index of the first `unit` before the terminator; 65535 when it is absent
// (the terminator itself is never found).
int USTR_findchar(const char16_t* text, char16_t unit);

// a[i] - b[i] at the first of the first `count` positions where the units
// differ or `a` ends; 0 when those positions are equal.
int USTR_ncompare(const char16_t* a, const char16_t* b, int count);
int USTR_compare(const char16_t* a, const char16_t* b);

// Copies up to `count` units (stopping at the terminator) and always writes a
// terminator after them: `destination` needs count + 1 units.
void USTR_ncopy(char16_t* destination, const char16_t* source, int count);
void USTR_copy(char16_t* destination, const char16_t* source);

// Widens 8-bit text by zero extension (Latin-1), with a terminator.
void USTR_copycstr(char16_t* destination, const char* source);
// Widens at most `count` bytes, stopping at the terminator; writes none.
void USTR_ncopycstr(char16_t* destination, const char* source, int count);

// Widens 8-bit text, turning each escape "\x" + four lower-case hexadecimal
// digits into the code unit it names; writes a terminator.
void USTR_strcpyA(char16_t* destination, const char* source);

// Narrows to 8-bit text: units below 256 become one byte; units of 256 and
// above, and a backslash followed by "x", become the six-byte escape. Stops
// before an escape or byte that would not fit in `destinationSize` bytes
// (terminator included) and always terminates when the size is not 0.
void USTR_strcpyW(char* destination, size_t destinationSize, const char16_t* source);

// The game's own printf dialect (no length modifiers; "%s" takes UTF-16 text,
// "%S" 8-bit text). Writes at most outSize units including the terminator.
void USTR_vsprintf(char16_t* out, size_t outSize, const char16_t* format, va_list args);
void USTR_sprintf(char16_t* out, size_t outSize, const char16_t* format, ...);
// The same with an 8-bit format, each byte widened by sign extension; formats
// longer than 1,023 bytes are cut there.
void USTR_sprintf(char16_t* out, size_t outSize, const char* format, ...);
