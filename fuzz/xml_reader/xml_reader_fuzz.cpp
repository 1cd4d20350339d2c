// Feeds arbitrary bytes to the XML reader and to the database readers built
// on it: the reading must end, keep its tag stack within bounds, hand out
// terminated texts of at most the token length, and fill only what the
// tables hold.
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "core/xml/ParseXML.h"
#include "gamedata/itemdb/ItemDB.h"
#include "gamedata/storydb/StoryDB.h"
#include "gamedata/storydb/StoryDBParseXML.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

void CheckText(const char* text) {
    Check(text != nullptr);
    Check(strnlen(text, cTokenizerXML::kMaxTokenLength + 1) <= cTokenizerXML::kMaxTokenLength);
}

// A reader with a small table that follows the database readers' scheme and
// checks every hook's arguments.
class CheckingReader final : public cParseXML {
public:
    const tXMLTagInfo* GetTagInfo(int tag) const override {
        static const tXMLTagInfo kTags[] = {{"A", 0, 0}, {"B", 1, 1}, {"xml", 1, 2}};
        return tag >= 0 && tag < 3 ? &kTags[tag] : nullptr;
    }
    void OnStartElement(const char* name) override {
        CheckText(name);
        if (!PushTag(GetTagNameEnum(name))) {
            FlagBadTag();
        }
        Check(GetTagDepth() <= kMaxTagDepth);
    }
    void OnEndElement(const char* name) override {
        CheckText(name);
        PopTag();
        Check(GetTagDepth() >= 0);
    }
    void OnCharacters(const char* text, int length) override {
        Check(length >= 0 && length <= cTokenizerXML::kMaxTokenLength);
        Check(text[length] == '\0');
        const int block = GetCurrentBlock();
        Check(block >= -1 && block <= 2);
    }
    void OnAttribute(const char* name, const char* value) override {
        CheckText(name);
        CheckText(value);
        Check(GetSkipDepth() == 0);
    }
};

}  // namespace

// The address sanitizer's quarantine held back 256 MB of freed blocks by
// default, so nearly every block an input asked for (the readers' copies of
// the text, their messages) was fresh memory, faulted in and filled. An
// input's blocks come to a few tens of kilobytes: 16 MB still holds back
// every block of thousands of inputs, and a use after free is caught as
// before.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=16";
}

// The input's first byte picks the one reader its text goes to (its value
// modulo 3: the checking reader, the item database, the story database).
// Parsing every text with all three took three parses an input, which held
// the search under a thousand inputs a second; each reader still meets every
// text the search makes, through the byte's other values.
namespace {

enum class eReader { kChecking, kItems, kStory };

void ReadWithCheckingReader(const char* text, int length) {
    CheckingReader reader;
    Check(reader.ParseXmlBuffer("fuzz.xml", text, length));
    Check(reader.GetSkipDepth() >= 0);
}

void ReadItems(const char* text, int length) {
    // The text as the first item file, the others empty: one reader parses
    // every file alike, so motions meet the sequences the text itself
    // declares. (A second copy as the last file filled the tables from a
    // text half their size, for a quarter of every input's time.)
    ItemDB::tItemFileText files[ItemDB::kNumItemFiles];
    for (ItemDB::tItemFileText& file : files) {
        file = {"", 0};
    }
    files[0] = {text, length};
    const auto items = std::make_unique<ItemDB>(files);
    Check(items->GetNumSongs() <= ItemDB::kMaxSongs);
    Check(items->GetNumSequences() <= ItemDB::kMaxSequences);
    for (int i = 0; i < items->GetNumSequences(); ++i) {
        for (int count : items->GetSequence(i)->mMotionCount) {
            Check(count >= 0 && count <= ItemDB::kMaxMotionsPerSet);
        }
    }
}

void ReadStory(const char* text, int length) {
    // The story database is larger than the sanitizer's pooled block sizes:
    // a fresh one per input would be a fresh mapping, paged in and unmapped
    // again, which took most of an input's time. Each input builds its own
    // database in the same storage instead (a global, so a read past its end
    // still meets a redzone).
    alignas(StoryDB) static unsigned char storyStorage[sizeof(StoryDB)];
    const std::unique_ptr<StoryDB, void (*)(StoryDB*)> story(new (storyStorage) StoryDB(),
                                                             [](StoryDB* db) { db->~StoryDB(); });
    StoryDBParseXML storyReader(story.get());
    storyReader.ParseXmlBuffer("story.xml", text, length);
    for (int i = 0; i < story->GetNumNarrativeScreens(); ++i) {
        const StoryDB::StoryNarrativeScreen& screen = *story->GetNarrativeScreen(i);
        Check(std::memchr(screen.mTextId, '\0', sizeof(screen.mTextId)) != nullptr);
        Check(std::memchr(screen.mRightCharacter, '\0', sizeof(screen.mRightCharacter)) != nullptr);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 20)) {
        return 0;
    }
    const auto reader = static_cast<eReader>(data[0] % 3);
    const char* text = reinterpret_cast<const char*>(data + 1);
    const int length = static_cast<int>(size - 1);
    switch (reader) {
        case eReader::kChecking:
            ReadWithCheckingReader(text, length);
            break;
        case eReader::kItems:
            ReadItems(text, length);
            break;
        case eReader::kStory:
            ReadStory(text, length);
            break;
    }
    return 0;
}
