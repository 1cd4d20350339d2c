#pragma once

// Shape files: containers of one or more entries (shapes, fonts, movies)
// with a directory. A file is read through a view of its image and size, so
// a directory from data never sends a read outside the image: an index at or
// past the count, a record or name running past the end, or an entry outside
// the image gives offset 0, size 0 and no name.

#include <cstdint>

namespace KilnShape {

enum ShapeFileKind : int {
    kShapeFileUnknown = 0,
    kShapeFileShp = 1,
    kShapeFileSsf = 2,
    kShapeFileFnt = 3,
    kShapeFileRiff = 4,
    kShapeFileShpUpper = 5,
    kShapeFileBig = 6,
};

// The kind of a file by its first word; only the top three bytes count.
int GetEntryType(int magic);
// Four bytes big-endian and little-endian, bytes taken as unsigned.
unsigned int GetFieldM(const unsigned char* bytes);
unsigned int GetFieldI(const char* bytes);

class ShapeFile {
public:
    ShapeFile(const void* image, int size);

    int GetKind() const;
    int GetEntryCount() const;
    // Offset from the file start, size and name of entry i. The name of a
    // "Shp" entry points into the image; those of "SHP" and "Big" entries
    // are written into this view's own buffer, overwritten by the next call.
    void GetEntry(int i, int& offset, int& size, const char*& name) const;

    const unsigned char* Image() const { return mImage; }
    int Size() const { return mSize; }

private:
    bool Inside(int64_t offset, int64_t length) const;
    void GetShpEntry(int i, int64_t& offset, int64_t& size, const char*& name) const;
    void GetRiffEntry(int i, int& offset, int& size) const;

    const unsigned char* mImage = nullptr;
    int mSize = 0;
    mutable char mName[12] = {};
};

}  // namespace KilnShape

// Copies at most `length` characters of entry `index`'s name into `output`
// and ends it with a NUL at output[length] (output holds length + 1 bytes);
// an index outside the directory or an entry without a name gives "".
void VKSHAPE_name(const KilnShape::ShapeFile& file, int index, char* output, int length);
