#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/xml/ParseXML.h"

namespace {

using Events = std::vector<std::string>;

// Records every hook as a line of text.
class RecordingReader : public cParseXML {
public:
    void OnStartDocument() override { events.push_back("document"); }
    void OnEndDocument() override { events.push_back("/document"); }
    void OnStartElement(const char* name) override { events.push_back(std::string("<") + name); }
    void OnEndElement(const char* name) override { events.push_back(std::string("/") + name); }
    void OnCharacters(const char* text, int length) override {
        events.push_back("text " + std::string(text, static_cast<size_t>(length)));
    }
    void OnAttribute(const char* name, const char* value) override {
        events.push_back(std::string("@") + name + "=" + value);
    }
    void OnParseWarning(const char* message) override {
        events.push_back(std::string("warning: ") + message);
    }
    void OnParseFatalError(const char* message) override {
        events.push_back(std::string("fatal: ") + message);
    }

    bool Parse(const std::string& text) {
        return ParseXmlBuffer("test.xml", text.data(), static_cast<int>(text.size()));
    }

    Events events;
};

// A reader with a tag table that follows the database readers' scheme: it
// pushes every start tag, pops at every end tag and skips the element that
// would overflow the tag stack.
class TableReader : public RecordingReader {
public:
    static constexpr tXMLTagInfo kTags[] = {
        {"RECORD", 0, 0},
        {"FIELD", 1, 1},
        {"OTHER", 1, 2},
    };

    const tXMLTagInfo* GetTagInfo(int tag) const override {
        return tag >= 0 && tag < 3 ? &kTags[tag] : nullptr;
    }
    void OnStartElement(const char* name) override {
        RecordingReader::OnStartElement(name);
        if (!PushTag(GetTagNameEnum(name))) {
            ThrowParseError(false, "Stack overflow: XML tag tree too deep on \"%s\"", name);
            FlagBadTag();
        }
    }
    void OnEndElement(const char* name) override {
        RecordingReader::OnEndElement(name);
        PopTag();
    }
};

Events Parse(const std::string& text) {
    RecordingReader reader;
    EXPECT_TRUE(reader.Parse(text));
    return reader.events;
}

// The events between the document hooks.
Events Body(const std::string& text) {
    Events events = Parse(text);
    EXPECT_GE(events.size(), 2u);
    EXPECT_EQ(events.front(), "document");
    EXPECT_EQ(events.back(), "/document");
    return Events(events.begin() + 1, events.end() - 1);
}

TEST(ParseXML, ElementsAttributesAndCharacterData) {
    struct Case {
        const char* text;
        Events events;
    };
    const std::vector<Case> cases = {
        {"<?xml version=\"1.0\"?>", {"<xml", "@version=1.0", "/xml"}},
        {"<a>1 2</a>", {"<a", "text 1", "text 2", "/a"}},
        {"<a>\"x y\" 1.5 -3 END</a>", {"<a", "text x y", "text 1.5", "text -3", "/a"}},
        {"<a/>", {"<a", "/a"}},
        {"<a b=\"1\" c=two d=3/><e>", {"<a", "@b=1", "@c=two", "@d=3", "/a", "<e"}},
        // Entities in attribute values are ordinary characters of the string.
        {"<a b=\"&lt;x&gt;\">", {"<a", "@b=<x>"}},
        // An attribute name directly before "/" wants an equals sign; the
        // element stays open.
        {"<a b/>x",
         {"<a", "warning: Expected equal sign between attribute name and value, got \"/\"",
          "text x"}},
        {"<a b>x</a>", {"<a", "text x", "/a"}},
        // After the warning the loop looks for the next name: "=" and "1" are
        // passed over.
        {"<a b c=1 d=2>",
         {"<a", "warning: Expected equal sign between attribute name and value, got \"c\"",
          "@d=2"}},
        // Punctuation outside tags is not character data.
        {"a ( ) , ; ! = > / ? ' . b", {"text a", "text b"}},
        {"</a x>", {"/a", "fatal: Expected > at end of token </a  Got x"}},
        {"</5>", {"fatal: Expected opening tag name but got \"5\""}},
        {"<?5?>", {"fatal: Expected special <?xml?> tag. Got <?5"}},
        {"<?xml v=1? x>", {"<xml", "@v=1", "fatal: Error at end of special <?xml?> tag. Got x"}},
        // Comments are not part of the dialect: the words inside are text.
        {"<!-- note -->",
         {"fatal: Attempting to parse XML tag with \"!\" token", "text -", "text -", "text note",
          "text -", "text -"}},
        {"<", {"fatal: Attempting to parse XML tag with \"EOF\" token"}},
        {"<a b=", {"<a"}},
        {"<a b", {"<a"}},
        {"<a", {"<a"}},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(Body(item.text), item.events) << item.text;
    }
}

TEST(ParseXML, MissingTextReportsTheOpenErrorAndNothingElse) {
    RecordingReader reader;
    EXPECT_FALSE(reader.ParseXmlBuffer("data/itemdb/Songs.xml", nullptr, 0));
    EXPECT_EQ(reader.events, Events{"fatal: Could not open file: \"data/itemdb/Songs.xml\""});

    RecordingReader empty;
    EXPECT_TRUE(empty.ParseXmlBuffer("empty.xml", "", 0));
    EXPECT_EQ(empty.events, (Events{"document", "/document"}));
}

TEST(ParseXML, TagTableLookups) {
    TableReader reader;
    EXPECT_EQ(reader.GetTagNameEnum("RECORD"), 0);
    EXPECT_EQ(reader.GetTagNameEnum("field"), 1);
    EXPECT_EQ(reader.GetTagNameEnum("Other"), 2);
    EXPECT_EQ(reader.GetTagNameEnum("MISSING"), 3);
    EXPECT_EQ(reader.GetTagNameEnum(""), 3);
    RecordingReader noTable;
    EXPECT_EQ(noTable.GetTagNameEnum("RECORD"), 0);

    EXPECT_EQ(reader.GetCurrentTag(), -1);
    EXPECT_EQ(reader.GetCurrentBlock(), -1);
    EXPECT_FALSE(reader.PopTag());

    struct Case {
        std::vector<int> stack;
        int block;
    };
    const Case cases[] = {
        {{0}, 0},
        {{0, 1}, 0},
        {{0, 1, 2}, 0},
        {{1}, -1},
        {{1, 0, 2}, 0},
        // A name missing from the table hides the block beneath it.
        {{0, 3}, -1},
        {{0, 3, 1}, -1},
    };
    for (const Case& item : cases) {
        while (reader.PopTag()) {
        }
        for (int tag : item.stack) {
            ASSERT_TRUE(reader.PushTag(tag));
        }
        EXPECT_EQ(reader.GetCurrentTag(), item.stack.back());
        EXPECT_EQ(reader.GetCurrentBlock(), item.block) << item.stack.size();
    }
}

TEST(ParseXML, TagStackHoldsSixteen) {
    cParseXML reader;
    for (int i = 0; i < cParseXML::kMaxTagDepth; ++i) {
        EXPECT_TRUE(reader.PushTag(i));
    }
    EXPECT_FALSE(reader.PushTag(99));
    EXPECT_EQ(reader.GetCurrentTag(), 15);
    EXPECT_EQ(reader.GetTagDepth(), 16);
    for (int i = 0; i < cParseXML::kMaxTagDepth; ++i) {
        EXPECT_TRUE(reader.PopTag());
    }
    EXPECT_FALSE(reader.PopTag());
    EXPECT_EQ(reader.GetCurrentTag(), -1);
}

std::string Nested(int depth, const std::string& inner) {
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += "<e" + std::to_string(i) + ">";
    }
    text += inner;
    for (int i = depth - 1; i >= 0; --i) {
        text += "</e" + std::to_string(i) + ">";
    }
    return text;
}

TEST(ParseXML, TheSeventeenthNestedElementIsSkippedWithItsContents) {
    // Sixteen open elements, the innermost holding a seventeenth with
    // attributes, an empty element, an instruction and a nested element; then
    // a sibling of the sixteenth.
    const std::string inner =
        "<e15><deep a=1><empty/><?xml v=2?><inner b=3>7</inner>8</deep></e15><sibling c=4/>";
    TableReader reader;
    ASSERT_TRUE(reader.Parse(Nested(15, inner)));

    Events expected = {"document"};
    for (int i = 0; i < 16; ++i) {
        expected.push_back("<e" + std::to_string(i));
    }
    expected.push_back("<deep");
    expected.push_back("warning: Stack overflow: XML tag tree too deep on \"deep\"");
    expected.push_back("text 7");  // character data of a skipped element still arrives
    expected.push_back("text 8");
    expected.push_back("/e15");
    expected.push_back("<sibling");
    expected.push_back("@c=4");
    expected.push_back("/sibling");
    for (int i = 14; i >= 0; --i) {
        expected.push_back("/e" + std::to_string(i));
    }
    expected.push_back("/document");
    EXPECT_EQ(reader.events, expected);
    EXPECT_EQ(reader.GetSkipDepth(), 0);
    EXPECT_EQ(reader.GetTagDepth(), 0);
}

TEST(ParseXML, StateCarriesFromOneTextToTheNext) {
    TableReader reader;
    ASSERT_TRUE(reader.Parse("<RECORD><FIELD>"));
    EXPECT_EQ(reader.GetTagDepth(), 2);
    EXPECT_EQ(reader.GetCurrentBlock(), 0);
    reader.events.clear();
    ASSERT_TRUE(reader.Parse("1</FIELD></RECORD></RECORD>"));
    EXPECT_EQ(reader.events,
              (Events{"document", "text 1", "/FIELD", "/RECORD", "/RECORD", "/document"}));
    EXPECT_EQ(reader.GetTagDepth(), 0);
}

}  // namespace
