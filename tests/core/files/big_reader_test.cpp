// The in-memory archive reader: the three header kinds, offset widths, the
// version trailer, name and hash look-ups.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "big_writer.h"
#include "core/files/big/Big.h"
#include "files_fixture.h"
#include "support/big_fixture.h"

namespace {

using qz::core::Big;
using Bytes = std::vector<uint8_t>;

Bytes Build(bigtool::ArchiveKind kind, char width = '4', const std::string& trailer = "") {
    bigtool::WriteOptions options;
    options.kind = kind;
    options.widthCharacter = width;
    options.trailer = trailer;
    bigtool::Archive archive;
    EXPECT_TRUE(bigtool::WriteArchive(
        {{"data/One.txt", filestest::Bytes("one")}, {"two.bin", filestest::Bytes("second")}},
        options, archive));
    return archive.bytes;
}

TEST(BigReader, KindsWidthsAndLookUps) {
    struct Case {
        const char* what;
        bigtool::ArchiveKind kind;
        char width;
        int expectedKind;
    };
    const Case cases[] = {
        {"BIG4", bigtool::ArchiveKind::kBig, '4', Big::kKindBig},
        {"BIGF", bigtool::ArchiveKind::kBig, 'F', Big::kKindBig},
        {"BIG3", bigtool::ArchiveKind::kBig, '3', Big::kKindBig},
        {"BIG8", bigtool::ArchiveKind::kBig, '8', Big::kKindBig},
        {"C0FB", bigtool::ArchiveKind::kC0FB, '4', Big::kKindC0FB},
        {"Viv4", bigtool::ArchiveKind::kViv4, '4', Big::kKindViv4},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const Bytes image = Build(test.kind, test.width);
        Big big(image.data(), image.size());
        ASSERT_TRUE(big.IsValid());
        EXPECT_EQ(big.GetKind(), test.expectedKind);
        EXPECT_EQ(Big::GetHeaderType(image.data(), image.size()), test.expectedKind);
        EXPECT_EQ(big.GetCount(), 2);
        uint32_t size = 0;
        const auto* second = static_cast<const char*>(big.Locate("two.bin", &size));
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(std::string(second, size), "second");
        const bool hashed = test.kind == bigtool::ArchiveKind::kViv4;
        EXPECT_EQ(big.Locate("DATA/one.TXT") != nullptr, !hashed) << "case ignored except by hash";
        EXPECT_EQ(big.Locate("missing"), nullptr);
        if (!hashed) {
            uint64_t offset = 0;
            const char* name = big.LocateEntry(nullptr, 1, &offset, &size);
            ASSERT_NE(name, nullptr);
            EXPECT_STREQ(name, "two.bin");
            EXPECT_EQ(size, 6u);
            EXPECT_EQ(big.LocateEntry(nullptr, 2, &offset, &size), nullptr);
            EXPECT_EQ(offset, 0u);
        }
    }
}

TEST(BigReader, HeaderSizesAndTheVersionTrailer) {
    const uint8_t kind1[16] = {0xC0, 0xFB, 0x00, 0x10};
    EXPECT_EQ(Big::GetHeaderSize(kind1, sizeof kind1), 20u);
    const uint8_t none[16] = {'X', 'Y', 'Z', '1'};
    EXPECT_EQ(Big::GetHeaderType(none, 16), Big::kKindNone);
    EXPECT_EQ(Big::GetHeaderSize(none, 16), 0u);

    for (auto kind : {bigtool::ArchiveKind::kBig, bigtool::ArchiveKind::kC0FB}) {
        const Bytes image = Build(kind, '4', "L231");
        Big big(image.data(), image.size());
        ASSERT_TRUE(big.IsValid());
        int version = 0;
        EXPECT_EQ(big.GetDebugInfo(version), 8);
        EXPECT_EQ(version, 231);
        EXPECT_EQ(big.GetCount(), 2);
        EXPECT_NE(big.Locate("two.bin"), nullptr) << "the trailer is not parsed as entries";
    }
    const Bytes plain = Build(bigtool::ArchiveKind::kBig);
    Big big(plain.data(), plain.size());
    int version = 7;
    EXPECT_EQ(big.GetDebugInfo(version), 0);
    EXPECT_EQ(version, 0);
}

TEST(BigReader, HashAndByteOrderHelpers) {
    EXPECT_EQ(Big::GetDJB2HashBigEndian("", 5381), 5381u);
    EXPECT_EQ(Big::GetDJB2HashBigEndian("a", 5381), 5381u * 33 + 'a');
    EXPECT_EQ(Big::GetDJB2HashBigEndian("\xFF", 0), 0xFFu) << "bytes are unsigned";
    EXPECT_EQ(bigtool::NameHash("Songs/x"), Big::GetDJB2HashBigEndian("Songs/x", 5381));
}

TEST(BigReader, TruncatedImagesAndOverLongNamesAreSafe) {
    const Bytes image = Build(bigtool::ArchiveKind::kBig);
    for (size_t size = 0; size < 40; ++size) {
        Bytes cut(image.begin(), image.begin() + static_cast<long>(size));
        Big big(cut.data(), cut.size());
        EXPECT_FALSE(big.IsValid()) << size;
        EXPECT_EQ(big.Locate("two.bin"), nullptr);
    }
    bigtool::Archive archive;
    const std::string longName(255, 'n');
    ASSERT_TRUE(bigtool::WriteArchive({{longName, filestest::Bytes("x")}}, {}, archive));
    Big big(archive.bytes.data(), archive.bytes.size());
    EXPECT_NE(big.Locate(longName.c_str()), nullptr);
    EXPECT_EQ(big.Locate((longName + "n").c_str()), nullptr);
}

TEST(BigReader, ANameLongerThan255CharactersInTheArchiveIsNeverFound) {
    // Built by hand, since the writer refuses such names: a kind-0 archive
    // holding a 256-character name and a 255-character one.
    const std::string tooLong(256, 'n');
    const std::string longest(255, 'm');
    Bytes image = {'B', 'I', 'G', '4', 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0};
    auto put32 = [&](size_t at, uint32_t value) {
        for (int shift = 24, i = 0; shift >= 0; shift -= 8, ++i) {
            image[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> shift);
        }
    };
    const uint32_t headerSize = 16 + (8 + 257) + (8 + 256);
    const uint32_t dataAt = (headerSize + 3) & ~3u;
    auto entry = [&](uint32_t offset, uint32_t size, const std::string& name) {
        const size_t at = image.size();
        image.resize(at + 8);
        put32(at, offset);
        put32(at + 4, size);
        image.insert(image.end(), name.begin(), name.end());
        image.push_back(0);
    };
    entry(dataAt, 4, tooLong);
    entry(dataAt + 4, 2, longest);
    ASSERT_EQ(image.size(), headerSize);
    image.resize(dataAt);
    for (char c : std::string("longok")) {
        image.push_back(static_cast<uint8_t>(c));
    }
    put32(4, static_cast<uint32_t>(image.size()));
    put32(12, headerSize);

    Big big(image.data(), image.size());
    ASSERT_TRUE(big.IsValid());
    EXPECT_EQ(big.Locate(tooLong.c_str()), nullptr);
    uint32_t size = 0;
    const auto* found = static_cast<const uint8_t*>(big.Locate(longest.c_str(), &size));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(found), size), "ok");
}

TEST(BigReader, EntriesWhoseOffsetAndSizeWrapPastTheArchiveAreRefused) {
    struct Case {
        uint64_t offset;
        uint32_t size;
        bool valid;
    };
    const Case cases[] = {
        {UINT64_MAX - 15, 32, false},  // the sum wraps to 16
        {UINT64_MAX, 1, false},        // wraps to 0
        {UINT64_MAX, 0, false},        // an empty entry far outside
        {65, 0, false},                // just past the end
        {33, 32, false},               // one byte too long
        {32, 32, true},                // ends exactly at the end
        {64, 0, true},                 // empty, at the end
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.offset);
        const Bytes image = support::WideOffsetArchive(test.offset, test.size);
        Big big(image.data(), image.size());
        EXPECT_EQ(big.IsValid(), test.valid);
        uint32_t size = 0;
        const auto* member = static_cast<const uint8_t*>(big.Locate("a", &size));
        if (!test.valid) {
            EXPECT_EQ(member, nullptr);
        } else {
            ASSERT_NE(member, nullptr);
            EXPECT_EQ(static_cast<size_t>(member - image.data()), test.offset);
            EXPECT_EQ(size, test.size);
        }
    }
}

}  // namespace
