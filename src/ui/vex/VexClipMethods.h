#pragma once

// The built-in methods of display objects (gotoAndPlay, attachMovie,
// createTextField, getBounds, ...): one shared native value per method,
// made on first lookup and dropped at shutdown.

#include <cstdint>

class JXStringC;
class VexCIH;
class VexNativeFunction;
class VexValue;
struct VexCharacter;

// The method value for `name`, or null when it names no built-in method.
VexNativeFunction* VexClipMethodNamed(const JXStringC* name);
void VexClipMethodsCleanNativeFunctions();

// The library character `name` (exports without regard to case, then
// imports when allowed) of the holder's movie, then of its ancestors'
// movies without imports; null when none has it.
const VexCharacter* findCharacterInLibrary(VexCIH* holder, const JXStringC& name,
                                           bool allowImports);

// Places a copy of `source` (a clip or a path to one) beside it at `depth`
// under the text of `name`; the new holder, or undefined (a level root has
// no list to place into).
VexValue* _doCloneSprite(VexValue* context, VexValue* context2, VexValue* source, VexValue* name,
                         int32_t depth, VexValue* initObject);
