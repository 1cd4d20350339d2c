#pragma once

// The texts of the disc-error message boxes: 8 language rows by 9 messages
// (eExceptionMessage 0-8), UTF-16 with line feeds between lines.

#include <cstdint>

enum eExceptionMessage : int32_t {
    kExceptionInsertDisc = 0,
    kExceptionWrongDisc = 1,
    kExceptionCannotRead = 2,
    kExceptionFatal = 3,
    kExceptionPleaseWait0 = 4,  // please wait, bar frames 0-4 are 4-8
    kExceptionPleaseWait4 = 8,
    kExceptionNone = 10,
};

constexpr int kExceptionLanguageRows = 8;
constexpr int kExceptionMessageColumns = 9;

// Rows that the language choice selects.
enum : int8_t {
    kExceptionRowFrench = 1,
    kExceptionRowGerman = 2,
    kExceptionRowSpanish = 3,
    kExceptionRowItalian = 4,
    kExceptionRowDutch = 5,
    kExceptionRowEnglish = 7,
};

extern const char16_t* const kExceptionString[kExceptionLanguageRows][kExceptionMessageColumns];
