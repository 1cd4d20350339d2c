/*
 * Stands up what a native's test needs before a script call can be made. RecordingLinks puts
 * itself in as the UI host and turns requests into lists to compare, DemoRemotes feeds raw values
 * through pads and the loaded map into inputs, and TvFormat takes over the shell's graphics link.
 * NativesRuntime then registers the script objects and calls their members over the interpreter's
 * stack. Host, shell links and interpreter are global state, so these objects must be scoped to
 * one test and go before the next is built.
 */
#include "natives_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "dance/input/input_map_loader.h"
#include "ui/natives/cVexBaseCmdTranslator.h"
#include "ui/vex/JXStringC.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexNativeHash.h"
#include "ui/vex/VexObject.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexValueFactory.h"

namespace nativestest {

namespace {

void CollectMessage(void* context, const char* text) {
    static_cast<std::vector<std::string>*>(context)->emplace_back(text);
}

}  // namespace

RecordingLinks::RecordingLinks() {
    SetUiHostLinks(this);
}

// Leaves no host installed instead of bringing back an earlier one, so two of these must not
// overlap.
RecordingLinks::~RecordingLinks() {
    SetUiHostLinks(nullptr);
}

void RecordingLinks::AddToInputQueue(int32_t type, int32_t state, int32_t controller) {
    queue.push_back({type, state, controller});
}

void RecordingLinks::AddToInputAnalogQueue(const VexAnalogStickInfo& info) {
    sticks.push_back(info);
}

void RecordingLinks::SetDPDPosition(int32_t x, int32_t y, uint8_t controller) {
    pointer.push_back({x, y, controller});
}

void RecordingLinks::PreloadVexScreen(const char* movie, int32_t level, bool async) {
    log.push_back("preload-screen:" + std::string(movie) + ":" + std::to_string(level) + ":" +
                  (async ? "async" : "sync"));
}

void RecordingLinks::FontChangeScreen(const char* screen) {
    log.push_back("font:" + std::string(screen));
}

void RecordingLinks::CameraChangeScreen(const char* screen) {
    log.push_back("camera:" + std::string(screen));
}

// Guards the two-entry array: player 2 or -1 gets null. An entry may itself be null, which is how
// a test takes a remote away.
cInput* RecordingLinks::GetInput(int32_t player) {
    return player == 0 || player == 1 ? inputs[player] : nullptr;
}

DemoRemotes::DemoRemotes() {
    // The map and the files it includes, as the disc holds them.
    cInputMapMemoryFiles files;
    const std::filesystem::path folder = std::filesystem::path(ENCORE_CONTENT_DIR) / "data/config";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".cfg") {
            std::ifstream file(entry.path());
            std::stringstream text;
            text << file.rdbuf();
            // The key is rebuilt with forward slashes and the folder prefix so that it equals the
            // path asked for below: input1.cfg is stored as data/config/input1.cfg.
            files.add("data/config/" + entry.path().filename().string(), text.str());
        }
    }
    tInputMapLoadResult result =
        LoadInputMapFile(files, "data/config/input1.cfg", {&CollectMessage, &messages});
    // Must come before the loop, since each input is given the map's raw pointer. A failed load
    // shows as a null map, which ok() reports.
    map = std::move(result.map);
    for (int remote = 0; remote < 2; ++remote) {
        raw[remote].assign(86, 0.0f);
        // Zero is rest for the other values, but the pointer starts at -1, so a remote has none
        // until a test sets this to 1.
        raw[remote][kPointerValid] = -1.0f;
        inputs[remote] = std::make_unique<cInput>(&pads[remote], map.get());
    }
}

void DemoRemotes::Update() {
    for (int remote = 0; remote < 2; ++remote) {
        pads[remote].update(86, raw[remote].data());
    }
}

TvFormat::TvFormat(uint32_t format) : mFormat(format), mStandIn(shell::StandInLinks().graphics) {
    shell::Links links = shell::GetLinks();
    links.graphics = this;
    shell::SetLinks(links);
}

TvFormat::~TvFormat() {
    shell::Links links = shell::GetLinks();
    links.graphics = mStandIn;
    shell::SetLinks(links);
}

NativesRuntime::NativesRuntime(bool overlay) {
    variables = std::make_unique<cKVTVexVariableIntegration>();
    variables->Initialize(overlay);
}

NativesRuntime::~NativesRuntime() {
    // Held values go first, then the integration, and the runtime member last, after this body has
    // ended.
    for (VexValue* value : mHeld) {
        value->Release();
    }
    variables.reset();
}

VexValue* NativesRuntime::Keep(VexValue* value) {
    if (value != nullptr) {
        value->AddRef();
        mHeld.push_back(value);
    }
    return value;
}

VexValue* NativesRuntime::Object(const char* object) {
    const JXStringC name(object);
    return gpGlobalExtensionObject != nullptr ? gpGlobalExtensionObject->GetHash().Lookup(&name)
                                              : nullptr;
}

VexValue* NativesRuntime::Call(const char* object, const char* method,
                               const std::vector<VexValue*>& arguments) {
    VexValue* self = Object(object);
    if (self == nullptr) {
        return nullptr;
    }
    const JXStringC name(method);
    VexValue* function = self->objectMemberLookup(self, &name);
    if (function == nullptr || function->isUndefined()) {
        return nullptr;
    }
    VexActionInterpreter& vm = gVexActionInterpreter;
    // Pushed last to first, so the first argument ends on top: for (1, true, false) the pushes are
    // false, true, 1.
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) {
        vm.stackPush(*it);
    }
    vm.callFunction(self, function, int(arguments.size()));
    // The result takes its own reference before the pop removes it from the stack.
    VexValue* result = Keep(vm.stackAt(0));
    vm.stackPop();
    return result;
}

int32_t NativesRuntime::Int(VexValue* object, const char* member) {
    return cVexBaseCmdTranslator::GetVexInt(object, member);
}

float NativesRuntime::Float(VexValue* object, const char* member) {
    return cVexBaseCmdTranslator::GetVexFloat(object, member);
}

bool NativesRuntime::Bool(VexValue* object, const char* member) {
    return cVexBaseCmdTranslator::GetVexBool(object, member);
}

std::string NativesRuntime::Text(VexValue* object, const char* member) {
    return cVexBaseCmdTranslator::GetVexString(object, member).c_str();
}

bool NativesRuntime::Has(VexValue* object, const char* member) {
    return cVexBaseCmdTranslator::GetVexValue(object, member) != nullptr;
}

VexValue* NativesRuntime::I(int32_t value) {
    return VexInteger::Create(value);
}

VexValue* NativesRuntime::F(float value) {
    return VexFloat::Create(value);
}

VexValue* NativesRuntime::B(bool value) {
    return VexBoolean::Create(value);
}

VexValue* NativesRuntime::S(const char* text) {
    return VexString::Create(text);
}

VexValue* NativesRuntime::Obj(const std::vector<std::pair<const char*, VexValue*>>& members) {
    VexValue* object = VexExtObject::CreateNewVexObject(long(members.size()) + 1);
    for (const auto& [name, value] : members) {
        cVexBaseCmdTranslator::AddReturnParam(object, name, value);
    }
    return object;
}

VexValue* NativesRuntime::IntArray(const std::vector<int32_t>& values) {
    return cVexBaseCmdTranslator::CreateVexValue(values.data(), int32_t(values.size()));
}

}  // namespace nativestest
