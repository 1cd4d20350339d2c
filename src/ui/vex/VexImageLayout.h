#pragma once

// The byte layout of a movie image (".vex") and its constant image
// (".const"): offsets, record sizes, character kinds and frame-control
// types. The loader and the movie assembler and disassembler read these
// same constants, so writer and reader cannot drift apart. Every field is a
// big-endian 32-bit word unless noted; "offset" fields count from the start
// of the movie image, 0 meaning none.

#include <cstdint>

// Movie image header.
constexpr uint32_t kVexImageMagicSize = 8;  // a tag the runtime ignores
constexpr uint32_t kVexImageVersionColon = 8;
constexpr uint32_t kVexImageVersionDigit = 9;
constexpr uint32_t kVexImageHeaderSize = 12;
constexpr int kVexDefaultMovieVersion = 6;
// The tag our assembler writes into bytes 0-7.
constexpr char kVexImageMagic[9] = "ENCVEX01";

// Constant image header; the item table runs from word 28 for the item
// count of word 24, 8 bytes an item {type, value}.
constexpr uint32_t kVexConstRootOffset = 20;
constexpr uint32_t kVexConstItemCount = 24;
constexpr uint32_t kVexConstItemTable = 28;
constexpr uint32_t kVexConstHeaderSize = 32;
constexpr uint32_t kVexConstItemSize = 8;

enum VexCharacterKind : uint32_t {
    kVexCharacterShape = 1,
    kVexCharacterEditText = 2,
    kVexCharacterFont = 3,
    kVexCharacterButton = 4,
    kVexCharacterSprite = 5,
    kVexCharacterSound = 6,
    kVexCharacterImage = 7,
    kVexCharacterMorph = 8,
    kVexCharacterMovie = 9,
    kVexCharacterStaticText = 10,
};

// Every character record: kind, then the owner word.
constexpr uint32_t kVexCharKind = 0;
constexpr uint32_t kVexCharOwner = 4;
// What unresolve leaves in the owner word.
constexpr uint32_t kVexUnresolvedOwner = 0x09876543u;

// Timeline block of sprites and movies (from +8).
constexpr uint32_t kVexTimelineFrameCount = 8;
constexpr uint32_t kVexTimelineFrames = 12;
constexpr uint32_t kVexTimelineLabels = 16;
constexpr uint32_t kVexSpriteSize = 20;

// Movie character (kind 9).
constexpr uint32_t kVexMovieCharacterCount = 20;
constexpr uint32_t kVexMovieCharacters = 24;
constexpr uint32_t kVexMovieUnused1 = 28;
constexpr uint32_t kVexMovieUnused2 = 32;
constexpr uint32_t kVexMovieFramePeriod = 36;
constexpr uint32_t kVexMovieImportCount = 40;
constexpr uint32_t kVexMovieImports = 44;
constexpr uint32_t kVexMovieExportCount = 48;
constexpr uint32_t kVexMovieExports = 52;
constexpr uint32_t kVexMovieItemCounter = 56;
constexpr uint32_t kVexMovieSize = 60;

// Frame table: {control count, offset of control-offset array}.
constexpr uint32_t kVexFrameRecordSize = 8;

enum VexFrameControlType : uint32_t {
    kVexControlAction = 1,
    kVexControlFrameLabel = 2,
    kVexControlPlaceObject = 3,
    kVexControlRemoveObject = 4,
    kVexControlBackgroundColour = 5,
    kVexControlStartSound = 6,
    kVexControlNone = 7,
    kVexControlInitAction = 8,
};
// Bytes of each control record, type word included.
constexpr uint32_t kVexControlSizes[9] = {0, 8, 8, 64, 8, 8, 8, 4, 12};
constexpr uint32_t kVexControlBody = 4;  // the record after the type word
constexpr uint32_t kVexInitActionStream = 8;

// Place-object record (at control +4).
enum VexPlaceFlags : uint32_t {
    kVexPlaceMove = 0x01,
    kVexPlaceHasCharacter = 0x02,
    kVexPlaceHasMatrix = 0x04,
    kVexPlaceHasCXForm = 0x08,
    kVexPlaceHasRatio = 0x10,
    kVexPlaceHasName = 0x20,
    kVexPlaceHasClipDepth = 0x40,
    kVexPlaceHasClipActions = 0x80,
};
constexpr uint32_t kVexPlaceFlags = 0;
constexpr uint32_t kVexPlaceDepth = 4;
constexpr uint32_t kVexPlaceCharacter = 8;
constexpr uint32_t kVexPlaceMatrix = 12;
constexpr uint32_t kVexPlaceCXForm = 36;
constexpr uint32_t kVexPlaceRatio = 44;
constexpr uint32_t kVexPlaceName = 48;
constexpr uint32_t kVexPlaceClipDepth = 52;
constexpr uint32_t kVexPlaceClipActions = 56;
constexpr uint32_t kVexPlaceObjectSize = 60;

// Clip-action set {count, offset of records}; record {events, key, stream}.
constexpr uint32_t kVexClipActionSetSize = 8;
constexpr uint32_t kVexClipActionSize = 12;

// Imports {movie name, character name, character index, file word};
// exports {name, character index}.
constexpr uint32_t kVexImportSize = 16;
constexpr uint32_t kVexExportSize = 8;

// Shape (kind 1).
constexpr uint32_t kVexShapeBounds = 8;
constexpr uint32_t kVexShapeRenderingUnit = 24;
constexpr uint32_t kVexShapeSize = 28;

// Edit text (kind 2).
constexpr uint32_t kVexEditBounds = 8;
constexpr uint32_t kVexEditFontIndex = 24;
constexpr uint32_t kVexEditAlignment = 28;
constexpr uint32_t kVexEditTextColour = 32;
constexpr uint32_t kVexEditFontSize = 36;
constexpr uint32_t kVexEditUnused = 40;
constexpr uint32_t kVexEditMultiline = 44;
constexpr uint32_t kVexEditWordWrap = 48;
constexpr uint32_t kVexEditInitialText = 52;
constexpr uint32_t kVexEditVariable = 56;
constexpr uint32_t kVexEditSize = 64;

// Font (kind 3).
constexpr uint32_t kVexFontName = 8;
constexpr uint32_t kVexFontGlyphCount = 12;
constexpr uint32_t kVexFontGlyphs = 16;
constexpr uint32_t kVexFontSize = 20;

// Button (kind 4).
constexpr uint32_t kVexButtonUnused1 = 8;
constexpr uint32_t kVexButtonBounds = 12;
constexpr uint32_t kVexButtonTriangleCount = 28;
constexpr uint32_t kVexButtonUnused2 = 32;
constexpr uint32_t kVexButtonVertices = 36;
constexpr uint32_t kVexButtonTriangles = 40;
constexpr uint32_t kVexButtonRecordCount = 44;
constexpr uint32_t kVexButtonRecords = 48;
constexpr uint32_t kVexButtonConditionCount = 52;
constexpr uint32_t kVexButtonConditions = 56;
constexpr uint32_t kVexButtonSounds = 60;
constexpr uint32_t kVexButtonSize = 64;
// Button record {states, character, unused, matrix, unpacked colour transform}.
constexpr uint32_t kVexButtonRecordStates = 0;
constexpr uint32_t kVexButtonRecordCharacter = 4;
constexpr uint32_t kVexButtonRecordMatrix = 12;
constexpr uint32_t kVexButtonRecordCXForm = 36;
constexpr uint32_t kVexButtonRecordSize = 68;
constexpr uint32_t kVexButtonConditionSize = 8;    // {conditions, stream}
constexpr uint32_t kVexButtonSoundBlockSize = 16;  // idle, over, down, up
constexpr uint32_t kVexHitVertexSize = 8;          // two f32
constexpr uint32_t kVexHitTriangleSize = 6;        // three i16

// Sound (kind 6) and image (kind 7): one host handle at +8.
constexpr uint32_t kVexAssetHandle = 8;
constexpr uint32_t kVexAssetSize = 12;

// Morph (kind 8).
constexpr uint32_t kVexMorphStart = 8;
constexpr uint32_t kVexMorphEnd = 12;
constexpr uint32_t kVexMorphSize = 16;

// Static text (kind 10) and its text records.
constexpr uint32_t kVexStaticBounds = 8;
constexpr uint32_t kVexStaticMatrix = 24;
constexpr uint32_t kVexStaticRecordCount = 48;
constexpr uint32_t kVexStaticRecords = 52;
constexpr uint32_t kVexStaticSize = 56;
constexpr uint32_t kVexTextRecordFont = 0;
constexpr uint32_t kVexTextRecordCXForm = 4;
constexpr uint32_t kVexTextRecordX = 36;
constexpr uint32_t kVexTextRecordY = 40;
constexpr uint32_t kVexTextRecordHeight = 44;
constexpr uint32_t kVexTextRecordGlyphCount = 48;
constexpr uint32_t kVexTextRecordGlyphs = 52;
constexpr uint32_t kVexTextRecordSize = 56;
constexpr uint32_t kVexGlyphEntrySize = 4;  // i16 glyph, i16 advance in 1/20

// Bytes of the fixed part of a character record by kind (0: no record).
constexpr uint32_t VexCharacterRecordSize(uint32_t kind) {
    switch (kind) {
        case kVexCharacterShape:
            return kVexShapeSize;
        case kVexCharacterEditText:
            return kVexEditSize;
        case kVexCharacterFont:
            return kVexFontSize;
        case kVexCharacterButton:
            return kVexButtonSize;
        case kVexCharacterSprite:
            return kVexSpriteSize;
        case kVexCharacterSound:
        case kVexCharacterImage:
            return kVexAssetSize;
        case kVexCharacterMorph:
            return kVexMorphSize;
        case kVexCharacterMovie:
            return kVexMovieSize;
        case kVexCharacterStaticText:
            return kVexStaticSize;
        default:
            return 8;
    }
}

// Sizes of the matrix (six f32), the unpacked colour transform (eight f32)
// and the packed one (two words).
constexpr uint32_t kVexMatrixSize = 24;
constexpr uint32_t kVexCXFormSize = 32;
constexpr uint32_t kVexPackedCXFormSize = 8;
constexpr uint32_t kVexRectSize = 16;
