/*
 * Checks the natives that the game's script objects register against the natives that the movies
 * on a disc call. Each package is printed back to source, reduced to a list of instructions and
 * matched for call patterns, and the hits are sorted into the sets of a NativesReport.
 * RunVexNatives then walks the registered natives against those sets and the README's list. Every
 * comparison is on the exact "Object.Native" string, so all sides must spell names the same way.
 * Listing the registered natives starts and stops a UI runtime on the global gVexFuncs, so it must
 * not overlap another use of that runtime.
 */
#include "vex_natives.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "gamedata/saves/GameMemCardMessage.h"
#include "ui/natives/cKVTCmdTranslatorMan.h"
#include "ui/natives/cKVTVexVariableIntegration.h"
#include "ui/natives/cVexBaseCmdTranslator.h"
#include "ui/vex/VexMemory.h"
#include "ui/vex/VexRuntime.h"
#include "ui/vex/VexUserFunctions.h"
#include "vex_commands.h"
#include "vex_movie_print.h"

namespace vextool {

namespace {

// One instruction of a printed stream: its mnemonic and, for Push, its
// values (strings unquoted, flagged as strings).
struct Instruction {
    std::string op;
    // The flag keeps a quoted "5" apart from a bare 5; LastString accepts only the quoted kind as
    // a name.
    std::vector<std::pair<std::string, bool>> values;
};

// The values of a Push line after the mnemonic: quoted strings with the
// printer's escapes, and bare tokens, separated by commas.
std::vector<std::pair<std::string, bool>> PushValues(const std::string& text) {
    // The text `"a,b", 5` gives ("a,b", true) and (5, false): a comma inside quotes belongs to the
    // string, one outside ends a value.
    std::vector<std::pair<std::string, bool>> values;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == ',')) {
            ++i;
        }
        if (i >= text.size()) {
            break;
        }
        if (text[i] == '"') {
            std::string value;
            // The loop first steps over the opening quote. After a backslash, n and t become
            // newline and tab and any other character stands for itself, so an escaped quote does
            // not end the string.
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\' && i + 1 < text.size()) {
                    ++i;
                    value += text[i] == 'n' ? '\n' : text[i] == 't' ? '\t' : text[i];
                } else {
                    value += text[i];
                }
            }
            // Steps over the closing quote. When the quote is missing, i ends up past the end of
            // the text, the outer loop stops and the value read so far is kept.
            ++i;
            values.emplace_back(value, true);
        } else {
            // A bare token runs to the next comma or the end of the text. The index is left on
            // that comma, which the skipping loop above then consumes.
            const size_t end = text.find(',', i);
            std::string token =
                text.substr(i, end == std::string::npos ? std::string::npos : end - i);
            while (!token.empty() && token.back() == ' ') {
                token.pop_back();
            }
            values.emplace_back(token, false);
            i = end == std::string::npos ? text.size() : end;
        }
    }
    return values;
}

// The string a Push ends with, or "" when it ends with another value.
std::string LastString(const Instruction& push) {
    // Only the last value matters, because it is the one on top of the stack for the next
    // instruction. An empty string literal also gives "", so callers treat it as no name at all.
    if (push.op != "Push" || push.values.empty() || !push.values.back().second) {
        return "";
    }
    return push.values.back().first;
}

// Builds the key used in all the report's sets. ReadListedUnused takes names in this same form
// straight from the README, so a different separator here would make every lookup of a listed name
// miss.
std::string ObjectNative(const std::string& object, const std::string& native) {
    return object + "." + native;
}

}  // namespace

// Works in two passes: the lines become a list of instructions, then each CallMethod is matched by
// looking back at fixed distances. Calls that fit neither form are left out of the result without
// notice.
std::vector<NativeCall> FindNativeCalls(const std::string& source) {
    std::vector<Instruction> code;
    std::istringstream lines(source);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t start = line.find_first_not_of(" \t");
        // Blank lines, comments and directives are dropped, as labels are below, so that
        // instructions that follow one another are also neighbours in `code`. The offsets i - 1 to
        // i - 4 rely on that.
        if (start == std::string::npos || line[start] == ';' || line[start] == '#') {
            continue;
        }
        const size_t end = line.find_first_of(" \t", start);
        Instruction instruction;
        instruction.op =
            line.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!instruction.op.empty() && instruction.op.back() == ':') {
            continue;  // a label
        }
        if (instruction.op == "Push" && end != std::string::npos) {
            instruction.values = PushValues(line.substr(end + 1));
        }
        code.push_back(std::move(instruction));
    }
    // OBJECT.METHOD(...) is `Push ..., "OBJECT"`, `GetVariable`, then
    // `Push "METHOD"`, `CallMethod`; through a variable the method's name is
    // itself read: `Push "VARIABLE"`, `GetVariable`, `CallMethod`.
    std::vector<NativeCall> calls;
    // The bounds i >= 3 and i >= 4 in the two tests keep the look back inside the list when a
    // CallMethod stands near the start.
    for (size_t i = 0; i < code.size(); ++i) {
        if (code[i].op != "CallMethod") {
            continue;
        }
        if (i >= 3 && code[i - 1].op == "Push" && code[i - 2].op == "GetVariable" &&
            !LastString(code[i - 1]).empty() && !LastString(code[i - 3]).empty()) {
            // For `Push 0, "Obj"`, `GetVariable`, `Push "Run"`, `CallMethod` this records Obj and
            // Run. Values ahead of the last one in a Push, such as the 0, are ignored.
            calls.push_back({LastString(code[i - 3]), LastString(code[i - 1]), false});
        } else if (i >= 4 && code[i - 1].op == "GetVariable" && code[i - 3].op == "GetVariable" &&
                   !LastString(code[i - 2]).empty() && !LastString(code[i - 4]).empty() &&
                   code[i - 2].values.size() == 1) {
            // Here i - 4 pushes the object's name and i - 2 the variable's, each followed by its
            // GetVariable. The variable's Push must hold that one value only. The two forms cannot
            // both match, since i - 1 is a Push in the first and a GetVariable in this one.
            calls.push_back({LastString(code[i - 4]), LastString(code[i - 2]), true});
        }
    }
    return calls;
}

std::set<std::string> ReadListedUnused(const std::string& readme) {
    std::set<std::string> listed;
    std::istringstream lines(readme);
    std::string line;
    bool inSection = false;
    while (std::getline(lines, line)) {
        if (line.rfind("#", 0) == 0) {
            // Each line starting with "#" decides anew, so the section ends at the next heading of
            // any level, a sub-heading included.
            inSection = line.find("Not called by the demo disc") != std::string::npos;
            continue;
        }
        // Only lines that begin a list item count; the wrapped lines of a long reason are passed
        // over.
        if (!inSection || line.rfind("- \"", 0) != 0) {
            continue;
        }
        // A line lists its natives, each quoted "Object.Native", before its
        // reason (after ": "), which may quote others.
        const size_t reason = line.find("\": ");
        if (reason != std::string::npos) {
            // Keeps the closing quote of the last name so that it still forms a pair. For example,
            // `- "A.B", "A.C": see "D.E"` is cut to `- "A.B", "A.C"`, and D.E is not taken as
            // listed.
            line.resize(reason + 1);
        }
        for (size_t at = line.find('"'); at != std::string::npos;) {
            const size_t close = line.find('"', at + 1);
            if (close == std::string::npos) {
                break;
            }
            const std::string quoted = line.substr(at + 1, close - at - 1);
            // A native has a dot and no space, which keeps quoted phrases out of the set.
            if (quoted.find('.') != std::string::npos && quoted.find(' ') == std::string::npos) {
                listed.insert(quoted);
            }
            // The search resumes after the closing quote; otherwise that quote would be taken as
            // the opening of the next name.
            at = line.find('"', close + 1);
        }
    }
    return listed;
}

std::vector<RegisteredObject> RegisteredNatives() {
    // The objects live in a runtime of their own, as the game's do; it is
    // shut down once their tables are read.
    const VexUserFunctions kept = gVexFuncs;
    // Starts from an empty table with only the memory callbacks set, so none of the caller's
    // callbacks is reached from this short-lived runtime. They must be in place before the
    // allocator is initialized.
    gVexFuncs = VexUserFunctions();
    gVexFuncs.AllocateMemory = [](size_t size) { return std::malloc(size); };
    gVexFuncs.FreeMemory = [](void* p) { std::free(p); };
    VexAllocatorInitialize(0x10000, 0x10000, 0x10000, 0x10000);
    VexInitialize(nullptr);
    std::vector<RegisteredObject> objects;
    {
        // The enclosing block destroys the game objects before VexShutdown runs. The names are
        // copied into std::string, so the result outlives both.
        auto gameObjects = std::make_unique<cKVTVexVariableIntegration>();
        gameObjects->Initialize(false);
        const cKVTCmdTranslatorMan& man = gameObjects->GetTranslatorMan();
        for (int32_t i = 0; i < cKVTCmdTranslatorMan::kNumTranslators; ++i) {
            cVexBaseCmdTranslator* translator = man.GetTranslator(i);
            // A translator slot may be empty and then adds no object.
            if (translator == nullptr) {
                continue;
            }
            RegisteredObject object;
            object.name = translator->GetName();
            for (int32_t n = 0; n < translator->GetNativeCount(); ++n) {
                object.natives.emplace_back(translator->GetNativeName(n));
            }
            objects.push_back(std::move(object));
        }
    }
    VexShutdown(0);
    VexAllocatorShutdown();
    // The caller's callbacks come back last, so that the teardown above still runs with the pair
    // that the setup used.
    gVexFuncs = kept;
    return objects;
}

// The key must equal the variable's name as a movie pushes it, prefix included, because
// ScanDiscNatives looks it up with the text that FindNativeCalls found.
std::map<std::string, std::vector<std::string>> NativesNamedThroughVariables() {
    // The root movie's storage dialog calls "FEMemoryCard" with the answer
    // the game's message named (gblMCOpenDialog's "answer").
    std::vector<std::string> answers;
    for (eMCPopupResponse response : kMCDialogAnswers) {
        answers.emplace_back(MCPopupResponseNative(response));
    }
    return {{"_level0.gblDialogAnswer", answers}};
}

bool ScanDiscNatives(const std::string& disc, const std::vector<RegisteredObject>& registered,
                     NativesReport& report, std::string* error) {
    namespace fs = std::filesystem;
    // `error` must not be null, as each failure writes to it. After a failure `report` may already
    // hold the calls of packages read earlier.
    const fs::path flash = fs::path(disc) / "data" / "fe" / "flash";
    std::error_code failed;
    if (!fs::is_directory(flash, failed)) {
        *error = flash.string() + ": no UI movies there";
        return false;
    }
    std::vector<fs::path> packages;
    for (fs::recursive_directory_iterator it(flash, failed), end; !failed && it != end;
         it.increment(failed)) {
        if (it->is_regular_file() && it->path().extension() == ".big") {
            packages.push_back(it->path());
        }
    }
    // An error while walking the folders also ends the loop, so it is checked here before an
    // incomplete list could pass for the whole disc.
    if (failed) {
        *error = flash.string() + ": " + failed.message();
        return false;
    }
    // Directory order is unspecified; sorting makes the package named in an error the same on each
    // run.
    std::sort(packages.begin(), packages.end());
    const auto through = NativesNamedThroughVariables();
    // The first registered object of that name decides; names are compared exactly, case included.
    const auto isNative = [&](const std::string& object, const std::string& native) {
        for (const RegisteredObject& o : registered) {
            if (o.name == object) {
                return std::find(o.natives.begin(), o.natives.end(), native) != o.natives.end();
            }
        }
        return false;
    };
    const auto isObject = [&](const std::string& object) {
        return std::any_of(registered.begin(), registered.end(),
                           [&](const RegisteredObject& o) { return o.name == object; });
    };
    for (const fs::path& package : packages) {
        vexmovie::MovieFiles files;
        std::string source;
        // Both steps leave their reason in *error, which is then prefixed with the package's path.
        // One unreadable package ends the scan, since a native it calls would otherwise be
        // reported as not called.
        if (!ReadMovieFiles(package.string(), files, error) ||
            !vexmovie::PrintSource(files, source, error)) {
            *error = package.string() + ": " + *error;
            return false;
        }
        for (const NativeCall& call : FindNativeCalls(source)) {
            if (!isObject(call.object)) {
                continue;  // a method of the movie's own objects
            }
            if (!call.throughVariable) {
                (isNative(call.object, call.method) ? report.calledStatically : report.unknown)
                    .insert(ObjectNative(call.object, call.method));
                continue;
            }
            const auto named = through.find(call.method);
            if (named == through.end()) {
                // Stores the object with the variable's name, not a native's, because which native
                // is meant cannot be told from the movie.
                report.unresolvedVariables.insert(ObjectNative(call.object, call.method));
                continue;
            }
            // A single call through a variable counts for each native the variable can name, so
            // with three possible answers it marks three natives.
            for (const std::string& native : named->second) {
                (isNative(call.object, native) ? report.calledThroughVariable : report.unknown)
                    .insert(ObjectNative(call.object, native));
            }
        }
    }
    return true;
}

// Returns 2 for a usage error, 1 for an unreadable README or disc or a mismatch with the list, and
// 0 otherwise. Unknown natives and unresolved variables are printed but do not change the exit
// code.
int RunVexNatives(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    std::string disc;
    std::string listedPath;
    for (size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "--listed" && i + 1 < arguments.size()) {
            listedPath = arguments[++i];
        } else if (disc.empty() && arguments[i].rfind("--", 0) != 0) {
            disc = arguments[i];
        } else {
            // Clearing the path sends an unknown option, a second path or a --listed without its
            // value to the usage message below.
            disc.clear();
            break;
        }
    }
    if (disc.empty()) {
        std::fputs("usage: vex natives DISC [--listed README.md]\n", err);
        return 2;
    }
    std::set<std::string> listed;
    if (!listedPath.empty()) {
        std::ifstream in(listedPath);
        if (!in) {
            std::fprintf(err, "vex natives: %s: cannot read\n", listedPath.c_str());
            return 1;
        }
        std::ostringstream text;
        text << in.rdbuf();
        listed = ReadListedUnused(text.str());
    }
    const std::vector<RegisteredObject> registered = RegisteredNatives();
    NativesReport report;
    std::string error;
    if (!ScanDiscNatives(disc, registered, report, &error)) {
        std::fprintf(err, "vex natives: %s\n", error.c_str());
        return 1;
    }
    size_t total = 0;
    size_t called = 0;
    std::vector<std::string> gaps;
    std::vector<std::string> listedButCalled;
    for (const RegisteredObject& object : registered) {
        std::string calledLine;
        std::string throughLine;
        std::string notLine;
        for (const std::string& native : object.natives) {
            const std::string name = ObjectNative(object.name, native);
            ++total;
            // A native called both ways is shown only on the "called" line and counted once.
            const bool byName = report.calledStatically.count(name) != 0;
            const bool byVariable = report.calledThroughVariable.count(name) != 0;
            if (byName || byVariable) {
                ++called;
                (byName ? calledLine : throughLine) += " " + native;
                if (listed.count(name) != 0) {
                    listedButCalled.push_back(name);
                }
                continue;
            }
            const bool isListed = listed.count(name) != 0;
            notLine += " " + native + (listedPath.empty() || isListed ? "" : " (not listed)");
            if (!listedPath.empty() && !isListed) {
                gaps.push_back(name);
            }
        }
        std::fprintf(out, "%s: %zu natives\n", object.name.c_str(), object.natives.size());
        std::fprintf(out, "  called:%s\n", calledLine.c_str());
        if (!throughLine.empty()) {
            std::fprintf(out, "  called through a variable:%s\n", throughLine.c_str());
        }
        std::fprintf(out, "  not called:%s\n", notLine.c_str());
    }
    std::fprintf(out, "%zu of %zu natives called\n", called, total);
    for (const std::string& name : report.unknown) {
        std::fprintf(out, "called but not registered: %s\n", name.c_str());
    }
    for (const std::string& name : report.unresolvedVariables) {
        std::fprintf(out, "called through a variable the game does not fill: %s\n", name.c_str());
    }
    for (const std::string& name : gaps) {
        std::fprintf(out, "neither called nor listed: %s\n", name.c_str());
    }
    for (const std::string& name : listedButCalled) {
        std::fprintf(out, "listed as not called, but called: %s\n", name.c_str());
    }
    // Both lists stay empty without --listed, so a plain report of a readable disc ends with 0.
    return gaps.empty() && listedButCalled.empty() ? 0 : 1;
}

}  // namespace vextool
