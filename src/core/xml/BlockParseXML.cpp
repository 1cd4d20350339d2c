#include "core/xml/BlockParseXML.h"

cBlockParseXML::cBlockParseXML(const tXMLTagInfo* tags, int numTags)
    : mTags(tags), mNumTags(numTags) {}

const tXMLTagInfo* cBlockParseXML::GetTagInfo(int tag) const {
    return tag >= 0 && tag < mNumTags ? &mTags[tag] : nullptr;
}

void cBlockParseXML::StartBlock(cXMLRecordBlock* block) {
    mCurrentBlock = block;
    block->Start();
}

void cBlockParseXML::EndBlock() {
    cXMLRecordBlock* block = mCurrentBlock;
    mCurrentBlock = nullptr;
    if (block != nullptr) {
        block->End();
    }
}

void cBlockParseXML::OnStartElement(const char* name) {
    const int tag = GetTagNameEnum(name);
    if (cXMLRecordBlock* block = BlockForTag(tag)) {
        StartBlock(block);
    }
    if (!PushTag(tag)) {
        ThrowParseError(false, "Stack overflow: XML tag tree too deep on \"%s\"", name);
        FlagBadTag();
    }
}

void cBlockParseXML::OnEndElement(const char* name) {
    const int tag = GetTagNameEnum(name);
    // An end tag whose block has no builder still ends the record open
    // around it, as the innermost open block.
    if (mCurrentBlock != nullptr && tag == GetCurrentBlock()) {
        EndBlock();
    }
    PopTag();
}

void cBlockParseXML::OnCharacters(const char* text, int length) {
    if (mCurrentBlock != nullptr) {
        mCurrentBlock->Data(GetCurrentTag(), text, length);
    }
}
