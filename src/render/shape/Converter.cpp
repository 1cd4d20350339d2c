/*
 * Holds the data for converting between texel types in steps. The source type picks a row and the
 * wanted type a column; the number found there is a position in converters, and that record's
 * outputType gives the row for the next look-up until the wanted type is reached. Going from 24 to
 * 21 uses records 4, 20 and 22, passing through types 20 and 22. The opaque table differs only in
 * the rows for 21 and 22.
 */
#include "render/shape/Converter.h"

#include "render/shape/RowConverters.h"

namespace KilnShape {

// Both tables name records by position, so inserting or moving one here means renumbering them.
// One function can serve several types: Convert565To565 stands in three records, for 20, 21 and
// 19.
const Converter converters[kConverterCount] = {
    {Convert4To4, 24, 1},          {Convert4To4, 16, 1},        {Convert4To8, 25, 0},
    {ConvertL4ToL8, 17, 0},        {Convert4To565, 20, 0},      {Convert8To4, 24, 0},
    {ConvertL8ToL4, 16, 0},        {Convert8To8, 25, 1},        {Convert8To8, 17, 1},
    {Convert8To8, 18, 1},          {Convert8To565, 20, 0},      {Convert8To8888, 22, 0},
    {Convert8ToARGB, 64, 0},       {Convert5A3To565, 20, 1},    {Convert5A3To8888, 22, 0},
    {Convert565To8, 25, 0},        {Convert565To5A3, 21, 1},    {Convert565To565, 20, 1},
    {Convert565To565, 21, 1},      {Convert565To565, 19, 1},    {Convert565To8888, 22, 0},
    {Convert8888To8, 25, 0},       {Convert8888To5A3, 21, 0},   {Convert8888To565, 20, 0},
    {Convert8888To8888, 22, 0},    {ConvertOpaq8888To8, 25, 0}, {ConvertOpaq8888To5A3, 21, 0},
    {ConvertOpaq8888To565, 20, 0}, {ConvertL8To8888, 22, 0},    {Convert8888ToL8, 17, 0},
    {ConvertAL44To8888, 22, 0},    {Convert8888ToAL44, 18, 0},  {ConvertAL88To8888, 22, 0},
    {Convert8888ToAL88, 19, 0},    {Convert8888ToARGB, 64, 0},  {Convert5A3ToARGB, 64, 0},
    {Convert565ToARGB, 64, 0},     {ConvertAL44ToARGB, 64, 0},  {ConvertAL88ToARGB, 64, 0},
    {ConvertARGBTo8888, 22, 0},    {ConvertARGBTo5A3, 21, 0},   {ConvertARGBTo565, 20, 0},
    {ConvertARGBToAL44, 18, 0},    {ConvertARGBToAL88, 19, 0},  {Convert8888To8888, 64, 0},
};

// Rows and columns in type-index order 24, 25, 21, 20, 22, 16, 17, 18, 19, 64.
const int converterIndex[kTypeIndexCount][kTypeIndexCount] = {
    {0, 2, 4, 4, 2, 2, 2, 2, 2, 2},           {5, 7, 10, 10, 11, 11, 11, 11, 11, 12},
    {14, 14, 18, 13, 14, 14, 14, 14, 14, 35}, {15, 15, 20, 17, 20, 20, 20, 20, 20, 36},
    {21, 21, 22, 23, 24, 29, 29, 31, 33, 34}, {3, 3, 3, 3, 3, 1, 3, 3, 3, 3},
    {28, 28, 28, 28, 28, 6, 8, 28, 28, 28},   {30, 30, 30, 30, 30, 30, 30, 9, 30, 37},
    {32, 32, 32, 32, 32, 32, 32, 32, 19, 38}, {39, 39, 40, 41, 39, 39, 39, 42, 43, 44},
};

// Opaque sources reach the palette types through 565, and 8888 reaches 5A3
// and 565 through the opaque packers.
const int converterIndexOpaq[kTypeIndexCount][kTypeIndexCount] = {
    {0, 2, 4, 4, 2, 2, 2, 2, 2, 2},           {5, 7, 10, 10, 11, 11, 11, 11, 11, 12},
    {13, 13, 18, 13, 14, 14, 14, 14, 14, 35}, {15, 15, 20, 17, 20, 20, 20, 20, 20, 36},
    {27, 27, 26, 27, 24, 29, 29, 31, 33, 34}, {3, 3, 3, 3, 3, 1, 3, 3, 3, 3},
    {28, 28, 28, 28, 28, 6, 8, 28, 28, 28},   {30, 30, 30, 30, 30, 30, 30, 9, 30, 37},
    {32, 32, 32, 32, 32, 32, 32, 32, 19, 38}, {39, 39, 40, 41, 39, 39, 39, 42, 43, 44},
};

int Converter::SwizzleSupport(const Converter* list, int count) {
    for (int i = 0; i < count; ++i) {
        // One record without the ability decides for the whole list: record 13 alone (21 to 20)
        // gives 1, but a chain with record 14 (21 to 22) gives 0.
        if (list[i].swizzleCapable == 0) {
            return 0;
        }
    }
    return 1;
}

}  // namespace KilnShape
