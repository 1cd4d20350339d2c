#pragma once

// The console's internal flash storage as the game calls it: a small file
// system with a home directory per game, files opened by path, read and
// written at a position, a free-space check, and the save banner's header.
// Every call is synchronous and answers one of the NAND_RESULT_* codes (or a
// byte count or position where it says so).

#include "rvl/types.h"

enum : int32_t {
    NAND_RESULT_OK = 0,
    NAND_RESULT_ACCESS = -1,         // access denied
    NAND_RESULT_ALLOC_FAILED = -2,
    NAND_RESULT_BUSY = -3,
    NAND_RESULT_CORRUPT = -4,        // the file system is damaged
    NAND_RESULT_ECC_CRIT = -5,       // critical data error
    NAND_RESULT_EXISTS = -6,
    NAND_RESULT_INVALID = -8,        // a bad argument, or a file that is not open
    NAND_RESULT_MAXBLOCKS = -9,      // no room left
    NAND_RESULT_MAXFD = -10,         // too many open files
    NAND_RESULT_MAXFILES = -11,      // no file entry left
    NAND_RESULT_NOEXISTS = -12,
    NAND_RESULT_NOTEMPTY = -13,
    NAND_RESULT_OPENFD = -14,        // the file is open
    NAND_RESULT_AUTHENTICATION = -15,
    NAND_RESULT_MAXDEPTH = -16,
    NAND_RESULT_UNKNOWN = -64,       // any other error
    NAND_RESULT_FATAL_ERROR = -128,
};

// Paths are at most this many bytes including the terminating zero.
constexpr uint32_t NAND_MAX_PATH = 64;
// Storage is counted in blocks of this many bytes.
constexpr uint32_t NAND_BLOCK_SIZE = 16 * 1024;

enum : uint8_t {
    NAND_TYPE_FILE = 1,
    NAND_TYPE_DIR = 2,
};

enum : uint8_t {
    NAND_ACCESS_READ = 1,
    NAND_ACCESS_WRITE = 2,
    NAND_ACCESS_RW = 3,
};

enum : int32_t {
    NAND_SEEK_SET = 0,
    NAND_SEEK_CUR = 1,
    NAND_SEEK_END = 2,
};

// Bits of NANDCheck's answer: what a request would exceed.
enum : uint32_t {
    NAND_CHECK_HOME_INSSPACE = 0x1,  // the game's own quota of blocks
    NAND_CHECK_HOME_INSINODE = 0x2,  // the game's own quota of entries
    NAND_CHECK_SYS_INSSPACE = 0x4,   // the free blocks of the storage
    NAND_CHECK_SYS_INSINODE = 0x8,   // the free entries of the storage
};

// The record of an open file, owned by the caller.
struct NANDFileInfo {
    int32_t fd;          // the storage's handle, -1 when closed
    uint8_t accessType;  // NAND_ACCESS_*
};

int32_t NANDInit();
// Copies the game's home directory (an absolute storage path of at most 40
// characters) into `path`, which holds NAND_MAX_PATH bytes. The current
// directory is the home directory from NANDInit on.
int32_t NANDGetHomeDir(char* path);
// NAND_RESULT_OK with the entry's type (NAND_TYPE_*), or NAND_RESULT_NOEXISTS.
int32_t NANDGetType(const char* path, uint8_t* type);
// Creates an empty file; NAND_RESULT_EXISTS when the name is taken.
int32_t NANDCreate(const char* path, uint8_t permission, uint8_t attribute);
int32_t NANDDelete(const char* path);
int32_t NANDOpen(const char* path, NANDFileInfo* info, uint8_t accessType);
// NAND_RESULT_INVALID when the file is not open.
int32_t NANDClose(NANDFileInfo* info);
// Moves the position; answers the new position, or an error.
int32_t NANDSeek(NANDFileInfo* info, int32_t offset, int32_t whence);
// Answer the bytes read or written (fewer at the end of the file), or an error.
int32_t NANDRead(NANDFileInfo* info, void* buffer, uint32_t length);
int32_t NANDWrite(NANDFileInfo* info, const void* buffer, uint32_t length);
// Whether `blocks` more blocks and `entries` more entries would fit: the
// answer holds the NAND_CHECK_* bits of what they would exceed, 0 when they fit.
int32_t NANDCheck(uint32_t blocks, uint32_t entries, uint32_t* answer);

// ---------------------------------------------------------------------------
// The save banner: a header written by NANDInitBanner, then the banner image
// and 1 to 8 icon frames that the game copies in after it.

constexpr uint32_t NAND_BANNER_SIGNATURE = 0x5749424E;  // "WIBN"
constexpr uint32_t NAND_BANNER_TEXT_UNITS = 32;         // UTF-16 units per line
constexpr uint32_t NAND_BANNER_FLAGS_OFFSET = 4;
constexpr uint32_t NAND_BANNER_ICON_SPEED_OFFSET = 8;
constexpr uint32_t NAND_BANNER_TITLE_OFFSET = 32;
constexpr uint32_t NAND_BANNER_COMMENT_OFFSET = 96;
constexpr uint32_t NAND_BANNER_HEADER_SIZE = 160;
constexpr uint32_t NAND_BANNER_IMAGE_SIZE = 24'576;
constexpr uint32_t NAND_BANNER_ICON_SIZE = 4'608;
constexpr uint32_t NAND_BANNER_ICON_MAX = 8;

constexpr uint32_t NANDBannerSize(uint32_t iconCount) {
    return NAND_BANNER_HEADER_SIZE + NAND_BANNER_IMAGE_SIZE + NAND_BANNER_ICON_SIZE * iconCount;
}

// The whole banner of eight icons as it lies in the file (big-endian): the
// header, the banner image and the icon frames, 61,600 bytes.
struct NANDBanner {
    uint8_t header[NAND_BANNER_HEADER_SIZE];
    uint8_t image[NAND_BANNER_IMAGE_SIZE];
    uint8_t icons[NAND_BANNER_ICON_MAX][NAND_BANNER_ICON_SIZE];
};
static_assert(sizeof(NANDBanner) == NANDBannerSize(NAND_BANNER_ICON_MAX));

// Clears the whole banner, then writes the signature, the flags and the two
// lines of text (big-endian UTF-16, cut at 32 units; an empty or missing line
// becomes a single space). The image and icons are the caller's to fill.
void NANDInitBanner(NANDBanner* banner, uint32_t flags, const char16_t* title,
                    const char16_t* comment);
