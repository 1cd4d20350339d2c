#include "ui/vex/VexVariableLoading.h"

#include <cstdio>

#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexUserFunctions.h"

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

char _escape2Char(char c1, char c2) {
    const int high = HexDigit(c1);
    if (high < 0) {
        return c2;
    }
    const int low = HexDigit(c2);
    return char(low < 0 ? high : high * 16 + low);
}

void _escape(JXStringC& text) {
    JXStringC out;
    for (long i = 0; i < text.GetLength(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool plain = (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= 'A' && byte <= 'Z');
        if (plain) {
            const char c = char(byte);
            out.Append(&c, 1);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof(escaped), "%%%X", unsigned(byte));
            out += escaped;
        }
    }
    text = out;
}

void _unEscape(JXStringC& text) {
    const char* p = text.c_str();
    const char* const end = p + text.GetLength();
    JXStringC out;
    auto put = [&out](char c) {
        if (c != 0) {
            out.Append(&c, 1);
        }
    };
    while (p < end) {
        const char c = *p++;
        if (c == '+') {
            put(' ');
        } else if (c != '%') {
            put(c);
        } else if (p == end) {
            put('%');
        } else if (end - p == 1) {
            put(_escape2Char(p[0], 0));
            break;
        } else {
            put(_escape2Char(p[0], p[1]));
            p += 2;
        }
    }
    text = out;
}

const char* urlDecode(const char* text, const char* end, JXStringC& name, JXStringC& value) {
    name.Clear();
    value.Clear();
    if (text == nullptr || end == nullptr || text >= end) {
        return nullptr;
    }
    const char* equals = nullptr;
    const char* p = text;
    while (p < end && *p != '&') {
        if (*p == '=') {
            equals = p;
        }
        ++p;
    }
    if (equals == nullptr) {
        return nullptr;
    }
    name.Append(text, (unsigned long)(equals - text));
    value.Append(equals + 1, (unsigned long)(p - equals - 1));
    _unEscape(name);
    _unEscape(value);
    return p < end ? p + 1 : end;
}

void VexSetUrlEncodedVariables(VexValue* target, VexValue* context2, const JXStringC& reply) {
    if (target == nullptr || target->isUndefined()) {
        return;
    }
    const char* p = reply.c_str();
    const char* const end = p + reply.GetLength();
    JXStringC name;
    JXStringC value;
    while ((p = urlDecode(p, end, name, value)) != nullptr) {
        if (name.IsEmpty()) {
            continue;
        }
        VexString* text = VexString::Create();
        if (text == nullptr) {
            return;
        }
        text->GetString() = value;
        gVexActionInterpreter.setVariable(target, context2, &name, text, 1, 1, 0);
    }
}

bool VexLoadVariables(VexValue* target, VexValue* context2, const JXStringC* url) {
    VexValue* reply = url != nullptr
                          ? VexHostCall(gVexFuncs.LoadVariables, (VexValue*)nullptr, url->c_str())
                          : VexHostCall(gVexFuncs.LoadVariablesNULL, (VexValue*)nullptr);
    if (reply == nullptr || reply->getVtblIndex() != kVexKindString || !reply->getIsDefined()) {
        return false;
    }
    reply->AddRef();
    // The reply's text is copied: setting variables may run scripts that
    // drop the reply value.
    const JXStringC text = static_cast<VexString*>(reply)->GetString();
    VexSetUrlEncodedVariables(target, context2, text);
    reply->Release();
    return true;
}
