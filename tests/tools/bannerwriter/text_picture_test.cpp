// Text pictures: the settings, keys and rows are read as written, and every
// way a picture can be incomplete or malformed is refused with its line.

#include <gtest/gtest.h>

#include <string>

#include "text_picture.h"

namespace {

using bannerwriter::ParseTextPicture;
using bannerwriter::Rgba;
using bannerwriter::TextPicture;

TEST(TextPicture, ReadsSettingsKeysAndFrames) {
    const std::string text =
        "# two frames of 3 by 2\r\n"
        "picture 3 2\r\n"
        "frames 2\n"
        "colour . 000000\n"
        "colour # FF8000\n"
        "colour - 10203040   \n"
        "\n"
        "frame\n"
        ".#-\n"
        "#.#  \n"
        "frame\n"
        "###\n"
        "---";  // no final line break
    TextPicture picture;
    std::string error;
    ASSERT_TRUE(ParseTextPicture(text, &picture, &error)) << error;
    EXPECT_EQ(3u, picture.width);
    EXPECT_EQ(2u, picture.height);
    ASSERT_EQ(2u, picture.frames.size());
    const Rgba black{0, 0, 0, 255};
    const Rgba orange{0xFF, 0x80, 0x00, 255};
    const Rgba faint{0x10, 0x20, 0x30, 0x40};
    EXPECT_EQ((std::vector<Rgba>{black, orange, faint, orange, black, orange}), picture.frames[0]);
    EXPECT_EQ((std::vector<Rgba>{orange, orange, orange, faint, faint, faint}), picture.frames[1]);
}

TEST(TextPicture, RowsMayUseTheCommentCharacterAsAKey) {
    TextPicture picture;
    std::string error;
    ASSERT_TRUE(ParseTextPicture("picture 1 1\ncolour # ffffff\nframe\n#\n", &picture, &error))
        << error;
    EXPECT_EQ((Rgba{255, 255, 255, 255}), picture.frames.at(0).at(0));
}

TEST(TextPicture, RefusesMalformedPicturesNamingTheLine) {
    struct Case {
        const char* what;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"no frame", "picture 2 1\ncolour . 000000\n", "line 3: the picture has 0 frames, 1"},
        {"frame before size", "colour . 000000\nframe\n..\n", "line 2: a frame before the"},
        {"short row", "picture 2 2\ncolour . 000000\nframe\n..\n.\n", "line 5: a row of 1"},
        {"long row", "picture 2 1\ncolour . 000000\nframe\n...\n", "line 4: a row of 3"},
        {"missing rows", "picture 2 3\ncolour . 000000\nframe\n..\n", "the frame ends after 1"},
        {"unknown key", "picture 2 1\ncolour . 000000\nframe\n.x\n", "line 4: no colour for"},
        {"bad hex", "picture 1 1\ncolour . 00000g\n", "line 2: a colour is"},
        {"short colour", "picture 1 1\ncolour . 0000\n", "line 2: a colour is"},
        {"two-character key", "picture 1 1\ncolour ab 000000\n", "line 2: a colour is"},
        {"zero width", "picture 0 4\n", "line 1: a picture is 1 to 1024"},
        {"too high", "picture 4 2000\n", "line 1: a picture is 1 to 1024"},
        {"signed size", "picture +4 4\n", "line 1: a picture is"},
        {"too many frames declared", "frames 65\n", "line 1: a picture has 1 to 64"},
        {"fewer frames than declared", "picture 1 1\nframes 2\ncolour . 000000\nframe\n.\n",
         "the picture has 1 frames, 2 declared"},
        {"more frames than declared", "picture 1 1\ncolour . 000000\nframe\n.\nframe\n.\n",
         "line 5: more frames than the 1"},
        {"setting after a frame",
         "picture 1 1\nframes 2\ncolour . 000000\nframe\n.\ncolour # ffffff\nframe\n#\n",
         "line 6: settings must come before"},
        {"unknown setting", "picture 1 1\ndepth 8\n", "line 2: not a picture setting: depth"},
        {"empty text", "", "the picture has 0 frames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextPicture picture;
        picture.width = 99;
        std::string error;
        EXPECT_FALSE(ParseTextPicture(c.text, &picture, &error));
        EXPECT_NE(std::string::npos, error.find(c.message)) << error;
        EXPECT_EQ(99u, picture.width);  // a refused picture leaves the output alone
    }
}

}  // namespace
