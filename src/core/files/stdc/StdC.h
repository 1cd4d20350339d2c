#pragma once

// The runtime's own small C library: memory fill and copy, 8-bit string
// functions, integer and floating-point conversion to text, and a
// printf-style formatter with the runtime's own conversion rules.

#include <cstdarg>
#include <cstdint>

namespace qz::core::stdc {

// Memory.
void MemFill32(void* destination, unsigned int pattern, unsigned int byteCount);
void MemFill8(void* destination, unsigned char value, unsigned int byteCount);
void MemClear(void* destination, unsigned int byteCount);
void MemCopy(void* destination, const void* source, unsigned int byteCount);

// Strings (characters compare as signed, as on the console's compiler with
// signed char).
char* StringCopy(char* destination, const char* source);
char* StringnCopy(char* destination, const char* source, unsigned int n);
int StringCompare(const char* a, const char* b);
int StringnCompare(const char* a, const char* b, unsigned int n);
int StringNoCaseCompare(const char* a, const char* b);
unsigned int StringLength(const char* text);
// 16-bit units before a zero unit.
unsigned int WStringLength(const char16_t* text);
const char* FindFirstCharInString(const char* text, char c);
const char* FindLastCharInString(const char* text, char c);
// Widens each byte to one 16-bit unit and terminates.
char16_t* ConvertAToW(char16_t* destination, const char* source);

// Integers to text; each returns the buffer. Radixes 2 to 36 use the digits
// 0-9 and then a-z; other radixes write "0".
char* ConvertIToA(int value, char* buffer, int radix);
char* ConvertI64ToA(long long value, char* buffer, long long radix);
char* ConvertUI64ToA(unsigned long long value, char* buffer);

enum HexFormat : int {
    kHexUpper = 0,
    kHexLower = 1,
};
char* ConvertXToA(unsigned int value, char* buffer, HexFormat format);
char* ConvertX64ToA(unsigned long long value, char* buffer, HexFormat format);

// Floating point; `precision` is the number of digits after the point. The
// buffers must hold 64 characters.
char* ConvertfToA(char* buffer, double value, int precision);
void GetExpValue(double value, double& mantissa, int& exponent);
char* ConverteToA(char* buffer, double value, int precision);
char* ConvertEToA(char* buffer, double value, int precision);
char* ConvertgToA(char* buffer, double value, int precision, bool upperCase);
// Removes trailing zeros after the point, then a bare trailing point.
void RemoveLeadingZeros(char* buffer);

// The formatter. Vsnprintf returns -1 when the output was cut, the format
// was not consumed to its end, or size is 0.
int Vsprintf(char* buffer, const char* format, va_list arguments);
int Vsnprintf(char* buffer, unsigned int size, const char* format, va_list arguments);
int Sprintf(char* buffer, const char* format, ...);
int Snprintf(char* buffer, unsigned int size, const char* format, ...);

}  // namespace qz::core::stdc
