/*
 * Turns the text of a bank source into a bank image. A Reader takes the text line by line, keeps
 * the schema codes, the sample names and the class being built, and appends samples, tables and
 * finished classes to a tRawBank. WriteBank then lays out the bytes and CheckBank tests them
 * before the caller gets them. Names resolve only to what earlier lines defined: codes before the
 * class or binding that uses them, samples before the player, modules before their copies. The
 * first failing line ends the reading.
 */
#include "oplx_source.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "audio/legacy/oplx_bank_check.h"
#include "audio/legacy/oplx_bank_format.h"
#include "csi_writer.h"
#include "dsp_adpcm_encoder.h"
#include "registry_source.h"
#include "sample_synth.h"
#include "sample_writer.h"
#include "xas_encoder.h"

namespace oplxasm {
namespace {

using namespace oplx;

// A named field of an operation's state: its offset and its type (i int32,
// b u8, c s8, h u16, s s16, f float).
struct Field {
    const char* name;
    uint16_t offset;
    char type;
};

// A list field: elements from `offset`, their count in `countField`.
struct List {
    const char* name;
    uint16_t offset;
    char type;
    // Holds the number of elements, not of values: an envelope with two duration:target pairs
    // stores 2 here, although four floats are written.
    uint16_t countOffset;
    char countType;
    // Bytes of one whole element, which may hold several values: an envelope segment is two 4-byte
    // floats, so its stride is 8. Reader::Module compares the bytes it wrote with this.
    uint8_t stride;
};

// Describes how one operation's state is laid out and which keys a source may give it. The player,
// the weighted choice and the table also take keys that are not listed here, because those fill
// tables or repeated records; Reader::Module handles them by opcode.
struct Operation {
    const char* name;
    uint8_t opcode;
    std::vector<Field> fields;
    std::vector<List> lists;
    uint16_t bytes;  // the fixed part
    // Words after the state that its indirect field (at `indirectOffset`)
    // points at: the envelope's gate, a shuffle's trigger, a delay line's
    // value and delay, a state generator's triggers (one per value).
    std::vector<const char*> trailing = {};
    // Stays -1 where trailing is empty, and is only read where it is not. It is counted from the
    // start of the module's state.
    int16_t indirectOffset = -1;
    char binding = 0;  // v variable, f function, c class
};

// Built on the first call and then kept for the life of the program, so the pointers that
// FindOperation hands out, and that tModuleInfo stores, stay valid. The offsets go into the
// instance template as they stand, so a row has to agree with the state layout of its opcode. As
// an example, the envelope's segments start at byte 24, their count is the byte at 16, and the u16
// at 0 gets the offset of its gate word.
const std::vector<Operation>& Operations() {
    static const std::vector<Operation> table = {
        {"class_destructor", kOpClassDestructor, {{"fired", 16, 'i'}}, {}, 20},
        {"class_data", kOpClassData, {}, {{"member", 20, 'i', 16, 'b', 4}}, 20},
        {"global_variable", kOpGlobalVariable, {{"value", 24, 'i'}}, {}, 28, {}, -1, 'v'},
        {"create", kOpCreate, {{"trigger", 0, 'i'}}, {}, 4},
        {"destroy", kOpDestroy, {{"trigger", 12, 'i'}}, {}, 16},
        {"call_function",
         kOpCallFunction,
         {{"trigger", 12, 'i'}},
         {{"arg", 16, 'i', 9, 'b', 4}},
         16,
         {},
         -1,
         'f'},
        {"counter",
         kOpCounter,
         {{"min", 0, 'i'},
          {"max", 4, 'i'},
          {"value", 8, 'i'},
          {"step", 12, 'c'},
          {"trigger", 16, 'i'},
          {"override", 20, 'i'}},
         {},
         24},
        {"random",
         kOpRandom,
         {{"min", 0, 'i'}, {"range", 4, 'i'}, {"value", 8, 'i'}, {"trigger", 12, 'i'}},
         {},
         16},
        {"shuffle",
         kOpRandomShuffle,
         {{"width", 2, 'b'},
          {"guard", 3, 'c'},
          {"base", 4, 'i'},
          {"position", 8, 'h'},
          {"output", 12, 'i'}},
         {{"element", 16, 'b', 10, 'h', 1}},
         16,
         {"trigger"},
         0},
        {"weighted",
         kOpRandomWeighted,
         {{"base", 4, 'i'}, {"output", 12, 'i'}, {"trigger", 16, 'i'}},
         {},
         20},
        {"range_trigger",
         kOpRangeTrigger,
         {{"on_min", 0, 'i'},
          {"on_max", 4, 'i'},
          {"off_min", 8, 'i'},
          {"off_max", 12, 'i'},
          {"armed", 16, 'c'},
          {"pulse", 17, 'c'},
          {"input", 20, 'i'}},
         {},
         24},
        {"delay_trigger",
         kOpDelayTrigger,
         {{"elapsed", 0, 'f'}, {"output", 4, 'b'}, {"trigger", 8, 'i'}, {"delay", 12, 'i'}},
         {},
         16},
        {"state_generator",
         kOpStateGenerator,
         {{"output", 4, 'i'}},
         {{"value", 8, 'i', 2, 'b', 4}},
         8,
         {"trigger"},
         0},
        {"merge", kOpMerge, {}, {{"in", 4, 'i', 0, 'b', 4}}, 4},
        {"envelope",
         kOpEnvelope,
         {{"value", 12, 'f'}, {"release", 18, 's'}, {"start", 20, 'f'}},
         {{"segment", 24, 'f', 16, 'b', 8}},
         24,
         {"gate"},
         0},
        {"table", kOpTable, {{"last", 4, 'i'}, {"output", 8, 'i'}, {"input", 12, 'i'}}, {}, 16},
        {"delay_line",
         kOpDelayLine,
         {{"last", 8, 'i'}},
         {{"slot", 12, 'i', 2, 'h', 4}},
         12,
         {"value", "delay"},
         0},
        {"mux", kOpMultiplexer, {{"selector", 4, 'i'}}, {{"in", 8, 'i', 0, 'b', 4}}, 8},
        {"demux",
         kOpDemultiplexer,
         {{"selector", 4, 'i'}, {"value", 8, 'i'}},
         {{"out", 12, 'i', 0, 'b', 4}},
         12},
        {"min", kOpMin, {}, {{"in", 4, 'i', 0, 'b', 4}}, 4},
        {"max", kOpMax, {}, {{"in", 4, 'i', 0, 'b', 4}}, 4},
        {"scale", kOpScale, {{"factor", 4, 'f'}}, {{"in", 8, 'i', 0, 'b', 4}}, 8},
        {"add", kOpAdd, {}, {{"in", 4, 'i', 0, 'b', 4}}, 4},
        {"subtract", kOpSubtract, {{"a", 0, 'i'}, {"b", 4, 'i'}}, {}, 8},
        {"multiply", kOpMultiply, {{"a", 0, 'i'}, {"b", 4, 'i'}}, {}, 8},
        {"divide", kOpDivide, {{"a", 0, 'i'}, {"b", 4, 'i'}}, {}, 8},
        {"modulo", kOpModulo, {{"a", 0, 'i'}, {"b", 4, 'i'}}, {}, 8},
        {"player",
         kOpPlayer,
         {{"state", 12, 'c'}, {"selection", 20, 'i'}, {"play", 24, 'i'}},
         {},
         28},
        {"oscillator",
         kOpOscillator,
         {{"waveform", 0, 'b'}, {"phase", 4, 'f'}, {"period", 8, 'i'}, {"amplitude", 12, 'i'}},
         {},
         16},
        {"ramp",
         kOpRamp,
         {{"current", 0, 'f'}, {"time", 16, 'i'}, {"rate", 20, 'i'}, {"target", 24, 'i'}},
         {},
         28},
        {"add_max", kOpAddMax, {{"limit", 4, 'i'}}, {{"in", 8, 'i', 0, 'b', 4}}, 8},
        {"subtract_min", kOpSubtractMin, {{"limit", 0, 'i'}, {"a", 4, 'i'}, {"b", 8, 'i'}}, {}, 12},
        {"multiply_max", kOpMultiplyMax, {{"limit", 0, 'i'}, {"a", 4, 'i'}, {"b", 8, 'i'}}, {}, 12},
        {"min2", kOpMin2, {{"a", 0, 'i'}, {"b", 4, 'i'}}, {}, 8},
        {"max2", kOpMax2, {{"a", 0, 'i'}, {"b", 4, 'i'}}, {}, 8},
        {"scale2", kOpScale2, {{"factor", 0, 'f'}, {"a", 4, 'i'}, {"b", 8, 'i'}}, {}, 12},
        {"add2", kOpAdd2, {{"a", 0, 'i'}, {"b", 4, 'i'}}, {}, 8},
        {"function",
         kOpFunction,
         {{"called", 25, 'b'}},
         {{"arg", 28, 'i', 24, 'b', 4}},
         28,
         {},
         -1,
         'f'},
        {"control_class",
         kOpControlClass,
         {{"create", 16, 'i'}, {"release", 20, 'i'}},
         {{"member", 24, 'i', 13, 'b', 4}},
         24,
         {},
         -1,
         'c'},
        {"set_global",
         kOpSetGlobalVariable,
         {{"min", 8, 'i'}, {"max", 12, 'i'}, {"last", 16, 'i'}, {"input", 20, 'i'}},
         {},
         24,
         {},
         -1,
         'v'},
    };
    return table;
}

// Matches the whole name, with case, and gives nullptr for an unknown one; Reader::Module turns
// that into an error on the line.
const Operation* FindOperation(const std::string& name) {
    for (const Operation& operation : Operations()) {
        if (name == operation.name) {
            return &operation;
        }
    }
    return nullptr;
}

// The letters i and f both fall to the default of 4 bytes. Store picks its width from the same
// letters, so a new type letter has to be added to both, or list elements would be spaced wrongly.
uint32_t TypeBytes(char type) {
    switch (type) {
        case 'b':
        case 'c':
            return 1;
        case 'h':
        case 's':
            return 2;
        default:
            return 4;
    }
}

// Numbers arrive as double, which holds every 32-bit integer exactly. They pass through int64_t
// first because converting a negative double straight to an unsigned type is undefined; this way
// -1 becomes 0xFFFFFFFF. A fraction is dropped towards zero for the integer types, so 2.9 is
// stored as 2. Signed and unsigned letters of one width share a case, since the stored bits are
// the same.
void Store(std::vector<uint8_t>& bytes, uint32_t at, char type, double value) {
    switch (type) {
        case 'f':
            PutF32(bytes, at, static_cast<float>(value));
            break;
        case 'b':
        case 'c':
            PutU8(bytes, at, static_cast<uint32_t>(static_cast<int64_t>(value)));
            break;
        case 'h':
        case 's':
            PutU16(bytes, at, static_cast<uint32_t>(static_cast<int64_t>(value)));
            break;
        default:
            PutU32(bytes, at, static_cast<uint32_t>(static_cast<int64_t>(value)));
            break;
    }
}

// The position in this list is the selector number, so the order matters: "pitch" is 0 and
// "effect" is 5.
constexpr const char* kInputNames[] = {"pitch",  "input1",  "volume",   "azimuth", "input4",
                                       "effect", "lowpass", "highpass", "dry"};

// Tries the names first, then a plain number from 0 to 136. Base 0 lets strtol read 0x10 as 16 and
// 010 as 8. The whole text has to be used up, so "5x" gives -1, as do 137 and an empty text.
int InputSelector(const std::string& name) {
    for (int i = 0; i < 9; ++i) {
        if (name == kInputNames[i]) {
            return i;
        }
    }
    char* end = nullptr;
    const long value = std::strtol(name.c_str(), &end, 0);
    return end != name.c_str() && *end == '\0' && value >= 0 && value <= 136
               ? static_cast<int>(value)
               : -1;
}

// Accepts "min" and "max" for the ends of the int range, hexadecimal integers, and whatever strtod
// reads as a finite number. Hex goes through strtoll so that a bit pattern such as 0xFFFFFFFF
// comes out as 4294967295, which Store then writes as those same 32 bits. Empty text and trailing
// characters fail. The output may be overwritten even on failure, so callers must look at the
// return value first.
bool ParseNumber(const std::string& text, double& value) {
    if (text == "min") {
        value = INT_MIN;
        return true;
    }
    if (text == "max") {
        value = INT_MAX;
        return true;
    }
    char* end = nullptr;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        value = static_cast<double>(std::strtoll(text.c_str(), &end, 16));
    } else {
        value = std::strtod(text.c_str(), &end);
    }
    return end != text.c_str() && *end == '\0' && std::isfinite(value);
}

// An empty text gives no parts, and a separator at the very end adds none: "1,2," gives two parts.
// An empty part in the middle is kept, so "1,,2" gives three, and the middle one then fails in
// ParseNumber.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator)) {
        parts.push_back(part);
    }
    return parts;
}

// What later copy lines need to know about a module already handed to the class builder: where its
// fields lie once lists, inputs and trailing words have been added to the fixed part.
struct tModuleInfo {
    const Operation* operation;
    int index;  // in the class builder
    // The full size of the state, extras included. FieldOffset counts back from it to find the two
    // position words of a player.
    uint32_t bytes;
    std::map<std::string, uint32_t> inputs;  // player: selector name -> value offset
    bool positions = false;
    uint32_t trailingFirst = 0;
    uint32_t trailingCount = 0;
};

// Reads one source into the bank it was given, which must outlive it because only a reference is
// kept. Line is called for each line in order and Finish once after the last. When either returns
// false, error says why and the bank may be partly filled, so reading should stop there.
class Reader {
public:
    Reader(tRawBank& bank, std::string folder) : mBank(bank), mFolder(std::move(folder)) {}
    bool Line(int number, const std::string& text);
    bool Finish();
    tSourceError error;

private:
    // Returns false so that a caller can report and leave in one statement. The line number is
    // that of the last text passed to Line.
    bool Fail(const std::string& reason) {
        error.line = mLine;
        error.reason = reason;
        return false;
    }
    bool Schema(const std::vector<std::string>& words);
    bool Interface(const std::vector<std::string>& words);
    // The schema's entry code of a name, -1 when the schema has none.
    int32_t Code(char kind, const std::string& name) const {
        // The kind letter in front keeps a function and a class of the same name apart, as "fdoor"
        // and "cdoor". Callers take any negative result as missing, so usable codes start at 0.
        const auto found = mCodes.find(std::string(1, kind) + name);
        return found != mCodes.end() ? found->second : -1;
    }
    bool Sample(const std::vector<std::string>& words);
    bool Class(const std::vector<std::string>& words);
    bool Module(const std::vector<std::string>& words);
    bool Copy(const std::vector<std::string>& words);
    bool EndClass();
    // MODULE or MODULE.FIELD to a module and a byte offset in its state
    // (-1: the result).
    bool Resolve(const std::string& text, bool allowResult, const tModuleInfo*& module,
                 int32_t& offset);
    bool FieldOffset(const tModuleInfo& module, const std::string& field, int32_t& offset);
    // The returned index is what ClassBuilder::Reference expects. Tables are only ever appended,
    // so an index stays right while further modules and classes are read.
    uint32_t AddTable(std::vector<uint8_t> bytes) {
        mBank.tables.push_back(std::move(bytes));
        return static_cast<uint32_t>(mBank.tables.size() - 1);
    }

    tRawBank& mBank;
    std::string mFolder;
    std::map<std::string, int32_t> mCodes;  // kind letter + name
    int mLine = 0;
    int16_t mSystem = 0;
    bool mHaveSchema = false;
    std::map<std::string, int16_t> mSamples;
    // Set from "class" to "end" and null otherwise; that is how each keyword knows whether it is
    // allowed at this point.
    std::unique_ptr<ClassBuilder> mClass;
    // Module names belong to one class and are dropped when the next one opens. Sample names and
    // schema codes last for the whole source.
    std::map<std::string, tModuleInfo> mModules;
};

bool Reader::Line(int number, const std::string& raw) {
    mLine = number;
    // A '#' starts a comment anywhere in the line, even inside a word. Without one, find gives
    // npos and substr keeps the whole line.
    std::string text = raw.substr(0, raw.find('#'));
    std::istringstream stream(text);
    std::vector<std::string> words;
    // Words split at white space, so a key=value pair cannot contain blanks. A carriage return
    // left by CRLF line ends counts as white space too and vanishes here.
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    if (words.empty()) {
        return true;
    }
    const std::string& keyword = words[0];
    if (keyword == "schema") {
        return Schema(words);
    }
    if (keyword == "interface") {
        return Interface(words);
    }
    if (keyword == "sample") {
        return Sample(words);
    }
    if (keyword == "class") {
        return Class(words);
    }
    if (keyword == "module") {
        return Module(words);
    }
    if (keyword == "copy") {
        return Copy(words);
    }
    if (keyword == "end") {
        return EndClass();
    }
    return Fail("unknown keyword " + keyword);
}

// Takes either a bare system id or a file that also brings the codes. After a bare id, interface
// lines have to supply the names. A second schema line adds to the codes already known and does
// not clear them, while classes and bindings read from then on use the new system id.
bool Reader::Schema(const std::vector<std::string>& words) {
    if (words.size() != 2) {
        return Fail("schema takes a system id or a registry source");
    }
    double value = 0;
    // Anything that reads as a number is taken as the id and never as a file name: "schema 0x12"
    // sets system 18.
    if (ParseNumber(words[1], value)) {
        mSystem = static_cast<int16_t>(static_cast<int64_t>(value));
        mHaveSchema = true;
        return true;
    }
    // A registry source: "system ID" and "function|class|variable NAME CODE".
    const std::string path = mFolder.empty() ? words[1] : mFolder + "/" + words[1];
    tSchema schema;
    if (!ReadSchemaFile(path, schema)) {
        return Fail("schema " + path + " cannot be read");
    }
    mSystem = schema.systemId;
    mHaveSchema = schema.haveSystem;
    for (const auto& [name, code] : schema.functions) {
        // A code from the file replaces one that an earlier interface line gave the same name; an
        // interface line after the schema wins in turn.
        mCodes["f" + name] = code;
    }
    for (const auto& [name, code] : schema.classes) {
        mCodes["c" + name] = code;
    }
    for (const auto& [name, code] : schema.variables) {
        mCodes["v" + name] = code;
    }
    if (!mHaveSchema) {
        return Fail("schema " + path + " names no system");
    }
    return true;
}

bool Reader::Interface(const std::vector<std::string>& words) {
    double value = 0;
    if (words.size() != 4 || !ParseNumber(words[3], value) ||
        (words[1] != "function" && words[1] != "class" && words[1] != "variable")) {
        return Fail("interface takes function|class|variable NAME CODE");
    }
    // The first letter of the kind word is the key letter that Code looks for: f, c or v.
    mCodes[words[1].substr(0, 1) + words[2]] = static_cast<int32_t>(value);
    return true;
}

// Makes a sample by synthesis, encodes it and files it under its name. The keys codec, loop and
// loopstart are used up here; the others go to Synthesise with the kind. A key given twice keeps
// its last value.
bool Reader::Sample(const std::vector<std::string>& words) {
    if (words.size() < 3) {
        return Fail("sample takes a name and a kind");
    }
    if (mSamples.count(words[1]) != 0) {
        return Fail("sample " + words[1] + " defined twice");
    }
    std::map<std::string, double> keys;
    std::string codec = "xas";
    for (size_t i = 3; i < words.size(); ++i) {
        const size_t equals = words[i].find('=');
        if (equals == std::string::npos) {
            return Fail("expected key=value, got " + words[i]);
        }
        const std::string key = words[i].substr(0, equals);
        const std::string value = words[i].substr(equals + 1);
        if (key == "codec") {
            codec = value;
            continue;
        }
        double number = 0;
        if (!ParseNumber(value, number)) {
            return Fail("not a number: " + words[i]);
        }
        keys[key] = number;
    }
    const bool loop = keys.count("loop") != 0 && keys["loop"] != 0.0;
    // Taken out so that Synthesise sees only the parameters of the sound itself.
    keys.erase("loop");
    // Where a looping sample comes back to, in ms from its start: a bed with
    // a fade-in loops over what follows the fade, not over the fade itself.
    uint32_t loopStart = 0;
    if (keys.count("loopstart") != 0) {
        const double ms = keys["loopstart"];
        keys.erase("loopstart");
        if (!loop) {
            return Fail("loopstart needs loop=1");
        }
        if (!(ms >= 0.0 && ms <= 60000.0)) {
            return Fail("loopstart must lie between 0 and 60000 ms");
        }
        // Milliseconds become a sample position, rounded to the nearest one: 250 ms is a quarter
        // of kSynthRate. The limit above keeps the result at no more than 60 times that rate.
        loopStart = static_cast<uint32_t>(std::lround(ms * kSynthRate / 1000.0));
    }
    std::vector<int16_t> samples;
    std::string reason;
    if (!Synthesise(words[2], keys, samples, reason)) {
        return Fail(reason);
    }
    if (codec == "dsp") {
        samplewriter::DspAdpcmSample sample;
        if (!samplewriter::WriteDspAdpcmSample({samples}, kSynthRate, loop, loopStart, &sample,
                                               &reason)) {
            return Fail(reason);
        }
        mBank.samples.push_back(sample.bytes);
    } else if (codec == "xas") {
        samplewriter::SampleFiles files;
        samplewriter::SampleOptions options;
        options.sampleRate = kSynthRate;
        options.loop = loop;
        options.loopStart = loopStart;
        // An xas loop can only come back to the start of a block. A loop without loopstart has 0
        // here and passes.
        if (loopStart % samplewriter::kXas1BlockSamples != 0) {
            return Fail("an xas loopstart must fall on a whole block (4 ms)");
        }
        if (!samplewriter::WriteSample({samples}, options, &files, &reason)) {
            return Fail(reason);
        }
        mBank.samples.push_back(files.snr);
    } else {
        return Fail("codec must be dsp or xas");
    }
    // The index is that of the sample just appended. The name is entered only now, so a sample
    // that failed to encode cannot be found by a player.
    mSamples[words[1]] = static_cast<int16_t>(mBank.samples.size() - 1);
    return true;
}

// Opens a class, with a limit of one instance unless max= says otherwise. The name must already
// have a class code, because the builder needs the full interface id from the start.
bool Reader::Class(const std::vector<std::string>& words) {
    if (mClass != nullptr) {
        return Fail("class inside a class (missing end)");
    }
    if (!mHaveSchema) {
        return Fail("class before schema");
    }
    if (words.size() < 2) {
        return Fail("class takes a name");
    }
    double maximum = 1;
    for (size_t i = 2; i < words.size(); ++i) {
        // The test with rfind at position 0 asks whether the word begins with "max=". The bounds
        // make the later cast to int16_t exact.
        if (words[i].rfind("max=", 0) != 0 || !ParseNumber(words[i].substr(4), maximum) ||
            maximum < 0 || maximum > 32767) {
            return Fail("class takes max=N (0 to 32767)");
        }
    }
    const int32_t code = Code('c', words[1]);
    if (code < 0) {
        return Fail("the schema has no class " + words[1]);
    }
    mClass =
        std::make_unique<ClassBuilder>(tInterfaceRef{mSystem, static_cast<int16_t>(code), words[1]},
                                       static_cast<int16_t>(maximum));
    mModules.clear();
    return true;
}

// Builds a module's initial state in a fixed order: zeroed fixed part, defaults, values from the
// source, then trailing words or position words, whose place depends on how far lists and inputs
// have grown the state. Only then does the builder get the state and return the index that the
// table reference and the binding need.
bool Reader::Module(const std::vector<std::string>& words) {
    if (mClass == nullptr) {
        return Fail("module outside a class");
    }
    if (words.size() < 3) {
        return Fail("module takes a name and an operation");
    }
    if (mModules.count(words[1]) != 0) {
        return Fail("module " + words[1] + " defined twice");
    }
    const Operation* operation = FindOperation(words[2]);
    if (operation == nullptr) {
        return Fail("unknown operation " + words[2]);
    }
    // A map, so keys are handled in alphabetical order and not as written. A branch that depends
    // on a second key, such as values on type, therefore looks it up here and does not wait for
    // its turn. A repeated key keeps its last value.
    std::map<std::string, std::string> values;
    for (size_t i = 3; i < words.size(); ++i) {
        const size_t equals = words[i].find('=');
        // A word without '=' becomes a key with an empty value, which is how a bare "positions" is
        // read.
        values[words[i].substr(0, equals)] =
            equals == std::string::npos ? std::string() : words[i].substr(equals + 1);
    }
    std::vector<uint8_t> state(operation->bytes, 0);
    tModuleInfo info{operation, 0, 0, {}, false};
    // Defaults that make a fresh module quiet.
    if (operation->opcode == kOpDelayTrigger) {
        // These defaults go in before the source's values are applied, so a line with elapsed=
        // still overrides this one.
        PutF32(state, 0, -1.0f);
    } else if (operation->opcode == kOpSetGlobalVariable) {
        // Bytes 8, 12 and 16 are min, max and last: without limits from the source, the whole int
        // range is let through.
        PutU32(state, 8, static_cast<uint32_t>(INT_MIN));
        PutU32(state, 12, static_cast<uint32_t>(INT_MAX));
        PutU32(state, 16, static_cast<uint32_t>(INT_MIN));
    } else if (operation->opcode == kOpRamp) {
        PutU32(state, 20, 4096);
        // Byte 8 has no name in the operation table, so a source cannot change this word. The rate
        // at 20, set above, can be given with rate=.
        PutU32(state, 8, static_cast<uint32_t>(INT_MIN));
    } else if (operation->opcode == kOpTable || operation->opcode == kOpDelayLine) {
        PutU32(state, operation->opcode == kOpTable ? 4 : 8, static_cast<uint32_t>(INT_MIN));
    }
    std::string binding;
    int32_t tableIndex = -1;
    uint32_t tableField = 0;
    for (const auto& [key, value] : values) {
        if (key == "var" || key == "function" || key == "class") {
            const char expected = key == "var" ? 'v' : key == "function" ? 'f' : 'c';
            // An operation without a binding holds 0 here and so refuses all three keys.
            if (operation->binding != expected) {
                return Fail(std::string(operation->name) + " takes no " + key);
            }
            binding = value;
            continue;
        }
        bool known = false;
        for (const Field& field : operation->fields) {
            if (key == field.name) {
                double number = 0;
                if (!ParseNumber(value, number)) {
                    return Fail("not a number: " + key + "=" + value);
                }
                Store(state, field.offset, field.type, number);
                known = true;
            }
        }
        for (const List& list : operation->lists) {
            if (key == list.name) {
                const std::vector<std::string> items = Split(value, ',');
                // A count kept in one byte can hold no more than 255, and the same limit is used
                // for lists with a wider count.
                if (items.empty() || items.size() > 255) {
                    return Fail(key + " takes 1 to 255 values");
                }
                // Writes the elements one after another, growing the state past its fixed part.
                // For an envelope, segment=10:1,20:0 gives two items of two floats each, at bytes
                // 24 to 39, and the count 2 goes to byte 16.
                uint32_t at = list.offset;
                for (const std::string& item : items) {
                    // Segments are duration:target pairs.
                    const std::vector<std::string> parts = Split(item, ':');
                    for (const std::string& part : parts) {
                        double number = 0;
                        if (!ParseNumber(part, number)) {
                            return Fail("not a number in " + key + ": " + part);
                        }
                        Store(state, at, list.type, number);
                        at += TypeBytes(list.type);
                    }
                }
                // The bytes written must come to the number of items times the stride. The
                // envelope above gives 16 = 2 * 8, while arg=1:2 writes 8 bytes where one element
                // has 4, and fails.
                if (at - list.offset != items.size() * list.stride) {
                    return Fail("wrong element form in " + key);
                }
                Store(state, list.countOffset, list.countType, static_cast<double>(items.size()));
                known = true;
            }
        }
        if (known) {
            continue;
        }
        if (operation->opcode == kOpPlayer && key == "samples") {
            std::vector<uint8_t> entries;
            const std::vector<std::string> names = Split(value, ',');
            // The table starts with the number of samples, and the entries follow from byte 4. An
            // entry holds the sample index, the priority byte and a zero word at offset 8.
            PutU32(entries, 0, static_cast<uint32_t>(names.size()));
            // One priority, 64 by default, serves all samples of the player. It is read here
            // because the entries are written now; the key's own branch below does nothing except
            // accept it. Looking it up cannot disturb the loop over the map, as the key is known
            // to exist.
            const double priority = values.count("priority") != 0
                                        ? std::strtod(values["priority"].c_str(), nullptr)
                                        : 64.0;
            for (size_t i = 0; i < names.size(); ++i) {
                const auto at = static_cast<uint32_t>(4 + kSampleEntryBytes * i);
                // The name "none" keeps -1, stored as 0xFFFF, so an entry can stand for no sample.
                int16_t index = -1;
                if (names[i] != "none") {
                    const auto found = mSamples.find(names[i]);
                    if (found == mSamples.end()) {
                        return Fail("unknown sample " + names[i]);
                    }
                    index = found->second;
                }
                PutU16(entries, at, static_cast<uint16_t>(index));
                PutU8(entries, at + 2, static_cast<uint32_t>(priority));
                // The value is zero, but the store is needed: it grows the vector to cover the
                // word, in the last entry too.
                PutU32(entries, at + 8, 0);
            }
            // Only the index is noted for now; the reference needs the module's own index, which
            // does not exist until the state is complete.
            tableIndex = static_cast<int32_t>(AddTable(entries));
            tableField = kPlayerSampleTable;
        } else if (operation->opcode == kOpPlayer && key == "inputs") {
            const std::vector<std::string> inputs = Split(value, ',');
            for (size_t i = 0; i < inputs.size(); ++i) {
                const std::vector<std::string> parts = Split(inputs[i], ':');
                double number = 0;
                const int selector = parts.empty() ? -1 : InputSelector(parts[0]);
                if (parts.size() != 2 || selector < 0 || !ParseNumber(parts[1], number)) {
                    return Fail("inputs take SELECTOR:VALUE, got " + inputs[i]);
                }
                // Each input takes one record of kPlayerInputBytes: the selector at 0, a word that
                // starts at INT_MIN at 4 and the value at 8. With inputs=pitch:100,volume:50, the
                // volume record begins one record after kPlayerInputs and holds 50 in its word at
                // 8.
                const auto at = static_cast<uint32_t>(kPlayerInputs + kPlayerInputBytes * i);
                PutU8(state, at, static_cast<uint32_t>(selector));
                PutU32(state, at + 4, static_cast<uint32_t>(INT_MIN));
                PutU32(state, at + 8, static_cast<uint32_t>(static_cast<int64_t>(number)));
                // Copies find the value under the spelling used here: an input written as 2:50 is
                // reached as MODULE.2 and not as MODULE.volume.
                info.inputs[parts[0]] = at + 8;
            }
            PutU8(state, kPlayerInputCount, static_cast<uint32_t>(inputs.size()));
        } else if (operation->opcode == kOpPlayer && key == "positions") {
            info.positions = true;
            // The flag only announces the two position words. They are added further down, when
            // all inputs are in place.
            PutU8(state, kPlayerPositionFlag, 1);
        } else if (operation->opcode == kOpPlayer && key == "priority") {
        } else if (operation->opcode == kOpRandomWeighted && key == "weights") {
            // Sixteen zero bytes come before the weights, which take one byte each. The number of
            // weights goes into the module's state at byte 8, not into the table.
            std::vector<uint8_t> holder(16, 0);
            const std::vector<std::string> weights = Split(value, ',');
            for (const std::string& weight : weights) {
                double number = 0;
                if (!ParseNumber(weight, number) || number < 0 || number > 100) {
                    return Fail("weights are 0 to 100");
                }
                holder.push_back(static_cast<uint8_t>(number));
            }
            PutU32(state, 8, static_cast<uint32_t>(weights.size()));
            tableIndex = static_cast<int32_t>(AddTable(holder));
            tableField = 0;
        } else if (operation->opcode == kOpTable && key == "values") {
            const std::string type = values.count("type") != 0 ? values["type"] : "s32";
            // Anything other than s8 or s16 gets 4-byte values.
            const uint32_t width = type == "s8" ? 1 : type == "s16" ? 2 : 4;
            // The header fills 16 bytes: element width at 0, count at 2, min at 4, max at 8 and
            // step at 12, with the values from 16 on. Three s16 values thus end at byte 22.
            std::vector<uint8_t> table(16, 0);
            const std::vector<std::string> items = Split(value, ',');
            // The count is stored in 16 bits, hence the limit.
            if (items.empty() || items.size() > 65535) {
                return Fail("a table takes 1 to 65535 values");
            }
            PutU8(table, 0, width == 1 ? 1 : width == 2 ? 2 : 4);
            PutU16(table, 2, static_cast<uint32_t>(items.size()));
            // By default the range is that of the positions themselves: five values give min 0,
            // max 4 and step 1.
            double low = 0;
            double high = static_cast<double>(items.size() - 1);
            double step = 1.0;
            if ((values.count("min") != 0 && !ParseNumber(values["min"], low)) ||
                (values.count("max") != 0 && !ParseNumber(values["max"], high)) ||
                (values.count("step") != 0 && !ParseNumber(values["step"], step))) {
                return Fail("table min, max and step are numbers");
            }
            PutU32(table, 4, static_cast<uint32_t>(static_cast<int64_t>(low)));
            PutU32(table, 8, static_cast<uint32_t>(static_cast<int64_t>(high)));
            PutF32(table, 12, static_cast<float>(step));
            uint32_t at = 16;
            for (const std::string& item : items) {
                double number = 0;
                if (!ParseNumber(item, number)) {
                    return Fail("not a number in values: " + item);
                }
                // Unsigned letters do for signed values, as Store treats both alike.
                Store(table, at, width == 1 ? 'b' : width == 2 ? 'h' : 'i', number);
                at += width;
            }
            tableIndex = static_cast<int32_t>(AddTable(table));
            tableField = 0;
        } else if (operation->opcode == kOpTable &&
                   (key == "type" || key == "min" || key == "max" || key == "step")) {
        } else {
            return Fail(std::string(operation->name) + " has no field " + key);
        }
    }
    // The index is still -1 when no key of this module made a table.
    if (operation->opcode == kOpPlayer && tableIndex < 0) {
        return Fail("a player needs samples=");
    }
    if ((operation->opcode == kOpRandomWeighted || operation->opcode == kOpTable) &&
        tableIndex < 0) {
        return Fail(std::string(operation->name) + " needs its " +
                    (operation->opcode == kOpTable ? "values=" : "weights="));
    }
    // This also catches a key written without a name, such as "var=".
    if (operation->binding != 0 && binding.empty()) {
        return Fail(std::string(operation->name) + " needs " +
                    (operation->binding == 'v'   ? "var="
                     : operation->binding == 'f' ? "function="
                                                 : "class="));
    }
    // Trailing input words, and the indirect field that points at them.
    if (!operation->trailing.empty()) {
        // Rounded up to a multiple of 4, since byte lists can end anywhere: a shuffle with five
        // elements ends at 16 + 5 = 21, so its trigger word lies at 24 and the state grows to 28
        // bytes.
        const auto first = static_cast<uint32_t>((state.size() + 3) / 4 * 4);
        uint32_t words = static_cast<uint32_t>(operation->trailing.size());
        if (operation->opcode == kOpStateGenerator) {
            // Byte 2 is the count that the value list stored above, so this must come after the
            // loop. With three values the state ends at 8 + 12 = 20, and the triggers lie at 20,
            // 24 and 28.
            words = state[2];
        }
        state.resize(first + 4u * words, 0);
        // The stored offset counts from the start of this module's state, not from the start of
        // the instance.
        PutU16(state, static_cast<uint32_t>(operation->indirectOffset), first);
        info.trailingFirst = first;
        info.trailingCount = words;
    }
    if (operation->opcode == kOpPlayer && info.positions) {
        // The two position words have to be the last 8 bytes, because FieldOffset finds them by
        // counting back from the end.
        state.resize(state.size() + 8, 0);
    }
    info.bytes = static_cast<uint32_t>(state.size());
    info.index = mClass->Module(operation->opcode, state);
    if (tableIndex >= 0) {
        mClass->Reference(info.index, tableField, static_cast<uint32_t>(tableIndex));
    }
    // The handle of a bound operation is the first word of its state, so the binding is always for
    // field 0. An unknown name fails after the module has joined the class, but such a failure
    // ends the whole reading.
    if (!binding.empty()) {
        const uint8_t kind = operation->binding == 'v'   ? kBindGlobalVariable
                             : operation->binding == 'c' ? kBindClass
                                                         : kBindFunction;
        const char letter = operation->binding == 'v' ? 'v' : operation->binding == 'c' ? 'c' : 'f';
        const int32_t code = Code(letter, binding);
        if (code < 0) {
            return Fail("the schema has no " +
                        std::string(letter == 'v'   ? "variable "
                                    : letter == 'c' ? "class "
                                                    : "function ") +
                        binding);
        }
        mClass->Bind(info.index, 0, tInterfaceRef{mSystem, static_cast<int16_t>(code), binding},
                     kind);
    }
    // Entered last, so that copy lines find only modules whose layout is final.
    mModules[words[1]] = info;
    return true;
}

// Looks through the fixed fields, list elements, trailing words, player inputs and position words
// in that order, and the first match wins. A false return sets no error; Resolve words the
// message, as it knows the operation's name.
bool Reader::FieldOffset(const tModuleInfo& module, const std::string& field, int32_t& offset) {
    const Operation& operation = *module.operation;
    for (const Field& candidate : operation.fields) {
        if (field == candidate.name) {
            offset = candidate.offset;
            return true;
        }
    }
    // LIST[i]
    const size_t bracket = field.find('[');
    if (bracket != std::string::npos && field.back() == ']') {
        const std::string name = field.substr(0, bracket);
        const long index = std::strtol(field.c_str() + bracket + 1, nullptr, 10);
        for (const List& list : operation.lists) {
            if (name == list.name && index >= 0 && index < 255) {
                // For an envelope, segment[1] is 24 + 8 * 1 = 32, the duration of the second pair.
                offset = static_cast<int32_t>(list.offset + list.stride * index);
                return true;
            }
        }
        // A state generator has as many triggers as values, so the index is held against the count
        // kept by Module. With three values, trigger[2] is 20 + 8 = 28.
        if (name == "trigger" && operation.opcode == kOpStateGenerator && index >= 0 &&
            static_cast<uint32_t>(index) < module.trailingCount) {
            offset = static_cast<int32_t>(module.trailingFirst + 4u * static_cast<uint32_t>(index));
            return true;
        }
    }
    for (size_t i = 0; i < operation.trailing.size(); ++i) {
        // The state generator is left out because its one trailing name stands for several words
        // and needs an index. For a delay line, "value" is the first word and "delay" the one 4
        // bytes on.
        if (field == operation.trailing[i] && operation.opcode != kOpStateGenerator) {
            offset = static_cast<int32_t>(module.trailingFirst + 4u * i);
            return true;
        }
    }
    const auto input = module.inputs.find(field);
    if (input != module.inputs.end()) {
        offset = static_cast<int32_t>(input->second);
        return true;
    }
    if (module.positions && (field == "remaining" || field == "elapsed")) {
        // The last 8 bytes hold remaining and then elapsed: in a state of 60 bytes they are at 52
        // and 56.
        offset = static_cast<int32_t>(module.bytes - (field == "remaining" ? 8 : 4));
        return true;
    }
    return false;
}

// The pointer it sets refers to an entry of mModules. Map entries do not move when others are
// added, so it holds until the next class clears the map.
bool Reader::Resolve(const std::string& text, bool allowResult, const tModuleInfo*& module,
                     int32_t& offset) {
    const size_t dot = text.find('.');
    const std::string name = text.substr(0, dot);
    const auto found = mModules.find(name);
    if (found == mModules.end()) {
        return Fail("unknown module " + name);
    }
    module = &found->second;
    // Without a dot the text means the module's result, which can be read but not written, so only
    // the source side of a copy allows it.
    if (dot == std::string::npos) {
        if (!allowResult) {
            return Fail("a copy goes to MODULE.FIELD");
        }
        offset = kCopyResult;
        return true;
    }
    if (!FieldOffset(*module, text.substr(dot + 1), offset)) {
        return Fail(std::string(module->operation->name) + " has no field " + text.substr(dot + 1));
    }
    return true;
}

// Both modules must already be defined in this class, but the target may come before the source.
// The arrow needs blanks around it, since the line is checked as exactly four words.
bool Reader::Copy(const std::vector<std::string>& words) {
    if (mClass == nullptr) {
        return Fail("copy outside a class");
    }
    if (words.size() != 4 || words[2] != "->") {
        return Fail("copy takes SOURCE -> MODULE.FIELD");
    }
    const tModuleInfo* from = nullptr;
    const tModuleInfo* to = nullptr;
    int32_t fromField = 0;
    int32_t toField = 0;
    if (!Resolve(words[1], true, from, fromField) || !Resolve(words[3], false, to, toField)) {
        return false;
    }
    mClass->Copy(from->index, fromField, to->index, toField);
    return true;
}

bool Reader::EndClass() {
    if (mClass == nullptr) {
        return Fail("end without a class");
    }
    // Only here does a class reach the bank. Clearing the builder afterwards allows the next class
    // to open.
    mBank.classes.push_back(mClass->Build());
    mClass.reset();
    return true;
}

// A class still open at the end of the text would otherwise be lost without a word, since it is
// added to the bank only by "end".
bool Reader::Finish() {
    if (mClass != nullptr) {
        return Fail("class without end");
    }
    return true;
}

}  // namespace

// Gives false both for a file that does not open and for one that does not parse; the parser's
// reason is not passed on. The caller's schema is left untouched in both cases.
bool ReadSchemaFile(const std::string& path, tSchema& schema) {
    std::ifstream file(path);
    if (!file) {
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    mkdisc::RegistrySchema parsed;
    std::string why;
    if (!mkdisc::ParseRegistrySource(text.str(), path, parsed, &why)) {
        return false;
    }
    schema = tSchema{};
    schema.systemId = parsed.systemId;
    schema.haveSystem = true;
    const auto copy = [](const std::vector<csiwriter::tCsiEntry>& from,
                         std::vector<std::pair<std::string, int16_t>>& to) {
        for (const csiwriter::tCsiEntry& entry : from) {
            to.emplace_back(entry.name, entry.entryId);
        }
    };
    copy(parsed.functions, schema.functions);
    copy(parsed.classes, schema.classes);
    copy(parsed.variables, schema.variables);
    return true;
}

// Goes the other way from ReadSchemaFile: from names and codes to the bytes of a CSI block. The
// third member of each entry is 0, as a tSchema carries nothing for it.
std::vector<uint8_t> SchemaBlock(const tSchema& schema) {
    const auto entries = [](const std::vector<std::pair<std::string, int16_t>>& list) {
        std::vector<csiwriter::tCsiEntry> out;
        for (const auto& [name, code] : list) {
            out.push_back({name, code, 0});
        }
        return out;
    };
    return csiwriter::WriteCsi(schema.systemId, entries(schema.functions), entries(schema.classes),
                               entries(schema.variables));
}

// Empties the bank first, so nothing from an earlier use remains. After a failure it holds
// whatever was read up to the bad line and should not be written out.
bool ReadBankSource(const std::string& text, const std::string& folder, tRawBank& bank,
                    tSourceError& error) {
    bank = tRawBank{};
    Reader reader(bank, folder);
    std::istringstream stream(text);
    std::string line;
    int number = 0;
    while (std::getline(stream, line)) {
        // Counting starts at 1 and includes blank and comment lines, so the number in an error
        // matches what an editor shows.
        if (!reader.Line(++number, line)) {
            error = reader.error;
            return false;
        }
    }
    if (!reader.Finish()) {
        error = reader.error;
        error.line = number;
        return false;
    }
    return true;
}

// The name is used only in messages, as in "NAME:12: reason", while the folder is where a schema
// file is looked for. If the text cannot be read, image keeps what it held before.
bool AssembleBankSource(const std::string& text, const std::string& folder, const std::string& name,
                        std::vector<uint8_t>& image, std::string& message) {
    tRawBank bank;
    tSourceError error;
    if (!ReadBankSource(text, folder, bank, error)) {
        message = name + ":" + std::to_string(error.line) + ": " + error.reason;
        return false;
    }
    image = WriteBank(bank);
    // What the runtime would refuse is refused here.
    BankPlan plan;
    CheckFailure failure;
    if (!CheckBank(image.data(), static_cast<uint32_t>(image.size()), plan, failure)) {
        message = name + ": the bank would be refused: " + failure.what;
        // Emptied so that a caller cannot go on with an image that failed the check. The plan that
        // CheckBank filled is not used; only its verdict counts here.
        image.clear();
        return false;
    }
    return true;
}

bool AssembleBankFile(const std::string& path, std::vector<uint8_t>& image, std::string& message) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        message = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    const size_t slash = path.find_last_of('/');
    // Schema paths are relative to the source's own folder: "banks/door.txt" gives "banks". A path
    // without a slash gives an empty folder, and Schema then uses its path as written.
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    return AssembleBankSource(text.str(), folder, path, image, message);
}

}  // namespace oplxasm
