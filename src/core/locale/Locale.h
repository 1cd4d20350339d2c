#pragma once

// Language string tables: one file holds the UI strings of every language,
// UTF-16, with an optional sorted index from 16-bit string ids to string
// numbers. All header fields are little-endian.
//
// A table comes from the disc, so LOCALE_create checks every offset, count
// and terminator once against the table's size; the other functions only
// accept tables that passed and never point outside them.

#include <cstdint>

enum LOCALESTATE : int32_t {
    LOCALESTATE_LANGUAGE = 0,   // current language
    LOCALESTATE_LANGUAGES = 1,  // number of languages
    LOCALESTATE_STRINGS = 2,    // number of strings of the current language
    LOCALESTATE_INDEXED = 3,    // string numbers are ids looked up in the index
};

// Checks the table and, with `convert` set, rewrites every string into the
// machine's byte order in place. Returns the table, or null when it is
// malformed (then nothing was changed). The table must be 2-byte aligned.
void* LOCALE_create(void* table, uint32_t tableSize, int convert);

// State 0 selects the current language (ignored when out of range); other
// states are ignored.
void LOCALE_setstate(void* table, int32_t state, int32_t value);

int32_t LOCALE_getstate(const void* table, int32_t state);

// The string with this number (or, for an indexed table, the low 16 bits of
// this id) in the current language, or null.
const char16_t* LOCALE_getstrA(const void* table, int32_t number);
