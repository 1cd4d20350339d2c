#pragma once

// The event-driven reader of the game's XML databases. It reads one whole
// file, cuts it into tokens and calls a hook for the document, each element,
// each attribute and each token of character data. A database reader derives
// from it, names the tags it knows in a table (GetTagInfo) and routes the
// character data into the record being built.
//
// The dialect is small: start and end tags, empty elements, attributes,
// "<? ... ?>" instructions, character entities, "#" line comments and quoted
// strings. Errors go to two hooks and never stop the reading.

#include "core/xml/TokenizerXML.h"

// One entry of a reader's tag table.
struct tXMLTagInfo {
    const char* mName;  // as the data files write it; matched without regard to case
    int mFlag;          // 0: the tag opens a block (a record); 1: it names a field
    int mBlockId;       // the entry's own index in every table of the game
};

class cParseXML {
public:
    static constexpr int kMaxTagDepth = 16;

    cParseXML();
    virtual ~cParseXML();
    cParseXML(const cParseXML&) = delete;
    cParseXML& operator=(const cParseXML&) = delete;

    // Reads one file through the engine file layer. False, with the open
    // error reported and no other hook called, when it cannot be loaded;
    // true otherwise, whatever errors the text held.
    virtual bool ParseXmlFile(const char* fileName);
    virtual void OnStartDocument() {}
    virtual void OnEndDocument() {}
    virtual void OnStartElement(const char* name) { (void)name; }
    virtual void OnEndElement(const char* name) { (void)name; }
    virtual void OnCharacters(const char* text, int length) {
        (void)text;
        (void)length;
    }
    virtual void OnAttribute(const char* name, const char* value) {
        (void)name;
        (void)value;
    }
    virtual void OnParseWarning(const char* message) { (void)message; }
    virtual void OnParseFatalError(const char* message) { (void)message; }
    virtual const tXMLTagInfo* GetTagInfo(int tag) const;

    // Reads `size` bytes of text already in memory exactly as ParseXmlFile
    // reads a file's contents; `fileName` only names it in the open error. A
    // null text counts as a file that cannot be loaded.
    bool ParseXmlBuffer(const char* fileName, const char* bytes, int size);

    void ThrowParseError(bool fatal, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void ParseXmlTag();
    // Reads a tag's attributes; returns the kind of the token it stopped at.
    int ParseTagAttributes();

    int GetTagNameEnum(const char* name) const;
    bool PushTag(int tag);
    bool PopTag();
    int GetCurrentTag() const;
    int GetCurrentBlock() const;
    void FlagBadTag() { mSkipDepth = 1; }

    int GetSkipDepth() const { return mSkipDepth; }
    int GetTagDepth() const { return mTopTag + 1; }

protected:
    cTokenizerXML mTokenizer;

private:
    void ParseDocument();

    int mTagStack[kMaxTagDepth];
    int mTopTag;
    int mSkipDepth;
};
