#pragma once

// Number text of the UTF-16 formatter. Each helper writes its text backwards,
// ending just before `end`, never before `limit` (the start of the caller's
// number buffer), and returns the first unit written.

#include <cstdint>

char16_t* format_uint(char16_t* end, char16_t* limit, uint32_t value, uint32_t base,
                      const char16_t* digits);
// The digits of the magnitude of the value, without a sign.
char16_t* format_int(char16_t* end, char16_t* limit, int32_t value, uint32_t base,
                     const char16_t* digits);
// The magnitude of the value in fixed point with `precision` decimals (0-9).
char16_t* format_double(char16_t* end, char16_t* limit, double value, int precision);
