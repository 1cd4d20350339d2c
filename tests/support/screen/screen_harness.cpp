// The screen harness's host: memory from the C library, movies assembled
// from the disc's sources when the runtime asks for them, drawing reduced
// to the texts drawn, and the game's script objects as extension objects
// whose every method answers from the recorded answers.

#include "support/screen/screen_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>

#include "named_natives.h"
#include "ui/vex/JXStringC.h"
#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexAllocateStringParameters.h"
#include "ui/vex/VexExtObject.h"
#include "ui/vex/VexFile.h"
#include "ui/vex/VexFunction.h"
#include "ui/vex/VexLoader.h"
#include "ui/vex/VexMemory.h"
#include "ui/vex/VexRuntime.h"
#include "ui/vex/VexUserFunctions.h"
#include "vex_movie_source.h"
#include "vex_movie_writer.h"

namespace support {

struct ScreenHarness::Loaded {
    std::string name;
    vexmovie::Images images;
};

struct ScreenHarness::Pending {
    std::string name;
    VexSharedPtr<VexFile> file;
};

namespace {

namespace fs = std::filesystem;

ScreenHarness* gHarness = nullptr;

// The game's script objects, published whether or not a test recorded an
// answer of theirs, so that every call a screen makes is logged.
constexpr const char* kGameObjects[] = {
    "Util",         "Input",       "Flow",    "Game",       "FEAudio",
    "FEOverlay",    "Cursor",      "Load",    "FELanguage", "FEPersistentData",
    "FEMemoryCard", "FECharacter", "Options", "FECredits",  "MovieCommand",
};

// The disc's front-end movies, as their sources.
// The disc's names are looked up without regard to case (screens ask for
// "screens/CS05_TipsLoading/CS05_TipsLoading"); the content tree's folders
// and files are lower case.
fs::path MovieSource(const std::string& name) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    fs::path path = fs::path(ENCORE_CONTENT_DIR) / "data/fe/flash/qox" / lower;
    path = path.lexically_normal();
    return path.parent_path() / (path.filename().string() + ".vexs");
}

// Assembled movies are kept for the process: the five screens' tests load
// the same roots and screens many times.
std::map<std::string, vexmovie::Images>& AssembledMovies() {
    static std::map<std::string, vexmovie::Images> movies;
    return movies;
}

bool Assemble(const fs::path& source, vexmovie::Images& images, std::string& error) {
    auto& cache = AssembledMovies();
    const auto kept = cache.find(source.string());
    if (kept != cache.end()) {
        images = kept->second;
        return true;
    }
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        error = source.string() + ": cannot read";
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    vexmovie::Movie movie;
    const std::string library = std::string(ENCORE_CONTENT_DIR) + "/ui/lib";
    if (!vexmovie::ParseSource(text, source.string(), movie, &error,
                               vexmovie::HostIncludeReader({library}))) {
        return false;
    }
    std::string why;
    if (!vexmovie::Write(movie, images, &why)) {
        error = source.string() + ": " + why;
        return false;
    }
    cache[source.string()] = images;
    return true;
}

void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebugPrint(const char* format, ...) {
    char buffer[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    std::string text = buffer;
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    if (gHarness != nullptr) {
        gHarness->OnDebugPrint(text);
    }
}

void* Handle() {
    return gHarness != nullptr ? gHarness->NewHandle() : nullptr;
}

void InstallHost() {
    gVexFuncs = VexUserFunctions();
    gVexFuncs.AllocateMemory = [](size_t size) { return std::malloc(size); };
    gVexFuncs.FreeMemory = [](void* p) { std::free(p); };
    gVexFuncs.DebugPrint = DebugPrint;
    gVexFuncs.LoadAnimationFile = [](const char* name, VexSharedPtr<VexFile> file) {
        if (gHarness != nullptr) {
            gHarness->OnLoadRequest(name != nullptr ? name : "", &file);
        }
    };
    gVexFuncs.FreeAnimation = [](void*) {};
    gVexFuncs.FreeConstantTable = [](void*) {};
    // Each character half the font size wide, one line of 1.2 times it:
    // enough layout for scripts that read a field's text size.
    gVexFuncs.AllocateString = [](VexAllocateStringParameters* p) -> void* {
        const char* text = p->text != nullptr ? p->text : "";
        const float width = float(std::char_traits<char>::length(text)) * p->fontSize * 0.5f;
        p->textWidth = width;
        p->textHeight = p->fontSize * 1.2f;
        p->lineCount = 1;
        p->width = width;
        void* handle = Handle();
        if (gHarness != nullptr) {
            gHarness->OnAllocateString(handle, text);
        }
        return handle;
    };
    gVexFuncs.DeallocateString = [](void*, unsigned int) {};
    gVexFuncs.DrawString = [](void* handle, VexMaskRenderOperation) {
        if (gHarness != nullptr) {
            gHarness->OnDrawString(handle);
        }
    };
    gVexFuncs.LoadSound = [](void*, int, const char*) -> void* { return Handle(); };
    gVexFuncs.FreeSound = [](void*) {};
    gVexFuncs.StartSound = [](void*, const char*) {};
    gVexFuncs.LoadTexture = [](void*, int) -> void* { return Handle(); };
    gVexFuncs.FreeTexture = [](void*) {};
    gVexFuncs.LoadRenderingUnit = [](void*, int) -> void* { return Handle(); };
    gVexFuncs.FreeRenderingUnit = [](void*) {};
    gVexFuncs.SetVertexMatrix = [](VexMatrix*) {};
    gVexFuncs.DrawRenderingUnit = [](void*, VexMaskRenderOperation) {};
    gVexFuncs.GetStageWidth = []() { return 640.0f; };
    gVexFuncs.GetStageHeight = []() { return 480.0f; };
}

}  // namespace

ScreenHarness::ScreenHarness() {
    EXPECT_EQ(gHarness, nullptr) << "one screen harness at a time";
    gHarness = this;
}

ScreenHarness::~ScreenHarness() {
    // Requests not answered let go of their files while the runtime runs;
    // the images it placed go only after it has stopped.
    for (Pending* pending : mPending) {
        delete pending;
    }
    if (mStarted) {
        VexShutdown(0);
        VexAllocatorShutdown();
    }
    for (Loaded* loaded : mLoaded) {
        delete loaded;
    }
    gVexFuncs = VexUserFunctions();
    gHarness = nullptr;
}

void ScreenHarness::Answer(const std::string& lines) {
    std::string error;
    EXPECT_TRUE(mAnswers.Add(lines, &error)) << "recorded answers, line " << error;
}

bool ScreenHarness::Start(const std::string& root, int frames) {
    if (mStarted) {
        ADD_FAILURE() << "the harness has started already";
        return false;
    }
    vextool::SetNamedNativeHandler([](const std::string& name, int argCount) {
        return static_cast<VexValue*>(gHarness != nullptr ? gHarness->OnNative(name, argCount)
                                                          : nullptr);
    });
    InstallHost();
    VexAllocatorInitialize(0x20000, 0x20000, 0x20000, 0x20000);
    VexInitialize(nullptr);
    mStarted = true;
    std::vector<std::string> objects(std::begin(kGameObjects), std::end(kGameObjects));
    for (const std::string& object : mAnswers.Objects()) {
        if (std::find(objects.begin(), objects.end(), object) == objects.end()) {
            objects.push_back(object);
        }
    }
    for (const std::string& object : objects) {
        VexRegisterExtension(new vextool::NamedNativesObject(object, 64));
    }
    VexLoadAnimation(root.c_str(), "_level0");
    // The first update asks for the root; it is placed by the next.
    VexUpdate(0);
    CompleteLoads();
    VexUpdate(0);
    if (!VexLowestLevelHasMovie()) {
        return false;
    }
    Run(frames);
    return true;
}

std::string ScreenHarness::Call(const std::string& function,
                                const std::vector<std::string>& arguments,
                                const std::string& target) {
    std::vector<const char*> texts;
    for (const std::string& argument : arguments) {
        texts.push_back(argument.c_str());
    }
    char result[512] = {};
    const int called = VexCallFunctionArgs(function.c_str(), result, sizeof(result),
                                           target.empty() ? nullptr : target.c_str(),
                                           int(texts.size()), texts.data());
    EXPECT_EQ(called, 1) << "no script function " << function;
    CompleteLoads();
    return result;
}

void ScreenHarness::Frame() {
    VexUpdate(33);
    CompleteLoads();
    mShown.clear();
    VexRender();
}

void ScreenHarness::Run(int frames) {
    for (int i = 0; i < frames; ++i) {
        Frame();
    }
}

void ScreenHarness::Press(ScreenButton button, int remote, int after) {
    // The runtime numbers the remotes from 4, as the UI's input levels do.
    VexAddToInputQueue(int(button), 0, 4 + remote);
    Frame();
    VexAddToInputQueue(int(button), 1, 4 + remote);
    Frame();
    Run(after);
}

std::vector<std::string> ScreenHarness::CallsOf(const std::string& prefix) const {
    std::vector<std::string> calls;
    for (const std::string& call : mCalls) {
        if (call.rfind(prefix, 0) == 0) {
            calls.push_back(call);
        }
    }
    return calls;
}

bool ScreenHarness::Shows(const std::string& text) const {
    return std::find(mShown.begin(), mShown.end(), text) != mShown.end();
}

void ScreenHarness::OnDebugPrint(const std::string& line) {
    const std::string kTrace = "VexTrace: ";
    if (line.rfind(kTrace, 0) == 0) {
        mTraces.push_back(line.substr(kTrace.size()));
    } else {
        mProblems.push_back(line);
    }
}

void ScreenHarness::OnLoadRequest(const std::string& name, void* file) {
    auto* pending = new Pending{name, *static_cast<VexSharedPtr<VexFile>*>(file)};
    mPending.push_back(pending);
}

void ScreenHarness::OnAllocateString(void* handle, const std::string& text) {
    mStrings[handle] = text;
}

void ScreenHarness::OnDrawString(void* handle) {
    const auto text = mStrings.find(handle);
    if (text != mStrings.end()) {
        mShown.push_back(text->second);
    }
}

void* ScreenHarness::NewHandle() {
    return reinterpret_cast<void*>(mNextHandle++);
}

void* ScreenHarness::OnNative(const std::string& call, int argCount) {
    std::string arguments;
    for (int i = 0; i < argCount; ++i) {
        arguments += (i > 0 ? ", " : "") + ScreenCallText(VexNativeArgument(i, argCount));
    }
    mCalls.push_back(call + "(" + arguments + ")");
    const ScreenValue* answer = mAnswers.Find(call, arguments);
    if (answer == nullptr) {
        mUnanswered.push_back(mCalls.back());
        return nullptr;
    }
    return MakeVexValue(*answer);
}

void ScreenHarness::CompleteLoads() {
    std::vector<Pending*> pending;
    pending.swap(mPending);
    for (Pending* request : pending) {
        std::string name = request->name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".swf") == 0) {
            name.resize(name.size() - 4);
        }
        auto* loaded = new Loaded{name, {}};
        std::string error;
        const fs::path source = MovieSource(name);
        if (name.empty() || !Assemble(source, loaded->images, error)) {
            mProblems.push_back("movie " + request->name +
                                " not loaded: " + (error.empty() ? "no source" : error));
            delete loaded;
            VexRuntimeLoader()->CompleteLoad(request->file.Get(), {nullptr, 0}, {nullptr, 0},
                                             nullptr);
            delete request;
            continue;
        }
        mLoaded.push_back(loaded);
        const vexmovie::Images& images = loaded->images;
        VexRuntimeLoader()->CompleteLoad(
            request->file.Get(), {images.vex.data(), uint32_t(images.vex.size())},
            {images.constants.data(), uint32_t(images.constants.size())}, NewHandle());
        delete request;
    }
}

}  // namespace support
