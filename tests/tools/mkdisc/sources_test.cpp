// mkdisc's text sources of the parts database and the registry schema: every
// setting lands in the record the writer stores, and a mistake stops the
// build with the line it is on.

#include <gtest/gtest.h>

#include <string>

#include "core/hash/HashName.h"
#include "parts_source.h"
#include "registry_source.h"
#include "source_lines.h"

namespace {

using cacdbwriter::tCacdb;

// One source uses each kind of record, and the checks then follow names to what the parser stores
// for them: a hash of the name, or the index of the record it refers to, with -1 where nothing is
// referred to.
TEST(PartsSource, EverySettingReachesItsRecord) {
    const std::string text =
        "# a coat over a shirt, a hat that needs a head\n"
        "zone coat hides child shirt   # the shirt is declared below\n"
        "zone shirt\n"
        "zone head\n"
        "fit coat 7 needs head shirt\n"
        "fit coat 3\n"
        "clothdefs 2\n"
        "texdef cloth 50 -10 0x20\n"
        "part long_coat zone coat zone shirt tag cast tag set_scale texdef cloth expression 4 "
        "scale 204\n"
        "geometry coat_m fit 7 cloth 1 slots 9 gender male\n"
        "geometry coat_any\n"
        "part skin tag cast\n";
    tCacdb db;
    std::string error;
    // An assertion rather than an expectation, since the checks below index into vectors that a
    // failed parse may leave empty.
    ASSERT_TRUE(mkdisc::ParsePartsSource(text, "test.parts-source", db, &error)) << error;

    ASSERT_EQ(db.zones.size(), 3u);
    EXPECT_EQ(db.zones[0].name, "coat");
    EXPECT_EQ(db.zones[0].hash, GetHashValue32("coat"));
    EXPECT_TRUE(db.zones[0].hidesChildren);
    // The child is stored as an index into db.zones. "shirt" is the second zone line, so it
    // becomes 1, although "coat" names it before it is declared.
    EXPECT_EQ(db.zones[0].children, (std::vector<uint32_t>{1}));
    EXPECT_FALSE(db.zones[1].hidesChildren);
    ASSERT_EQ(db.zones[0].fits.size(), 2u);
    EXPECT_EQ(db.zones[0].fits[0].value, 7u);
    // Required zones keep the order they are written in, not the order of declaration: "needs head
    // shirt" gives 2 and then 1.
    EXPECT_EQ(db.zones[0].fits[0].requiredZones[0], 2);
    EXPECT_EQ(db.zones[0].fits[0].requiredZones[1], 1);
    EXPECT_EQ(db.zones[0].fits[1].requiredZones[0], -1) << "no zone needed";
    EXPECT_EQ(db.clothDefs, 2u);
    ASSERT_EQ(db.texDefs.size(), 1u);
    EXPECT_EQ(db.texDefs[0].hash, GetHashValue32("cloth"));
    EXPECT_EQ(db.texDefs[0].percentages[1], -10);
    EXPECT_EQ(db.texDefs[0].percentages[2], 32);

    ASSERT_EQ(db.parts.size(), 2u);
    const cacdbwriter::tCacdbPart& coat = db.parts[0];
    EXPECT_EQ(coat.hash, GetHashValue32("long_coat"));
    // Each repeated "tag" adds a hash to the list, in the order written.
    EXPECT_EQ(coat.tagHashes,
              (std::vector<uint32_t>{GetHashValue32("cast"), GetHashValue32("set_scale")}));
    EXPECT_TRUE(coat.hasGeometry);
    // A part's zones are indexes too. The unused places after the last one hold -1, so a reader
    // can stop there.
    EXPECT_EQ(coat.zones[0], 0);
    EXPECT_EQ(coat.zones[1], 1);
    EXPECT_EQ(coat.zones[2], -1);
    EXPECT_EQ(coat.texDef, 0);
    EXPECT_EQ(coat.facialExpression, 4u);
    EXPECT_EQ(coat.scale, 204);
    ASSERT_EQ(coat.entries.size(), 2u);
    EXPECT_EQ(coat.entries[0].file, "coat_m");
    // This is the fit's value as written, not its position: the fit with value 7 is entry 0 of the
    // coat's fits.
    EXPECT_EQ(coat.entries[0].requiredFit, 7);
    EXPECT_EQ(coat.entries[0].clothDef, 1);
    // The number is stored as given, 9 being 8 + 1. The geometry line without "slots" below gets 8
    // alone.
    EXPECT_EQ(coat.entries[0].slotBits, 9);
    EXPECT_EQ(coat.entries[0].gender, 0);
    EXPECT_EQ(coat.entries[1].requiredFit, -1) << "defaults: any fit, no cloth, slot 0, either";
    EXPECT_EQ(coat.entries[1].clothDef, -1);
    EXPECT_EQ(coat.entries[1].slotBits, 8);
    EXPECT_EQ(coat.entries[1].gender, 2);
    EXPECT_FALSE(db.parts[1].hasGeometry) << "a part without zones has no geometry set";
    EXPECT_EQ(db.parts[1].texDef, -1);
}

// Each source holds one mistake, after whatever valid lines the parser needs to get that far. The
// expected text is only a part of the error, so rows without a line number check the wording
// alone.
TEST(PartsSource, MistakesNameTheirLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    // A child zone may be declared later, so a missing one is reported at the line that uses it. A
    // fit needs its zone above it, as a geometry needs its cloth: without a clothdefs line even
    // cloth 0 is refused.
    const Case cases[] = {
        {"zone a\nshape b\n", "line 2: unknown record \"shape\""},
        {"zone a\nzone a\n", "line 2: zone \"a\" declared twice"},
        {"zone a child b\n", "line 1: no zone \"b\""},
        {"zone a weird\n", "unknown zone setting \"weird\""},
        {"fit a 1\n", "line 1: no zone \"a\" declared above"},
        {"zone a\nfit a 1 needs\n", "fit ZONE VALUE"},
        {"zone a\nfit a x\n", "fit ZONE VALUE"},
        {"texdef t 1 2\n", "texdef NAME PERCENT PERCENT PERCENT"},
        {"texdef t 1 2 3\ntexdef t 1 2 3\n", "texdef \"t\" declared twice"},
        {"part p zone nowhere\n", "line 1: no zone \"nowhere\""},
        {"zone a\npart p zone a texdef none\n", "line 2: no texdef \"none\""},
        {"zone a\npart p zone a zone a zone a zone a zone a\n", "four zones at most"},
        {"zone a\npart p zone a scale 256\n", "unknown part setting \"scale 256\""},
        {"zone a\npart p zone a tag\n", "\"tag\" needs a value"},
        {"zone a\npart p zone a\npart p zone a\n", "part \"p\" declared twice"},
        {"geometry g\n", "geometry belongs to a part with a zone"},
        {"part p\ngeometry g\n", "geometry belongs to a part with a zone"},
        {"zone a\npart p zone a\ngeometry g cloth 0\n", "cloth 0 is not declared above"},
        {"zone a\npart p zone a\ngeometry g gender other\n", "\"gender other\""},
        {"zone a\npart p zone a\ngeometry g slots\n", "a value each"},
        {"clothdefs many\n", "clothdefs takes one count"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        // A new database for each case, so that names declared by one source cannot cause a
        // "declared twice" in the next.
        tCacdb db;
        std::string error;
        EXPECT_FALSE(mkdisc::ParsePartsSource(test.text, "test.parts-source", db, &error));
        EXPECT_NE(error.find(test.message), std::string::npos) << error;
        // rfind with position 0 can match only at the very start, so this checks that the error
        // opens with the source's name.
        EXPECT_EQ(error.rfind("test.parts-source", 0), 0u) << error;
    }
}

// The kinds are interleaved on purpose. Each goes to its own list and keeps its order there: the
// class lines, with others between them, become classes 0, 1 and 2.
TEST(RegistrySource, KindsKeepTheirOrderAndValues) {
    const std::string text =
        "system 0x1D11\n"
        "class crowd_single 7\n"
        "function stop 1\n"
        "variable volume 9 -5   # a starting value\n"
        "class crowd_persistent 0x8\n"
        "variable flags 10 0xFFFFFFFF\n"
        "class stop 3            # the same name in another kind is fine\n";
    mkdisc::RegistrySchema schema;
    std::string error;
    ASSERT_TRUE(mkdisc::ParseRegistrySource(text, "s.registry-source", schema, &error)) << error;
    EXPECT_EQ(schema.systemId, 0x1D11);
    ASSERT_EQ(schema.functions.size(), 1u);
    EXPECT_EQ(schema.functions[0].name, "stop");
    ASSERT_EQ(schema.classes.size(), 3u);
    EXPECT_EQ(schema.classes[0].name, "crowd_single");
    EXPECT_EQ(schema.classes[1].entryId, 8);
    EXPECT_EQ(schema.classes[2].name, "stop");
    ASSERT_EQ(schema.variables.size(), 2u);
    EXPECT_EQ(schema.variables[0].value, -5);
    // A value may be written as any 32-bit pattern, so 0xFFFFFFFF is accepted and reads back as
    // signed -1.
    EXPECT_EQ(schema.variables[1].value, -1);
    EXPECT_EQ(schema.variables[1].entryId, 10);
}

TEST(RegistrySource, MistakesNameTheirLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The number rows sit at or past the limits: 0x10000 is 65536, one more than 16 bits hold, and
    // 0x100000000 is one more than 32 bits hold. "1x" shows that a number must fill its whole
    // word.
    const Case cases[] = {
        {"", "no system id"},
        {"# nothing but a comment\n", "no system id"},
        {"class a 1\n", "line 1: the system id comes before the entries"},
        {"system 1\nsystem 2\n", "line 2: the system id is given twice"},
        {"system 0x10000\n", "system takes one 16-bit id"},
        {"system 1\nfunction a\n", "function NAME CODE"},
        {"system 1\nclass a 1 5\n", "class NAME CODE"},
        {"system 1\nvariable a 1 5 6\n", "variable NAME CODE [VALUE]"},
        {"system 1\nfunction a 70000\n", "the code \"70000\" is not 16 bits"},
        {"system 1\nfunction a 1x\n", "the code \"1x\" is not 16 bits"},
        {"system 1\nvariable a 1 0x100000000\n", "is not 32 bits"},
        {"system 1\nvariable a 1\nvariable a 2\n", "line 3: variable \"a\" given twice"},
        {"system 1\nevent a 1\n", "line 2: unknown record \"event\""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        mkdisc::RegistrySchema schema;
        std::string error;
        EXPECT_FALSE(mkdisc::ParseRegistrySource(test.text, "s.registry-source", schema, &error));
        EXPECT_NE(error.find(test.message), std::string::npos) << error;
    }
}

TEST(SourceNumbers, DecimalAndHexadecimalWithinBounds) {
    struct Case {
        const char* word;
        bool accepted;
        long long value;
    };
    // The bounds passed below are -8 and 255, so 255 is the last value accepted, while 256, 0x100
    // and -9 fall just outside. A sign may stand only in front of decimal digits, once, and
    // neither a bare "0x" nor a leading space is a number.
    const Case cases[] = {
        {"0", true, 0},    {"-7", true, -7},     {"0x1f", true, 0x1F}, {"0XFF", true, 255},
        {"256", false, 0}, {"-9", false, 0},     {"0x", false, 0},     {"0x-1", false, 0},
        {"12a", false, 0}, {"", false, 0},       {" 1", false, 0},     {"0x100", false, 0},
        {"+-1", false, 0}, {"0x1d11", false, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.word);
        // 12345 lies outside the bounds, so no accepted word can produce it, and any write made
        // while refusing a word shows up. The value column of a refused row is not compared.
        long long value = 12345;
        EXPECT_EQ(mkdisc::ParseSourceNumber(test.word, -8, 255, value), test.accepted);
        EXPECT_EQ(value, test.accepted ? test.value : 12345) << "untouched when refused";
    }
}

}  // namespace
