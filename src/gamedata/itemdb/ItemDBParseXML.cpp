/*
 * Turns tag names into numbers, picks the builder for each kind of record and words the messages
 * about bad data. BlockForTag leads from a record's tag to one of eight member builders, and that
 * builder checks each integer field with FitsInt32 before storing it. A number out of range does
 * not stop the reading: the builder remembers the tag and, at the record's end, calls
 * ReportBadRecord instead of storing the record. All messages leave through Report, which chooses
 * the output by whether the machine is running.
 */
#include "gamedata/itemdb/ItemDBParseXML.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/files/VKFileSystem.h"
#include "host/machine.h"
#include "rvl/hostreport.h"
#include "rvl/os.h"

// Rows stand in the order of eTag, and the last number of a row is both its position and its enum
// value: G_ID is row 9 and kTagGId is 9. ReportBadRecord indexes the table by tag, so a new tag
// needs its row and its enumerator at the same place.
const tXMLTagInfo ItemDBParseXML::saTagInfo[kNumTags] = {
    {"EXPORTTEXTURES", 0, 0},
    {"EXPORTSONGS", 0, 1},
    {"EXPORTSTAGES", 0, 2},
    {"EXPORTSEQUENCES", 0, 3},
    {"EXPORTSEQUENCEMOTIONS", 0, 4},
    {"EXPORTDISPLACEMENTS", 0, 5},
    {"EXPORTGROOVYMOVES", 0, 6},
    {"EXPORTSVMMOVES", 0, 7},
    // A record tag without a block: its end tag ends a record still open.
    {"HEADER", 0, 8},
    {"G_ID", 1, 9},
    {"NAME", 1, 10},
    {"PRICE", 1, 11},
    {"CHARACTER", 1, 12},
    {"BODYPART", 1, 13},
    {"MESH", 1, 14},
    {"VARIATION", 1, 15},
    {"HIDDEN", 1, 16},
    {"GLITTERS", 1, 17},
    {"MULTIPLIER", 1, 18},
    {"DIFFICULTY", 1, 19},
    {"SONGID", 1, 20},
    {"PREVIEWSTARTTIME", 1, 21},
    {"USERDIFFICULTYID", 1, 22},
    {"MEDALID", 1, 23},
    {"POINTS", 1, 24},
    {"LEVEL", 1, 25},
    {"NUMSWINGS", 1, 26},
    {"RELATIVEID", 1, 27},
    {"CHOREOGRAPHYRATING", 1, 28},
    {"NBPLAYER", 1, 29},
    {"CUESOUNDID", 1, 30},
    {"METRONOMETYPE", 1, 31},
    {"ANIMID", 1, 32},
    {"DANCESTYLE", 1, 33},
    {"SVMID", 1, 34},
    {"GROOVYID", 1, 35},
    {"HALID", 1, 36},
    {"MOVEINDEX", 1, 37},
    {"MOVESETINDEX", 1, 38},
    {"MOTION", 1, 39},
    {"BEATCOUNT", 1, 40},
    {"GIRLANIMBEATCOUNT", 1, 41},
    {"GIRLFLOURISHANIMBEATCOUNT", 1, 42},
    {"GUYANIMBEATCOUNT", 1, 43},
    {"GUYFLOURISHANIMBEATCOUNT", 1, 44},
    {"TRAINERANIMID", 1, 45},
    {"TRAINERANIMBEATCOUNT", 1, 46},
    {"SKU", 1, 47},
    {"TYPE", 1, 48},
    {"CHEAT", 1, 49},
};

// Each builder keeps only a reference to its layout and first reads it in Start, so the layouts
// must outlive the reader.
ItemDBParseXML::ItemDBParseXML(ItemDB* database)
    : cBlockParseXML(saTagInfo, kNumTags),
      mTextureBlock(database, saTextureLayout),
      mSongBlock(database, saSongLayout),
      mStageBlock(database, saStageLayout),
      mSequenceBlock(database, saSequenceLayout),
      mSequenceMotionBlock(database, saSequenceMotionLayout),
      mDisplacementBlock(database, saDisplacementLayout),
      mGroovyBlock(database, saGroovyLayout),
      mSvmMoveBlock(database, saSvmMoveLayout) {}

bool ItemDBParseXML::ParseXmlFile(const char* fileName) {
    if (!VKFILE_exists(fileName)) {
        Report(
            "itemdb: %s is missing: its records are not read, and the game goes on without "
            "them\n",
            fileName);
        return false;
    }
    return cParseXML::ParseXmlFile(fileName);
}

// Mirrors how the number is read later, but only to learn whether it overflows: "2147483647" fits,
// "2147483648" does not, and "-2147483648" still does.
bool ItemDBParseXML::FitsInt32(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) {
        ++text;
    }
    // from_chars takes a minus sign but not a plus.
    if (*text == '+') {
        ++text;
    }
    // from_chars needs an end pointer, so the digits are walked first; "12abc" is judged as 12.
    // The text must be zero-terminated.
    const char* end = *text == '-' ? text + 1 : text;
    while (*end >= '0' && *end <= '9') {
        ++end;
    }
    int32_t value = 0;
    // Only overflow fails. Text without digits gives invalid_argument, which counts as fitting, so
    // an empty field does not cost the whole record.
    return std::from_chars(text, end, value).ec != std::errc::result_out_of_range;
}

void ItemDBParseXML::ReportBadRecord(const char* kind, int tag) {
    Report("itemdb: a %s record is skipped: its %s is beyond the range of its field\n", kind,
           tag >= 0 && tag < kNumTags ? saTagInfo[tag].mName : "?");
}

void ItemDBParseXML::Report(const char* format, ...) {
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    // A longer message is cut to 255 characters and a terminator, and then loses its newline too.
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    // In the game a fault in the disc's data is told to the person running it
    // on the error output; the tools read item files with no machine running.
    if (host::IsRunning()) {
        const size_t length = std::strlen(line);
        // The newline is taken off only if it is there, since a cut line has none.
        if (length > 0 && line[length - 1] == '\n') {
            line[length - 1] = '\0';
        }
        // The finished line goes in as an argument, so a percent sign in a file name is not read
        // as a format.
        HOSTReportProblem("%s", line);
    } else {
        std::fputs(line, stderr);
    }
}

// The builders are members reused for every record of their kind, so the caller must not free
// them. HEADER and the field tags have no builder and give null.
cXMLRecordBlock* ItemDBParseXML::BlockForTag(int tag) {
    switch (tag) {
        case kTagExportTextures:
            return &mTextureBlock;
        case kTagExportSongs:
            return &mSongBlock;
        case kTagExportStages:
            return &mStageBlock;
        case kTagExportSequences:
            return &mSequenceBlock;
        case kTagExportSequenceMotions:
            return &mSequenceMotionBlock;
        case kTagExportDisplacements:
            return &mDisplacementBlock;
        case kTagExportGroovyMoves:
            return &mGroovyBlock;
        case kTagExportSvmMoves:
            return &mSvmMoveBlock;
        default:
            return nullptr;
    }
}
