// The input-map preprocessor: includes, line markers, comments at line start
// and directives, each on a small set of files held in memory.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dance/input/InputPreProcessor.h"
#include "input_map_fixture.h"

namespace {

// Runs the preprocessor over small file sets and compares the output byte for byte, line markers
// included. Preprocess builds the file set, loads the top file, D/A unless told otherwise, and
// returns a Result with the text, the messages and the final buffer capacity, so a test needs one
// call. Single features sit in one table of inputs and outputs. The two limit tests count opening
// markers instead, since a file that is read starts with a # 1 marker.
struct Result {
    std::string text;
    inputtest::MessageLog log;
    int32_t capacity = 0;
};

// The log is part of the Result and must exist before the preprocessor is built, because the sink
// writes into it during the load.
Result Preprocess(const std::vector<std::pair<std::string, std::string>>& files,
                  const char* top = "D/A") {
    cInputMapMemoryFiles memory;
    for (const auto& [path, text] : files) {
        memory.add(path, text);
    }
    Result result;
    cInputPreProcessor preprocessor(memory, result.log.sink());
    // Starts at -1 so that the check below fails if loadFileSize does not set it.
    int size = -1;
    // The buffer now belongs to this function and is freed with delete[]. Even a missing top file
    // must give a buffer, with size 0.
    std::unique_ptr<char[]> text(preprocessor.loadFileSize(top, &size));
    EXPECT_NE(text, nullptr);
    EXPECT_GE(size, 0);
    if (text != nullptr && size > 0) {
        result.text.assign(text.get(), static_cast<size_t>(size));
    }
    result.capacity = preprocessor.lastCapacity();
    return result;
}

struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    std::string expected;
    const char* message;  // a message that must be reported, or null for none
};

TEST(InputPreProcessor, OutputOfSmallFiles) {
    const Case cases[] = {
        {"empty file", {{"D/A", ""}}, "# 1 \"D/A\"\n", nullptr},
        {"include on line 3",
         {{"D/A", "a1\na2\n#include \"B\"\na4\n"}, {"D/B", "b1\nb2\n"}},
         "# 1 \"D/A\"\na1\na2\n# 1 \"D/B\"\nb1\nb2\n# 4 \"D/A\"\na4\n",
         nullptr},
        {"include on line 1 gives two markers in a row",
         {{"D/A", "#include \"B\"\na2\n"}, {"D/B", "b\n"}},
         "# 1 \"D/A\"\n# 1 \"D/B\"\nb\n# 2 \"D/A\"\na2\n",
         nullptr},
        {"two includes on consecutive lines",
         {{"D/A", "#include \"B\"\n#include \"C\"\n"}, {"D/B", "b\n"}, {"D/C", "c\n"}},
         "# 1 \"D/A\"\n# 1 \"D/B\"\nb\n# 2 \"D/A\"\n# 1 \"D/C\"\nc\n# 3 \"D/A\"\n",
         nullptr},
        {"nested include is relative to the top folder",
         {{"D/A", "#include \"sub/B\"\n"}, {"D/sub/B", "#include \"C\"\n"}, {"D/C", "c\n"}},
         "# 1 \"D/A\"\n# 1 \"D/sub/B\"\n# 1 \"D/C\"\nc\n# 2 \"D/sub/B\"\n# 2 \"D/A\"\n",
         nullptr},
        {"blanks before an include are written first",
         {{"D/A", " \t#include \"B\" \n"}, {"D/B", "b\n"}},
         "# 1 \"D/A\"\n \t# 1 \"D/B\"\nb\n# 2 \"D/A\"\n",
         nullptr},
        {"include on the last line without newline",
         {{"D/A", "#include \"B\""}, {"D/B", "b"}},
         "# 1 \"D/A\"\n# 1 \"D/B\"\nb# 1 \"D/A\"\n",
         nullptr},
        {"capital I is illegal",
         {{"D/A", "#Include \"B\"\nx\n"}, {"D/B", "b\n"}},
         "# 1 \"D/A\"\nx\n",
         "D/A(1): illegal pre-processor directive"},
        {"16-letter directive is cut and illegal",
         {{"D/A", "#includeincludeab \"B\"\nx\n"}, {"D/B", "b\n"}},
         "# 1 \"D/A\"\nx\n",
         "illegal pre-processor directive"},
        {"other directive dropped with its newline",
         {{"D/A", "  # define X 1\nx\n"}},
         "# 1 \"D/A\"\n  x\n",
         "illegal pre-processor directive"},
        {"directive bad at its own newline takes only its line",
         {{"D/A", "#include\nx\n"}},
         "# 1 \"D/A\"\nx\n",
         "illegal 'include' directive"},
        {"name cut by the newline",
         {{"D/A", "#include \"B\nx\n"}},
         "# 1 \"D/A\"\nx\n",
         "illegal 'include' directive"},
        {"text after the name",
         {{"D/A", "#include \"B\" x\ny\n"}, {"D/B", "b\n"}},
         "# 1 \"D/A\"\ny\n",
         "illegal 'include' directive"},
        {"hash at the end of the file",
         {{"D/A", "x\n#  "}},
         "# 1 \"D/A\"\nx\n",
         "unexpected EOF in pre-processor command"},
        {"one-line block comment becomes one space",
         {{"D/A", "/* c */x = 1;\n"}},
         "# 1 \"D/A\"\n x = 1;\n",
         nullptr},
        {"three-line block comment keeps its two newlines",
         {{"D/A", "/* a\nb\nc */x\n"}},
         "# 1 \"D/A\"\n\n\nx\n",
         nullptr},
        {"rest of the line after a comment is a line start",
         {{"D/A", "/**/ // gone\n"}},
         "# 1 \"D/A\"\n  \n",
         nullptr},
        {"line comment at line start removed",
         {{"D/A", "  // note\nx\n"}},
         "# 1 \"D/A\"\n  \nx\n",
         nullptr},
        {"trailing comments are kept",
         {{"D/A", "x = 1; // note /* c */\n"}},
         "# 1 \"D/A\"\nx = 1; // note /* c */\n",
         nullptr},
        {"lone slash is copied", {{"D/A", "/x\n"}}, "# 1 \"D/A\"\n/x\n", nullptr},
        {"unterminated block comment ends the file",
         {{"D/A", "x\n/* open\ny"}},
         "# 1 \"D/A\"\nx\n\n",
         "D/A(3): unexpected EOF in comment"},
        {"line comment without newline",
         {{"D/A", "x\n// last"}},
         "# 1 \"D/A\"\nx\n",
         "unexpected EOF in comment"},
        {"missing include contributes nothing",
         {{"D/A", "#include \"B\"\nx\n"}},
         "# 1 \"D/A\"\n# 2 \"D/A\"\nx\n",
         "D/B(1): cannot read the file"},
        {"bytes above 0x7F are copied",
         {{"D/A", "\xE9t\xE9\n"}},
         "# 1 \"D/A\"\n\xE9t\xE9\n",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result result = Preprocess(c.files);
        EXPECT_EQ(result.text, c.expected);
        if (c.message != nullptr) {
            EXPECT_TRUE(result.log.has(c.message))
                << (result.log.lines.empty() ? std::string("no message") : result.log.lines[0]);
        } else {
            EXPECT_TRUE(result.log.lines.empty()) << result.log.lines[0];
        }
    }
}

TEST(InputPreProcessor, TopFileWithoutFolderAndMissingTopFile) {
    const Result plain = Preprocess({{"A", "x\n"}}, "A");
    EXPECT_EQ(plain.text, "# 1 \"A\"\nx\n");

    const Result missing = Preprocess({}, "D/A");
    EXPECT_EQ(missing.text, "");
    EXPECT_TRUE(missing.log.has("D/A(1): cannot read the file"));
}

TEST(InputPreProcessor, SelfIncludeStopsAtTheDepthLimit) {
    const Result result = Preprocess({{"D/A", "x\n#include \"A\"\n"}});
    // The top file and 16 nested copies open with a marker; the 17th include
    // is reported and not followed.
    size_t openings = 0;
    for (size_t at = 0; (at = result.text.find("# 1 \"D/A\"\n", at)) != std::string::npos; ++at) {
        ++openings;
    }
    EXPECT_EQ(openings, 17u);
    // Each copy includes once, so just the innermost one meets the limit and there is a single
    // message.
    ASSERT_EQ(result.log.lines.size(), 1u);
    EXPECT_NE(result.log.lines[0].find("nested deeper than 16"), std::string::npos);
}

TEST(InputPreProcessor, IncludesThatMultiplyStopAfter256Files) {
    // Each file includes the next one twice: without a limit, 2^16 copies.
    const Result result = Preprocess({{"D/A", "#include \"B\"\n#include \"B\"\n"},
                                      {"D/B", "b\n#include \"A\"\n#include \"A\"\n"}});
    // Returns are marked # 2 or # 3 in A and # 3 or # 4 in B, so # 1 again counts openings. The
    // top file is one of the 256.
    size_t opened = 0;
    for (size_t at = 0; (at = result.text.find("# 1 \"D/", at)) != std::string::npos; ++at) {
        ++opened;
    }
    EXPECT_EQ(opened, 256u);
    EXPECT_TRUE(result.log.has("more than 256 files included"));
}

TEST(InputPreProcessor, OutputGrowsFrom2048ByAtLeast1024) {
    // 10 marker bytes and 5000 copied: 2048 -> 3072 -> 4608 -> 6912.
    const std::string line(99, 'x');
    // 50 lines of 100 bytes plus the marker need 5010 bytes. 4608 is too small, so a third step
    // follows; the steps add 1024, 1536 and 2304, half the current size each time.
    std::string body;
    for (int i = 0; i < 50; ++i) {
        body += line + "\n";
    }
    const Result result = Preprocess({{"D/A", body}});
    // The text must come through each move to a larger buffer unchanged.
    EXPECT_EQ(result.text, "# 1 \"D/A\"\n" + body);
    EXPECT_EQ(result.capacity, 6912);
}

}  // namespace
