/*
 * Parses the text source of a movie into a Movie. ParseSource resets the result and hands it to a
 * Parser, which works in two passes: Expand flattens includes and macros into one list of lines,
 * then Run feeds them one at a time to Statement. A statement ending in "{" switches Run to
 * collecting raw lines until a lone "}", and the collected text goes to the string that statement
 * chose. The first failure ends the parse with a file and line, and shapes without bounds get
 * theirs last.
 */
#include "vex_movie_source.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace vexmovie {

namespace {

// A source line with the place it came from, kept through expansion so that an error in the second
// pass can still name the file and line.
struct Line {
    std::string text;
    std::string file;
    int number = 0;
};

// Splits a line into words and quoted texts. A text token keeps its opening quote but not the
// closing one, so "Play" yields a token of five characters, and Text can tell it from the bare
// word Play. A '#' starts a comment only where a token would start: a#b stays one word. `bad` is
// set when a quote is not closed on its line.
std::vector<std::string> Tokenize(const std::string& text, bool& bad) {
    std::vector<std::string> tokens;
    size_t i = 0;
    bad = false;
    while (i < text.size()) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '#') {
            break;
        }
        if (c == '"') {
            std::string token = "\"";
            ++i;
            bool closed = false;
            while (i < text.size()) {
                char ch = text[i++];
                if (ch == '"') {
                    closed = true;
                    break;
                }
                // A backslash takes the next character with it, so an escaped quote does not end
                // the text. Only n and t are translated; other characters stand for themselves.
                if (ch == '\\' && i < text.size()) {
                    const char e = text[i++];
                    ch = e == 'n' ? '\n' : e == 't' ? '\t' : e;
                }
                token += ch;
            }
            bad = bad || !closed;
            tokens.push_back(token);
            continue;
        }
        const size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
        }
        tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

std::string Trim(const std::string& s) {
    size_t a = 0;
    size_t b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) {
        ++a;
    }
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) {
        --b;
    }
    return s.substr(a, b - a);
}

// The opcodes whose runtime slot does nothing: a movie must not use them.
const std::set<std::string> kEmptyOpcodes = {"StringLessThan", "MBLength",      "CharToAscii",
                                             "MBSubString",    "MBCharToAscii", "MBAsciiToChar",
                                             "BitURShift"};

// Holds the state of one parse. Run calls Expand once for the whole source before the first
// Statement, so macros and includes are already gone when statements are read. The token readers
// below share mTokens and mAt: they consume from mAt and return false after Fail has stored the
// message, which lets callers chain them with &&.
class Parser {
public:
    Parser(Movie& movie, const IncludeReader& include) : mMovie(movie), mInclude(include) {}
    bool Run(const std::string& text, const std::string& fileName, std::string* error);

private:
    // Builds the message from mLine, so mLine has to name the offending line before a check runs.
    // Always returning false lets callers write `return Fail(...)`. A later call replaces the
    // earlier message.
    bool Fail(const std::string& why) {
        mError = mLine.file + ":" + std::to_string(mLine.number) + ": " + why;
        return false;
    }
    bool Expand(const std::string& text, const std::string& fileName, int depth);
    bool Statement();
    bool StreamCheck(const std::string& body, int firstLine);

    // Token readers over mTokens from mAt.
    bool More() const { return mAt < mTokens.size(); }
    // Tests for an optional keyword: it moves past the token on a match, and otherwise leaves mAt
    // alone and records no error, so several words can be tried in turn.
    bool Word(const char* word) {
        if (More() && mTokens[mAt] == word) {
            ++mAt;
            return true;
        }
        return false;
    }
    // Takes decimal, or hexadecimal after 0x. The base is chosen here and not left to the library,
    // so a leading zero does not mean octal: 010 is ten. The whole token must be used up, which is
    // why 12px fails.
    bool Int(int64_t& out) {
        if (!More()) {
            return Fail("a number is missing");
        }
        const std::string& t = mTokens[mAt++];
        const char* p = t.c_str();
        char* end = nullptr;
        const bool hex = t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
        // Hexadecimal goes through the unsigned conversion so that all 64 bits can be written, up
        // to 0xFFFFFFFFFFFFFFFF, which becomes -1 in the signed result.
        out = hex ? int64_t(std::strtoull(p, &end, 16)) : std::strtoll(p, &end, 10);
        if (end == p || *end != '\0') {
            return Fail("'" + t + "' is not a number");
        }
        return true;
    }
    template <class T>
    bool Number(T& out) {
        int64_t v = 0;
        if (!Int(v)) {
            return false;
        }
        // The cast keeps the low bits for a narrower field. For a 32-bit unsigned field,
        // 0xFFFFFFFF arrives whole and -1 gives the same value.
        out = T(v);
        return true;
    }
    // Uses from_chars, which ignores the locale, so the decimal separator is a point on any host.
    // It also refuses a leading plus sign.
    bool Float(float& out) {
        if (!More()) {
            return Fail("a number is missing");
        }
        const std::string& t = mTokens[mAt++];
        const auto result = std::from_chars(t.data(), t.data() + t.size(), out);
        if (result.ec != std::errc() || result.ptr != t.data() + t.size()) {
            return Fail("'" + t + "' is not a number");
        }
        return true;
    }
    // Relies on the opening quote Tokenize leaves in place and strips it here. An empty text is
    // the lone quote character, so it still counts as present and gives an empty string.
    bool Text(std::string& out) {
        if (!More() || mTokens[mAt].empty() || mTokens[mAt][0] != '"') {
            return Fail("a quoted text is missing");
        }
        out = mTokens[mAt++].substr(1);
        return true;
    }
    bool Matrix(VexMatrix& m) {
        return Float(m.a) && Float(m.b) && Float(m.c) && Float(m.d) && Float(m.tx) && Float(m.ty);
    }
    bool CXForm(VexCXForm& cx) {
        for (float& f : cx.multiplier) {
            if (!Float(f)) {
                return false;
            }
        }
        for (float& f : cx.term) {
            if (!Float(f)) {
                return false;
            }
        }
        return true;
    }
    bool Rect(VexRect& r) {
        return Float(r.left) && Float(r.top) && Float(r.right) && Float(r.bottom);
    }
    // Closes a statement of fixed length: it succeeds only when no tokens are left, so stray words
    // become errors. Statements that loop until More() is false do not need it.
    bool End() { return More() ? Fail("unexpected '" + mTokens[mAt] + "'") : true; }

    // The pointer goes into mMovie.characters and is valid only until that vector grows. It is
    // null while the main timeline is being filled.
    Character* Current() {
        return mCharacter >= 0 ? &mMovie.characters[size_t(mCharacter)] : nullptr;
    }
    // The main timeline's frames are those of character 0. Once a character statement has run,
    // mCharacter never returns to -1, so the main timeline's frames have to come before the first
    // character.
    std::vector<Frame>& Frames() {
        return mCharacter >= 0 ? mMovie.characters[size_t(mCharacter)].frames
                               : mMovie.characters[0].frames;
    }
    bool Shorthand(Character& shape, const std::string& kind);

    Movie& mMovie;
    const IncludeReader& mInclude;
    std::vector<Line> mLines;
    Line mLine;
    // The current statement's tokens, with the keyword at index 0; mAt is the next one to read.
    std::vector<std::string> mTokens;
    size_t mAt = 0;
    std::string mError;
    int mCharacter = -1;  // -1: the main timeline
    bool mHeader = false;
    struct Macro {
        std::vector<std::string> parameters;
        std::vector<Line> body;
    };
    std::map<std::string, Macro> mMacros;
    // Where the next stream goes.
    std::string* mStreamTarget = nullptr;
    std::string mStreamText;
    int mStreamLine = 0;
    bool mRawBlock = false;  // a texture recipe, not a stream
};

// Works through the text line by line and calls itself for an included file or a used macro,
// appending plain lines to mLines in reading order. Macros live in one table for the whole parse,
// so a macro defined in an included file can be used after the include, but not before it. Lines
// inside a stream pass through here too, so `use` works there as well.
bool Parser::Expand(const std::string& text, const std::string& fileName, int depth) {
    // The top-level source is depth 0, so sixteen nested levels are allowed. The limit ends a file
    // that includes itself or a macro that uses itself, and the error names the line that asked
    // for the level too many.
    if (depth > 16) {
        return Fail("includes or macros nested too deep");
    }
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        mLine = {raw, fileName, number};
        bool bad = false;
        const std::vector<std::string> tokens = Tokenize(raw, bad);
        if (!tokens.empty() && tokens[0] == "include" && mStreamTarget == nullptr) {
            if (tokens.size() != 2 || tokens[1].empty() || tokens[1][0] != '"') {
                return Fail("include takes one quoted file name");
            }
            std::string included;
            std::string resolved;
            if (!mInclude || !mInclude(tokens[1].substr(1), fileName, included, resolved)) {
                return Fail("cannot read include \"" + tokens[1].substr(1) + "\"");
            }
            if (!Expand(included, resolved, depth + 1)) {
                return false;
            }
            continue;
        }
        if (!tokens.empty() && tokens[0] == "macro") {
            if (tokens.size() < 2) {
                return Fail("macro needs a name");
            }
            Macro macro;
            macro.parameters.assign(tokens.begin() + 2, tokens.end());
            bool closed = false;
            // The body is stored unexpanded, so a `use` inside it is resolved when the macro is
            // used, not when it is defined. mLine stays on the macro line meanwhile, and a missing
            // endmacro is reported there.
            while (std::getline(in, raw)) {
                ++number;
                if (Trim(raw) == "endmacro") {
                    closed = true;
                    break;
                }
                macro.body.push_back({raw, fileName, number});
            }
            if (!closed) {
                return Fail("macro " + tokens[1] + " has no endmacro");
            }
            // Defining a name again replaces the earlier macro for the uses that follow.
            mMacros[tokens[1]] = macro;
            continue;
        }
        if (!tokens.empty() && tokens[0] == "use") {
            if (tokens.size() < 2 || mMacros.count(tokens[1]) == 0) {
                return Fail("use of an unknown macro");
            }
            const Macro& macro = mMacros[tokens[1]];
            if (tokens.size() - 2 != macro.parameters.size()) {
                return Fail("macro " + tokens[1] + " takes " +
                            std::to_string(macro.parameters.size()) + " arguments");
            }
            std::string body;
            for (const Line& line : macro.body) {
                std::string expanded = line.text;
                for (size_t p = 0; p < macro.parameters.size(); ++p) {
                    const std::string key = "$" + macro.parameters[p];
                    std::string value = tokens[2 + p];
                    // Tokenize dropped the closing quote, so a text argument gets it back before
                    // it is pasted into a line that will be tokenized again.
                    if (!value.empty() && value[0] == '"') {
                        value = "\"" + value.substr(1) + "\"";
                    }
                    // The search goes on after the inserted value. Starting again at the same spot
                    // would never end for an argument that contains its own key, such as $w passed
                    // for the parameter w.
                    for (size_t at = expanded.find(key); at != std::string::npos;
                         at = expanded.find(key, at + value.size())) {
                        expanded.replace(at, key.size(), value);
                    }
                }
                body += expanded + "\n";
            }
            // The expanded body is read like a file of its own, so errors inside it carry the
            // macro's name and count lines from the start of the body. The text before the added
            // suffix is still the file's path, from which an include in the body can be resolved.
            if (!Expand(body, fileName + " (macro " + tokens[1] + ")", depth + 1)) {
                return false;
            }
            continue;
        }
        mLines.push_back(mLine);
    }
    return true;
}

// Checks the text of a code stream before it is accepted. tryEnds is a stack of the end labels of
// the Try blocks open at the current line; a Return met while it is not empty is refused. Operands
// are not checked here.
bool Parser::StreamCheck(const std::string& body, int firstLine) {
    std::istringstream in(body);
    std::string raw;
    std::vector<std::string> tryEnds;
    int number = firstLine;
    while (std::getline(in, raw)) {
        // firstLine is the line of the statement that opened the stream, so adding one before use
        // makes the first body line firstLine + 1.
        ++number;
        bool bad = false;
        const std::vector<std::string> tokens = Tokenize(raw, bad);
        if (tokens.empty()) {
            continue;
        }
        const std::string& word = tokens[0];
        if (word.back() == ':') {
            const std::string label = word.substr(0, word.size() - 1);
            // Nested Try blocks may end at the same label, so one label can close several of them.
            while (!tryEnds.empty() && tryEnds.back() == label) {
                tryEnds.pop_back();
            }
            continue;
        }
        mLine.number = number;
        if (kEmptyOpcodes.count(word) != 0) {
            return Fail(word + " does nothing at run time and is not allowed");
        }
        if (word == "Try" && tokens.size() >= 6) {
            // The fifth operand is taken as the label at which the block ends. A Try with fewer
            // operands opens no block.
            tryEnds.push_back(tokens[5]);
        }
        if (word == "Return" && !tryEnds.empty()) {
            return Fail("Return inside a Try block");
        }
    }
    return true;
}

// Turns a rect, roundrect or polygon into one triangle strip of the latest fill. The two rounded
// and free forms first build an outline of (x, y) points going round the shape, then reorder it as
// a strip at the end.
bool Parser::Shorthand(Character& shape, const std::string& kind) {
    if (shape.geometry.empty()) {
        return Fail(kind + " needs a fill before it");
    }
    std::vector<float> outline;
    if (kind == "rect" || kind == "roundrect") {
        VexRect r;
        float radius = 0.0f;
        if (!Rect(r) || (kind == "roundrect" && !Float(radius))) {
            return false;
        }
        // A rectangle without rounding needs no outline: top left, top right, bottom left, bottom
        // right is already a strip of two triangles. A roundrect whose radius is zero or negative
        // ends up here too.
        if (kind == "rect" || radius <= 0.0f) {
            shape.geometry.back().strips.push_back(
                {r.left, r.top, r.right, r.top, r.left, r.bottom, r.right, r.bottom});
            return End();
        }
        // Four quarter arcs of 4 segments, clockwise from the top left.
        const float cx[4] = {r.left + radius, r.right - radius, r.right - radius, r.left + radius};
        const float cy[4] = {r.top + radius, r.top + radius, r.bottom - radius, r.bottom - radius};
        for (int corner = 0; corner < 4; ++corner) {
            for (int step = 0; step <= 4; ++step) {
                // Corner 0 sweeps from pi to 3 pi / 2, and each later corner starts where the one
                // before stopped. With left 0, top 0, right 100 and radius 10, corner 0 runs from
                // (0, 10) to (10, 0) and corner 1 begins at (90, 0). Five points a corner make an
                // outline of 20.
                const double angle =
                    (double(corner) + 2.0 + double(step) / 4.0) * 1.5707963267948966;
                outline.push_back(cx[corner] + radius * float(std::cos(angle)));
                outline.push_back(cy[corner] + radius * float(std::sin(angle)));
            }
        }
    } else {
        float v = 0.0f;
        while (More()) {
            if (!Float(v)) {
                return false;
            }
            outline.push_back(v);
        }
        if (outline.size() < 6 || outline.size() % 2 != 0) {
            return Fail("a polygon needs at least three (x, y) points");
        }
    }
    // A convex outline as one strip: first, second, last, third, ...
    const size_t n = outline.size() / 2;
    std::vector<float> strip;
    size_t lo = 0;
    size_t hi = n - 1;
    bool fromLow = true;
    // Takes points alternately from the two ends of the outline, so six points are emitted in the
    // order 0, 5, 1, 4, 2, 3. Neighbouring triangles then share an edge across the shape, which
    // fills it without overlap only if the outline is convex.
    while (lo <= hi && hi < n) {
        const size_t i = fromLow ? lo++ : hi--;
        strip.push_back(outline[2 * i]);
        strip.push_back(outline[2 * i + 1]);
        fromLow = !fromLow;
    }
    shape.geometry.back().strips.push_back(strip);
    return End();
}

// Handles one line outside a stream. The tests run from general to specific: the movie line, then
// statements allowed anywhere, then frame controls, then statements that depend on the current
// character's kind. A word that fits none of them is an error.
bool Parser::Statement() {
    const std::string& word = mTokens[0];
    mAt = 1;
    if (word == "movie") {
        int64_t count = 1;
        while (More()) {
            if (Word("version")) {
                if (!Number(mMovie.version)) {
                    return false;
                }
            } else if (Word("period")) {
                if (!Number(mMovie.framePeriod)) {
                    return false;
                }
            } else if (Word("stage")) {
                if (!Float(mMovie.stageWidth) || !Float(mMovie.stageHeight)) {
                    return false;
                }
            } else if (Word("characters")) {
                if (!Int(count) || count < 1 || count > 65536) {
                    return Fail("a character count from 1 to 65536");
                }
            } else {
                return Fail("unknown movie field '" + mTokens[mAt] + "'");
            }
        }
        // The count includes character 0, the main timeline, so `characters 12` makes room for
        // indices 0 to 11. It is only a starting size, since a character with a higher number
        // grows the list.
        mMovie.characters.assign(size_t(count), Character());
        mMovie.characters[0].kind = kVexCharacterMovie;
        mHeader = true;
        return true;
    }
    if (!mHeader) {
        return Fail("the source starts with a movie line");
    }
    Character* c = Current();
    if (word == "character") {
        int64_t index = 0;
        if (!Int(index) || index < 1) {
            return Fail("characters are numbered from 1");
        }
        // Numbers may skip ahead but not repeat or go back. Skipped indices keep a
        // default-constructed Character.
        if (index <= mCharacter) {
            return Fail("characters must come in increasing order");
        }
        if (size_t(index) >= mMovie.characters.size()) {
            mMovie.characters.resize(size_t(index) + 1);
        }
        mCharacter = int(index);
        // The resize may have moved the characters, so the pointer taken at the top of the method
        // is fetched again.
        c = Current();
        if (!More()) {
            return Fail("a character kind is missing");
        }
        const std::string kind = mTokens[mAt++];
        static const std::map<std::string, uint32_t> kinds = {
            {"shape", kVexCharacterShape},
            {"edittext", kVexCharacterEditText},
            {"font", kVexCharacterFont},
            {"button", kVexCharacterButton},
            {"sprite", kVexCharacterSprite},
            {"sound", kVexCharacterSound},
            {"image", kVexCharacterImage},
            {"morph", kVexCharacterMorph},
            {"statictext", kVexCharacterStaticText}};
        auto it = kinds.find(kind);
        if (it == kinds.end()) {
            return Fail("unknown character kind '" + kind + "'");
        }
        c->kind = it->second;
        if (c->kind == kVexCharacterFont && !Text(c->name)) {
            return false;
        }
        // Fields may come in any order and are not matched against the kind. Since the loop runs
        // until the tokens are gone, an unknown word is the only way for something to be left
        // over.
        while (More()) {
            if (Word("bounds")) {
                if (!Rect(c->bounds)) {
                    return false;
                }
            } else if (Word("font")) {
                if (!Number(c->fontIndex)) {
                    return false;
                }
            } else if (Word("align")) {
                if (!Number(c->alignment)) {
                    return false;
                }
            } else if (Word("colour")) {
                if (!Number(c->textColour)) {
                    return false;
                }
            } else if (Word("size")) {
                if (!Float(c->fontSize)) {
                    return false;
                }
            } else if (Word("multiline")) {
                if (!Number(c->multiline)) {
                    return false;
                }
            } else if (Word("wordwrap")) {
                if (!Number(c->wordWrap)) {
                    return false;
                }
            } else if (Word("start")) {
                if (!Number(c->startShape)) {
                    return false;
                }
            } else if (Word("end")) {
                if (!Number(c->endShape)) {
                    return false;
                }
            } else if (Word("matrix")) {
                if (!Matrix(c->matrix)) {
                    return false;
                }
            } else {
                return Fail("unknown field '" + mTokens[mAt] + "' of a " + kind);
            }
        }
        return true;
    }
    if (word == "frame") {
        if (c != nullptr && c->kind != kVexCharacterSprite) {
            return Fail("only the movie and sprites have frames");
        }
        Frames().emplace_back();
        return End();
    }
    if (word == "textures") {
        if (!Word("{") || !End()) {
            return Fail("textures {");
        }
        // The lines up to "}" are kept as text for the movie's texture recipe. mRawBlock makes Run
        // skip StreamCheck for them, because they are not opcodes.
        mStreamTarget = &mMovie.textureRecipe;
        mRawBlock = true;
        return true;
    }
    if (word == "texturedata") {
        while (More()) {
            const std::string& hex = mTokens[mAt++];
            if (hex.size() % 2 != 0) {
                return Fail("texturedata holds pairs of hexadecimal digits");
            }
            // Each pair of digits is one byte, appended to what is already there, so 00ff10 adds
            // three bytes and the data may be spread over several words and lines.
            for (size_t i = 0; i < hex.size(); i += 2) {
                char* end = nullptr;
                const std::string pair = hex.substr(i, 2);
                const unsigned long byte = std::strtoul(pair.c_str(), &end, 16);
                if (end != pair.c_str() + 2) {
                    return Fail("'" + pair + "' is not a hexadecimal byte");
                }
                mMovie.textureBytes.push_back(uint8_t(byte));
            }
        }
        return true;
    }
    if (word == "import" || word == "export") {
        std::string a;
        std::string b;
        int32_t index = 0;
        if (word == "import") {
            if (!Text(a) || !Text(b) || !Number(index) || !End()) {
                return false;
            }
            mMovie.imports.push_back({a, b, index});
        } else {
            if (!Text(a) || !Number(index) || !End()) {
                return false;
            }
            mMovie.exports.push_back({a, index});
        }
        return true;
    }
    // Frame controls.
    static const std::map<std::string, uint32_t> controls = {
        {"action", kVexControlAction},
        {"label", kVexControlFrameLabel},
        {"place", kVexControlPlaceObject},
        {"remove", kVexControlRemoveObject},
        {"background", kVexControlBackgroundColour},
        {"sound", kVexControlStartSound},
        {"none", kVexControlNone},
        {"init", kVexControlInitAction}};
    auto control = controls.find(word);
    // These words are controls only on the main timeline or in a sprite. For other kinds they fall
    // through to the switch on the kind below.
    if (control != controls.end() && (c == nullptr || c->kind == kVexCharacterSprite)) {
        if (Frames().empty()) {
            return Fail(word + " outside a frame");
        }
        Control& k = Frames().back().controls.emplace_back();
        k.type = control->second;
        switch (k.type) {
            case kVexControlAction:
                // The control has just been added to the last frame, and its stream stays empty
                // until Run meets the closing "}". init does the same after reading its number.
                mStreamTarget = &k.stream;
                return Word("{") ? End() : Fail("action needs a stream: action {");
            case kVexControlInitAction:
                if (!Number(k.value)) {
                    return false;
                }
                mStreamTarget = &k.stream;
                return Word("{") ? End() : Fail("init needs a stream");
            case kVexControlFrameLabel:
                return Text(k.label) && End();
            case kVexControlRemoveObject:
            case kVexControlBackgroundColour:
            case kVexControlStartSound:
                return Number(k.value) && End();
            case kVexControlPlaceObject: {
                Place& p = k.place;
                // Place fields are optional and come in any order. The flags are stored as
                // written: naming a matrix or a ratio does not change them. cxform takes two
                // integers here, while button records and text runs spell it out as the numbers
                // CXForm reads.
                while (More()) {
                    bool ok = true;
                    if (Word("depth")) {
                        ok = Number(p.depth);
                    } else if (Word("character")) {
                        ok = Number(p.character);
                    } else if (Word("flags")) {
                        ok = Number(p.flags);
                    } else if (Word("matrix")) {
                        ok = Matrix(p.matrix);
                    } else if (Word("cxform")) {
                        ok = Number(p.cxMultipliers) && Number(p.cxTerms);
                    } else if (Word("ratio")) {
                        ok = Float(p.ratio);
                    } else if (Word("clipdepth")) {
                        ok = Number(p.clipDepth);
                    } else if (Word("name")) {
                        ok = Text(p.name);
                    } else {
                        return Fail("unknown place field '" + mTokens[mAt] + "'");
                    }
                    if (!ok) {
                        return false;
                    }
                }
                return true;
            }
            default:
                return End();
        }
    }
    if (word == "clipaction") {
        if (Frames().empty() || Frames().back().controls.empty() ||
            Frames().back().controls.back().type != kVexControlPlaceObject) {
            return Fail("clipaction follows a place");
        }
        // Attached to the place that is the last control of the current frame. It adds no control
        // of its own, so several clipaction blocks can follow the same place.
        ClipAction& a = Frames().back().controls.back().place.clipActions.emplace_back();
        if (!Word("events") || !Number(a.events) || !Word("key") || !Number(a.keyCode) ||
            !Word("{")) {
            return Fail("clipaction events N key N {");
        }
        mStreamTarget = &a.stream;
        return End();
    }
    if (c == nullptr) {
        return Fail("unknown statement '" + word + "'");
    }
    switch (c->kind) {
        case kVexCharacterShape:
            if (word == "fill") {
                // Opens a new geometry element; the strip, rect, roundrect and polygon lines that
                // follow add to it until the next fill.
                GeometryElement& e = c->geometry.emplace_back();
                if (Word("solid")) {
                    e.kind = 1;
                    return Number(e.colour) && End();
                }
                if (Word("bitmap")) {
                    e.kind = 4;
                    return Number(e.colour) && Word("texture") && Number(e.textureId) &&
                           Word("matrix") && Matrix(e.textureMatrix) && End();
                }
                return Fail("fill solid COLOUR or fill bitmap COLOUR texture N matrix ...");
            }
            if (word == "strip") {
                if (c->geometry.empty()) {
                    return Fail("strip needs a fill before it");
                }
                std::vector<float> strip;
                float v = 0.0f;
                while (More()) {
                    if (!Float(v)) {
                        return false;
                    }
                    strip.push_back(v);
                }
                if (strip.size() % 2 != 0) {
                    return Fail("a strip holds (x, y) pairs");
                }
                c->geometry.back().strips.push_back(strip);
                return true;
            }
            if (word == "rect" || word == "roundrect" || word == "polygon") {
                return Shorthand(*c, word);
            }
            break;
        case kVexCharacterEditText:
            if (word == "text") {
                // The flag separates a field whose text is empty from one that was given no text
                // line.
                c->hasInitialText = true;
                return Text(c->initialText) && End();
            }
            if (word == "variable") {
                return Text(c->variable) && End();
            }
            break;
        case kVexCharacterFont:
            if (word == "glyphs") {
                int32_t g = 0;
                while (More()) {
                    if (!Number(g)) {
                        return false;
                    }
                    c->glyphs.push_back(g);
                }
                return true;
            }
            break;
        case kVexCharacterButton:
            if (word == "vertices") {
                float v = 0.0f;
                while (More()) {
                    if (!Float(v)) {
                        return false;
                    }
                    c->hitVertices.push_back(v);
                }
                return true;
            }
            if (word == "triangles") {
                int16_t t = 0;
                while (More()) {
                    if (!Number(t)) {
                        return false;
                    }
                    c->hitTriangles.push_back(t);
                }
                return true;
            }
            if (word == "sounds") {
                c->hasSounds = true;
                return Number(c->sounds[0]) && Number(c->sounds[1]) && Number(c->sounds[2]) &&
                       Number(c->sounds[3]) && End();
            }
            if (word == "record") {
                ButtonRecord& r = c->records.emplace_back();
                return Word("states") && Number(r.states) && Word("character") &&
                       Number(r.character) && Word("matrix") && Matrix(r.matrix) &&
                       Word("cxform") && CXForm(r.cxform) && End();
            }
            if (word == "condition") {
                ButtonCondition& k = c->conditions.emplace_back();
                if (!Number(k.conditions) || !Word("{")) {
                    return Fail("condition N {");
                }
                mStreamTarget = &k.stream;
                return End();
            }
            break;
        case kVexCharacterStaticText:
            if (word == "run") {
                TextRecord& r = c->textRecords.emplace_back();
                // When any part does not read, this message replaces the reader's own, so the
                // error shows the whole expected form.
                if (!Word("font") || !Number(r.font) || !Word("x") || !Float(r.x) || !Word("y") ||
                    !Float(r.y) || !Word("height") || !Float(r.height) || !Word("cxform") ||
                    !CXForm(r.cxform) || !Word("glyphs")) {
                    return Fail("run font F x X y Y height H cxform ... glyphs G:A ...");
                }
                while (More()) {
                    const std::string& t = mTokens[mAt++];
                    const size_t colon = t.find(':');
                    if (colon == std::string::npos) {
                        return Fail("a glyph is GLYPH:ADVANCE");
                    }
                    // Splits at the first colon: 12:340 becomes glyph 12 with advance 340.
                    r.glyphs.emplace_back(int16_t(std::atoi(t.substr(0, colon).c_str())),
                                          int16_t(std::atoi(t.substr(colon + 1).c_str())));
                }
                return true;
            }
            break;
        default:
            break;
    }
    return Fail("unknown statement '" + word + "'");
}

// Drives both passes. Setting `ok` to false ends the loop and skips the later checks, so the
// message of the first failure is the one reported.
bool Parser::Run(const std::string& text, const std::string& fileName, std::string* error) {
    bool ok = Expand(text, fileName, 0);
    for (size_t i = 0; ok && i < mLines.size(); ++i) {
        mLine = mLines[i];
        // Inside a stream, lines are neither tokenized nor run as statements; they are trimmed and
        // gathered. A line holding nothing but "}" always ends the stream, so it cannot appear as
        // content.
        if (mStreamTarget != nullptr) {
            const std::string trimmed = Trim(mLine.text);
            if (trimmed == "}") {
                ok = mRawBlock || StreamCheck(mStreamText, mStreamLine);
                mRawBlock = false;
                *mStreamTarget = mStreamText;
                mStreamTarget = nullptr;
                mStreamText.clear();
            } else {
                mStreamText += trimmed + "\n";
            }
            continue;
        }
        bool bad = false;
        mTokens = Tokenize(mLine.text, bad);
        if (bad) {
            ok = Fail("unterminated text");
        } else if (!mTokens.empty()) {
            // Remembered before the statement runs, because that statement may open a stream, and
            // StreamCheck counts its lines from here.
            mStreamLine = mLine.number;
            ok = Statement();
        }
    }
    if (ok && mStreamTarget != nullptr) {
        ok = Fail("a stream is not closed with }");
    }
    if (ok && !mHeader) {
        ok = Fail("no movie line");
    }
    // Shapes without explicit bounds take the box of their strips.
    for (size_t i = 0; ok && i < mMovie.characters.size(); ++i) {
        Character& c = mMovie.characters[i];
        // Bounds equal to a default VexRect count as not given, even if the source wrote them out.
        if (c.kind != kVexCharacterShape || !(c.bounds == VexRect())) {
            continue;
        }
        VexRect box = VexRect::Empty();
        for (const GeometryElement& e : c.geometry) {
            for (const auto& strip : e.strips) {
                // Coordinates are stored as x, y, x, y, ..., so p steps by two. A strip of (0, 0),
                // (100, 0), (0, 50), (100, 50) gives left 0, right 100, top 0 and bottom 50.
                for (size_t p = 0; p + 1 < strip.size(); p += 2) {
                    box.left = std::min(box.left, strip[p]);
                    box.right = std::max(box.right, strip[p]);
                    box.top = std::min(box.top, strip[p + 1]);
                    box.bottom = std::max(box.bottom, strip[p + 1]);
                }
            }
        }
        // Only a box with left no greater than right is taken over; otherwise the shape keeps its
        // default bounds.
        if (box.left <= box.right) {
            c.bounds = box;
        }
    }
    if (!ok && error != nullptr) {
        *error = mError;
    }
    return ok;
}

}  // namespace

// Clears the movie first, so nothing of an earlier parse survives. After a failure it holds
// whatever was read up to the bad line.
bool ParseSource(const std::string& text, const std::string& fileName, Movie& movie,
                 std::string* error, const IncludeReader& include) {
    movie = Movie();
    const size_t slash = fileName.find_last_of('/');
    // Takes the directory part of the source's name: ui/menu.txt gives ui, and a name without a
    // slash gives the current directory.
    movie.textureFolder = slash == std::string::npos ? "." : fileName.substr(0, slash);
    Parser parser(movie, include);
    return parser.Run(text, fileName, error);
}

// Returns a reader that looks beside the including file first and then in the given directories,
// in order; the first path that opens wins. The list is captured by value, so the reader can
// outlive the caller's vector.
IncludeReader HostIncludeReader(const std::vector<std::string>& directories) {
    return [directories](const std::string& name, const std::string& from, std::string& text,
                         std::string& resolved) {
        std::vector<std::string> candidates;
        const size_t slash = from.find_last_of('/');
        candidates.push_back(slash == std::string::npos ? name : from.substr(0, slash + 1) + name);
        for (const std::string& directory : directories) {
            candidates.push_back(directory + "/" + name);
        }
        for (const std::string& path : candidates) {
            std::ifstream in(path, std::ios::binary);
            if (in) {
                std::ostringstream buffer;
                buffer << in.rdbuf();
                text = buffer.str();
                // Expand passes this path on as the file name of the included text, so that file's
                // own includes are looked up beside it and its errors name it.
                resolved = path;
                return true;
            }
        }
        return false;
    };
}

}  // namespace vexmovie
