#include "dvd/disc_index.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/dvd/temp_tree.h"

namespace {

using host::disc::DiscIndex;
using testing_support::TempTree;

class DiscIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        disc_.Write("data/Audio/Track.inf", "track");
        disc_.Write("data/x", "0123456789");
        disc_.Write("readme.txt", "hello");
        disc_.MakeDirectory("data/empty");
        ASSERT_TRUE(index_.Build(disc_.Root()));
    }

    TempTree disc_;
    DiscIndex index_;
};

TEST_F(DiscIndexTest, NumbersEntriesDepthFirstInByteOrder) {
    // Root, then "data" and its children sorted by bytes ("Audio" < "empty" < "x"),
    // then "readme.txt".
    const char* expected[] = {"", "data", "data/audio", "data/audio/track.inf", "data/empty",
                              "data/x", "readme.txt"};
    ASSERT_EQ(index_.Count(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(index_.Entry(static_cast<int32_t>(i))->key, expected[i]) << i;
    }
    EXPECT_EQ(index_.Entry(5)->length, 10u);
    EXPECT_TRUE(index_.Entry(4)->isDirectory);
    // Files lie on the modelled disc one after the other, 32 KiB apart.
    EXPECT_EQ(index_.Entry(3)->discOffset, 0u);
    EXPECT_EQ(index_.Entry(5)->discOffset, 32u * 1024);
}

TEST_F(DiscIndexTest, ResolvesPathsWithoutCaseBothSeparatorsAndRefusesClimbing) {
    const int32_t x = index_.Find("data/x");
    ASSERT_GE(x, 0);
    struct Case {
        const char* path;
        int32_t expected;
    };
    const Case cases[] = {
        {"data/x", x},
        {"/data/x", x},
        {"DATA/X", x},
        {"\\data\\x", x},
        {"Data\\X", x},
        {"data//x", x},
        {"data/x/", x},
        {"data/audio/TRACK.INF", index_.Find("data/audio/track.inf")},
        {"", 0},
        {"/", 0},
        {"data/./x", -1},
        {"data/../data/x", -1},
        {"../x", -1},
        {"..", -1},
        {"data/missing", -1},
        {"data/x/y", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(index_.Find(c.path), c.expected) << c.path;
    }
    EXPECT_GE(index_.Find("data/audio/track.inf"), 0);
    EXPECT_EQ(index_.Entry(-1), nullptr);
    EXPECT_EQ(index_.Entry(static_cast<int32_t>(index_.Count())), nullptr);
}

TEST(DiscIndexLinks, FollowsOnlyLinksThatStayInsideTheDisc) {
    TempTree outside;
    outside.Write("secret", "host data");
    TempTree disc;
    disc.Write("inside.bin", "disc data");
    disc.MakeDirectory("dir");
    std::filesystem::create_symlink(disc.Path("inside.bin"), disc.Path("inner-link"));
    std::filesystem::create_symlink(outside.Path("secret"), disc.Path("outer-link"));
    std::filesystem::create_symlink("../..", disc.Path("dir/up"));
    std::filesystem::create_directory_symlink(disc.Path("dir"), disc.Path("dir-link"));
    ASSERT_EQ(::mkfifo(disc.Path("pipe").c_str(), 0600), 0);

    DiscIndex index;
    ASSERT_TRUE(index.Build(disc.Root()));
    const int32_t inner = index.Find("inner-link");
    ASSERT_GE(inner, 0);
    EXPECT_EQ(index.Entry(inner)->length, 9u);
    EXPECT_EQ(index.Find("outer-link"), -1);
    EXPECT_EQ(index.Find("dir/up"), -1);
    EXPECT_EQ(index.Find("dir-link"), -1);
    EXPECT_EQ(index.Find("pipe"), -1);
}

TEST(DiscIndexNames, NamesDifferingOnlyInCaseResolveToTheFirstInByteOrder) {
    TempTree disc;
    disc.Write("a.txt", "lower");
    disc.Write("A.txt", "upper!");
    DiscIndex index;
    ASSERT_TRUE(index.Build(disc.Root()));
    EXPECT_EQ(index.Count(), 2u);
    EXPECT_EQ(index.Entry(index.Find("a.TXT"))->length, 6u);  // "A.txt" sorts first
}

TEST(DiscIndexRoot, AMissingRootGivesAnEmptyDisc) {
    DiscIndex index;
    EXPECT_FALSE(index.Build("/nonexistent/encore-disc"));
    EXPECT_EQ(index.Count(), 1u);
    EXPECT_EQ(index.Find("anything"), -1);
    EXPECT_EQ(index.Find("/"), 0);
}

}  // namespace
