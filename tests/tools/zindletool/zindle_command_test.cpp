// encore-tool zindle: compress and decompress round-trip at every level
// through the game's own codec; bad streams, missing files and wrong
// arguments are refused with a message and a non-zero exit.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "big_writer.h"
#include "host_file.h"
#include "support/command_capture.h"
#include "support/temp_folder_test.h"
#include "support/zindle_fixture.h"
#include "zindle_commands.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;
using Result = support::CommandResult;

// Runs the command inside the test process and returns its exit code together with what it wrote
// to out and err.
Result RunZindle(const std::vector<std::string>& arguments) {
    return support::CaptureCommand([&](std::FILE* out, std::FILE* err) {
        return zindletool::RunZindleCommand(arguments, out, err);
    });
}

class ZindleCommand : public support::TempFolderTest {
protected:
    ZindleCommand() : TempFolderTest("zindletool") {}

    // Gives back the full path, so that a call can stand right inside an argument list. A later
    // Put under the same name is meant to replace the file.
    std::string Put(const std::string& name, const Bytes& bytes) {
        const std::string path = (mFolder / name).string();
        EXPECT_TRUE(bigtool::WriteHostFile(path, bytes));
        return path;
    }
    std::string PathOf(const std::string& name) const { return (mFolder / name).string(); }
    static Bytes Get(const std::string& path) {
        Bytes bytes;
        EXPECT_TRUE(bigtool::ReadHostFile(path, bytes)) << path;
        return bytes;
    }
};

TEST_F(ZindleCommand, CompressThenDecompressGivesTheInputBackAtEveryLevel) {
    const Bytes data = support::MixedData(120000, 17);
    const std::string input = Put("in.bin", data);
    // The first form names no level and so uses the default encoder; with levels 0 to 9 that makes
    // eleven runs, all through the same packed and out files.
    std::vector<std::vector<std::string>> forms = {{"compress", input, PathOf("packed")}};
    for (int level = 0; level <= 9; ++level) {
        forms.push_back({"compress", "--level", std::to_string(level), input, PathOf("packed")});
    }
    for (const auto& arguments : forms) {
        SCOPED_TRACE(arguments.size() == 5 ? "level " + arguments[2] : "default encoder");
        const Result packed = RunZindle(arguments);
        ASSERT_EQ(packed.code, 0) << packed.err;
        const Bytes stored = Get(PathOf("packed"));
        // Five bytes are the shortest header, two of marker and three of size, and the check has
        // to come before stored[1] is read.
        ASSERT_GE(stored.size(), 5u);
        EXPECT_EQ(stored[1], 0xFB) << "a Zindle header";
        // Forms with a level have five arguments, the level being the third. Level 0 is left out
        // because stored data plus a header is not smaller than the input.
        if (arguments.size() != 5 || arguments[2] != "0") {
            EXPECT_LT(stored.size(), data.size()) << "level 0 only stores";
        }

        const Result unpacked = RunZindle({"decompress", PathOf("packed"), PathOf("out")});
        ASSERT_EQ(unpacked.code, 0) << unpacked.err;
        EXPECT_EQ(Get(PathOf("out")), data);
    }
}

// An empty file packs into a valid stream of size 0, which decompresses to an
// empty file (the decoder still gets a destination for its zero bytes).
TEST_F(ZindleCommand, EmptyInputRoundTrips) {
    const std::string input = Put("empty", {});
    ASSERT_EQ(RunZindle({"compress", input, PathOf("packed")}).code, 0);
    const Result unpacked = RunZindle({"decompress", PathOf("packed"), PathOf("out")});
    EXPECT_EQ(unpacked.code, 0) << unpacked.err;
    EXPECT_TRUE(Get(PathOf("out")).empty());
}

TEST_F(ZindleCommand, BadStreamsAreRefusedWithAMessage) {
    Bytes cut;
    {
        const std::string input = Put("in.bin", support::MixedData(50000, 3));
        ASSERT_EQ(RunZindle({"compress", input, PathOf("packed")}).code, 0);
        cut = Get(PathOf("packed"));
        // The header survives the cut and still declares all 50000 bytes, so the fault shows up
        // only while decoding.
        cut.resize(cut.size() / 2);
    }
    struct Case {
        const char* what;
        Bytes stream;
        const char* message;
    };
    // The first three streams fail on the header. The others have a whole one, whose three bytes
    // after 0xFB are the size, high byte first, and so reach the decoder: one declares 2 bytes but
    // brings 4 literals, another declares 9 and brings a single x.
    const Case cases[] = {
        {"not Zindle data", {'h', 'e', 'l', 'l', 'o'}, "is not Zindle data"},
        {"empty file", {}, "is not Zindle data"},
        {"header cut short", {0x10, 0xFB, 0}, "is not Zindle data"},
        {"cut in half", cut, "malformed or truncated"},
        {"copy before the start",
         {0x10, 0xFB, 0, 0, 4, 0x01, 0x05, 'x', 0xFC},
         "malformed or truncated"},
        {"literals past the declared size",
         {0x10, 0xFB, 0, 0, 2, 0xE0, 'a', 'b', 'c', 'd', 0xFC},
         "malformed or truncated"},
        {"end before the declared size",
         {0x10, 0xFB, 0, 0, 9, 0xFD, 'x'},
         "malformed or truncated"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // An output left by an earlier run would make the check for a missing file fail; removing
        // one that is not there does no harm.
        fs::remove(PathOf("out"));
        const Result result = RunZindle({"decompress", Put("bad", test.stream), PathOf("out")});
        EXPECT_EQ(result.code, 1);
        EXPECT_NE(result.err.find(test.message), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(PathOf("out"))) << "nothing is written for a bad stream";
    }
}

// The input is read and decoded a piece (1 MiB) at a time: a stream of
// several pieces comes back whole, and one cut inside its second piece is
// refused with nothing written.
TEST_F(ZindleCommand, StreamsLongerThanAReadPieceDecodeAcrossThePieces) {
    const Bytes data = support::MixedData(6 << 20, 29);
    ASSERT_EQ(RunZindle({"compress", Put("in.bin", data), PathOf("packed")}).code, 0);
    Bytes packed = Get(PathOf("packed"));
    ASSERT_GT(packed.size(), 2u << 20) << "the stream spans several pieces";
    const Result whole = RunZindle({"decompress", PathOf("packed"), PathOf("out")});
    ASSERT_EQ(whole.code, 0) << whole.err;
    EXPECT_EQ(Get(PathOf("out")), data);
    EXPECT_NE(whole.out.find(std::to_string(packed.size()) + " bytes into " +
                             std::to_string(data.size())),
              std::string::npos)
        << whole.out;

    // 3 MiB / 2 is 1.5 MiB, the middle of the second piece, so the first piece is read whole
    // before the stream runs out.
    packed.resize((3u << 20) / 2);
    fs::remove(PathOf("out"));
    const Result cut = RunZindle({"decompress", Put("cut", packed), PathOf("out")});
    EXPECT_EQ(cut.code, 1);
    EXPECT_NE(cut.err.find("malformed or truncated"), std::string::npos) << cut.err;
    EXPECT_FALSE(fs::exists(PathOf("out")));
}

// Long copies of the byte before: four stream bytes give 1,028 output bytes,
// the most any command gives.
Bytes DensestStream(uint32_t copies, bool wide) {
    // Four literals and then 1028 bytes per copy: 2000 copies give 2,056,004 bytes, which still
    // fits the three-byte size of the narrow header.
    const uint32_t size = 4 + 1028 * copies;
    Bytes stream = {static_cast<uint8_t>(wide ? 0x90 : 0x10), 0xFB};
    // Writes the size high byte first, in four bytes for the wide header and three otherwise.
    // shift has to be signed, as the loop ends when it drops below 0.
    for (int shift = wide ? 24 : 16; shift >= 0; shift -= 8) {
        stream.push_back(static_cast<uint8_t>(size >> shift));
    }
    stream.insert(stream.end(), {0xE0, 'a', 'b', 'c', 'd'});
    for (uint32_t copy = 0; copy < copies; ++copy) {
        stream.insert(stream.end(), {0xCC, 0x00, 0x00, 0xFF});
    }
    stream.push_back(0xFC);
    return stream;
}

TEST_F(ZindleCommand, ADeclaredSizeBeyondWhatTheStreamCanGiveIsRefusedBeforeAllocating) {
    // The densest stream the format allows still decodes, so the bound is
    // never tighter than the format.
    const Bytes dense = DensestStream(2000, false);
    // A stream byte can give at most 1028 / 4 = 257 output bytes. This stream has 5 + 8000 + 1 =
    // 8006 bytes after its header, which allows 2,057,542, just above the 2,056,004 it declares.
    ASSERT_EQ(RunZindle({"decompress", Put("dense", dense), PathOf("out")}).code, 0);
    const Bytes out = Get(PathOf("out"));
    ASSERT_EQ(out.size(), 4u + 1028u * 2000u);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(out.back(), 'd') << "copies repeat the byte before";

    // Headers claiming far more than their few bytes (up to 4 GiB) would
    // otherwise be allocated (and zeroed) before the decoder sees the stream.
    // 16 bytes, 10 after the header: at most 2,570 bytes can come of them.
    const Bytes small = DensestStream(1, true);
    ASSERT_EQ(small.size(), 16u);
    // Replaces the four size bytes behind the marker and leaves the commands alone: 2570 is
    // written as 00 00 0A 0A in hex.
    auto declaring = [&small](uint32_t size) {
        Bytes stream = small;
        for (int index = 0; index < 4; ++index) {
            stream[2 + static_cast<size_t>(index)] = static_cast<uint8_t>(size >> (24 - 8 * index));
        }
        return stream;
    };
    {
        // At the bound the claim passes and the decoder finds the stream short.
        const Result atBound =
            RunZindle({"decompress", Put("claim", declaring(2570)), PathOf("out")});
        // The commands still give 4 + 1028 = 1032 bytes, fewer than the 2570 declared, so the
        // refusal comes from the decoder and not from the bound.
        EXPECT_EQ(atBound.code, 1);
        EXPECT_NE(atBound.err.find("malformed or truncated"), std::string::npos) << atBound.err;
    }
    const Bytes claimsTooMuch = declaring(2571);
    struct Case {
        const char* what;
        Bytes stream;
    };
    // The first stream has 3 bytes after its header, good for 3 * 257 = 771 at most; the second
    // has none, so no size above 0 could hold; the third declares 2571 where 2570 is the limit.
    const Case cases[] = {
        {"9 bytes declaring nearly 4 GiB", {0x90, 0xFB, 0xFF, 0xFF, 0xFF, 0xF0, 0xFD, 'x', 0}},
        {"a header alone declaring 16 MiB", {0x10, 0xFB, 0xFF, 0xFF, 0xFF}},
        {"one byte past the bound", claimsTooMuch},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        fs::remove(PathOf("out"));
        const Result result = RunZindle({"decompress", Put("claim", test.stream), PathOf("out")});
        EXPECT_EQ(result.code, 1);
        // This wording belongs to the size check and differs from the decoder's "malformed or
        // truncated", so it tells which of the two refused.
        EXPECT_NE(result.err.find("more than its"), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(PathOf("out")));
    }
}

TEST_F(ZindleCommand, MissingFilesAndWrongArgumentsAreRefused) {
    const std::string input = Put("in.bin", {'a', 'b', 'c'});
    struct Case {
        std::vector<std::string> arguments;
        int code;
        const char* message;
    };
    // Wrong arguments give code 2 and the usage text, trouble with files gives 1. Level 10 is one
    // past the highest, and "--fast 1" has as many arguments as a valid level form. The last case
    // packs a valid stream, so that decoding succeeds and the folder given as output is what
    // fails.
    const Case cases[] = {
        {{}, 2, "usage:"},
        {{"squash", input, PathOf("o")}, 2, "usage:"},
        {{"compress", input}, 2, "usage:"},
        {{"compress", "--level", "10", input, PathOf("o")}, 2, "usage:"},
        {{"compress", "--level", "x", input, PathOf("o")}, 2, "usage:"},
        {{"compress", "--fast", "1", input, PathOf("o")}, 2, "usage:"},
        {{"decompress", input}, 2, "usage:"},
        {{"compress", PathOf("missing"), PathOf("o")}, 1, "cannot read"},
        {{"decompress", PathOf("missing"), PathOf("o")}, 1, "cannot read"},
        {{"compress", input, PathOf("no/such/folder/o")}, 1, "cannot write"},
        {{"compress", mFolder.string(), PathOf("o")}, 1, "is a directory"},
        {{"decompress", mFolder.string(), PathOf("o")}, 1, "is a directory"},
        {{"decompress", Put("packed", bigtool::ZindlePack({'a', 'b'})), mFolder.string()},
         1,
         "cannot write"},
    };
    for (const Case& test : cases) {
        std::string line;
        for (const std::string& argument : test.arguments) {
            line += argument + " ";
        }
        SCOPED_TRACE(line);
        const Result result = RunZindle(test.arguments);
        EXPECT_EQ(result.code, test.code);
        EXPECT_NE(result.err.find(test.message), std::string::npos) << result.err;
    }
}

}  // namespace
