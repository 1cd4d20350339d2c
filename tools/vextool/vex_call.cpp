#include "vex_call.h"

#include <cstdlib>

#include "ui/vex/VexRuntime.h"

namespace vextool {

bool ParseCall(const std::string& text, ScriptCall& call) {
    const size_t open = text.find('(');
    const size_t close = text.rfind(")@");
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return false;
    }
    const std::string target = text.substr(0, open);
    const size_t dot = target.rfind('.');
    call.function = dot == std::string::npos ? target : target.substr(dot + 1);
    call.path = dot == std::string::npos ? "" : target.substr(0, dot);
    const std::string inner = text.substr(open + 1, close - open - 1);
    if (!inner.empty()) {
        std::string argument;
        bool quoted = false;
        for (const char c : inner) {
            if (c == '"') {
                quoted = !quoted;
            } else if (c == ',' && !quoted) {
                call.arguments.push_back(argument);
                argument.clear();
            } else {
                argument += c;
            }
        }
        if (quoted) {
            return false;
        }
        call.arguments.push_back(argument);
    }
    char* end = nullptr;
    const long frame = std::strtol(text.c_str() + close + 2, &end, 10);
    call.frame = int(frame);
    return !call.function.empty() && end != nullptr && *end == '\0' && frame >= 0;
}

int MakeCall(const ScriptCall& call, char* result, unsigned int size) {
    std::vector<const char*> texts;
    for (const std::string& argument : call.arguments) {
        texts.push_back(argument.c_str());
    }
    return VexCallFunctionArgs(call.function.c_str(), result, size,
                               call.path.empty() ? nullptr : call.path.c_str(), int(texts.size()),
                               texts.data());
}

}  // namespace vextool
