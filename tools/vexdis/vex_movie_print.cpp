#include "vex_movie_print.h"

#include <bit>
#include <charconv>
#include <cstdio>
#include <map>

#include "core/files/ByteOrder.h"
#include "ui/vex/VexCharacterAnimation.h"
#include "ui/vex/VexImageLayout.h"
#include "ui/vex/VexMovie.h"
#include "vex_movie_source.h"
#include "vex_movie_writer.h"
#include "vexasm.h"

namespace vexmovie {

namespace {

std::string F(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

std::string Hex(uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "0x%X", value);
    return buffer;
}

std::string Quote(const char* text) {
    std::string q = "\"";
    for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
        if (*p == '"' || *p == '\\') {
            q += '\\';
            q += *p;
        } else if (*p == '\n') {
            q += "\\n";
        } else if (*p == '\t') {
            q += "\\t";
        } else {
            q += *p;
        }
    }
    return q + "\"";
}

std::string M(const VexMatrix& m) {
    return F(m.a) + " " + F(m.b) + " " + F(m.c) + " " + F(m.d) + " " + F(m.tx) + " " + F(m.ty);
}

std::string CX(const VexCXForm& cx) {
    std::string s;
    for (float f : cx.multiplier) {
        s += (s.empty() ? "" : " ") + F(f);
    }
    for (float f : cx.term) {
        s += " " + F(f);
    }
    return s;
}

std::string R(const VexRect& r) {
    return F(r.left) + " " + F(r.top) + " " + F(r.right) + " " + F(r.bottom);
}

class Printer {
public:
    Printer(const MovieFiles& files, const VexCharacterAnimation& movie)
        : mFiles(files), mMovie(movie) {}
    bool Run(std::string& text, std::string* error);

private:
    void Out(int indent, const std::string& line) {
        mText += std::string(size_t(indent), ' ') + line + "\n";
    }
    bool Stream(int indent, const std::string& header, uint32_t offset);
    bool Timeline(int indent, const VexCharacter& c);
    bool Geometry(int32_t index);
    uint32_t GeoWord(uint32_t at) const { return JX::Endian::big_get(&mFiles.geometry[at], 4); }
    bool GeoFits(uint32_t at, uint64_t n) const {
        return at <= mFiles.geometry.size() && n <= mFiles.geometry.size() - at;
    }

    const MovieFiles& mFiles;
    const VexCharacterAnimation& mMovie;
    std::string mText;
    std::string mError;
};

bool Printer::Stream(int indent, const std::string& header, uint32_t offset) {
    std::string body;
    std::string why;
    if (!vexasm::Disassemble(mFiles.vex, offset, mFiles.constants, body, &why)) {
        mError = "action stream at byte " + std::to_string(offset) + ": " + why;
        return false;
    }
    Out(indent, header + " {");
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find('\n', start);
        if (end == std::string::npos) {
            end = body.size();
        }
        const std::string line = body.substr(start, end - start);
        if (!line.empty()) {
            Out(indent + 2, line);
        }
        start = end + 1;
    }
    Out(indent, "}");
    return true;
}

bool Printer::Timeline(int indent, const VexCharacter& c) {
    const VexMovie& timeline = *c.timeline;
    for (int32_t f = 0; f < timeline.FrameCount(); ++f) {
        Out(indent, "frame");
        const int in = indent + 2;
        for (const VexFrameControl& k : timeline.Frame(f)->controls) {
            bool ok = true;
            switch (k.type) {
                case kVexControlAction:
                    ok = Stream(in, "action", k.stream.offset);
                    break;
                case kVexControlFrameLabel:
                    Out(in, "label " + Quote(k.label));
                    break;
                case kVexControlPlaceObject: {
                    const VexControlPlaceObject2& p = k.place;
                    std::string line = "place depth " + std::to_string(p.depth) + " character " +
                                       std::to_string(p.characterIndex) + " flags " + Hex(p.flags) +
                                       " matrix " + M(p.matrix) + " cxform " +
                                       Hex(p.packedCXForm.multipliers) + " " +
                                       Hex(p.packedCXForm.terms) + " ratio " + F(p.ratio) +
                                       " clipdepth " + std::to_string(p.clipDepth);
                    if (p.name != nullptr) {
                        line += " name " + Quote(p.name);
                    }
                    Out(in, line);
                    if (p.clipActions != nullptr) {
                        for (const VexClipAction& a : p.clipActions->actions) {
                            ok = ok && Stream(in + 2,
                                              "clipaction events " + Hex(a.events) + " key " +
                                                  std::to_string(a.keyCode),
                                              a.stream.offset);
                        }
                    }
                    break;
                }
                case kVexControlRemoveObject:
                    Out(in, "remove " + std::to_string(k.value));
                    break;
                case kVexControlBackgroundColour:
                    Out(in, "background " + Hex(uint32_t(k.value)));
                    break;
                case kVexControlStartSound:
                    Out(in, "sound " + std::to_string(k.value));
                    break;
                case kVexControlNone:
                    Out(in, "none");
                    break;
                case kVexControlInitAction:
                    ok = Stream(in, "init " + std::to_string(k.value), k.stream.offset);
                    break;
                default:
                    break;
            }
            if (!ok) {
                return false;
            }
        }
    }
    return true;
}

bool Printer::Geometry(int32_t index) {
    const std::vector<uint8_t>& g = mFiles.geometry;
    if (g.size() < 32) {
        return true;
    }
    const int32_t count = int32_t(GeoWord(24));
    const uint32_t table = GeoWord(28);
    if (count < 0 || !GeoFits(table, uint64_t(count) * 12)) {
        mError = "geometry: shape table past the end";
        return false;
    }
    for (int32_t s = 0; s < count; ++s) {
        const uint32_t r = table + uint32_t(s) * 12;
        if (int32_t(GeoWord(r)) != index) {
            continue;
        }
        const int32_t elements = int32_t(GeoWord(r + 4));
        const uint32_t list = GeoWord(r + 8);
        if (elements < 0 || !GeoFits(list, uint64_t(elements) * 4)) {
            mError = "geometry: element table past the end";
            return false;
        }
        for (int32_t e = 0; e < elements; ++e) {
            const uint32_t at = GeoWord(list + uint32_t(e) * 4);
            if (!GeoFits(at, 16)) {
                mError = "geometry: element past the end";
                return false;
            }
            const int32_t kind = int32_t(GeoWord(at));
            const int32_t strips = int32_t(GeoWord(at + 4));
            uint32_t data = GeoWord(at + 8);
            if (kind == 4) {
                if (!GeoFits(at, 44)) {
                    mError = "geometry: bitmap element past the end";
                    return false;
                }
                VexMatrix m;
                float* f[6] = {&m.a, &m.b, &m.c, &m.d, &m.tx, &m.ty};
                for (uint32_t i = 0; i < 6; ++i) {
                    *f[i] = std::bit_cast<float>(GeoWord(at + 20 + 4 * i));
                }
                Out(2, "fill bitmap " + Hex(GeoWord(at + 12)) + " texture " +
                           std::to_string(int32_t(GeoWord(at + 16))) + " matrix " + M(m));
            } else {
                Out(2, "fill solid " + Hex(GeoWord(at + 12)));
            }
            for (int32_t k = 0; k < strips; ++k) {
                if (!GeoFits(data, 4)) {
                    mError = "geometry: strip past the end";
                    return false;
                }
                const float stored = std::bit_cast<float>(GeoWord(data));
                const uint32_t vertices = stored > 0.0f && stored < 1.0e7f ? uint32_t(stored) : 0u;
                if (!GeoFits(data + 4, uint64_t(vertices) * 8)) {
                    mError = "geometry: strip past the end";
                    return false;
                }
                std::string line = "strip";
                for (uint32_t v = 0; v < vertices * 2; ++v) {
                    line += " " + F(std::bit_cast<float>(GeoWord(data + 4 + 4 * v)));
                }
                Out(4, line);
                data += 4 + vertices * 8;
            }
        }
        break;
    }
    return true;
}

bool Printer::Run(std::string& text, std::string* error) {
    const std::vector<uint8_t>& vex = mFiles.vex;
    const uint32_t root = JX::Endian::big_get(&mFiles.constants[kVexConstRootOffset], 4);
    const float width = std::bit_cast<float>(JX::Endian::big_get(&vex[root + kVexMovieUnused1], 4));
    const float height =
        std::bit_cast<float>(JX::Endian::big_get(&vex[root + kVexMovieUnused2], 4));
    Out(0, "movie version " + std::to_string(mMovie.getSwfVersion()) + " period " +
               std::to_string(mMovie.FramePeriod()) + " stage " + F(width) + " " + F(height) +
               " characters " + std::to_string(mMovie.CharacterCount()));
    bool ok = Timeline(0, *mMovie.Root());
    for (int32_t i = 1; ok && i < mMovie.CharacterCount(); ++i) {
        const VexCharacter* c = mMovie.Character(i);
        if (c == nullptr) {
            continue;
        }
        const std::string head = "character " + std::to_string(i) + " ";
        switch (c->kind) {
            case kVexCharacterShape:
                Out(0, head + "shape bounds " + R(c->bounds));
                ok = Geometry(i);
                break;
            case kVexCharacterEditText:
                Out(0, head + "edittext bounds " + R(c->bounds) + " font " +
                           std::to_string(c->fontIndex) + " align " + std::to_string(c->alignment) +
                           " colour " + Hex(c->textColour) + " size " + F(c->fontSize) +
                           " multiline " + std::to_string(c->multiline) + " wordwrap " +
                           std::to_string(c->wordWrap));
                if (c->initialText != nullptr) {
                    Out(2, "text " + Quote(c->initialText));
                }
                if (c->variableName != nullptr) {
                    Out(2, "variable " + Quote(c->variableName));
                }
                break;
            case kVexCharacterFont: {
                Out(0, head + "font " + Quote(c->name));
                std::string glyphs = "glyphs";
                for (int32_t g : c->glyphIndices) {
                    glyphs += " " + std::to_string(g);
                }
                if (!c->glyphIndices.empty()) {
                    Out(2, glyphs);
                }
                break;
            }
            case kVexCharacterButton: {
                Out(0, head + "button bounds " + R(c->bounds));
                if (!c->hitVertices.empty()) {
                    std::string line = "vertices";
                    for (float v : c->hitVertices) {
                        line += " " + F(v);
                    }
                    Out(2, line);
                }
                if (!c->hitTriangles.empty()) {
                    std::string line = "triangles";
                    for (int16_t t : c->hitTriangles) {
                        line += " " + std::to_string(t);
                    }
                    Out(2, line);
                }
                for (const VexButtonRecord& r : c->records) {
                    Out(2, "record states " + std::to_string(r.states) + " character " +
                               std::to_string(r.characterIndex) + " matrix " + M(r.matrix) +
                               " cxform " + CX(r.cxform));
                }
                if (c->hasSounds) {
                    Out(2, "sounds " + std::to_string(c->soundIndices[0]) + " " +
                               std::to_string(c->soundIndices[1]) + " " +
                               std::to_string(c->soundIndices[2]) + " " +
                               std::to_string(c->soundIndices[3]));
                }
                for (const VexButtonCondition& k : c->conditions) {
                    ok = ok && Stream(2, "condition " + Hex(k.conditions), k.stream.offset);
                }
                break;
            }
            case kVexCharacterSprite:
                Out(0, head + "sprite");
                ok = Timeline(2, *c);
                break;
            case kVexCharacterSound:
                Out(0, head + "sound");
                break;
            case kVexCharacterImage:
                Out(0, head + "image");
                break;
            case kVexCharacterMorph:
                Out(0, head + "morph start " + std::to_string(c->startIndex) + " end " +
                           std::to_string(c->endIndex));
                break;
            case kVexCharacterStaticText:
                Out(0, head + "statictext bounds " + R(c->bounds) + " matrix " + M(c->matrix));
                for (const VexTextRecord& r : c->textRecords) {
                    std::string line = "run font " + std::to_string(r.fontIndex) + " x " + F(r.x) +
                                       " y " + F(r.y) + " height " + F(r.height) + " cxform " +
                                       CX(r.cxform) + " glyphs";
                    for (const VexGlyphEntry& g : r.glyphs) {
                        line += " " + std::to_string(g.glyph) + ":" + std::to_string(g.advance);
                    }
                    Out(2, line);
                }
                break;
            default:
                mError = "character " + std::to_string(i) + " has kind " + std::to_string(c->kind) +
                         ", which the source cannot write";
                ok = false;
                break;
        }
    }
    for (const VexImport& im : mMovie.Imports()) {
        Out(0, "import " + Quote(im.movieName) + " " + Quote(im.characterName) + " " +
                   std::to_string(im.characterIndex));
    }
    for (const VexExport& e : mMovie.Exports()) {
        Out(0, "export " + Quote(e.name) + " " + std::to_string(e.characterIndex));
    }
    // The texture container as it stands: its pictures cannot be told back
    // into a recipe.
    for (size_t at = 0; at < mFiles.textures.size(); at += 32) {
        std::string line = "texturedata ";
        for (size_t i = at; i < at + 32 && i < mFiles.textures.size(); ++i) {
            char pair[3];
            std::snprintf(pair, sizeof(pair), "%02X", mFiles.textures[i]);
            line += pair;
        }
        Out(0, line);
    }
    if (!ok) {
        if (error != nullptr) {
            *error = mError;
        }
        return false;
    }
    text = mText;
    return true;
}

}  // namespace

bool PrintSource(const MovieFiles& files, std::string& text, std::string* error) {
    VexCharacterAnimation movie;
    if (!movie.Parse({files.vex.data(), uint32_t(files.vex.size())},
                     {files.constants.data(), uint32_t(files.constants.size())}, error)) {
        return false;
    }
    Printer printer(files, movie);
    return printer.Run(text, error);
}

bool CheckCanonical(const MovieFiles& files, std::string& report) {
    std::string text;
    std::string why;
    if (!PrintSource(files, text, &why)) {
        report = "refused: " + why + "\n";
        return false;
    }
    Movie movie;
    Images again;
    if (!ParseSource(text, "<printed>", movie, &why) || !Write(movie, again, &why)) {
        report = "the printed source does not assemble: " + why + "\n";
        return false;
    }
    report.clear();
    if (again.vex != files.vex) {
        report += "the movie image differs from its reassembly (layout or item order)\n";
    }
    if (again.constants != files.constants) {
        report += "constant items are not numbered in the loader's walk order\n";
    }
    if (!files.geometry.empty() && again.geometry != files.geometry) {
        report += "the geometry differs from its reassembly\n";
    }
    if (again.textures != files.textures) {
        report += "the textures differ from their reassembly\n";
    }
    return report.empty();
}

bool ListItems(const MovieFiles& files, std::string& text, std::string* error) {
    std::string source;
    if (!PrintSource(files, source, error)) {
        return false;
    }
    Movie movie;
    Images again;
    if (!ParseSource(source, "<printed>", movie, error) || !Write(movie, again, error)) {
        return false;
    }
    const std::vector<uint8_t>& k = files.constants;
    const uint32_t count = JX::Endian::big_get(&k[kVexConstItemCount], 4);
    const uint32_t table = JX::Endian::big_get(&k[kVexConstItemTable], 4);
    text.clear();
    for (uint32_t item = 0; item < count; ++item) {
        size_t stream = 0;
        while (stream + 1 < again.streamFirstItems.size() &&
               uint32_t(again.streamFirstItems[stream + 1]) <= item) {
            ++stream;
        }
        const uint32_t type = JX::Endian::big_get(&k[table + item * 8], 4);
        const uint32_t value = JX::Endian::big_get(&k[table + item * 8 + 4], 4);
        std::string shown;
        if (type == 1 && value < k.size()) {
            std::string textValue;
            for (uint32_t i = value; i < k.size() && k[i] != 0; ++i) {
                textValue += char(k[i]);
            }
            shown = Quote(textValue.c_str());
        } else {
            shown = "type " + std::to_string(type) + " value " + Hex(value);
        }
        text +=
            "item " + std::to_string(item) + ": walk position " + std::to_string(stream) +
            " (stream at byte " +
            std::to_string(stream < again.streamOffsets.size() ? again.streamOffsets[stream] : 0) +
            ") " + shown + "\n";
    }
    return true;
}

}  // namespace vexmovie
