/*
 * Turns a movie description into four outputs: the movie image, the constant image its action
 * streams refer to, the geometry and the textures. `Write` resets the result and hands over to a
 * `Writer`, whose `Run` lays down header, root and character table, then the characters' records,
 * the exports and the imports. Records are linked by byte offsets, filled in once the target's
 * place is known, with 0 standing for an absent list or text. Each assembled stream adds code to
 * the image and items to a list shared by the whole movie, so the constant image has to wait until
 * the last stream is done.
 */
#include "vex_movie_writer.h"

#include <bit>
#include <cstring>

#include "core/files/ByteOrder.h"
#include "shape_recipe.h"
#include "vexasm.h"

namespace vexmovie {

namespace {

// A growing byte buffer addressed by offset. Code that builds records keeps offsets, not pointers,
// because an append can reallocate `bytes` and leave a pointer dangling.
class Blob {
public:
    std::vector<uint8_t> bytes;

    uint32_t Size() const { return uint32_t(bytes.size()); }
    // Pads with zeros to the next multiple of four: 13 bytes become 16, and 16 stay as they are.
    void Align() {
        while (bytes.size() % 4 != 0) {
            bytes.push_back(0);
        }
    }
    // Adds `n` zeroed bytes at an aligned offset, so a field the caller skips reads as 0. With `n`
    // of 0 it returns the end of the buffer, where unrelated data may follow; that is why callers
    // store 0 instead of the offset for an empty list.
    uint32_t Reserve(uint32_t n) {
        Align();
        const uint32_t at = Size();
        bytes.resize(bytes.size() + n, 0);
        return at;
    }
    // Overwrites four bytes, most significant first. It does not grow the buffer, so `at + 4` must
    // not exceed `Size()`.
    void Word(uint32_t at, uint32_t value) { JX::Endian::big_put(&bytes[at], value, 4); }
    void Float(uint32_t at, float value) { Word(at, std::bit_cast<uint32_t>(value)); }
    void Short(uint32_t at, int16_t value) { JX::Endian::big_put(&bytes[at], uint16_t(value), 2); }
    void Matrix(uint32_t at, const VexMatrix& m) {
        const float f[6] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
        for (uint32_t i = 0; i < 6; ++i) {
            Float(at + 4 * i, f[i]);
        }
    }
    // Takes 32 bytes, the four multipliers and then the four terms, so term 0 lies at `at + 16`.
    void CXForm(uint32_t at, const VexCXForm& cx) {
        for (uint32_t i = 0; i < 4; ++i) {
            Float(at + 4 * i, cx.multiplier[i]);
            Float(at + 16 + 4 * i, cx.term[i]);
        }
    }
    void Rect(uint32_t at, const VexRect& r) {
        Float(at, r.left);
        Float(at + 4, r.top);
        Float(at + 8, r.right);
        Float(at + 12, r.bottom);
    }
    // Appends a terminated text and stores its offset at `wordAt`.
    void Text(uint32_t wordAt, const std::string& text) {
        // Taken before the append, and without aligning. The buffer can end on an odd offset
        // afterwards; `Reserve` and `Stream` pad before they place anything.
        const uint32_t at = Size();
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
        Word(wordAt, at);
    }
};

// One entry of the constant item table, gathered across the streams. For type 1 the value is an
// offset into the constants of the stream it came from, so `Run` writes a new offset for `text` in
// its place.
struct Item {
    uint32_t type;
    uint32_t value;
    std::string text;
};

// Holds the state of one conversion. It keeps references to the movie and the output, so both must
// outlive it, and `Run` moves the image out, so a second movie needs a new Writer.
class Writer {
public:
    Writer(const Movie& movie, Images& out) : mMovie(movie), mOut(out) {}
    bool Run(std::string* error);

private:
    // Returns false so that a check can record its reason and leave in one statement.
    bool Fail(const std::string& why) {
        mError = why;
        return false;
    }
    // Accepts 0 up to the character count less one, plus -1 where `allowNone` is set: with 8
    // characters, 7 passes and 8 fails. The sign is tested before the cast, since a negative index
    // would become a huge size_t. The character's kind is not looked at, so an empty slot passes
    // too.
    bool Index(int32_t index, bool allowNone, const std::string& what) {
        if ((allowNone && index == -1) ||
            (index >= 0 && size_t(index) < mMovie.characters.size())) {
            return true;
        }
        return Fail(what + " " + std::to_string(index) + " is not a character");
    }
    // Assembles `text` at the end of the image; its offset goes to `wordAt`.
    bool Stream(uint32_t wordAt, const std::string& text, const std::string& where);
    bool Timeline(uint32_t record, const Character& c, const std::string& where);
    bool CharacterRecord(size_t index, uint32_t record);
    bool Textures(std::string* error);

    const Movie& mMovie;
    Images& mOut;
    Blob mImage;
    std::vector<Item> mItems;
    std::string mError;
};

// Appends to the image, so a caller must have reserved any table that has to stay contiguous, and
// the record holding `wordAt`, before the call. The assembler is given the item count so far,
// which makes item numbers run on through the whole movie.
bool Writer::Stream(uint32_t wordAt, const std::string& text, const std::string& where) {
    // Has to come before the size is handed to the assembler: that offset and `at` below must be
    // the same number.
    mImage.Align();
    vexasm::Assembly assembly;
    std::string why;
    const int first = int(mItems.size());
    if (!vexasm::Assemble(text, assembly, &why, mMovie.version, first, mImage.Size())) {
        return Fail(where + ": " + why);
    }
    const uint32_t at = mImage.Size();
    // The assembled image starts at the movie's offset 0, so its first `at` bytes cover what is
    // already there and are skipped. With `at` 120 and an assembled size of 150, 30 bytes are
    // appended.
    mImage.bytes.insert(mImage.bytes.end(), assembly.image.begin() + at, assembly.image.end());
    mImage.Word(wordAt, at);
    // These two lists grow together: entry n of each describes the same stream, in order of
    // assembly.
    mOut.streamOffsets.push_back(at);
    mOut.streamFirstItems.push_back(first);
    // The stream's items, re-read from its own constant image.
    const std::vector<uint8_t>& k = assembly.constants;
    const uint32_t table = JX::Endian::big_get(&k[kVexConstItemTable], 4);
    for (int i = 0; i < assembly.itemCount; ++i) {
        // Entries sit at their movie-wide number. If earlier streams used 5 items and this one has
        // 3, entries 5 to 7 are read and land at the same positions in `mItems`.
        const uint8_t* entry = &k[table + size_t(first + i) * kVexConstItemSize];
        Item item{JX::Endian::big_get(entry, 4), JX::Endian::big_get(entry + 4, 4), {}};
        if (item.type == 1) {
            // Copies the characters up to the terminating zero, since `assembly` is gone after the
            // return.
            item.text = reinterpret_cast<const char*>(&k[item.value]);
        }
        mItems.push_back(item);
    }
    return true;
}

// Serves the movie root and sprites alike, as both keep the frame count and frame table at the
// same offsets. The frame table is placed whole, then for each frame a list of control offsets
// followed by the controls, because the tables must be contiguous while controls and their streams
// vary in size.
bool Writer::Timeline(uint32_t record, const Character& c, const std::string& where) {
    const uint32_t frames = mImage.Reserve(uint32_t(c.frames.size()) * kVexFrameRecordSize);
    mImage.Word(record + kVexTimelineFrameCount, uint32_t(c.frames.size()));
    mImage.Word(record + kVexTimelineFrames, c.frames.empty() ? 0 : frames);
    for (size_t f = 0; f < c.frames.size(); ++f) {
        const Frame& frame = c.frames[f];
        const uint32_t list = mImage.Reserve(uint32_t(frame.controls.size()) * 4);
        mImage.Word(frames + uint32_t(f) * kVexFrameRecordSize, uint32_t(frame.controls.size()));
        mImage.Word(frames + uint32_t(f) * kVexFrameRecordSize + 4,
                    frame.controls.empty() ? 0 : list);
        for (size_t i = 0; i < frame.controls.size(); ++i) {
            const Control& control = frame.controls[i];
            const std::string at =
                where + " frame " + std::to_string(f) + " control " + std::to_string(i);
            // Must precede the size lookup below, where the type is the index into
            // `kVexControlSizes`.
            if (control.type < kVexControlAction || control.type > kVexControlInitAction) {
                return Fail(at + ": unknown control type");
            }
            const uint32_t rec = mImage.Reserve(kVexControlSizes[control.type]);
            mImage.Word(list + uint32_t(i) * 4, rec);
            mImage.Word(rec, control.type);
            const uint32_t body = rec + kVexControlBody;
            switch (control.type) {
                case kVexControlAction:
                    if (!Stream(body, control.stream, at)) {
                        return false;
                    }
                    break;
                case kVexControlFrameLabel:
                    mImage.Text(body, control.label);
                    break;
                case kVexControlPlaceObject: {
                    const Place& p = control.place;
                    // -1 is let through and stored as 0xFFFFFFFF, for a placement that names no
                    // character.
                    if (!Index(p.character, true, at + ": placed character")) {
                        return false;
                    }
                    mImage.Word(body + kVexPlaceFlags, p.flags);
                    mImage.Word(body + kVexPlaceDepth, uint32_t(p.depth));
                    mImage.Word(body + kVexPlaceCharacter, uint32_t(p.character));
                    mImage.Matrix(body + kVexPlaceMatrix, p.matrix);
                    mImage.Word(body + kVexPlaceCXForm, p.cxMultipliers);
                    mImage.Word(body + kVexPlaceCXForm + 4, p.cxTerms);
                    mImage.Float(body + kVexPlaceRatio, p.ratio);
                    if (!p.name.empty()) {
                        mImage.Text(body + kVexPlaceName, p.name);
                    }
                    mImage.Word(body + kVexPlaceClipDepth, uint32_t(p.clipDepth));
                    // The place record points to a set, and the set holds the count and the offset
                    // of one block of records. That block is reserved before the loop because each
                    // `Stream` call appends code that would otherwise split it.
                    if (!p.clipActions.empty()) {
                        const uint32_t set = mImage.Reserve(kVexClipActionSetSize);
                        const uint32_t records =
                            mImage.Reserve(uint32_t(p.clipActions.size()) * kVexClipActionSize);
                        mImage.Word(body + kVexPlaceClipActions, set);
                        mImage.Word(set, uint32_t(p.clipActions.size()));
                        mImage.Word(set + 4, records);
                        for (size_t a = 0; a < p.clipActions.size(); ++a) {
                            const uint32_t r = records + uint32_t(a) * kVexClipActionSize;
                            mImage.Word(r, p.clipActions[a].events);
                            mImage.Word(r + 4, p.clipActions[a].keyCode);
                            if (!Stream(r + 8, p.clipActions[a].stream, at + " clip action")) {
                                return false;
                            }
                        }
                    }
                    break;
                }
                case kVexControlStartSound:
                    if (!Index(control.value, false, at + ": sound")) {
                        return false;
                    }
                    mImage.Word(body, uint32_t(control.value));
                    break;
                case kVexControlInitAction:
                    // Unlike a plain action, whose body is the stream offset, this control keeps a
                    // value in the body and the stream offset in a word of its own.
                    mImage.Word(body, uint32_t(control.value));
                    if (!Stream(rec + kVexInitActionStream, control.stream, at)) {
                        return false;
                    }
                    break;
                case kVexControlRemoveObject:
                case kVexControlBackgroundColour:
                    mImage.Word(body, uint32_t(control.value));
                    break;
                // A type inside the range but without a case keeps its zeroed record with just the
                // type word set.
                default:
                    break;
            }
        }
    }
    return true;
}

// Fills a record that `Run` has reserved at the size for the character's kind; whatever a case
// leaves alone stays 0. Lists and texts are appended behind the record and linked from it. On
// false, `mError` holds the reason.
bool Writer::CharacterRecord(size_t index, uint32_t record) {
    const Character& c = mMovie.characters[index];
    const std::string where = "character " + std::to_string(index);
    mImage.Word(record + kVexCharKind, c.kind);
    switch (c.kind) {
        case kVexCharacterShape:
            mImage.Rect(record + kVexShapeBounds, c.bounds);
            // The geometry written in `Run` tags each shape with the same character index, which
            // ties this record to its strips: shape character 1 has 1 in both places.
            mImage.Word(record + kVexShapeRenderingUnit, uint32_t(index));
            break;
        case kVexCharacterEditText:
            if (!Index(c.fontIndex, true, where + ": font")) {
                return false;
            }
            mImage.Rect(record + kVexEditBounds, c.bounds);
            mImage.Word(record + kVexEditFontIndex, uint32_t(c.fontIndex));
            mImage.Word(record + kVexEditAlignment, uint32_t(c.alignment));
            mImage.Word(record + kVexEditTextColour, c.textColour);
            mImage.Float(record + kVexEditFontSize, c.fontSize);
            mImage.Word(record + kVexEditMultiline, c.multiline);
            mImage.Word(record + kVexEditWordWrap, c.wordWrap);
            // An initial text that is present but empty still gets an offset, to a lone zero byte;
            // without the flag the field stays 0. An empty variable name counts as absent instead.
            if (c.hasInitialText) {
                mImage.Text(record + kVexEditInitialText, c.initialText);
            }
            if (!c.variable.empty()) {
                mImage.Text(record + kVexEditVariable, c.variable);
            }
            break;
        case kVexCharacterFont: {
            mImage.Text(record + kVexFontName, c.name);
            const uint32_t glyphs = mImage.Reserve(uint32_t(c.glyphs.size()) * 4);
            mImage.Word(record + kVexFontGlyphCount, uint32_t(c.glyphs.size()));
            mImage.Word(record + kVexFontGlyphs, c.glyphs.empty() ? 0 : glyphs);
            for (size_t g = 0; g < c.glyphs.size(); ++g) {
                if (!Index(c.glyphs[g], false, where + ": glyph")) {
                    return false;
                }
                mImage.Word(glyphs + uint32_t(g) * 4, uint32_t(c.glyphs[g]));
            }
            break;
        }
        case kVexCharacterButton: {
            mImage.Rect(record + kVexButtonBounds, c.bounds);
            // The list is flat, and the count stored below is its length over three: 6 indices
            // give 2 triangles.
            if (c.hitTriangles.size() % 3 != 0) {
                return Fail(where + ": hit triangles need three vertices each");
            }
            const uint32_t vertices = mImage.Reserve(uint32_t(c.hitVertices.size()) * 4);
            for (size_t v = 0; v < c.hitVertices.size(); ++v) {
                mImage.Float(vertices + uint32_t(v) * 4, c.hitVertices[v]);
            }
            // Indices take two bytes each, so 3 of them fill 6 bytes and the next `Reserve` pads
            // by 2.
            const uint32_t triangles = mImage.Reserve(uint32_t(c.hitTriangles.size()) * 2);
            for (size_t t = 0; t < c.hitTriangles.size(); ++t) {
                // Vertices are x, y pairs, so vertex n needs floats 2n and 2n + 1. With 8 floats,
                // index 3 passes (7 is below 8) and index 4 fails (9 is not).
                if (c.hitTriangles[t] < 0 ||
                    size_t(c.hitTriangles[t]) * 2 + 1 >= c.hitVertices.size()) {
                    return Fail(where + ": hit triangle names a missing vertex");
                }
                mImage.Short(triangles + uint32_t(t) * 2, c.hitTriangles[t]);
            }
            mImage.Word(record + kVexButtonTriangleCount, uint32_t(c.hitTriangles.size() / 3));
            mImage.Word(record + kVexButtonVertices, c.hitVertices.empty() ? 0 : vertices);
            mImage.Word(record + kVexButtonTriangles, c.hitTriangles.empty() ? 0 : triangles);
            const uint32_t records =
                mImage.Reserve(uint32_t(c.records.size()) * kVexButtonRecordSize);
            mImage.Word(record + kVexButtonRecordCount, uint32_t(c.records.size()));
            mImage.Word(record + kVexButtonRecords, c.records.empty() ? 0 : records);
            for (size_t i = 0; i < c.records.size(); ++i) {
                const uint32_t r = records + uint32_t(i) * kVexButtonRecordSize;
                if (!Index(c.records[i].character, false, where + ": button record")) {
                    return false;
                }
                mImage.Word(r + kVexButtonRecordStates, c.records[i].states);
                mImage.Word(r + kVexButtonRecordCharacter, uint32_t(c.records[i].character));
                mImage.Matrix(r + kVexButtonRecordMatrix, c.records[i].matrix);
                mImage.CXForm(r + kVexButtonRecordCXForm, c.records[i].cxform);
            }
            // Reserved here but filled last: each condition assembles a stream, which lands behind
            // the sound block.
            const uint32_t conditions =
                mImage.Reserve(uint32_t(c.conditions.size()) * kVexButtonConditionSize);
            mImage.Word(record + kVexButtonConditionCount, uint32_t(c.conditions.size()));
            mImage.Word(record + kVexButtonConditions, c.conditions.empty() ? 0 : conditions);
            if (c.hasSounds) {
                const uint32_t sounds = mImage.Reserve(kVexButtonSoundBlockSize);
                mImage.Word(record + kVexButtonSounds, sounds);
                for (uint32_t s = 0; s < 4; ++s) {
                    // 0 marks an unused entry; it cannot name a sound, as slot 0 holds the movie.
                    // Other values, -1 included, go through the index check.
                    if (c.sounds[s] != 0 && !Index(c.sounds[s], false, where + ": sound")) {
                        return false;
                    }
                    mImage.Word(sounds + 4 * s, uint32_t(c.sounds[s]));
                }
            }
            for (size_t i = 0; i < c.conditions.size(); ++i) {
                const uint32_t r = conditions + uint32_t(i) * kVexButtonConditionSize;
                mImage.Word(r, c.conditions[i].conditions);
                if (!Stream(r + 4, c.conditions[i].stream, where + " condition")) {
                    return false;
                }
            }
            break;
        }
        case kVexCharacterSprite:
            return Timeline(record, c, where);
        case kVexCharacterSound:
        case kVexCharacterImage:
            mImage.Word(record + kVexAssetHandle, uint32_t(index));
            break;
        case kVexCharacterMorph:
            if (!Index(c.startShape, false, where + ": start shape") ||
                !Index(c.endShape, false, where + ": end shape")) {
                return false;
            }
            mImage.Word(record + kVexMorphStart, uint32_t(c.startShape));
            mImage.Word(record + kVexMorphEnd, uint32_t(c.endShape));
            break;
        case kVexCharacterStaticText: {
            mImage.Rect(record + kVexStaticBounds, c.bounds);
            mImage.Matrix(record + kVexStaticMatrix, c.matrix);
            // The records form one block; the glyph arrays, whose lengths differ, are appended one
            // by one behind it.
            const uint32_t records =
                mImage.Reserve(uint32_t(c.textRecords.size()) * kVexTextRecordSize);
            mImage.Word(record + kVexStaticRecordCount, uint32_t(c.textRecords.size()));
            mImage.Word(record + kVexStaticRecords, c.textRecords.empty() ? 0 : records);
            for (size_t i = 0; i < c.textRecords.size(); ++i) {
                const TextRecord& t = c.textRecords[i];
                const uint32_t r = records + uint32_t(i) * kVexTextRecordSize;
                if (!Index(t.font, false, where + ": text font")) {
                    return false;
                }
                mImage.Word(r + kVexTextRecordFont, uint32_t(t.font));
                mImage.CXForm(r + kVexTextRecordCXForm, t.cxform);
                mImage.Float(r + kVexTextRecordX, t.x);
                mImage.Float(r + kVexTextRecordY, t.y);
                mImage.Float(r + kVexTextRecordHeight, t.height);
                const uint32_t glyphs =
                    mImage.Reserve(uint32_t(t.glyphs.size()) * kVexGlyphEntrySize);
                mImage.Word(r + kVexTextRecordGlyphCount, uint32_t(t.glyphs.size()));
                mImage.Word(r + kVexTextRecordGlyphs, t.glyphs.empty() ? 0 : glyphs);
                for (size_t g = 0; g < t.glyphs.size(); ++g) {
                    // A glyph entry is a pair of 16-bit values, four bytes in all, so entry 2
                    // starts 8 bytes in.
                    mImage.Short(glyphs + uint32_t(g) * 4, t.glyphs[g].first);
                    mImage.Short(glyphs + uint32_t(g) * 4 + 2, t.glyphs[g].second);
                }
            }
            break;
        }
        default:
            break;
    }
    return true;
}

// A failure while the movie image is built goes through `mError`. One in the textures is written
// straight to `error`, by which time the other three outputs are filled.
bool Writer::Run(std::string* error) {
    const auto& chars = mMovie.characters;
    // `empty()` is tested first, as `chars[0]` needs an element. The checks form a chain, so the
    // first one that applies gives the reason.
    if (chars.empty() || chars[0].kind != kVexCharacterMovie) {
        mError = "character 0 must be the movie";
    } else if (mMovie.framePeriod == 0) {
        mError = "frame period of 0";
    } else if (mMovie.version < 0 || mMovie.version > 9) {
        mError = "version must be one digit";
    }
    bool ok = mError.empty();
    if (ok) {
        mImage.bytes.assign(kVexImageHeaderSize + 4, 0);
        std::memcpy(mImage.bytes.data(), kVexImageMagic, kVexImageMagicSize);
        mImage.bytes[kVexImageVersionColon] = ':';
        // The version has a single character in the header, hence the limit of 0 to 9: version 6
        // gives '6'.
        mImage.bytes[kVexImageVersionDigit] = uint8_t('0' + mMovie.version);
        const uint32_t root = mImage.Reserve(kVexMovieSize);
        const uint32_t table = mImage.Reserve(uint32_t(chars.size()) * 4);
        mImage.Word(root + kVexCharKind, kVexCharacterMovie);
        mImage.Word(root + kVexMovieCharacterCount, uint32_t(chars.size()));
        mImage.Word(root + kVexMovieCharacters, table);
        mImage.Float(root + kVexMovieUnused1, mMovie.stageWidth);
        mImage.Float(root + kVexMovieUnused2, mMovie.stageHeight);
        mImage.Word(root + kVexMovieFramePeriod, mMovie.framePeriod);
        mOut.characterOffsets.assign(chars.size(), 0);
        for (size_t i = 0; ok && i < chars.size(); ++i) {
            // A slot of kind 0 gets no record, and its word in the character table and in
            // `characterOffsets` stays 0. The import check below asks for such a slot.
            if (chars[i].kind == 0) {
                continue;
            }
            if (i > 0 && chars[i].kind == kVexCharacterMovie) {
                mError = "character " + std::to_string(i) + ": only character 0 is a movie";
                ok = false;
                break;
            }
            // The movie uses the root reserved above; other characters get a fresh record. Its
            // offset can enter the table before the contents are written, because a record keeps
            // its offset as the image grows.
            const uint32_t record =
                i == 0 ? root : mImage.Reserve(VexCharacterRecordSize(chars[i].kind));
            mOut.characterOffsets[i] = record;
            mImage.Word(table + uint32_t(i) * 4, record);
            ok = i == 0 ? Timeline(root, chars[0], "movie") : CharacterRecord(i, record);
        }
        if (ok) {
            const uint32_t exports =
                mImage.Reserve(uint32_t(mMovie.exports.size()) * kVexExportSize);
            mImage.Word(root + kVexMovieExportCount, uint32_t(mMovie.exports.size()));
            mImage.Word(root + kVexMovieExports, mMovie.exports.empty() ? 0 : exports);
            for (size_t i = 0; ok && i < mMovie.exports.size(); ++i) {
                // An entry is the name's offset followed by the character index. A bad index ends
                // the loop, and the image is then dropped.
                ok = Index(mMovie.exports[i].character, false, "export");
                mImage.Text(exports + uint32_t(i) * kVexExportSize, mMovie.exports[i].name);
                mImage.Word(exports + uint32_t(i) * kVexExportSize + 4,
                            uint32_t(mMovie.exports[i].character));
            }
            const uint32_t imports =
                mImage.Reserve(uint32_t(mMovie.imports.size()) * kVexImportSize);
            mImage.Word(root + kVexMovieImportCount, uint32_t(mMovie.imports.size()));
            mImage.Word(root + kVexMovieImports, mMovie.imports.empty() ? 0 : imports);
            for (size_t i = 0; ok && i < mMovie.imports.size(); ++i) {
                const Import& im = mMovie.imports[i];
                ok = Index(im.character, false, "import");
                // `ok` guards the lookup, as a bad index must not reach `chars`. If character 3 is
                // declared as a shape, an import into 3 is refused.
                if (ok && chars[size_t(im.character)].kind != 0) {
                    ok = Fail("import " + std::to_string(i) +
                              " fills a slot that holds a character");
                }
                const uint32_t r = imports + uint32_t(i) * kVexImportSize;
                mImage.Text(r, im.movie);
                mImage.Text(r + 4, im.name);
                mImage.Word(r + 8, uint32_t(im.character));
            }
            // The last text can end anywhere; this rounds the finished image up to a multiple of
            // four.
            mImage.Align();
        }
    }
    if (!ok) {
        if (error != nullptr) {
            *error = mError;
        }
        return false;
    }
    // The constant image: header, texts, then the item table.
    Blob k;
    k.bytes.assign(kVexConstHeaderSize, 0);
    // Repeats the place where `Reserve` put the root. The two agree as long as the header size
    // plus 4 is a multiple of four, so a change to the start of the image must be made here too.
    k.Word(kVexConstRootOffset, kVexImageHeaderSize + 4);
    k.Word(kVexConstItemCount, uint32_t(mItems.size()));
    std::vector<uint32_t> texts(mItems.size(), 0);
    // Offsets are remembered for the table, which follows the texts. If the texts began at 16,
    // "ab" would lie at 16, "c" at 19, and the table, padded from 21, at 24. Equal texts are
    // stored again for each item.
    for (size_t i = 0; i < mItems.size(); ++i) {
        if (mItems[i].type == 1) {
            texts[i] = k.Size();
            k.bytes.insert(k.bytes.end(), mItems[i].text.begin(), mItems[i].text.end());
            k.bytes.push_back(0);
        }
    }
    const uint32_t table = k.Reserve(uint32_t(mItems.size()) * kVexConstItemSize);
    k.Word(kVexConstItemTable, table);
    for (size_t i = 0; i < mItems.size(); ++i) {
        k.Word(table + uint32_t(i) * 8, mItems[i].type);
        k.Word(table + uint32_t(i) * 8 + 4, mItems[i].type == 1 ? texts[i] : mItems[i].value);
    }
    mOut.vex = std::move(mImage.bytes);
    mOut.constants = std::move(k.bytes);
    mOut.itemCount = int(mItems.size());

    // The geometry: a shape record per shape character with elements.
    Blob g;
    // The 32-byte header is zero but for its last two words, the shape count at 24 and the table
    // offset at 28.
    g.bytes.assign(32, 0);
    std::vector<size_t> shapes;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (chars[i].kind == kVexCharacterShape) {
            shapes.push_back(i);
        }
    }
    const uint32_t shapeTable = g.Reserve(uint32_t(shapes.size()) * 12);
    g.Word(24, uint32_t(shapes.size()));
    g.Word(28, shapes.empty() ? 0 : shapeTable);
    for (size_t s = 0; s < shapes.size(); ++s) {
        const Character& c = chars[shapes[s]];
        const uint32_t r = shapeTable + uint32_t(s) * 12;
        // A shape's 12-byte entry is its character index, its element count and the offset of this
        // list. A shape without elements still has an entry, with 0 for the last two.
        const uint32_t elements = g.Reserve(uint32_t(c.geometry.size()) * 4);
        g.Word(r, uint32_t(shapes[s]));
        g.Word(r + 4, uint32_t(c.geometry.size()));
        g.Word(r + 8, c.geometry.empty() ? 0 : elements);
        for (size_t e = 0; e < c.geometry.size(); ++e) {
            const GeometryElement& element = c.geometry[e];
            const bool bitmap = element.kind == 4;
            // Kind 4 adds a texture id and a matrix of six floats: 16 + 4 + 24 = 44 bytes.
            const uint32_t at = g.Reserve(bitmap ? 44 : 16);
            g.Word(elements + uint32_t(e) * 4, at);
            g.Word(at, uint32_t(element.kind));
            g.Word(at + 4, uint32_t(element.strips.size()));
            g.Word(at + 12, element.colour);
            if (bitmap) {
                g.Word(at + 16, uint32_t(element.textureId));
                g.Matrix(at + 20, element.textureMatrix);
            }
            // Measures the block before reserving it, with one extra float per strip for its
            // count. A strip of four points has 8 coordinates and takes 9 floats, or 36 bytes. The
            // loop that writes them must use exactly this amount, as `Float` does not grow the
            // buffer.
            size_t floats = 0;
            for (const auto& strip : element.strips) {
                floats += 1 + strip.size();
            }
            const uint32_t data = g.Reserve(uint32_t(floats) * 4);
            g.Word(at + 8, element.strips.empty() ? 0 : data);
            uint32_t p = data;
            for (const auto& strip : element.strips) {
                // Counts points, not coordinates, and is stored as a float like the data behind
                // it: 8 values give 4.0.
                g.Float(p, float(strip.size() / 2));
                p += 4;
                for (float v : strip) {
                    g.Float(p, v);
                    p += 4;
                }
            }
        }
    }
    mOut.geometry = std::move(g.bytes);
    return Textures(error);
}

// Picks the source of the textures: finished bytes first, then a recipe, else none. Having none is
// accepted, with empty output, as long as no bitmap fill asks for a texture.
bool Writer::Textures(std::string* error) {
    std::vector<int32_t> wanted;
    for (const Character& c : mMovie.characters) {
        for (const GeometryElement& e : c.geometry) {
            if (e.kind == 4) {
                wanted.push_back(e.textureId);
            }
        }
    }
    // Finished bytes are copied as they are, without a look at `wanted`, and a recipe given as
    // well is ignored.
    if (!mMovie.textureBytes.empty()) {
        mOut.textures = mMovie.textureBytes;
        return true;
    }
    if (mMovie.textureRecipe.empty()) {
        if (!wanted.empty() && error != nullptr) {
            *error = "bitmap fills need textures (texture " + std::to_string(wanted[0]) + ")";
        }
        return wanted.empty();
    }
    std::vector<shapetool::RecipeShape> shapes;
    std::string why;
    // Parsed here for the shape names, so that a missing texture is reported by its id before the
    // build starts.
    if (!shapetool::ParseRecipe(mMovie.textureRecipe, mMovie.textureFolder, &shapes, &why)) {
        if (error != nullptr) {
            *error = "textures: " + why;
        }
        return false;
    }
    for (int32_t id : wanted) {
        bool found = false;
        for (const shapetool::RecipeShape& shape : shapes) {
            // Ids are matched by their decimal text, so 3 finds a shape named "3" but not "03".
            // Shapes that no fill uses are allowed.
            found = found || shape.name == std::to_string(id);
        }
        if (!found) {
            if (error != nullptr) {
                *error = "no texture named " + std::to_string(id) + " for a bitmap fill";
            }
            return false;
        }
    }
    if (!shapetool::BuildShapeFile(mMovie.textureRecipe, mMovie.textureFolder, &mOut.textures,
                                   &why)) {
        if (error != nullptr) {
            *error = "textures: " + why;
        }
        return false;
    }
    return true;
}

}  // namespace

// Clears `out` first, so nothing from an earlier call remains. `error` may be null. On false,
// `out` can hold part of the results and should not be used.
bool Write(const Movie& movie, Images& out, std::string* error) {
    out = Images();
    Writer writer(movie, out);
    return writer.Run(error);
}

}  // namespace vexmovie
