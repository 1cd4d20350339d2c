#pragma once

// The common half of the game's database readers. A database file is a list
// of records: a record is an element whose tag opens a block (flag 0 in the
// tag table), and its fields are child elements whose character data is the
// value. The reader keeps one builder object per record kind; when a block
// tag starts, that builder becomes current and starts a fresh record, each
// token of character data goes to it with the innermost tag, and the end tag
// of the innermost open block hands the record over.
//
// A derived reader gives its tag table and says which builder a tag starts.

#include "core/xml/ParseXML.h"

// Builds one kind of record from the fields the reader routes to it.
class cXMLRecordBlock {
public:
    virtual ~cXMLRecordBlock() = default;
    // A new record begins: reset the fields to their defaults.
    virtual void Start() = 0;
    // One token of character data inside the field element `tag`.
    virtual void Data(int tag, const char* text, int length) = 0;
    // The record is complete: hand it to the database.
    virtual void End() = 0;
};

// A record builder that stores into one database.
template <class Database>
class cXMLDatabaseBlock : public cXMLRecordBlock {
public:
    explicit cXMLDatabaseBlock(Database* database) : mDatabase(database) {}

protected:
    Database* mDatabase;
};

class cBlockParseXML : public cParseXML {
public:
    void StartBlock(cXMLRecordBlock* block);
    // The builder stops being current before its End runs, so that End may
    // read another file through this reader without feeding it.
    void EndBlock();

    void OnStartElement(const char* name) override;
    void OnEndElement(const char* name) override;
    void OnCharacters(const char* text, int length) override;
    const tXMLTagInfo* GetTagInfo(int tag) const override;

protected:
    // `tags` holds `numTags` entries and outlives the reader.
    cBlockParseXML(const tXMLTagInfo* tags, int numTags);

    // The builder a start tag makes current, or null for a tag that opens no
    // record of this reader.
    virtual cXMLRecordBlock* BlockForTag(int tag) = 0;

private:
    const tXMLTagInfo* mTags;
    int mNumTags;
    cXMLRecordBlock* mCurrentBlock = nullptr;
};
