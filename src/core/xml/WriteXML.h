#pragma once

// A line-oriented XML text writer with a stack of open tags. Nested content is
// indented with one tab per open tag that is not inline; lines end with a
// carriage return and a line feed.

#include <cstdarg>

// Where the writer's text goes: on the console the engine's synchronous file
// stream, in tools and tests any byte sink.
class iXMLOutput {
public:
    virtual ~iXMLOutput() = default;
    virtual bool Write(const void* bytes, unsigned long size) = 0;
    virtual void Close() = 0;
};

class cWriteXML {
public:
    static constexpr int kMaxTags = 64;
    static constexpr int kMaxIndent = 64;
    // Characters of one WriteLine call; the rest of a longer text is dropped.
    static constexpr int kMaxLineLength = 1175;

    struct tTag {
        const char* mName;
        int mInline;  // non-zero: the tag's content is not indented
        int mReserved;
    };

    cWriteXML();
    virtual ~cWriteXML();
    cWriteXML(const cWriteXML&) = delete;
    cWriteXML& operator=(const cWriteXML&) = delete;

    void Init();
    // Starts writing into `output`, which the writer closes in Close. The
    // output must outlive the writer's use of it.
    void Open(iXMLOutput* output);
    void Purge() { Close(); }
    bool Close();

    void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Writev(const char* format, va_list args);
    bool WriteLine(const char* text);

    // Writes "<name>" on a line of its own and indents what follows; an
    // inline tag's content stays at its level. False when the stack is full.
    // The name must stay valid until the tag is popped.
    bool PushXMLTag(const char* name, bool isInline);
    void PopXMLTag();
    void FlushXMLTagStack();

    void SetTagStackIndex(int count);
    const tTag& GetTagStack(int i) const { return mTags[i]; }
    int GetTagStackIndex() const { return mTagCount; }
    int GetIndentLevel() const { return mIndentLevel; }

private:
    bool IsIndenting() const;
    void WriteIndent();

    iXMLOutput* mOutput;
    bool mFileOpen;
    int mIndentLevel;
    int mTagCount;
    tTag mTags[kMaxTags];
};
