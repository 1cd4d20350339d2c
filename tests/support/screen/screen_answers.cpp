#include "support/screen/screen_answers.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "ui/natives/cVexBaseCmdTranslator.h"
#include "ui/vex/JXStringC.h"
#include "ui/vex/VexExtObject.h"
#include "ui/vex/VexNativeHash.h"
#include "ui/vex/VexObject.h"
#include "ui/vex/VexValue.h"
#include "ui/vex/VexValueFactory.h"

namespace support {

namespace {

// A small recursive reader of one line's value.
class ValueReader {
public:
    explicit ValueReader(std::string_view text) : mText(text) {}

    bool Read(ScreenValue& out, std::string& error) {
        if (!Value(out, error, 0)) {
            return false;
        }
        Skip();
        if (mAt != mText.size()) {
            error = "text after the value";
            return false;
        }
        return true;
    }

private:
    void Skip() {
        while (mAt < mText.size() && std::isspace(static_cast<unsigned char>(mText[mAt]))) {
            ++mAt;
        }
    }

    bool Take(char c) {
        Skip();
        if (mAt < mText.size() && mText[mAt] == c) {
            ++mAt;
            return true;
        }
        return false;
    }

    bool Word(std::string& out) {
        Skip();
        const size_t start = mAt;
        while (mAt < mText.size() &&
               (std::isalnum(static_cast<unsigned char>(mText[mAt])) || mText[mAt] == '_')) {
            ++mAt;
        }
        out = std::string(mText.substr(start, mAt - start));
        return !out.empty();
    }

    bool String(std::string& out, std::string& error) {
        // The opening quote is taken.
        while (mAt < mText.size() && mText[mAt] != '"') {
            if (mText[mAt] == '\\' && mAt + 1 < mText.size()) {
                ++mAt;
            }
            out += mText[mAt++];
        }
        if (mAt >= mText.size()) {
            error = "a string without its closing quote";
            return false;
        }
        ++mAt;
        return true;
    }

    bool Value(ScreenValue& out, std::string& error, int depth) {
        if (depth > 32) {
            error = "values nested too deep";
            return false;
        }
        Skip();
        if (mAt >= mText.size()) {
            error = "a value is missing";
            return false;
        }
        const char c = mText[mAt];
        if (c == '"') {
            ++mAt;
            out.kind = ScreenValue::Kind::kString;
            return String(out.text, error);
        }
        if (c == '[') {
            ++mAt;
            out.kind = ScreenValue::Kind::kList;
            if (Take(']')) {
                return true;
            }
            do {
                out.items.emplace_back();
                if (!Value(out.items.back(), error, depth + 1)) {
                    return false;
                }
            } while (Take(','));
            if (!Take(']')) {
                error = "a list without its ']'";
                return false;
            }
            return true;
        }
        if (c == '{') {
            ++mAt;
            out.kind = ScreenValue::Kind::kObject;
            if (Take('}')) {
                return true;
            }
            do {
                std::string name;
                Skip();
                if (Take('"')) {
                    if (!String(name, error)) {
                        return false;
                    }
                } else if (!Word(name)) {
                    error = "a member without a name";
                    return false;
                }
                if (!Take(':')) {
                    error = "member " + name + " without ':'";
                    return false;
                }
                out.names.push_back(name);
                out.members.emplace_back();
                if (!Value(out.members.back(), error, depth + 1)) {
                    return false;
                }
            } while (Take(','));
            if (!Take('}')) {
                error = "an object without its '}'";
                return false;
            }
            return true;
        }
        if (c == '-' || c == '.' || std::isdigit(static_cast<unsigned char>(c))) {
            const std::string rest(mText.substr(mAt));
            char* end = nullptr;
            out.number = std::strtod(rest.c_str(), &end);
            if (end == rest.c_str()) {
                error = "a malformed number";
                return false;
            }
            mAt += size_t(end - rest.c_str());
            out.kind = ScreenValue::Kind::kNumber;
            return true;
        }
        std::string word;
        Word(word);
        if (word == "true" || word == "false") {
            out.kind = ScreenValue::Kind::kBoolean;
            out.boolean = word == "true";
            return true;
        }
        if (word == "undefined" || word == "null") {
            out.kind = word == "null" ? ScreenValue::Kind::kNull : ScreenValue::Kind::kUndefined;
            return true;
        }
        error = "an unknown value \"" + word + "\"";
        return false;
    }

    std::string_view mText;
    size_t mAt = 0;
};

std::string NumberText(VexValue* value) {
    char text[64] = {};
    value->toString(text, sizeof(text));
    return text;
}

}  // namespace

bool ScreenAnswers::Add(const std::string& text, std::string* error) {
    size_t start = 0;
    int number = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') {
            continue;
        }
        const size_t equals = line.find(" = ");
        if (equals == std::string::npos) {
            *error = std::to_string(number) + ": no \" = \" between the call and its answer";
            return false;
        }
        std::string call = line.substr(first, equals - first);
        std::string arguments;
        const size_t open = call.find('(');
        if (open != std::string::npos) {
            if (call.back() != ')') {
                *error = std::to_string(number) + ": a call's arguments end with ')'";
                return false;
            }
            arguments = call.substr(open + 1, call.size() - open - 2);
            call.resize(open);
        }
        if (call.find('.') == std::string::npos) {
            *error = std::to_string(number) + ": the call is not OBJECT.METHOD";
            return false;
        }
        ScreenValue value;
        std::string why;
        if (!ValueReader(std::string_view(line).substr(equals + 3)).Read(value, why)) {
            *error = std::to_string(number) + ": " + why;
            return false;
        }
        mAnswers[call][arguments] = std::move(value);
    }
    return true;
}

const ScreenValue* ScreenAnswers::Find(const std::string& call,
                                       const std::string& arguments) const {
    const auto method = mAnswers.find(call);
    if (method == mAnswers.end()) {
        return nullptr;
    }
    auto answer = method->second.find(arguments);
    if (answer == method->second.end()) {
        answer = method->second.find("");
    }
    return answer != method->second.end() ? &answer->second : nullptr;
}

std::vector<std::string> ScreenAnswers::Objects() const {
    std::vector<std::string> objects;
    for (const auto& [call, answers] : mAnswers) {
        const std::string object = call.substr(0, call.find('.'));
        if (objects.empty() || objects.back() != object) {
            objects.push_back(object);
        }
    }
    return objects;
}

VexValue* MakeVexValue(const ScreenValue& value) {
    switch (value.kind) {
        case ScreenValue::Kind::kUndefined:
        case ScreenValue::Kind::kNull:
            return VexExtObject::GetUndefinedValue();
        case ScreenValue::Kind::kBoolean:
            return VexValueFactory::CreateBoolean(value.boolean);
        case ScreenValue::Kind::kNumber: {
            const double whole = double(int(value.number));
            return whole == value.number ? VexValueFactory::CreateInteger(int(value.number))
                                         : VexValueFactory::CreateFloat(float(value.number));
        }
        case ScreenValue::Kind::kString:
            return VexValueFactory::CreateString(value.text.c_str());
        case ScreenValue::Kind::kList: {
            std::vector<VexValue*> items;
            for (const ScreenValue& item : value.items) {
                items.push_back(MakeVexValue(item));
            }
            return VexValueFactory::CreateArray(int(items.size()), items.data());
        }
        case ScreenValue::Kind::kObject: {
            VexObject* object = VexExtObject::CreateNewVexObject(long(value.members.size()) + 4);
            for (size_t i = 0; i < value.members.size(); ++i) {
                cVexBaseCmdTranslator::AddReturnParam(object, value.names[i].c_str(),
                                                      MakeVexValue(value.members[i]));
            }
            return object;
        }
    }
    return VexExtObject::GetUndefinedValue();
}

namespace {

// Nested values stop at a depth: a script's objects may refer to each other.
std::string CallText(VexValue* value, int depth) {
    if (depth > 6) {
        return "...";
    }
    if (value == nullptr || value->isUndefined()) {
        return "undefined";
    }
    if (value->isString()) {
        JXStringC text;
        value->toString(text);
        return "\"" + std::string(text.c_str()) + "\"";
    }
    if (value->isArray()) {
        std::string text = "[";
        const int32_t length = cVexBaseCmdTranslator::GetVexArraySize(value, nullptr);
        for (int32_t i = 0; i < length && i < 64; ++i) {
            VexValue* item = cVexBaseCmdTranslator::GetVexValue(value, std::to_string(i).c_str());
            text += (i > 0 ? ", " : "") + CallText(item, depth + 1);
        }
        return text + "]";
    }
    if (value->isObject()) {
        // Members in name order: the hash keeps no order of its own.
        std::vector<std::pair<std::string, VexValue*>> members;
        VexNativeHash& hash = static_cast<VexObject*>(value)->GetHash();
        for (VexHashItem* item = hash.GetFirstItem(); item != nullptr;
             item = hash.GetNextItem(item)) {
            if (item->key.IsValid() && item->key.c_str()[0] != '\0') {
                members.emplace_back(item->key.c_str(), item->value);
            }
        }
        std::sort(members.begin(), members.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string text = "{";
        for (size_t i = 0; i < members.size() && i < 64; ++i) {
            text += (i > 0 ? ", " : "") + members[i].first + ": " +
                    CallText(members[i].second, depth + 1);
        }
        return text + "}";
    }
    return NumberText(value);
}

}  // namespace

std::string ScreenCallText(VexValue* value) {
    return CallText(value, 0);
}

}  // namespace support
