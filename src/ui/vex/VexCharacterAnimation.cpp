/*
 * Builds a movie's character table from its image and carries it through parse, resolve, link,
 * init actions and unresolve. Parsing validates offsets and keeps references as indices; resolving
 * decodes action streams, obtains host handles and loads the imported movies; linking fills import
 * slots and turns indices into pointers. The table can hold characters owned here beside ones
 * borrowed from other movies, told apart by their animation pointer. A negative export index or
 * init action value means that entry has already run. Unresolve returns streams, handles and
 * imported files, after which the movie can be resolved again.
 */
#include "ui/vex/VexCharacterAnimation.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include "ui/vex/VexCIH.h"
#include "ui/vex/VexLoader.h"
#include "ui/vex/VexMovie.h"
#include "ui/vex/VexUserFunctions.h"
#include "ui/vex/vex_image_reader.h"

namespace {

// For optional references, where -1 means that there is none; edit text uses it for its font.
bool IndexOrNone(int32_t index, int32_t count) {
    return index == -1 || (index >= 0 && index < count);
}

// A valid index can still name an empty slot, which an import may fill later.
bool InTable(int32_t index, int32_t count) {
    return index >= 0 && index < count;
}

}  // namespace

VexCharacterAnimation::VexCharacterAnimation() = default;

// Streams, handles and imported files are given back while the table and the characters it points
// to still exist.
VexCharacterAnimation::~VexCharacterAnimation() {
    if (mResolved) {
        Unresolve();
    }
}

// Null covers both an index outside the table and an empty slot, so callers need one test.
VexCharacter* VexCharacterAnimation::Character(int32_t i) const {
    return i >= 0 && size_t(i) < mTable.size() ? mTable[size_t(i)] : nullptr;
}

// Works from the root outward: header, constants, root record, character table, exports, imports.
// Each table is checked against the image before it is read or used to size a vector. On failure
// the result is false and error, if given, holds the reader's message; what was parsed up to then
// stays in place.
bool VexCharacterAnimation::Parse(VexImageView movieImage, VexImageView constImage,
                                  std::string* error) {
    mImage = movieImage;
    mConstants = constImage;
    VexImageReader r(movieImage);
    // Records a new problem in the reader and reports it; `failed` below passes on a problem that
    // the reader has already recorded.
    auto fail = [&](const std::string& why, uint32_t at) {
        r.Fail(why, at);
        if (error != nullptr) {
            *error = r.Error();
        }
        return false;
    };
    auto failed = [&] {
        if (error != nullptr) {
            *error = r.Error();
        }
        return false;
    };
    if (movieImage.data == nullptr || movieImage.size < kVexImageHeaderSize) {
        return fail("movie image shorter than its header", 0);
    }
    // The version is taken only if the colon is in place; without it mVersion keeps the value it
    // had. The character '7' gives 7.
    if (movieImage.data[kVexImageVersionColon] == ':') {
        const unsigned char digit = movieImage.data[kVexImageVersionDigit];
        if (digit < '0' || digit > '9') {
            return fail("movie version is not a digit", kVexImageVersionDigit);
        }
        mVersion = digit - '0';
    }
    VexImageReader c(constImage);
    if (constImage.data == nullptr || constImage.size < kVexConstHeaderSize) {
        return fail("constant image shorter than its header", 0);
    }
    // The movie image does not say where its root record is; that offset comes from the constant
    // image.
    const uint32_t root = c.Word(kVexConstRootOffset);
    mItemCount = c.Int(kVexConstItemCount);
    const uint32_t itemTable = c.Word(kVexConstItemTable);
    if (!c.NeedArray(itemTable, mItemCount, kVexConstItemSize, "constant item table")) {
        return fail("constant image: " + c.Error(), kVexConstItemTable);
    }
    // Streams see exactly the counted items.
    mConstants.size = itemTable + uint32_t(mItemCount) * kVexConstItemSize;

    if (!r.Need(root, kVexMovieSize, "root movie character")) {
        return failed();
    }
    if (r.Word(root + kVexCharKind) != kVexCharacterMovie) {
        return fail("root character is not a movie", root);
    }
    mFramePeriod = r.Word(root + kVexMovieFramePeriod);
    if (mFramePeriod == 0) {
        return fail("frame period of 0", root + kVexMovieFramePeriod);
    }
    const int32_t count = r.Int(root + kVexMovieCharacterCount);
    const uint32_t table = r.Word(root + kVexMovieCharacters);
    if (!r.NeedArray(table, count, 4, "character table")) {
        return failed();
    }
    // Slot 0 must be the root itself. Resolve relies on this when it makes character 0 the owner
    // of the others.
    if (count < 1 || r.Word(table) != root) {
        return fail("character 0 is not the root movie", table);
    }
    // Sized before the loop because ParseCharacter takes the table's size as the limit for the
    // indices it checks.
    mTable.assign(size_t(count), nullptr);
    // Maps a record's offset to the slot that used it. If slots 5 and 9 pointed at one record, two
    // characters would be made from it, so the movie is refused.
    std::map<uint32_t, int32_t> seen;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t at = r.Word(table + uint32_t(i) * 4);
        // Offset 0 leaves the slot empty; those are the slots that imports may claim.
        if (at == 0) {
            continue;
        }
        if (!seen.emplace(at, i).second) {
            return fail("character " + std::to_string(i) + " shares its record", at);
        }
        auto character = std::make_unique<VexCharacter>();
        character->offset = at;
        character->index = i;
        character->animation = this;
        // The first 8 bytes are checked so that the kind can be read; the full size depends on the
        // kind and is checked in ParseCharacter.
        if (!r.Need(at, 8, "character record")) {
            return failed();
        }
        character->kind = r.Word(at + kVexCharKind);
        if (!ParseCharacter(r, *character)) {
            return failed();
        }
        // The table holds plain pointers, because import slots will point at characters of other
        // movies. Ownership of the ones made here lies in mOwned.
        mTable[size_t(i)] = character.get();
        mOwned.push_back(std::move(character));
    }
    mRoot = mTable[0];

    const int32_t exportCount = r.Int(root + kVexMovieExportCount);
    const uint32_t exports = r.Word(root + kVexMovieExports);
    if (!r.NeedArray(exports, exportCount, kVexExportSize, "export table")) {
        return failed();
    }
    mExports.resize(size_t(exportCount));
    for (int32_t i = 0; i < exportCount; ++i) {
        const uint32_t at = exports + uint32_t(i) * kVexExportSize;
        VexExport& e = mExports[size_t(i)];
        e.name = r.Text(at, "export name");
        e.characterIndex = r.Int(at + 4);
        if (!r.Ok()) {
            return failed();
        }
        // The name must exist because Link compares it with strcmp.
        if (e.name == nullptr || !InTable(e.characterIndex, count)) {
            return fail("export without a name or character", at);
        }
    }
    const int32_t importCount = r.Int(root + kVexMovieImportCount);
    const uint32_t imports = r.Word(root + kVexMovieImports);
    if (!r.NeedArray(imports, importCount, kVexImportSize, "import table")) {
        return failed();
    }
    mImports.resize(size_t(importCount));
    for (int32_t i = 0; i < importCount; ++i) {
        const uint32_t at = imports + uint32_t(i) * kVexImportSize;
        VexImport& im = mImports[size_t(i)];
        im.movieName = r.Text(at, "import movie name");
        im.characterName = r.Text(at + 4, "import character name");
        im.characterIndex = r.Int(at + 8);
        if (!r.Ok()) {
            return failed();
        }
        // The slot must be empty. Link writes over it and Unresolve sets it to null, which would
        // lose one of this movie's own characters.
        if (im.movieName == nullptr || im.characterName == nullptr ||
            !InTable(im.characterIndex, count) || mTable[size_t(im.characterIndex)] != nullptr) {
            return fail("import without names or a free character slot", at);
        }
    }
    // Catches a failed read that none of the checks above noticed.
    return r.Ok() || failed();
}

// Copies the fields that belong to the record's kind. Indices are checked against the table but
// stay numbers, since a character they name may not be parsed yet or may be an import.
bool VexCharacterAnimation::ParseCharacter(VexImageReader& r, VexCharacter& c) {
    const uint32_t at = c.offset;
    const int32_t count = int32_t(mTable.size());
    if (!r.Need(at, VexCharacterRecordSize(c.kind), "character record")) {
        return false;
    }
    switch (c.kind) {
        case kVexCharacterShape:
            c.bounds = r.Rect(at + kVexShapeBounds);
            break;
        case kVexCharacterEditText:
            c.bounds = r.Rect(at + kVexEditBounds);
            c.fontIndex = r.Int(at + kVexEditFontIndex);
            c.alignment = r.Int(at + kVexEditAlignment);
            c.textColour = r.Word(at + kVexEditTextColour);
            c.fontSize = r.Float(at + kVexEditFontSize);
            c.multiline = r.Word(at + kVexEditMultiline);
            c.wordWrap = r.Word(at + kVexEditWordWrap);
            c.initialText = r.Text(at + kVexEditInitialText, "initial text");
            c.variableName = r.Text(at + kVexEditVariable, "variable name");
            if (!IndexOrNone(c.fontIndex, count)) {
                return r.Fail("font index outside the character table", at + kVexEditFontIndex);
            }
            break;
        case kVexCharacterFont: {
            c.name = r.Text(at + kVexFontName, "font name");
            const int32_t glyphCount = r.Int(at + kVexFontGlyphCount);
            const uint32_t glyphs = r.Word(at + kVexFontGlyphs);
            if (!r.NeedArray(glyphs, glyphCount, 4, "glyph table")) {
                return false;
            }
            c.glyphIndices.resize(size_t(glyphCount));
            for (int32_t g = 0; g < glyphCount; ++g) {
                c.glyphIndices[size_t(g)] = r.Int(glyphs + uint32_t(g) * 4);
                // Unlike the font of an edit text, a glyph has no value for "none", so -1 is
                // refused.
                if (!InTable(c.glyphIndices[size_t(g)], count)) {
                    return r.Fail("glyph outside the character table", glyphs + uint32_t(g) * 4);
                }
            }
            break;
        }
        case kVexCharacterButton: {
            c.bounds = r.Rect(at + kVexButtonBounds);
            c.triangleCount = r.Int(at + kVexButtonTriangleCount);
            const uint32_t vertices = r.Word(at + kVexButtonVertices);
            const uint32_t triangles = r.Word(at + kVexButtonTriangles);
            if (!r.NeedArray(triangles, c.triangleCount, kVexHitTriangleSize, "hit triangles")) {
                return false;
            }
            // Three vertex numbers per triangle, read as one flat run of shorts.
            c.hitTriangles.resize(size_t(c.triangleCount) * 3);
            int32_t vertexCount = 0;
            for (size_t t = 0; t < c.hitTriangles.size(); ++t) {
                const int16_t v = r.Short(triangles + uint32_t(t) * 2);
                // The record gives no vertex count, so each index is checked by itself: vertex v
                // needs v + 1 vertices to fit in the image.
                if (v < 0 || !r.Fits(vertices, (uint32_t(v) + 1) * kVexHitVertexSize) ||
                    vertices == 0) {
                    return r.Fail("hit-triangle vertex past the image",
                                  triangles + uint32_t(t) * 2);
                }
                c.hitTriangles[t] = v;
                // The highest index used decides how many vertices are copied: triangles 0,1,2 and
                // 2,1,3 give 4 vertices, or 8 floats.
                vertexCount = std::max(vertexCount, int32_t(v) + 1);
            }
            c.hitVertices.resize(size_t(vertexCount) * 2);
            for (size_t v = 0; v < c.hitVertices.size(); ++v) {
                c.hitVertices[v] = r.Float(vertices + uint32_t(v) * 4);
            }
            const int32_t recordCount = r.Int(at + kVexButtonRecordCount);
            const uint32_t records = r.Word(at + kVexButtonRecords);
            if (!r.NeedArray(records, recordCount, kVexButtonRecordSize, "button records")) {
                return false;
            }
            c.records.resize(size_t(recordCount));
            for (int32_t i = 0; i < recordCount; ++i) {
                const uint32_t rec = records + uint32_t(i) * kVexButtonRecordSize;
                VexButtonRecord& b = c.records[size_t(i)];
                b.states = r.Word(rec + kVexButtonRecordStates);
                b.characterIndex = r.Int(rec + kVexButtonRecordCharacter);
                b.matrix = r.Matrix(rec + kVexButtonRecordMatrix);
                b.cxform = r.CXForm(rec + kVexButtonRecordCXForm);
                if (!InTable(b.characterIndex, count)) {
                    return r.Fail("button record character outside the table", rec);
                }
            }
            const int32_t conditionCount = r.Int(at + kVexButtonConditionCount);
            const uint32_t conditions = r.Word(at + kVexButtonConditions);
            if (!r.NeedArray(conditions, conditionCount, kVexButtonConditionSize,
                             "button conditions")) {
                return false;
            }
            c.conditions.resize(size_t(conditionCount));
            for (int32_t i = 0; i < conditionCount; ++i) {
                const uint32_t rec = conditions + uint32_t(i) * kVexButtonConditionSize;
                c.conditions[size_t(i)].conditions = r.Word(rec);
                // Just the offset is kept here; ResolveStreams decodes the stream later.
                c.conditions[size_t(i)].stream.offset = r.Word(rec + 4);
            }
            const uint32_t sounds = r.Word(at + kVexButtonSounds);
            if (sounds != 0) {
                if (!r.Need(sounds, kVexButtonSoundBlockSize, "button sounds")) {
                    return false;
                }
                c.hasSounds = true;
                for (uint32_t s = 0; s < 4; ++s) {
                    c.soundIndices[s] = r.Int(sounds + s * 4);
                    // 0 stands for no sound, so it is let through without a table check and Link
                    // turns it into null.
                    if (c.soundIndices[s] != 0 && !InTable(c.soundIndices[s], count)) {
                        return r.Fail("button sound outside the table", sounds + s * 4);
                    }
                }
            }
            break;
        }
        case kVexCharacterSprite:
        case kVexCharacterMovie:
            c.timeline = std::make_unique<VexMovie>();
            // The timeline gets the character count so that it can check its own references
            // against the table.
            if (!c.timeline->Parse(r, at + kVexTimelineFrameCount, count)) {
                return false;
            }
            break;
        case kVexCharacterMorph:
            c.startIndex = r.Int(at + kVexMorphStart);
            c.endIndex = r.Int(at + kVexMorphEnd);
            if (!InTable(c.startIndex, count) || !InTable(c.endIndex, count)) {
                return r.Fail("morph shape outside the character table", at);
            }
            break;
        case kVexCharacterStaticText: {
            c.bounds = r.Rect(at + kVexStaticBounds);
            c.matrix = r.Matrix(at + kVexStaticMatrix);
            const int32_t recordCount = r.Int(at + kVexStaticRecordCount);
            const uint32_t records = r.Word(at + kVexStaticRecords);
            if (!r.NeedArray(records, recordCount, kVexTextRecordSize, "text records")) {
                return false;
            }
            c.textRecords.resize(size_t(recordCount));
            for (int32_t i = 0; i < recordCount; ++i) {
                const uint32_t rec = records + uint32_t(i) * kVexTextRecordSize;
                VexTextRecord& t = c.textRecords[size_t(i)];
                t.fontIndex = r.Int(rec + kVexTextRecordFont);
                t.cxform = r.CXForm(rec + kVexTextRecordCXForm);
                t.x = r.Float(rec + kVexTextRecordX);
                t.y = r.Float(rec + kVexTextRecordY);
                t.height = r.Float(rec + kVexTextRecordHeight);
                const int32_t glyphCount = r.Int(rec + kVexTextRecordGlyphCount);
                const uint32_t glyphs = r.Word(rec + kVexTextRecordGlyphs);
                if (!InTable(t.fontIndex, count)) {
                    return r.Fail("text record font outside the table", rec);
                }
                if (!r.NeedArray(glyphs, glyphCount, kVexGlyphEntrySize, "glyph entries")) {
                    return false;
                }
                t.glyphs.resize(size_t(glyphCount));
                for (int32_t g = 0; g < glyphCount; ++g) {
                    // An entry is two shorts, the glyph and then its advance, which gives the step
                    // of 4 bytes.
                    t.glyphs[size_t(g)].glyph = r.Short(glyphs + uint32_t(g) * 4);
                    t.glyphs[size_t(g)].advance = r.Short(glyphs + uint32_t(g) * 4 + 2);
                }
            }
            break;
        }
        // Other kinds, such as sounds and images, need no fields from the record; the host
        // supplies their content in Resolve.
        default:
            break;
    }
    // The single reads above do not report failure one by one, so the reader's state decides at
    // the end.
    return r.Ok();
}

// Decodes the action streams of buttons and timelines, all counting on the one mItemCounter. It is
// all or nothing: on failure the streams already decoded are released and the counter goes back to
// 0.
bool VexCharacterAnimation::ResolveStreams(std::string* error) {
    // The table holds just this movie's own characters at this point, because import slots stay
    // empty until Link and are emptied again by Unresolve.
    for (VexCharacter* c : mTable) {
        if (c == nullptr) {
            continue;
        }
        bool ok = true;
        if (c->kind == kVexCharacterButton) {
            for (VexButtonCondition& condition : c->conditions) {
                std::string why;
                condition.stream.resolved = VexResolveStream(mImage, condition.stream.offset,
                                                             mConstants, &mItemCounter, &why);
                // A failed stream leaves null in `resolved`, which is how the rollback below knows
                // to skip it.
                if (condition.stream.resolved == nullptr) {
                    if (error != nullptr) {
                        *error = "button action stream at byte " +
                                 std::to_string(condition.stream.offset) + ": " + why;
                    }
                    ok = false;
                    break;
                }
            }
        } else if (c->timeline != nullptr) {
            ok = c->timeline->resolveStreams(mImage, mConstants, &mItemCounter, error);
        }
        if (!ok) {
            // Goes over the whole table, including characters not reached yet; a button stream
            // that was not decoded is null and is passed over.
            for (VexCharacter* done : mTable) {
                if (done != nullptr) {
                    UnresolveStreamsOf(*done);
                }
            }
            mItemCounter = 0;
            return false;
        }
    }
    return true;
}

// Used both for the rollback in ResolveStreams and for buttons in Unresolve. Clearing the pointer
// makes a second call skip the stream.
void VexCharacterAnimation::UnresolveStreamsOf(VexCharacter& c) {
    if (c.kind == kVexCharacterButton) {
        for (VexButtonCondition& condition : c.conditions) {
            if (condition.stream.resolved != nullptr) {
                VexUnresolveStream(condition.stream.resolved, &mItemCounter);
                condition.stream.resolved = nullptr;
            }
        }
    } else if (c.timeline != nullptr) {
        c.timeline->unresolve(&mItemCounter);
    }
}

// Streams come first because they are the one step here that can make it return false; failing
// there means no host handle has been taken yet. Imported files are loaded but not connected; that
// is left to Link.
bool VexCharacterAnimation::Resolve(void* hostAnimation, VexLoader* loader, std::string* error) {
    mItemCounter = 0;
    if (!ResolveStreams(error)) {
        return false;
    }
    VexCharacter* first = mTable[0];
    for (size_t i = 0; i < mTable.size(); ++i) {
        VexCharacter* c = mTable[i];
        if (c == nullptr) {
            continue;
        }
        c->owner = first;
        const int index = int(i);
        switch (c->kind) {
            case kVexCharacterShape:
                c->hostHandle = VexHostCall(gVexFuncs.LoadRenderingUnit,
                                            static_cast<void*>(nullptr), hostAnimation, index);
                break;
            case kVexCharacterSound: {
                // Stays null for a sound that is not exported. The loop has no break, so with
                // several exports of one character the last name is passed on.
                const char* exportName = nullptr;
                for (const VexExport& e : mExports) {
                    if (e.characterIndex == index) {
                        exportName = e.name;
                    }
                }
                c->hostHandle = VexHostCall(gVexFuncs.LoadSound, static_cast<void*>(nullptr),
                                            hostAnimation, index, exportName);
                break;
            }
            case kVexCharacterImage:
                c->hostHandle = VexHostCall(gVexFuncs.LoadTexture, static_cast<void*>(nullptr),
                                            hostAnimation, index);
                break;
            case kVexCharacterSprite:
            case kVexCharacterMovie:
                c->timeline->resolveLabels();
                break;
            default:
                break;
        }
    }
    for (VexImport& import : mImports) {
        // Without a loader the files stay unset and Link leaves those slots null.
        if (loader != nullptr) {
            import.file = loader->Load(import.movieName);
        }
    }
    mResolved = true;
    return true;
}

// Imports are placed in a first pass because the second turns indices into pointers through the
// same table. In the other order, a button record naming an import slot would receive null.
void VexCharacterAnimation::Link(void* hostAnimation) {
    for (const VexImport& import : mImports) {
        VexCharacter* found = nullptr;
        VexCharacterAnimation* exporter = import.file ? import.file->animation.get() : nullptr;
        if (exporter != nullptr) {
            for (const VexExport& e : exporter->mExports) {
                if (std::strcmp(e.name, import.characterName) == 0) {
                    // The exporter may have negated the index after running a class definition: an
                    // export of character 12 then reads -12 but still means 12.
                    found = exporter->Character(std::abs(e.characterIndex));
                    break;
                }
            }
        }
        // An import whose file or name was not found leaves its slot null, and whatever refers to
        // it gets null as well.
        mTable[size_t(import.characterIndex)] = found;
    }
    for (size_t i = 0; i < mTable.size(); ++i) {
        VexCharacter* c = mTable[i];
        if (c == nullptr) {
            continue;
        }
        // Done before the ownership test below, so an imported image is also bound for this movie,
        // under the index it has here.
        if (c->kind == kVexCharacterImage) {
            VexHostCall(gVexFuncs.BindTexture, hostAnimation, int(i), c->hostHandle);
        }
        // An imported character was linked through its own movie's table.
        if (c->animation != this) {
            continue;
        }
        switch (c->kind) {
            case kVexCharacterButton:
                for (VexButtonRecord& record : c->records) {
                    record.character = Character(record.characterIndex);
                }
                for (int s = 0; s < 4; ++s) {
                    c->sounds[s] =
                        c->soundIndices[s] != 0 ? Character(c->soundIndices[s]) : nullptr;
                }
                break;
            case kVexCharacterFont:
                c->glyphs.resize(c->glyphIndices.size());
                for (size_t g = 0; g < c->glyphIndices.size(); ++g) {
                    c->glyphs[g] = Character(c->glyphIndices[g]);
                }
                break;
            case kVexCharacterMorph:
                c->startShape = Character(c->startIndex);
                c->endShape = Character(c->endIndex);
                break;
            default:
                break;
        }
    }
}

// Undoes Resolve and Link. The flag makes a second call do nothing, so an explicit call followed
// by the destructor releases things once.
void VexCharacterAnimation::Unresolve() {
    if (!mResolved) {
        return;
    }
    mResolved = false;
    for (VexCharacter* c : mTable) {
        if (c != nullptr && c->animation == this) {
            c->startShape = c->endShape = nullptr;
            for (const VexCharacter*& sound : c->sounds) {
                sound = nullptr;
            }
        }
    }
    mItemCounter = 0;
    for (size_t i = 0; i < mTable.size(); ++i) {
        VexCharacter* c = mTable[i];
        // Handles and streams of an imported character belong to its own movie; releasing them
        // here as well would release them twice.
        if (c == nullptr || c->animation != this) {
            continue;
        }
        switch (c->kind) {
            case kVexCharacterSprite:
            case kVexCharacterMovie:
                c->timeline->unresolve(&mItemCounter);
                break;
            case kVexCharacterShape:
                VexHostCall(gVexFuncs.FreeRenderingUnit, c->hostHandle);
                // Cleared so that the record does not keep a handle the host has taken back.
                c->hostHandle = nullptr;
                break;
            case kVexCharacterButton:
                for (VexButtonRecord& record : c->records) {
                    record.character = nullptr;
                }
                UnresolveStreamsOf(*c);
                break;
            case kVexCharacterFont:
                c->glyphs.clear();
                break;
            case kVexCharacterSound:
                VexHostCall(gVexFuncs.FreeSound, c->hostHandle);
                c->hostHandle = nullptr;
                break;
            case kVexCharacterImage:
                VexHostCall(gVexFuncs.FreeTexture, c->hostHandle);
                c->hostHandle = nullptr;
                break;
            default:
                break;
        }
    }
    for (VexImport& import : mImports) {
        // The slot is emptied before the file is let go, since that may destroy the characters it
        // points at. For the same reason this loop follows the ones above, which still read the
        // animation pointer of imported characters.
        mTable[size_t(import.characterIndex)] = nullptr;
        import.file.Reset();
    }
    // With the import slots empty, this reaches this movie's own characters and leaves the owner
    // of borrowed ones alone.
    for (VexCharacter* c : mTable) {
        if (c != nullptr) {
            c->owner = nullptr;
        }
    }
    for (VexExport& e : mExports) {
        // Takes away the "already run" marks, so that class definitions are considered again after
        // the next Resolve.
        e.characterIndex = std::abs(e.characterIndex);
    }
    mItemCounter = 0;
}

// Returns the position in mImports, not a yes or no. 0 is a valid position, so test for >= 0.
int VexCharacterAnimation::IsImport(int32_t index) const {
    for (size_t i = 0; i < mImports.size(); ++i) {
        if (mImports[i].characterIndex == index) {
            return int(i);
        }
    }
    return -1;
}

int VexCharacterAnimation::UnmapCharacter(const VexCharacter* character) const {
    for (size_t i = 0; i < mTable.size(); ++i) {
        // Empty slots hold null, so without the second test a null character would be reported as
        // the first empty slot.
        if (mTable[i] == character && character != nullptr) {
            return int(i);
        }
    }
    return -1;
}

// Translates an import into the index its character has in the exporting movie's table. It gives
// -1 for a bad slot, a file that is not loaded or a name that is not exported.
int VexCharacterAnimation::GetIDFromImportFile(int importSlot) const {
    if (importSlot < 0 || size_t(importSlot) >= mImports.size()) {
        return -1;
    }
    const VexImport& import = mImports[size_t(importSlot)];
    const VexCharacterAnimation* exporter = import.file ? import.file->animation.get() : nullptr;
    if (exporter == nullptr) {
        return -1;
    }
    for (const VexExport& e : exporter->mExports) {
        if (std::strcmp(e.name, import.characterName) == 0) {
            return std::abs(e.characterIndex);
        }
    }
    return -1;
}

// Runs the init actions of exports whose name contains "__Packages.", which hold class
// definitions, and marks each export by negating its index. An export with no matching action in
// frame 0 is marked too.
void VexCharacterAnimation::ExportClassDefinitionAssets(VexCIH* clip) {
    VexFrame* first =
        mRoot != nullptr && mRoot->timeline != nullptr ? mRoot->timeline->Frame(0) : nullptr;
    for (VexExport& e : mExports) {
        // A negative index was left by an earlier pass, so the walk ends there instead of going
        // through the exports again.
        if (e.characterIndex < 0) {
            break;
        }
        if (std::strstr(e.name, "__Packages.") == nullptr) {
            continue;
        }
        if (first != nullptr) {
            for (VexFrameControl& control : first->controls) {
                if (control.type == kVexControlInitAction && control.value == e.characterIndex) {
                    // Negated like any init action that ran, so entering
                    // frame 0 later does not define the class again.
                    control.value = -control.value;
                    VexRunStreamEntry(control.stream.Block(), clip);
                    break;
                }
            }
        }
        // From here on 12 is stored as -12, which is why code that reads exports applies std::abs.
        e.characterIndex = -e.characterIndex;
    }
}

// Runs the init action that the root's first frame holds for one character, if it has not run yet.
// Negating the value afterwards keeps it from matching again: 9 becomes -9.
void VexCharacterAnimation::ExecuteInitAction(VexCIH* clip, int32_t id) {
    VexFrame* first =
        mRoot != nullptr && mRoot->timeline != nullptr ? mRoot->timeline->Frame(0) : nullptr;
    // A negative id must be refused, because it would match the negated value of an action that
    // has already run.
    if (first == nullptr || id < 0) {
        return;
    }
    for (VexFrameControl& control : first->controls) {
        if (control.type == kVexControlInitAction && control.value == id) {
            // Class definitions go first, so that the action can use the classes they set up.
            ExportClassDefinitionAssets(clip);
            VexRunStreamEntry(control.stream.Block(), clip);
            control.value = -control.value;
            return;
        }
    }
}

// Runs the init actions needed before character `id` is used: first those of the characters placed
// on its first frame, if it is a sprite, then its own. This goes one level down; sprites placed
// inside those children are not opened.
void VexCharacterAnimation::ExecuteInitActions(VexCIH* clip, int32_t id) {
    VexCharacterAnimation* animation = this;
    const int slot = IsImport(id);
    if (slot >= 0) {
        // The id and the animation must change together, since the number is valid in the
        // exporter's table alone: slot 14 here may be character 3 there.
        id = GetIDFromImportFile(slot);
        const VexImport& import = mImports[size_t(slot)];
        animation = import.file ? import.file->animation.get() : nullptr;
        if (animation == nullptr) {
            return;
        }
    }
    const VexCharacter* sprite = animation->Character(id);
    if (sprite != nullptr && sprite->timeline != nullptr && sprite->kind == kVexCharacterSprite) {
        const VexFrame* first = sprite->timeline->Frame(0);
        if (first != nullptr) {
            for (const VexFrameControl& control : first->controls) {
                // A placement with -1 names no character, so there is no action to look for.
                if (control.type == kVexControlPlaceObject && control.place.characterIndex != -1) {
                    animation->ExecuteInitAction(clip, control.place.characterIndex);
                }
            }
        }
    }
    // -1 is what the import lookup returns when the exporter does not know the name.
    if (id != -1) {
        animation->ExecuteInitAction(clip, id);
    }
}
