// songgen's stream cache: an entry is taken only by a build of the same
// generator. Incremental builds share the cache, so a change to the
// synthesis or the encoding must miss the entries the older code wrote, or
// the disc gets streams no build of today's code would make.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "song_writer.h"
#include "support/temp_folder_test.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kStale = "stream of older code";

class SongStreamCacheTest : public support::TempFolderTest {
protected:
    SongStreamCacheTest() : TempFolderTest("songgen-cache") {}

    void SetUp() override {
        TempFolderTest::SetUp();
        fs::create_directories(mFolder / "content" / songgen::kSongSourceFolder);
        std::ofstream(mFolder / "content" / songgen::kSongSourceFolder / "001.txt")
            << "folder 001\ntempo 120\nbeats 4\nchords C\ndrums khshkhsh\nnote 1 2 64 la l aa\n";
    }

    // The song's stream as written onto the disc `name` with `key`.
    std::string WriteStream(const char* name, std::string_view key) {
        int files = 0;
        std::string error;
        EXPECT_TRUE(songgen::WriteSongs(mFolder / "content", mFolder / name, &files, &error,
                                        mFolder / "cache", key))
            << error;
        std::ifstream in(mFolder / name / "data/audio/Music/001/track.sns", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(SongStreamCacheTest, AnotherGeneratorKeyEncodesTheStreamAfresh) {
    const std::string encoded = WriteStream("first", "generator one");
    ASSERT_GT(encoded.size(), 0u);
    // The entry the first build left, its stream swapped for bytes no
    // encoder writes: a build that takes the entry shows them.
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(mFolder / "cache")) {
        ++entries;
        std::ofstream(entry.path() / "track.sns", std::ios::binary) << kStale;
    }
    ASSERT_EQ(entries, 1);

    struct Case {
        const char* disc;
        const char* key;
        const std::string& stream;
    };
    const std::string stale = kStale;
    const Case cases[] = {
        // The same generator takes its entry; without this the case below
        // would pass with no cache at all.
        {"same", "generator one", stale},
        {"changed", "generator two", encoded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.disc);
        EXPECT_TRUE(WriteStream(c.disc, c.key) == c.stream);
    }
}

}  // namespace
