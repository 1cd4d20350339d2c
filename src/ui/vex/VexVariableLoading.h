#pragma once

// Variables as URL-encoded text: "name=value" pairs joined by "&", with
// '+' for a space and "%XX" escapes. The host answers a variable request
// with such a text; every pair becomes a variable of the target.

#include "ui/vex/JXStringC.h"

class VexValue;

// The byte a "%c1c2" escape stands for: the hexadecimal value of c1 c2 (read
// up to the first character that is not a hex digit) when c1 is a hex
// digit, else c2.
char _escape2Char(char c1, char c2);

// Percent-escapes every byte but ASCII letters and digits, in upper-case
// hexadecimal without a leading zero ("%20", "%A").
void _escape(JXStringC& text);

// Decodes '+' and "%XX" escapes in place. A '%' at the end stays; a '%'
// followed by one last character decodes that character and ends the text.
// Escapes that decode to a zero byte are dropped, since texts end there.
void _unEscape(JXStringC& text);

// Reads the pair that starts at `text` (up to the first '&' or `end`): the
// name before its last '=' and the value after it, both unescaped. Returns
// where the next pair starts, or null when the pair has no '='.
const char* urlDecode(const char* text, const char* end, JXStringC& name, JXStringC& value);

// Asks the host for variables (slot 13 with `url`, slot 14 when `url` is
// null) and sets each pair with a non-empty name as a variable of `target`
// (undefined or null: nothing is set). True when the host answered with a
// string value; any other answer sets nothing.
bool VexLoadVariables(VexValue* target, VexValue* context2, const JXStringC* url);

// Sets the variables of an already received reply.
void VexSetUrlEncodedVariables(VexValue* target, VexValue* context2, const JXStringC& reply);
