#include <gtest/gtest.h>

#include <string>

#include "core/xml/WriteXML.h"

namespace {

class StringOutput : public iXMLOutput {
public:
    bool Write(const void* bytes, unsigned long size) override {
        text.append(static_cast<const char*>(bytes), size);
        return true;
    }
    void Close() override { ++closes; }

    std::string text;
    int closes = 0;
};

TEST(WriteXML, WriteLineEndsLinesAndIndentsContinuations) {
    struct Case {
        const char* text;
        std::string output;
    };
    const Case cases[] = {
        {"a\nb\nc", "<r>\r\n\ta\r\n\tb\r\n\tc"},
        {"a\r\nb", "<r>\r\n\ta\r\n\tb"},
        {"one\n", "<r>\r\n\tone\r\n"},
        {"\n\n", "<r>\r\n\t\r\n\t\r\n"},
    };
    for (const Case& item : cases) {
        StringOutput output;
        cWriteXML writer;
        writer.Open(&output);
        ASSERT_TRUE(writer.PushXMLTag("r", false));
        // The first piece is indented by Write, not by WriteLine.
        output.text += "\t";
        EXPECT_TRUE(writer.WriteLine(item.text));
        EXPECT_EQ(output.text, item.output) << item.text;
    }
}

TEST(WriteXML, TagsNestAndCloseFlushesThem) {
    StringOutput output;
    {
        cWriteXML writer;
        EXPECT_FALSE(writer.WriteLine("nothing is open"));
        writer.Open(&output);
        writer.PushXMLTag("SONGS", false);
        writer.PushXMLTag("EXPORTSONGS", false);
        writer.PushXMLTag("G_ID", true);
        writer.Write("%d", 7);
        writer.PopXMLTag();
        writer.PushXMLTag("LEVEL", true);
        writer.Write("%d", 2);
        writer.PopXMLTag();
        EXPECT_EQ(writer.GetTagStackIndex(), 2);
        EXPECT_EQ(writer.GetIndentLevel(), 2);
        EXPECT_STREQ(writer.GetTagStack(1).mName, "EXPORTSONGS");
        EXPECT_TRUE(writer.Close());
        EXPECT_EQ(writer.GetTagStackIndex(), 0);
        EXPECT_EQ(writer.GetIndentLevel(), 0);
        EXPECT_FALSE(writer.WriteLine("closed"));
    }
    EXPECT_EQ(output.text,
              "<SONGS>\r\n"
              "\t<EXPORTSONGS>\r\n"
              "\t\t<G_ID>7</G_ID>\r\n"
              "\t\t<LEVEL>2</LEVEL>\r\n"
              "\t</EXPORTSONGS>\r\n"
              "</SONGS>\r\n");
    EXPECT_EQ(output.closes, 1);
}

TEST(WriteXML, LimitsOfOneCall) {
    StringOutput output;
    cWriteXML writer;
    writer.Open(&output);
    writer.WriteLine(std::string(2000, 'x').c_str());
    EXPECT_EQ(output.text.size(), static_cast<size_t>(cWriteXML::kMaxLineLength));

    // Deep nesting indents by at most 64 tabs.
    output.text.clear();
    for (int i = 0; i < cWriteXML::kMaxTags; ++i) {
        ASSERT_TRUE(writer.PushXMLTag("t", false));
    }
    EXPECT_FALSE(writer.PushXMLTag("t", false));
    output.text.clear();
    writer.Write("x");
    EXPECT_EQ(output.text, std::string(cWriteXML::kMaxIndent, '\t') + "x");
    writer.SetTagStackIndex(0);
    writer.Close();
}

}  // namespace
