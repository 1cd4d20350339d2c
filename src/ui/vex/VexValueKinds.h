#pragma once

// The kinds of script values: the low seven bits of every value's header
// word. Kinds 0, 2, 10, 31 and 40 have no class and are never created.

#include <cstdint>

enum VexVirtualFunctionTable_Indices : uint8_t {
    kVexKindString = 1,
    kVexKindNone = 3,
    kVexKindRegister = 4,
    kVexKindBoolean = 5,
    kVexKindFloat = 6,
    kVexKindInteger = 7,
    kVexKindLookup = 8,
    kVexKindNativeFunction = 9,
    kVexKindExtern = 11,
    kVexKindShapeInstance = 12,
    kVexKindSpriteInstance = 13,
    kVexKindButtonInstance = 14,
    kVexKindEditTextInstance = 15,
    kVexKindStaticTextInstance = 16,
    kVexKindMorphShapeInstance = 17,
    kVexKindMovieRootInstance = 18,
    kVexKindLoadingMovieInstance = 19,
    kVexKindFrameStack = 20,
    kVexKindSound = 21,
    kVexKindArray = 22,
    kVexKindMath = 23,
    kVexKindKey = 24,
    kVexKindGlobal = 25,
    kVexKindScriptColour = 26,
    kVexKindObject = 27,
    kVexKindPrototype = 28,
    kVexKindDate = 29,
    kVexKindMovieClip = 30,
    kVexKindXmlNode = 32,
    kVexKindXml = 33,
    kVexKindXmlAttributes = 34,
    kVexKindLoadVars = 35,
    kVexKindTextFormat = 36,
    kVexKindExtObject = 37,
    kVexKindGlobalExtensionObject = 38,
    kVexKindStage = 39,
    kVexKindError = 41,
    kVexKindStringObject = 42,
    kVexKindScriptFunction1 = 43,
    kVexKindScriptFunction2 = 44,
    kVexKindScriptFunctionByteCodeBlock = 45,
    kVexKindDisplayListState = 46,
};

constexpr int kVexKindCount = 47;
