// Shape-file directories of every kind, read through a bounded view.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/files/ByteOrder.h"
#include "render/shape/ShapeFile.h"
#include "shape_file_writer.h"

namespace KilnShape {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low byte first by shifting, so the result does not depend on the host: 100 becomes 64
// 00 00 00 in hex. The caller must leave four bytes from `at`.
void PutLittle(Bytes& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Copies the characters without their terminator, as the magics and chunk tags in these images are
// bare four-byte fields.
void PutText(Bytes& bytes, size_t at, const char* text) {
    std::memcpy(bytes.data() + at, text, std::strlen(text));
}

// Holds the name as a string, so the defaulted comparison checks its text and not its address.
struct Entry {
    int offset;
    int size;
    std::string name;  // "(none)" for no name
    bool operator==(const Entry&) const = default;
};

// The starting values differ from the {0, 0, no name} that a refused entry must give. If GetEntry
// returned without writing its outputs, the comparison would fail instead of passing by luck.
Entry EntryOf(const ShapeFile& file, int i) {
    int offset = -1;
    int size = -1;
    const char* name = "unset";
    file.GetEntry(i, offset, size, name);
    return {offset, size, name != nullptr ? name : "(none)"};
}

// gtest finds this by argument lookup and prints the fields when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
    return out << "{" << e.offset << ", " << e.size << ", " << e.name << "}";
}

TEST(ShapeFileKinds, MagicAndFields) {
    auto kind = [](const char* magic) {
        return GetEntryType(
            static_cast<int>(GetFieldM(reinterpret_cast<const unsigned char*>(magic))));
    };
    EXPECT_EQ(kind("Shp1"), kShapeFileShp);
    // The fourth byte after "Shp" does not matter, but case does: "SHPS" is another kind and
    // "shp1" is unknown.
    EXPECT_EQ(kind("Shp\xff"), kShapeFileShp);
    EXPECT_EQ(kind("SHPS"), kShapeFileShpUpper);
    EXPECT_EQ(kind("SHPP"), kShapeFileShpUpper);
    EXPECT_EQ(kind("RIFF"), kShapeFileRiff);
    EXPECT_EQ(kind("Ssf "), kShapeFileSsf);
    EXPECT_EQ(kind("Fnt "), kShapeFileFnt);
    EXPECT_EQ(kind("Big!"), kShapeFileBig);
    EXPECT_EQ(kind("shp1"), kShapeFileUnknown);
    const unsigned char bytes[4] = {0xC8, 0x12, 0x00, 0x00};
    // GetFieldI reads little-endian, 0xC8 + 0x12 * 256 = 4808, while GetFieldM reads the same
    // bytes big-endian as 0xC8120000.
    EXPECT_EQ(GetFieldI(reinterpret_cast<const char*>(bytes)), 4808u);
    EXPECT_EQ(GetFieldM(bytes), 3356622848u);
}

TEST(ShapeFileKinds, ShpDirectoryWrittenByTheTool) {
    // Different fill bytes and lengths tell the entries apart, and 7 is no multiple of 32, so a
    // size rounded up to the alignment would be noticed.
    const Bytes first(40, 1);
    const Bytes second(7, 2);
    const Bytes file = shapetool::WriteShpFile({{"logo", first}, {"a", second}});
    const ShapeFile view(file.data(), static_cast<int>(file.size()));
    ASSERT_EQ(view.GetEntryCount(), 2);
    const Entry logo = EntryOf(view, 0);
    EXPECT_EQ(logo.name, "logo");
    EXPECT_EQ(logo.size, 40);
    EXPECT_EQ(logo.offset % 32, 0);
    EXPECT_EQ(file[logo.offset], 1);
    const Entry a = EntryOf(view, 1);
    EXPECT_EQ(a.size, 7);
    EXPECT_EQ(file[a.offset + 6], 2);
    // The name points into the image.
    int offset = 0, size = 0;
    const char* name = nullptr;
    view.GetEntry(0, offset, size, name);
    // The 16-byte header and the record's 8 bytes of offset and size come before the name, hence
    // 24.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(name), file.data() + 24);

    // Cut the image inside the second record's name, inside the first
    // entry's bytes, and ask past the count.
    const Entry none{0, 0, "(none)"};
    // The first record takes 8 + 5 bytes with "logo" and its terminator. The length of 38
    // therefore ends right after the "a" of the second name, whose terminator is cut off.
    EXPECT_EQ(EntryOf(ShapeFile(file.data(), 16 + 8 + 5 + 8 + 1), 1), none);
    EXPECT_EQ(EntryOf(ShapeFile(file.data(), logo.offset + 10), 0), none);
    EXPECT_EQ(EntryOf(view, 2), none);
    EXPECT_EQ(EntryOf(view, -1), none);
    // A count that lies: the walk still ends at the image.
    Bytes lying = file;
    // The count sits at +8, big-endian. Index 1000 is below the false count, so only the image's
    // length can stop the walk.
    JX::Endian::big_put(&lying[8], 0x7FFFFFFF, 4);
    EXPECT_EQ(EntryOf(ShapeFile(lying.data(), static_cast<int>(lying.size())), 1000), none);
    EXPECT_EQ(EntryOf(ShapeFile(nullptr, 100), 0), none);
    // Three bytes cannot hold the four-byte magic.
    EXPECT_EQ(ShapeFile(file.data(), 3).GetEntryCount(), 0);
}

TEST(ShapeFileKinds, SingleEntryKinds) {
    Bytes ssf(64, 0);
    PutText(ssf, 0, "Ssf!");
    PutLittle(ssf, 4, 60);
    // The length at +4 counts the 8-byte header too, so 60 leaves 52 bytes starting at 8.
    EXPECT_EQ(EntryOf(ShapeFile(ssf.data(), 64), 0), (Entry{8, 52, "(none)"}));
    PutLittle(ssf, 4, 100);  // claims more than the image
    EXPECT_EQ(EntryOf(ShapeFile(ssf.data(), 64), 0), (Entry{0, 0, "(none)"}));

    Bytes fnt(96, 0);
    PutText(fnt, 0, "Fnt1");
    PutLittle(fnt, 4, 96);
    // A font keeps its data offset at +48, big-endian, although its length at +4 is little-endian.
    // The entry runs from 64 to the end at 96, so 32 bytes.
    JX::Endian::big_put(&fnt[48], 64, 4);
    const ShapeFile font(fnt.data(), 96);
    EXPECT_EQ(font.GetEntryCount(), 1);
    EXPECT_EQ(EntryOf(font, 0), (Entry{64, 32, "(none)"}));

    Bytes unknown(32, 0);
    PutText(unknown, 0, "ABCD");
    EXPECT_EQ(ShapeFile(unknown.data(), 32).GetEntryCount(), 0);
    EXPECT_EQ(EntryOf(ShapeFile(unknown.data(), 32), 0), (Entry{0, 0, "(none)"}));
}

TEST(ShapeFileKinds, RiffWalkCountsStreamZeroChunks) {
    // RIFF header, a "LIST" entered, an odd "00dc", a "01wb" of stream 1,
    // then an even "00dc".
    Bytes riff(200, 0);
    PutText(riff, 0, "RIFF");
    PutText(riff, 8, "AVI ");
    // The AVI header chunk holds the frame count at +48.
    PutText(riff, 12, "JUNK");
    // The 40-byte body spans 20 to 59, which puts the frame count at +48 inside it and the next
    // chunk at 60.
    PutLittle(riff, 16, 40);
    PutLittle(riff, 48, 2);
    size_t at = 60;
    PutText(riff, at, "LIST");
    PutLittle(riff, at + 4, 100);
    PutText(riff, at + 8, "movi");
    // Only the 12 bytes of tag, length and list type are passed, since the walk has to enter a
    // LIST and not skip it by its length.
    at += 12;
    PutText(riff, at, "00dc");
    PutLittle(riff, at + 4, 5);
    const int firstBody = static_cast<int>(at + 8);
    // RIFF pads chunks to even lengths, so the body of 5 takes 6 bytes. The entry size expected
    // below is the padded 6 as well.
    at += 8 + 6;
    PutText(riff, at, "01wb");
    PutLittle(riff, at + 4, 4);
    at += 8 + 4;
    PutText(riff, at, "00dc");
    PutLittle(riff, at + 4, 8);
    const int secondBody = static_cast<int>(at + 8);
    at += 8 + 8;
    PutLittle(riff, 4, static_cast<uint32_t>(at));
    const ShapeFile view(riff.data(), static_cast<int>(riff.size()));
    EXPECT_EQ(view.GetKind(), kShapeFileRiff);
    EXPECT_EQ(view.GetEntryCount(), 2);
    EXPECT_EQ(EntryOf(view, 0), (Entry{firstBody, 6, "(none)"}));
    EXPECT_EQ(EntryOf(view, 1), (Entry{secondBody, 8, "(none)"}));
    // The frame count says 3 but only two chunks exist.
    PutLittle(riff, 48, 3);
    EXPECT_EQ(EntryOf(ShapeFile(riff.data(), static_cast<int>(riff.size())), 2),
              (Entry{0, 0, "(none)"}));
    // A chunk length that runs past the image ends the walk.
    PutLittle(riff, 4, 0xFFFFFFF0u);
    // This is the length field of the second "00dc". Added to the body's offset of 106 it exceeds
    // a signed 32-bit int, so the bounds check must hold for such sums too.
    PutLittle(riff, secondBody - 4, 0x7FFFFFF0u);
    EXPECT_EQ(EntryOf(ShapeFile(riff.data(), static_cast<int>(riff.size())), 1),
              (Entry{0, 0, "(none)"}));
}

TEST(ShapeFileKinds, NamedRecordsOfShpAndBig) {
    Bytes shp(64, 0);
    PutText(shp, 0, "SHPS");
    PutLittle(shp, 4, 64);
    JX::Endian::big_put(&shp[8], 2, 4);
    PutText(shp, 16, "abcd");
    JX::Endian::big_put(&shp[20], 32, 4);
    PutText(shp, 24, "wxyz");
    JX::Endian::big_put(&shp[28], 40, 4);
    const ShapeFile upper(shp.data(), 64);
    // These records are a four-character name and a big-endian offset, with no size. It comes from
    // the next offset, 40 - 32 = 8, and for the last record from the end, 64 - 40 = 24.
    EXPECT_EQ(EntryOf(upper, 0), (Entry{32, 8, "abcd"}));
    EXPECT_EQ(EntryOf(upper, 1), (Entry{40, 24, "wxyz"}));
    char name[8];
    VKSHAPE_name(upper, 1, name, 6);
    EXPECT_STREQ(name, "wxyz");
    // Offsets that go backwards give a negative size: no entry.
    Bytes backwards = shp;
    // The second offset is now 16, so the first entry's size would be 16 - 32 = -16.
    JX::Endian::big_put(&backwards[28], 16, 4);
    EXPECT_EQ(EntryOf(ShapeFile(backwards.data(), 64), 0), (Entry{0, 0, "(none)"}));

    Bytes big(34, 0);
    PutText(big, 0, "Big1");
    JX::Endian::big_put(&big[8], 2, 4);
    JX::Endian::big_put(&big[16], 30, 4);
    JX::Endian::big_put(&big[20], 4, 4);
    JX::Endian::big_put(&big[24], 0x00ABCDEF, 4);
    const ShapeFile bigFile(big.data(), 34);
    // The third field of a Big record is a number, and its name is that number as eight hex
    // digits. The entry ends at 30 + 4 = 34, exactly the image's end.
    EXPECT_EQ(EntryOf(bigFile, 0), (Entry{30, 4, "00abcdef"}));
    // The second record runs past a truncated directory.
    EXPECT_EQ(EntryOf(bigFile, 1), (Entry{0, 0, "(none)"}));

    // Filling the buffer first exposes a missing terminator. A limit of 4 gives four characters
    // plus the terminator, so the buffer needs one byte more than the limit.
    std::memset(name, 'x', sizeof name);
    VKSHAPE_name(bigFile, 0, name, 4);
    EXPECT_STREQ(name, "00ab");
    VKSHAPE_name(bigFile, -1, name, 4);
    EXPECT_STREQ(name, "");
}

}  // namespace
}  // namespace KilnShape
