#include "dvd/disc_event_script.h"

#include <charconv>
#include <string>

#include "rvl/dvd.h"

namespace host::disc {

namespace {

// The states a drive reports, by number: fatal error to retry.
constexpr int32_t kLowestDriveState = DVD_STATE_FATAL_ERROR;
constexpr int32_t kHighestDriveState = DVD_STATE_RETRY;

struct NamedState {
    std::string_view name;
    int32_t status;
};

constexpr NamedState kNamedStates[] = {
    {"fatal", DVD_STATE_FATAL_ERROR},
    {"ready", DVD_STATE_END},
    {"busy", DVD_STATE_BUSY},
    {"no-disc", DVD_STATE_NO_DISK},
    {"cover-open", DVD_STATE_COVER_OPEN},
    {"wrong-disc", DVD_STATE_WRONG_DISK},
    {"motor-stopped", DVD_STATE_MOTOR_STOPPED},
    {"paused", DVD_STATE_PAUSING},
    {"retry", DVD_STATE_RETRY},
};

std::vector<std::string_view> SplitWords(std::string_view line) {
    std::vector<std::string_view> words;
    size_t start = 0;
    while (start < line.size()) {
        const size_t begin = line.find_first_not_of(" \t\r", start);
        if (begin == std::string_view::npos) {
            break;
        }
        size_t end = line.find_first_of(" \t\r", begin);
        if (end == std::string_view::npos) {
            end = line.size();
        }
        words.push_back(line.substr(begin, end - begin));
        start = end;
    }
    return words;
}

bool ParseMilliseconds(std::string_view word, int64_t* value) {
    int64_t parsed = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), parsed);
    if (error != std::errc() || end != word.data() + word.size() || parsed < 0 ||
        parsed > kMaxScriptMilliseconds) {
        return false;
    }
    *value = parsed;
    return true;
}

std::string BadDriveState(std::string_view word) {
    return "bad drive state \"" + std::string(word) + "\" (a name, or a number from " +
           std::to_string(kLowestDriveState) + " to " + std::to_string(kHighestDriveState) + ")";
}

// Parses one line's words into an event; the message says what is wrong.
bool ParseEvent(const std::vector<std::string_view>& words, DiscEvent* event,
                std::string* message) {
    if (words.size() < 3 || words[0] != "at") {
        *message = "expected \"at <milliseconds> <event>\"";
        return false;
    }
    if (!ParseMilliseconds(words[1], &event->atMs)) {
        *message = "bad time \"" + std::string(words[1]) + "\"";
        return false;
    }
    const std::string_view verb = words[2];
    size_t next = 3;
    if (verb == "status") {
        event->kind = DiscEventKind::Status;
        if (words.size() < 4) {
            *message = "status needs a drive state";
            return false;
        }
        if (!ParseDriveState(words[3], &event->status)) {
            *message = BadDriveState(words[3]);
            return false;
        }
        next = 4;
    } else if (verb == "cover-open") {
        event->kind = DiscEventKind::CoverOpen;
    } else if (verb == "cover-close") {
        event->kind = DiscEventKind::CoverClose;
    } else if (verb == "fail-read") {
        event->kind = DiscEventKind::FailRead;
        event->status = DVD_STATE_RETRY;
    } else {
        *message = "unknown event \"" + std::string(verb) + "\"";
        return false;
    }
    const bool takesOptions =
        event->kind == DiscEventKind::Status || event->kind == DiscEventKind::FailRead;
    bool seenFor = false;
    bool seenStatus = event->kind == DiscEventKind::Status;
    bool seenPath = false;
    while (next < words.size()) {
        if (!takesOptions) {
            *message = "unexpected \"" + std::string(words[next]) + "\"";
            return false;
        }
        const std::string_view option = words[next];
        if (next + 1 >= words.size()) {
            *message = "\"" + std::string(option) + "\" needs a value";
            return false;
        }
        const std::string_view value = words[next + 1];
        if (option == "for" && !seenFor) {
            if (!ParseMilliseconds(value, &event->forMs)) {
                *message = "bad duration \"" + std::string(value) + "\"";
                return false;
            }
            seenFor = true;
        } else if (option == "status" && !seenStatus) {
            if (!ParseDriveState(value, &event->status)) {
                *message = BadDriveState(value);
                return false;
            }
            seenStatus = true;
        } else if (option == "path" && event->kind == DiscEventKind::FailRead && !seenPath) {
            event->path = std::string(value);
            seenPath = true;
        } else {
            *message = "unexpected or repeated \"" + std::string(option) + "\"";
            return false;
        }
        next += 2;
    }
    return true;
}

}  // namespace

bool ParseDriveState(std::string_view word, int32_t* status) {
    for (const NamedState& named : kNamedStates) {
        if (word == named.name) {
            *status = named.status;
            return true;
        }
    }
    int32_t parsed = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), parsed);
    if (error != std::errc() || end != word.data() + word.size() || word.empty() ||
        parsed < kLowestDriveState || parsed > kHighestDriveState) {
        return false;
    }
    *status = parsed;
    return true;
}

DiscEventScript ParseDiscEventScript(std::string_view text) {
    DiscEventScript script;
    int lineNumber = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        ++lineNumber;
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (const size_t comment = line.find('#'); comment != std::string_view::npos) {
            line = line.substr(0, comment);
        }
        const std::vector<std::string_view> words = SplitWords(line);
        if (words.empty()) {
            continue;
        }
        DiscEvent event;
        if (!ParseEvent(words, &event, &script.message)) {
            script.line = lineNumber;
            script.events.clear();
            return script;
        }
        script.events.push_back(std::move(event));
    }
    script.ok = true;
    return script;
}

}  // namespace host::disc
