#include "core/xml/ParseXML.h"

#include <cstdarg>
#include <cstring>

#include "core/string/VKString.h"
#include "core/xml/StrICmp.h"

namespace {

// Names are copied out of the token text before the next token replaces it.
using tNameBuffer = char[cTokenizerXML::kMaxTokenLength + 1];

void CopyName(tNameBuffer& name, const cTokenizerXML& tokenizer) {
    std::memcpy(name, tokenizer.GetToken(), static_cast<size_t>(tokenizer.GetTokenLength()));
    name[tokenizer.GetTokenLength()] = '\0';
}

bool IsCharacterData(int kind) {
    return kind == kXMLTokenString || kind == kXMLTokenInteger || kind == kXMLTokenFloat;
}

}  // namespace

cParseXML::cParseXML() : mTagStack{}, mTopTag(-1), mSkipDepth(0) {
    mTokenizer.Init();
}

cParseXML::~cParseXML() = default;

const tXMLTagInfo* cParseXML::GetTagInfo(int tag) const {
    (void)tag;
    return nullptr;
}

bool cParseXML::ParseXmlFile(const char* fileName) {
    mTokenizer.Close();
    if (!mTokenizer.Open(fileName)) {
        ThrowParseError(true, "Could not open file: \"%s\"", fileName);
        return false;
    }
    ParseDocument();
    return true;
}

bool cParseXML::ParseXmlBuffer(const char* fileName, const char* bytes, int size) {
    mTokenizer.Close();
    if (!mTokenizer.OpenBuffer(bytes, size)) {
        ThrowParseError(true, "Could not open file: \"%s\"", fileName);
        return false;
    }
    ParseDocument();
    return true;
}

void cParseXML::ParseDocument() {
    OnStartDocument();
    for (;;) {
        mTokenizer.ReadToken();
        if (mTokenizer.IsEndOfInput()) {
            break;
        }
        const int kind = mTokenizer.GetTokenKind();
        if (kind == kXMLTokenLess) {
            ParseXmlTag();
        } else if (IsCharacterData(kind)) {
            OnCharacters(mTokenizer.GetToken(), mTokenizer.GetTokenLength());
        }
    }
    OnEndDocument();
    mTokenizer.Close();
}

void cParseXML::ThrowParseError(bool fatal, const char* format, ...) {
    cVKString message;
    va_list args;
    va_start(args, format);
    message.vprintf(format, args);
    va_end(args);
    if (fatal) {
        OnParseFatalError(message.c_str());
    } else {
        OnParseWarning(message.c_str());
    }
}

void cParseXML::ParseXmlTag() {
    tNameBuffer name;
    mTokenizer.ReadToken();
    const int kind = mTokenizer.GetTokenKind();

    if (kind == kXMLTokenSlash) {
        mTokenizer.ReadToken();
        if (mTokenizer.GetTokenKind() != kXMLTokenString) {
            ThrowParseError(true, "Expected opening tag name but got \"%s\"",
                            mTokenizer.GetToken());
            return;
        }
        CopyName(name, mTokenizer);
        if (mSkipDepth == 0) {
            OnEndElement(name);
        } else {
            --mSkipDepth;
        }
        mTokenizer.ReadToken();
        if (mTokenizer.GetTokenKind() != kXMLTokenGreater) {
            ThrowParseError(true, "Expected > at end of token </%s  Got %s", name,
                            mTokenizer.GetToken());
        }
        return;
    }

    if (kind == kXMLTokenString) {
        CopyName(name, mTokenizer);
        if (mSkipDepth > 0) {
            ++mSkipDepth;
        }
        if (mSkipDepth == 0) {
            OnStartElement(name);
        }
        if (ParseTagAttributes() == kXMLTokenSlash) {
            if (mSkipDepth == 0) {
                OnEndElement(name);
            } else {
                --mSkipDepth;
            }
            mTokenizer.ReadToken();  // the closing ">"
        }
        return;
    }

    if (kind == kXMLTokenQuestion) {
        const int savedSkipDepth = mSkipDepth;
        mTokenizer.ReadToken();
        if (mTokenizer.GetTokenKind() != kXMLTokenString) {
            ThrowParseError(true, "Expected special <?xml?> tag. Got <?%s", mTokenizer.GetToken());
            return;
        }
        CopyName(name, mTokenizer);
        if (mSkipDepth == 0) {
            OnStartElement(name);
        }
        if (ParseTagAttributes() == kXMLTokenQuestion) {
            mTokenizer.ReadToken();
        }
        if (mTokenizer.GetTokenKind() != kXMLTokenGreater) {
            ThrowParseError(true, "Error at end of special <?%s?> tag. Got %s", name,
                            mTokenizer.GetToken());
            return;
        }
        if (mSkipDepth == 0) {
            OnEndElement(name);
        }
        mSkipDepth = savedSkipDepth;
        return;
    }

    ThrowParseError(true, "Attempting to parse XML tag with \"%s\" token", mTokenizer.GetToken());
}

int cParseXML::ParseTagAttributes() {
    tNameBuffer name;
    for (;;) {
        mTokenizer.ReadToken();
        int kind = mTokenizer.GetTokenKind();
        if (kind == kXMLTokenGreater || kind == kXMLTokenQuestion || kind == kXMLTokenSlash ||
            kind == kXMLTokenEOF) {
            return kind;
        }
        if (kind != kXMLTokenString) {
            continue;
        }
        CopyName(name, mTokenizer);

        mTokenizer.ReadToken();
        kind = mTokenizer.GetTokenKind();
        // The end of input is never read as a value or an equals sign.
        if (kind == kXMLTokenGreater || kind == kXMLTokenQuestion || kind == kXMLTokenEOF) {
            return kind;
        }
        if (kind != kXMLTokenEquals) {
            ThrowParseError(false,
                            "Expected equal sign between attribute name and value, got \"%s\"",
                            mTokenizer.GetToken());
            continue;
        }

        mTokenizer.ReadToken();
        kind = mTokenizer.GetTokenKind();
        if (kind == kXMLTokenGreater || kind == kXMLTokenQuestion || kind == kXMLTokenSlash ||
            kind == kXMLTokenEOF) {
            return kind;
        }
        if (mSkipDepth == 0) {
            OnAttribute(name, mTokenizer.GetToken());
        }
    }
}

int cParseXML::GetTagNameEnum(const char* name) const {
    int tag = 0;
    for (const tXMLTagInfo* info = GetTagInfo(tag); info != nullptr; info = GetTagInfo(++tag)) {
        if (stricmp(info->mName, name) == 0) {
            return tag;
        }
    }
    return tag;
}

bool cParseXML::PushTag(int tag) {
    if (mTopTag >= kMaxTagDepth - 1) {
        return false;
    }
    mTagStack[++mTopTag] = tag;
    return true;
}

bool cParseXML::PopTag() {
    if (mTopTag < 0) {
        return false;
    }
    --mTopTag;
    return true;
}

int cParseXML::GetCurrentTag() const {
    return mTopTag < 0 ? -1 : mTagStack[mTopTag];
}

int cParseXML::GetCurrentBlock() const {
    for (int level = mTopTag; level >= 0; --level) {
        const tXMLTagInfo* info = GetTagInfo(mTagStack[level]);
        if (info == nullptr) {
            return -1;
        }
        if (info->mFlag == 0) {
            return info->mBlockId;
        }
    }
    return -1;
}
