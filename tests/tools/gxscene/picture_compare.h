#pragma once

// Reading PNG files back and comparing two pictures pixel by pixel, with a
// report that says where they differ.

#include <cstdint>
#include <filesystem>
#include <string>

#include "host/video.h"

namespace gxscene_test {

// Reads a PNG as 8-bit RGB (alpha dropped); false with `error` set when the
// file is missing or not a PNG.
bool ReadPng(const std::string& path, host::video::Picture& picture, std::string& error);

struct PictureDifference {
    bool sizeMismatch = false;
    int differingPixels = 0;
    int firstX = -1, firstY = -1;  // in row order
    uint8_t expected[3] = {};      // the first differing pixel in each picture
    uint8_t actual[3] = {};
    int maxDifference = 0;  // the largest difference of one channel

    bool Same() const { return !sizeMismatch && differingPixels == 0; }
};

PictureDifference ComparePictures(const host::video::Picture& expected,
                                  const host::video::Picture& actual);

// One line: the sizes, or the first differing pixel with both colours, the
// count of differing pixels and the largest channel difference.
std::string Describe(const PictureDifference& difference, const host::video::Picture& expected,
                     const host::video::Picture& actual);

// The folder that keeps this process's drawn pictures of kind `name`:
// NAME-PID under the build tree's kept-runs folder, made when asked for. It is never
// removed, so the picture a failure names is still there after the test,
// and two runs on one machine never write into one another's.
std::filesystem::path KeptPictureFolder(const std::string& name);

// Compares a drawn picture with the golden PNG at `goldenPath`. Empty when
// they are the same; otherwise what differs (or why the golden cannot be
// read), after writing the drawn picture as NAME.png into
// KeptPictureFolder(keepFolder), with that file's path.
std::string CheckAgainstGolden(const host::video::Picture& drawn, const std::string& goldenPath,
                               const std::string& keepFolder, const std::string& name);

}  // namespace gxscene_test
