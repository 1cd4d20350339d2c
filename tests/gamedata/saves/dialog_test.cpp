// The storage dialogs and the save icon as the UI movie sees them.

#include <gtest/gtest.h>

#include "gamedata/saves/GameMemCardMessage.h"
#include "save_harness.h"

namespace savetest {
namespace {

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override { SetGameDataServices(&services_); }
    void TearDown() override { SetGameDataServices(nullptr); }

    // Opens the dialog `id` with `param` as the worker would ask for it.
    void Show(uint32_t id, int param, int language) {
        services_.language = language;
        message_.mMessageParam = param;
        message_.mMessageId = id;
        message_.ShowMessageToUser();
    }

    RecordingServices services_;
    GameMemCardMessage message_;
};

TEST_F(DialogTest, EachMessageOpensItsDialogOnce) {
    struct Case {
        uint32_t id;
        int param;
        int language;
        std::vector<std::string> arguments;  // empty: no dialog
        int pushes;
        int stops;
    };
    const std::string title = "~MC_DIALOGTITLE";
    const Case cases[] = {
        {1,
         13,
         1,
         {title, "MC_NAND02:13", "PopupResponseINSSPACE", "2", "0", "MC_CONTINUE_WITHOUT_SAVING",
          "MC_RETURN_WII_MENU"},
         1,
         0},
        {1,
         2,
         0,
         {title, "MC_NA_NAND02:2", "PopupResponseINSSPACE", "2", "0", "MC_CONTINUE_WITHOUT_SAVING",
          "MC_NA_RETURN_WII_MENU"},
         1,
         0},
        {2,
         3,
         1,
         {title, "MC_NAND03", "PopupResponseINSINODE", "2", "0", "MC_CONTINUE_WITHOUT_SAVING",
          "MC_RETURN_WII_MENU"},
         1,
         0},
        {6,
         0,
         1,
         {title, "MC_NAND07", "PopupResponseCorrupt", "2", "0",
          "MC_CONTINUE_WITHOUT_SAVING_LOADING", "MC_DELETE_FILE"},
         1,
         0},
        {6,
         0,
         0,
         {title, "MC_NA_NAND07:Encore", "PopupResponseCorrupt", "2", "0",
          "MC_CONTINUE_WITHOUT_SAVING_LOADING", "MC_DELETE_FILE"},
         1,
         0},
        {4, 0, 1, {title, "MC_NAND05", "PopupResponseCB", "0", "0"}, 0, 1},
        {5, 0, 0, {title, "MC_NA_NAND06", "PopupResponseCB", "0", "0"}, 0, 1},
        {7, 0, 1, {title, "MC_NAND08", "PopupResponseCB", "0", "0"}, 0, 1},
        {10, 0, 1, {title, "MC_NAND11", "PopupResponseCB", "0", "0"}, 0, 1},
        {11, 0, 0, {title, "MC_UNKNOWN", "PopupResponseCB", "0", "0"}, 0, 1},
        {3, 0, 1, {}, 0, 0},
        {8, 0, 1, {}, 0, 0},
        {9, 0, 1, {}, 0, 0},
        {0, 0, 1, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "id " << c.id << " language " << c.language);
        services_ = RecordingServices{};
        Show(c.id, c.param, c.language);
        const auto dialogs = services_.Dialogs();
        if (c.arguments.empty()) {
            EXPECT_TRUE(dialogs.empty());
        } else {
            ASSERT_EQ(dialogs.size(), 1u);
            EXPECT_EQ(dialogs[0].arguments, c.arguments);
        }
        EXPECT_EQ(services_.pushes, c.pushes);
        EXPECT_EQ(services_.Count("_level0._root.gblMCStopProcessingInput"), c.stops);
        EXPECT_EQ(message_.mMessageId, GameMemCardMessage::kNone);
        // Opened once: the next update shows nothing.
        message_.ShowMessageToUser();
        EXPECT_EQ(services_.Dialogs().size(), dialogs.size());
    }
}

TEST_F(DialogTest, TheSaveIconShowsForExactlyOneRequestAndHidesAtNone) {
    message_.ShowSaveIcon();
    message_.ShowMessageToUser();
    EXPECT_EQ(services_.Count("_level0._root.gblMCShowIcon"), 1);
    message_.ShowSaveIcon();  // two requests leave it as it is
    message_.ShowMessageToUser();
    message_.HideSaveIcon();
    message_.ShowMessageToUser();
    EXPECT_EQ(services_.Count("_level0._root.gblMCShowIcon"), 1);
    EXPECT_EQ(services_.Count("_level0._root.gblMCHideIcon"), 0);
    message_.HideSaveIcon();
    message_.HideSaveIcon();  // never below zero
    message_.ShowMessageToUser();
    EXPECT_EQ(message_.mSaveIconCount, 0u);
    EXPECT_EQ(services_.Count("_level0._root.gblMCHideIcon"), 1);

    // An error dialog without buttons takes its request back.
    message_.ShowSaveIcon();
    Show(GameMemCardMessage::kStorageBusy, 0, 1);
    EXPECT_EQ(message_.mSaveIconCount, 0u);
}

TEST_F(DialogTest, TextsReachTheMovieWithLineBreaksAndBackspacesApplied) {
    struct Case {
        std::u16string text;
        std::string shown;
    };
    const Case cases[] = {
        {u"two\nlines", "two\\\\lines"},
        {u"typo\bs", "typs"},
        {u"\bstart", "start"},
        {u"caf\u00e9 \u266a", "caf\xc3\xa9 \xe2\x99\xaa"},
        {std::u16string(600, u'x'), std::string(511, 'x')},
        {std::u16string(300, u'\n'), std::string(510, '\\')},
    };
    for (const Case& c : cases) {
        services_.calls.clear();
        message_.ShowMessage(c.text.c_str(), "PopupResponseCB", nullptr, nullptr, true);
        ASSERT_EQ(services_.Dialogs().size(), 1u);
        EXPECT_EQ(services_.Dialogs()[0].arguments[1], c.shown);
        EXPECT_EQ(services_.Dialogs()[0].arguments[4], "1");
    }
}

TEST(DialogText, Utf8ConversionStopsBeforeACharacterThatWouldNotFit) {
    char out[5];
    MCTextToUtf8(u"ab\u00e9\u00e9", out, sizeof(out));
    EXPECT_STREQ(out, "ab\xc3\xa9");
    MCTextToUtf8(nullptr, out, sizeof(out));
    EXPECT_STREQ(out, "");
}

}  // namespace
}  // namespace savetest
