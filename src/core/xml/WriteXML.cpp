#include "core/xml/WriteXML.h"

#include <cstring>

#include "core/string/VKString.h"

cWriteXML::cWriteXML() : mOutput(nullptr), mFileOpen(false), mTags{} {
    Init();
}

cWriteXML::~cWriteXML() {
    Purge();
}

void cWriteXML::Init() {
    mIndentLevel = 0;
    mTagCount = 0;
}

void cWriteXML::Open(iXMLOutput* output) {
    Close();
    mOutput = output;
    mFileOpen = output != nullptr;
}

bool cWriteXML::Close() {
    if (mFileOpen) {
        FlushXMLTagStack();
        mOutput->Close();
        mFileOpen = false;
        mOutput = nullptr;
    }
    mIndentLevel = 0;
    mTagCount = 0;
    return true;
}

bool cWriteXML::IsIndenting() const {
    return mTagCount > 0 && mIndentLevel > 0;
}

void cWriteXML::WriteIndent() {
    static const char kTabs[kMaxIndent] = {
#define ENCORE_TABS8 '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t'
        ENCORE_TABS8, ENCORE_TABS8, ENCORE_TABS8, ENCORE_TABS8,
        ENCORE_TABS8, ENCORE_TABS8, ENCORE_TABS8, ENCORE_TABS8,
#undef ENCORE_TABS8
    };
    const int count = mIndentLevel < kMaxIndent ? mIndentLevel : kMaxIndent;
    mOutput->Write(kTabs, static_cast<unsigned long>(count));
}

void cWriteXML::Write(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Writev(format, args);
    va_end(args);
}

void cWriteXML::Writev(const char* format, va_list args) {
    if (mFileOpen && IsIndenting() && mTags[mTagCount - 1].mInline == 0) {
        WriteIndent();
    }
    cVKString text;
    text.vprintf(format, args);
    WriteLine(text.c_str());
}

bool cWriteXML::WriteLine(const char* text) {
    if (!mFileOpen) {
        return false;
    }
    int remaining = static_cast<int>(strnlen(text, kMaxLineLength));
    bool first = true;
    while (remaining > 0) {
        const char* lineFeed =
            static_cast<const char*>(std::memchr(text, '\n', static_cast<size_t>(remaining)));
        const int pieceLength = lineFeed != nullptr ? static_cast<int>(lineFeed - text) : remaining;
        if (!first && IsIndenting()) {
            WriteIndent();
        }
        first = false;
        mOutput->Write(text, static_cast<unsigned long>(pieceLength));
        if (lineFeed == nullptr) {
            break;
        }
        if (pieceLength > 0 && text[pieceLength - 1] == '\r') {
            mOutput->Write("\n", 1);
        } else {
            mOutput->Write("\r\n", 2);
        }
        // An empty piece after the last line feed writes nothing, not even
        // its indent: the next write indents its own line.
        text += pieceLength + 1;
        remaining -= pieceLength + 1;
    }
    return true;
}

bool cWriteXML::PushXMLTag(const char* name, bool isInline) {
    if (mTagCount >= kMaxTags) {
        return false;
    }
    Write(isInline ? "<%s>" : "<%s>\n", name);
    mTags[mTagCount++] = tTag{name, isInline ? 1 : 0, 0};
    if (!isInline) {
        ++mIndentLevel;
    }
    return true;
}

void cWriteXML::PopXMLTag() {
    if (mTagCount <= 0) {
        return;
    }
    const tTag& tag = mTags[mTagCount - 1];
    if (tag.mInline == 0) {
        --mIndentLevel;
    }
    Write("</%s>\n", tag.mName);
    --mTagCount;
}

void cWriteXML::FlushXMLTagStack() {
    while (mTagCount > 0) {
        PopXMLTag();
    }
}

void cWriteXML::SetTagStackIndex(int count) {
    mTagCount = count < 0 ? 0 : (count > kMaxTags ? kMaxTags : count);
}
