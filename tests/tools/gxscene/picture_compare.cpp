/*
 * Checks a drawn picture against a golden PNG and words the outcome for a test failure.
 * CheckAgainstGolden reads the golden, lets ComparePictures walk both RGB buffers into a
 * PictureDifference, and writes the drawn picture to a folder of this process when the two differ
 * or the golden cannot be read. Describe turns the same difference into text, so it must be given
 * the two pictures the difference was made from, in the same order.
 */
#include "picture_compare.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace gxscene_test {

bool ReadPng(const std::string& path, host::video::Picture& picture, std::string& error) {
    // The simplified reader converts any PNG to 8-bit RGB and needs no
    // long jumps.
    png_image image{};
    // libpng checks this field first and refuses an image whose version is not set.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = path + ": " + image.message;
        return false;
    }
    // The header gives the size before any pixel memory is taken, so these bounds cap the buffer
    // at 4096 * 4096 * 3 = 50,331,648 bytes. Leaving here skips the finishing read, so the
    // reader's state has to be freed by hand.
    if (image.width == 0 || image.height == 0 || image.width > 4096 || image.height > 4096) {
        png_image_free(&image);
        error = path + " is not a picture of a sensible size";
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    // Decoding goes into a local picture, so the caller's picture keeps its old content when the
    // read fails.
    host::video::Picture read;
    read.width = static_cast<int>(image.width);
    read.height = static_cast<int>(image.height);
    read.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, read.rgb.data(), 0, nullptr)) {
        error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    picture = std::move(read);
    return true;
}

PictureDifference ComparePictures(const host::video::Picture& expected,
                                  const host::video::Picture& actual) {
    PictureDifference d;
    // Equal buffer sizes are part of the check because the loop below indexes both buffers by the
    // length of the expected one.
    if (expected.width != actual.width || expected.height != actual.height ||
        expected.rgb.size() != actual.rgb.size()) {
        d.sizeMismatch = true;
        return d;
    }
    for (size_t pixel = 0; pixel * 3 < expected.rgb.size(); ++pixel) {
        const uint8_t* e = expected.rgb.data() + pixel * 3;
        const uint8_t* a = actual.rgb.data() + pixel * 3;
        int largest = 0;
        for (int c = 0; c < 3; ++c) {
            largest = std::max(largest, std::abs(int{e[c]} - int{a[c]}));
        }
        if (largest == 0) {
            continue;
        }
        // Pixels are visited row by row, so the first hit is the one to report. In a picture 8
        // wide, pixel 19 is at x = 19 % 8 = 3, y = 19 / 8 = 2.
        if (d.differingPixels == 0) {
            d.firstX = static_cast<int>(pixel % static_cast<size_t>(expected.width));
            d.firstY = static_cast<int>(pixel / static_cast<size_t>(expected.width));
            std::copy(e, e + 3, d.expected);
            std::copy(a, a + 3, d.actual);
        }
        ++d.differingPixels;
        d.maxDifference = std::max(d.maxDifference, largest);
    }
    return d;
}

std::string Describe(const PictureDifference& d, const host::video::Picture& expected,
                     const host::video::Picture& actual) {
    char text[256];
    // The size case comes first: ComparePictures returns early for it, leaving the pixel fields at
    // their defaults.
    if (d.sizeMismatch) {
        std::snprintf(text, sizeof text, "size %dx%d expected, %dx%d drawn", expected.width,
                      expected.height, actual.width, actual.height);
    } else if (d.differingPixels == 0) {
        std::snprintf(text, sizeof text, "identical");
    } else {
        std::snprintf(text, sizeof text,
                      "first differing pixel (%d, %d): expected (%d, %d, %d), drawn (%d, %d, %d); "
                      "%d pixels differ; max channel difference %d",
                      d.firstX, d.firstY, d.expected[0], d.expected[1], d.expected[2], d.actual[0],
                      d.actual[1], d.actual[2], d.differingPixels, d.maxDifference);
    }
    return text;
}

std::filesystem::path KeptPictureFolder(const std::string& name) {
    const std::filesystem::path folder =
        std::filesystem::path(ENCORE_KEPT_RUNS_DIR) / (name + "-" + std::to_string(::getpid()));
    // With an error_code a failure does not throw; the path is returned either way.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

std::string CheckAgainstGolden(const host::video::Picture& drawn, const std::string& goldenPath,
                               const std::string& keepFolder, const std::string& name) {
    // Called on the two failing paths alone, so a matching picture leaves no file behind.
    const auto keepDrawn = [&] {
        const std::string keep = (KeptPictureFolder(keepFolder) / (name + ".png")).string();
        return host::video::WritePng(drawn, keep)
                   ? "the drawn picture is in " + keep
                   : "the drawn picture could not be kept in " + keep;
    };
    host::video::Picture golden;
    std::string error;
    if (!ReadPng(goldenPath, golden, error)) {
        return error + "; " + keepDrawn();
    }
    const PictureDifference difference = ComparePictures(golden, drawn);
    if (difference.Same()) {
        return "";
    }
    return name + ": " + Describe(difference, golden, drawn) + "; " + keepDrawn();
}

}  // namespace gxscene_test
