#pragma once

// Conversions that store the text of one character-data token into a record
// field. Character data arrives one token at a time, so a number field keeps
// the last token's value and a text field collects every token, without the
// blanks that stood between them.

class cVKString;

struct tXMLBlock {
    // Size of the character buffers the 8-bit text setter fills.
    static constexpr int kTextBufferSize = 256;

    static void SetTag(cVKString& field, const char* text, int length);
    // Appends to a 256-byte buffer that holds at most 254 characters; a value
    // that did not fit ends in "_trunc".
    static void SetTag(char* field, const char* text, int length);
    static void SetTag(int& field, const char* text, int length);
    static void SetTag(float& field, const char* text, int length);
    // True for "YES", "TRUE" or "1" in any case.
    static void SetTag(bool& field, const char* text, int length);
    // Appends to a text field of `capacity` bytes, keeping what fits and the
    // terminator: for records whose text fields are smaller than 256 bytes.
    static void SetTagText(char* field, int capacity, const char* text, int length);
};
