#pragma once

// Records the UI movie's script functions that the game calls through its
// data services (iGameDataServices::VexCallFunction), in order and with
// their arguments, so a test can tell what the game asked of the screens
// without a UI movie running. Every call, and every other question, goes
// on to the services installed before the recorder.

#include <ostream>
#include <string>
#include <vector>

#include "gamedata/backend/GameDataServices.h"

namespace support {

struct UiCall {
    std::string path;
    std::vector<std::string> arguments;

    bool operator==(const UiCall&) const = default;
};

// As a failed check shows it: path("argument", ...).
inline void PrintTo(const UiCall& call, std::ostream* out) {
    *out << call.path << "(";
    for (size_t i = 0; i < call.arguments.size(); ++i) {
        *out << (i == 0 ? "\"" : ", \"") << call.arguments[i] << "\"";
    }
    *out << ")";
}

// In place of the installed services for as long as it lives.
class UiCallRecorder final : public cChainedGameDataServices {
public:
    UiCallRecorder() {
        mNext = &GameDataServices();
        SetGameDataServices(this);
    }
    ~UiCallRecorder() override { SetGameDataServices(mNext); }
    UiCallRecorder(const UiCallRecorder&) = delete;
    UiCallRecorder& operator=(const UiCallRecorder&) = delete;

    void VexCallFunction(const char* path, int argumentCount,
                         const char* const* arguments) override {
        UiCall call{path != nullptr ? path : "", {}};
        for (int argument = 0; argument < argumentCount && arguments != nullptr; ++argument) {
            call.arguments.emplace_back(arguments[argument] != nullptr ? arguments[argument] : "");
        }
        calls.push_back(std::move(call));
        mNext->VexCallFunction(path, argumentCount, arguments);
    }

    // The calls of one script function, in order.
    std::vector<UiCall> CallsOf(const std::string& path) const {
        std::vector<UiCall> found;
        for (const UiCall& call : calls) {
            if (call.path == path) {
                found.push_back(call);
            }
        }
        return found;
    }

    std::vector<UiCall> calls;
};

}  // namespace support
