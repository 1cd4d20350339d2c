// "vex run": the UI runtime over a host that records what it is asked.
// Handles the host hands out are small numbers so that a run prints the
// same text every time; memory comes from the C library and is not logged.

#include "vex_run.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <sstream>

#include "named_natives.h"
#include "ui/natives/cKVTVexVariableIntegration.h"
#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexAllocateStringParameters.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexExtObject.h"
#include "ui/vex/VexFile.h"
#include "ui/vex/VexFunction.h"
#include "ui/vex/VexInput.h"
#include "ui/vex/VexLoader.h"
#include "ui/vex/VexMatrix.h"
#include "ui/vex/VexMemory.h"
#include "ui/vex/VexRuntime.h"
#include "ui/vex/VexUserFunctions.h"
#include "vex_call.h"
#include "vex_commands.h"

namespace vextool {

namespace {

// One line of the --input file. How many of the values count depends on the kind: four for
// "analog", three for "button" and "pointer"; the rest stay 0.
struct InputLine {
    int frame = 0;
    std::string kind;
    float values[4] = {0, 0, 0, 0};
};

// One run's host state (the callbacks are plain functions).
struct RunHost {
    // Lines are gathered in memory and printed only when the run is over, after the shutdown has
    // added its own.
    std::vector<std::string> log;
    std::filesystem::path folder;
    // A list, because adding a movie does not move the earlier ones: the loader is given pointers
    // into their bytes, which must hold for the rest of the run.
    std::list<vexmovie::MovieFiles> movies;
    // Filled by the LoadAnimationFile callback and emptied by CompleteLoads.
    std::vector<VexSharedPtr<VexFile>> pending;
    // Starts at 1 so that no handle is null during a run.
    uintptr_t nextHandle = 1;
};

// The callbacks capture nothing, so they reach the run's state through this pointer. It is set
// only while RunVexRun works, which allows one run at a time.
RunHost* gRun = nullptr;

void Log(const std::string& line) {
    if (gRun != nullptr) {
        gRun->log.push_back(line);
    }
}

// The attribute lets the compiler check the arguments against the format. Text beyond 511
// characters is cut off, since the buffer also holds the terminating zero.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char buffer[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    return buffer;
}

// The result is a number dressed as a pointer and must not be dereferenced or freed. Strings,
// sounds, textures, rendering units and loaded movies draw from one sequence, so a handle's number
// depends on the order of all such requests before it.
void* NewHandle() {
    return reinterpret_cast<void*>(gRun != nullptr ? gRun->nextHandle++ : 0);
}

unsigned long HandleNumber(const void* handle) {
    return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(handle));
}

// Building a std::string from a null pointer, or printing one with %s, is undefined; the callbacks
// pass their names through here first.
const char* Text(const char* s) {
    return s != nullptr ? s : "";
}

// Reads NAME.big or NAME.vex/.const from the movie folder.
bool FindMovie(const std::string& name, vexmovie::MovieFiles& files) {
    // Needs gRun, whose folder it searches. A package wins over loose files of the same name. The
    // reason for a failure is dropped, so callers learn only that the movie could not be read.
    std::string error;
    const std::filesystem::path base = gRun->folder / name;
    if (std::filesystem::exists(base.string() + ".big")) {
        return ReadMovieFiles(base.string() + ".big", files, &error);
    }
    return ReadMovieFiles(base.string() + ".vex", files, &error);
}

void DebugPrint(const char* format, ...) {
    char buffer[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    std::string text = buffer;
    // The final printing adds a newline to each entry, so those at the end of the message are
    // removed to avoid blank lines in the output.
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    Log(text);
}

// Must run before VexAllocatorInitialize, which comes after it in RunVexRun. Nearly every other
// callback adds a line to the log, so the log shows the runtime's requests in the order it made
// them.
void InstallHost() {
    gVexFuncs = VexUserFunctions();
    gVexFuncs.AllocateMemory = [](size_t size) { return std::malloc(size); };
    gVexFuncs.FreeMemory = [](void* p) { std::free(p); };
    gVexFuncs.DebugPrint = DebugPrint;
    gVexFuncs.SetBackgroundColour = [](unsigned int colour) {
        Log(Format("SetBackgroundColour %08X", colour));
    };
    gVexFuncs.LoadAnimationFile = [](const char* name, VexSharedPtr<VexFile> file) {
        Log(std::string("LoadAnimationFile ") + Text(name));
        // The file is only queued here. CompleteLoads reads it once VexUpdate has returned, so no
        // load completes inside the request for it.
        gRun->pending.push_back(file);
    };
    gVexFuncs.FreeAnimation = [](void* h) { Log(Format("FreeAnimation %lu", HandleNumber(h))); };
    gVexFuncs.FreeConstantTable = [](void*) { Log("FreeConstantTable"); };
    gVexFuncs.LoadAnimationCompleted = [](const char* movie, const char* target) {
        Log(std::string("LoadAnimationCompleted ") + Text(movie) + " " + Text(target));
    };
    gVexFuncs.Command = [](const char* command, const char* argument) {
        Log(std::string("Command ") + Text(command) + " " + Text(argument));
    };
    gVexFuncs.SetExternVariable = [](const char* name, const char* value) {
        Log(std::string("SetExternVariable ") + Text(name) + " " + Text(value));
    };
    gVexFuncs.GetExternVariable = [](const char* name) -> VexValue* {
        Log(std::string("GetExternVariable ") + Text(name));
        // Null means that the host has no value to give; the request is still logged.
        return nullptr;
    };
    gVexFuncs.LoadVariables = [](const char* url) -> VexValue* {
        Log(std::string("LoadVariables ") + Text(url));
        return nullptr;
    };
    gVexFuncs.LoadVariablesNULL = []() -> VexValue* {
        Log("LoadVariablesNULL");
        return nullptr;
    };
    gVexFuncs.SendVariables = [](const char* url, const char* target, const char* method,
                                 const char* body, int loadBack) {
        Log(Format("SendVariables %s %s %s %s %d", Text(url), Text(target), Text(method),
                   Text(body), loadBack));
    };
    // A fixed-metric layout: each character half the font size wide, one
    // line of 1.2 times the size.
    gVexFuncs.AllocateString = [](VexAllocateStringParameters* p) -> void* {
        // For the text "Score" at size 20 the width is 5 * 20 * 0.5 = 50 and the height 20 * 1.2 =
        // 24. strlen counts bytes, so a character stored in several bytes is measured as several.
        const char* text = Text(p->text);
        const float width = float(std::strlen(text)) * p->fontSize * 0.5f;
        const float height = p->fontSize * 1.2f;
        p->textWidth = width;
        p->textHeight = height;
        p->lineCount = 1;
        p->width = width;
        // Unless autoSize is 3, the box is resized around its left and top edges with 4 added each
        // way: the 50 by 24 text above gets bounds of 54 by 28. With 3 the given bounds stay as
        // they are.
        if (p->autoSize != 3) {
            p->bounds.right = p->bounds.left + width + 4.0f;
            p->bounds.bottom = p->bounds.top + height + 4.0f;
        }
        void* handle = NewHandle();
        Log(Format("AllocateString %lu \"%s\" size %g", HandleNumber(handle), text,
                   double(p->fontSize)));
        return handle;
    };
    gVexFuncs.DeallocateString = [](void* h, unsigned int) {
        Log(Format("DeallocateString %lu", HandleNumber(h)));
    };
    gVexFuncs.DrawString = [](void* h, VexMaskRenderOperation op) {
        Log(Format("DrawString %lu op%d", HandleNumber(h), int(op)));
    };
    gVexFuncs.LoadSound = [](void*, int index, const char* name) -> void* {
        // The line does not show the handle, which is simply the next number of the shared
        // sequence; the same holds for LoadTexture.
        Log(Format("LoadSound %d %s", index, Text(name)));
        return NewHandle();
    };
    gVexFuncs.FreeSound = [](void* h) { Log(Format("FreeSound %lu", HandleNumber(h))); };
    gVexFuncs.StartSound = [](void* h, const char* name) {
        Log(Format("StartSound %lu %s", HandleNumber(h), Text(name)));
    };
    gVexFuncs.LoadTexture = [](void*, int index) -> void* {
        Log(Format("LoadTexture %d", index));
        return NewHandle();
    };
    gVexFuncs.FreeTexture = [](void* h) { Log(Format("FreeTexture %lu", HandleNumber(h))); };
    gVexFuncs.LoadRenderingUnit = [](void*, int index) -> void* {
        // The handle is taken before logging so that the line can tie the unit's index to the
        // number that later draw lines show.
        void* handle = NewHandle();
        Log(Format("LoadRenderingUnit %d -> %lu", index, HandleNumber(handle)));
        return handle;
    };
    gVexFuncs.FreeRenderingUnit = [](void* h) {
        Log(Format("FreeRenderingUnit %lu", HandleNumber(h)));
    };
    gVexFuncs.SetVertexMatrix = [](VexMatrix* m) {
        Log(Format("SetVertexMatrix %g %g %g %g %g %g", double(m->a), double(m->b), double(m->c),
                   double(m->d), double(m->tx), double(m->ty)));
    };
    gVexFuncs.DrawRenderingUnit = [](void* h, VexMaskRenderOperation op) {
        Log(Format("DrawRenderingUnit %lu op%d", HandleNumber(h), int(op)));
    };
    gVexFuncs.UninitializedVarAccess = [](const char* name) {
        Log(std::string("UninitializedVarAccess ") + Text(name));
    };
    // A fixed stage size keeps the output independent of any real display.
    gVexFuncs.GetStageWidth = []() { return 640.0f; };
    gVexFuncs.GetStageHeight = []() { return 480.0f; };
}

// Completes the loads the runtime asked for since the last update.
void CompleteLoads() {
    std::vector<VexSharedPtr<VexFile>> pending;
    // The queue is swapped out first, because completing a movie may request others, which would
    // grow the list during the loop. Such requests wait for the next call.
    pending.swap(gRun->pending);
    for (VexSharedPtr<VexFile>& file : pending) {
        vexmovie::MovieFiles files;
        if (!FindMovie(file->name.c_str(), files)) {
            // A missing movie is logged and its load stays uncompleted; the run goes on and can
            // still end with exit code 0.
            Log(std::string("missing movie ") + file->name.c_str());
            continue;
        }
        // The files move into the host's list before their addresses are taken, because the local
        // variable is gone at the end of this pass.
        gRun->movies.push_back(std::move(files));
        const vexmovie::MovieFiles& kept = gRun->movies.back();
        VexRuntimeLoader()->CompleteLoad(file.Get(), {kept.vex.data(), uint32_t(kept.vex.size())},
                                         {kept.constants.data(), uint32_t(kept.constants.size())},
                                         NewHandle());
    }
}

// ---------------------------------------------------------------------------
// Extension objects: every member is a native that logs its call.

VexValue* LogNativeCall(const std::string& name, int argCount) {
    // Writes a call as NAME(first, second), with each argument converted to text at the moment of
    // the call. The null result means that a logging native gives the movie no value.
    std::string line = name + "(";
    for (int i = 0; i < argCount; ++i) {
        JXStringC text;
        VexNativeArgument(i, argCount)->toString(text);
        line += (i > 0 ? ", " : "") + std::string(text.c_str());
    }
    Log(line + ")");
    return nullptr;
}

// ---------------------------------------------------------------------------
// Command line.

bool ParseInput(const std::string& path, std::vector<InputLine>& lines, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot read";
        return false;
    }
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        // Everything from a "#" on is a comment, so a line with only a comment counts as blank.
        const size_t hash = text.find('#');
        if (hash != std::string::npos) {
            text.resize(hash);
        }
        std::istringstream words(text);
        InputLine line;
        if (!(words >> line.frame)) {
            continue;  // blank
        }
        words >> line.kind;
        // The line `3 analog 0 0.5 -1 2` gives frame 3 and four values. Further words after the
        // expected count are ignored.
        const int count = line.kind == "analog" ? 4 : 3;
        // An unknown kind makes `ok` false at once, so no values are read and the line is refused
        // below.
        bool ok = line.kind == "button" || line.kind == "analog" || line.kind == "pointer";
        for (int i = 0; ok && i < count; ++i) {
            ok = static_cast<bool>(words >> line.values[i]);
        }
        // Stops at the first bad line and names its number, counted from 1 with blank and comment
        // lines included.
        if (!ok || line.frame < 0) {
            error = path + ":" + std::to_string(number) + ": not an input line";
            return false;
        }
        lines.push_back(line);
    }
    return true;
}

// Relies on ParseInput having refused other kinds, since the last branch takes whatever is neither
// a button nor analog. Conversions to int drop the fraction.
void FeedInput(const InputLine& line) {
    const float* v = line.values;
    if (line.kind == "button") {
        VexAddToInputQueue(int(v[0]), int(v[1]), int(v[2]));
    } else if (line.kind == "analog") {
        // The first number on the line goes into the last field: values 1, 0.5, -0.5, 2 become
        // {0.5, -0.5, 2, 1}. The fourth number must fit 0 to 255, as converting a float outside
        // that range is undefined.
        VexAddToInputAnalogQueue({v[1], v[2], uint8_t(v[3]), int32_t(v[0])});
    } else {
        VexSetDPDPosition(int(v[0]), int(v[1]), uint8_t(v[2]));
    }
}

}  // namespace

// Returns 2 for a usage error, 1 when the input file or the movie cannot be read, and 0 after a
// completed run. Nothing is written to `out` before the run is over.
int RunVexRun(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    const char* usage =
        "usage: vex run [--disc DIR] MOVIE|PACKAGE [--frames N] [--input FILE]\n"
        "               [--call PATH.FUNCTION(ARGS)@FRAME]... [--extension NAME]...\n"
        "               [--natives]\n"
        "  --natives: the game's fifteen script objects answer the movie's native\n"
        "  calls (over the back end's data in memory) in place of logging ones\n";
    std::string movie;
    std::string disc;
    std::string inputPath;
    int frames = 1;
    std::vector<ScriptCall> calls;
    std::vector<std::string> extensions;
    bool natives = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (a == "--disc" && hasValue) {
            disc = arguments[++i];
        } else if (a == "--frames" && hasValue) {
            // Text that is not a number counts as 0, which runs the setup and shutdown with no
            // frame between them; a negative count is refused below.
            frames = std::atoi(arguments[++i].c_str());
        } else if (a == "--input" && hasValue) {
            inputPath = arguments[++i];
        } else if (a == "--call" && hasValue) {
            ScriptCall call;
            if (!ParseCall(arguments[++i], call)) {
                std::fputs(usage, err);
                return 2;
            }
            calls.push_back(call);
        } else if (a == "--extension" && hasValue) {
            extensions.push_back(arguments[++i]);
        } else if (a == "--natives") {
            natives = true;
        } else if (a.rfind("--", 0) != 0 && movie.empty()) {
            movie = a;
        } else {
            std::fputs(usage, err);
            return 2;
        }
    }
    if (movie.empty() || frames < 0) {
        std::fputs(usage, err);
        return 2;
    }
    std::vector<InputLine> input;
    std::string error;
    if (!inputPath.empty() && !ParseInput(inputPath, input, error)) {
        std::fprintf(err, "vex run: %s\n", error.c_str());
        return 1;
    }
    const std::filesystem::path moviePath(movie);
    std::string name = moviePath.filename().string();
    // The runtime asks for movies by bare name, and FindMovie adds the ending again: "intro.big"
    // becomes "intro".
    for (const char* ending : {".big", ".vex"}) {
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ending) == 0) {
            name.resize(name.size() - 4);
        }
    }

    RunHost host;
    // With --disc only the file name of the movie argument is used; its folder part is ignored.
    host.folder = disc.empty() ? moviePath.parent_path() : std::filesystem::path(disc);
    // Reads the movie once before the runtime starts, so that a wrong path ends with a plain
    // error. The result is discarded, and CompleteLoads reads the movie again when the runtime
    // asks for it.
    vexmovie::MovieFiles probe;
    gRun = &host;
    if (!FindMovie(name, probe)) {
        // `host` is a local variable, so the global pointer must not outlive this return.
        gRun = nullptr;
        std::fprintf(err, "vex run: %s: no movie %s in %s\n", movie.c_str(), name.c_str(),
                     host.folder.string().c_str());
        return 1;
    }
    SetNamedNativeHandler(LogNativeCall);
    // The order matters: the callbacks supply the memory, the allocator uses them, and the runtime
    // and its objects are created on top.
    InstallHost();
    VexAllocatorInitialize(0x10000, 0x10000, 0x10000, 0x10000);
    VexInitialize(nullptr);
    // With --natives the game's own objects answer, as the game publishes
    // them; --extension adds logging objects beside them.
    std::unique_ptr<cKVTVexVariableIntegration> gameObjects;
    if (natives) {
        gameObjects = std::make_unique<cKVTVexVariableIntegration>();
        gameObjects->Initialize(false);
    }
    for (const std::string& extensionName : extensions) {
        // Extensions are registered before the movie is loaded, so that they are already there
        // when its scripts first run.
        VexRegisterExtension(new NamedNativesObject(extensionName, 16));
    }
    VexLoadAnimation(name.c_str(), "_level0");
    for (int frame = 0; frame < frames; ++frame) {
        Log("frame " + std::to_string(frame));
        // Within a frame the input comes first, in file order, then the calls, then the update.
        // Input for a frame at or beyond the --frames count is never fed.
        for (const InputLine& line : input) {
            if (line.frame == frame) {
                FeedInput(line);
            }
        }
        for (const ScriptCall& call : calls) {
            // In frame 0 the calls run before CompleteLoads has supplied any movie, so a call to a
            // function the movie itself defines needs frame 1 or later.
            if (call.frame != frame) {
                continue;
            }
            // Zeroed so that the log shows an empty result when nothing is written to it.
            char result[256] = {};
            const int called = MakeCall(call, result, sizeof(result));
            Log(Format("call %s -> %d \"%s\"", call.function.c_str(), called, result));
        }
        // The first update asks for the movie; it is read before the next.
        VexUpdate(frame == 0 ? 0 : 33);
        CompleteLoads();
        // A second update that advances no time lets the runtime take up the movie just read
        // before the first render. Loads requested during this update are completed in the next
        // frame.
        if (frame == 0) {
            VexUpdate(0);
        }
        VexRender();
    }
    Log("shutdown");
    // The game's objects go before the runtime they were set up in, as in RegisteredNatives. The
    // host is still installed at this point, so what the teardown asks for is logged too.
    gameObjects.reset();
    VexShutdown(0);
    VexAllocatorShutdown();
    // Both globals lead to this run's host, so they are cleared before `host` goes out of scope.
    gRun = nullptr;
    gVexFuncs = VexUserFunctions();
    for (const std::string& line : host.log) {
        std::fprintf(out, "%s\n", line.c_str());
    }
    return 0;
}

}  // namespace vextool
