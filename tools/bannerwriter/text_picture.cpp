#include "text_picture.h"

#include <array>
#include <charconv>
#include <optional>

namespace bannerwriter {

namespace {

// Splits into lines without their end-of-line characters and trailing spaces.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        while (!line.empty() &&
               (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
            ++at;
        }
        const size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t') {
            ++at;
        }
        if (at > start) {
            words.push_back(line.substr(start, at - start));
        }
    }
    return words;
}

std::optional<uint32_t> Number(std::string_view word, uint32_t lowest, uint32_t highest) {
    uint32_t value = 0;
    const auto [end, code] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (code != std::errc() || end != word.data() + word.size() || value < lowest ||
        value > highest) {
        return std::nullopt;
    }
    return value;
}

std::optional<Rgba> Colour(std::string_view word) {
    if (word.size() != 6 && word.size() != 8) {
        return std::nullopt;
    }
    uint8_t channels[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < word.size() / 2; ++i) {
        const char* first = word.data() + 2 * i;
        const auto [end, code] = std::from_chars(first, first + 2, channels[i], 16);
        if (code != std::errc() || end != first + 2) {
            return std::nullopt;
        }
    }
    return Rgba{channels[0], channels[1], channels[2], channels[3]};
}

bool IsKey(char key) {
    return key > ' ' && key < 0x7F;
}

class Parser {
public:
    Parser(TextPicture* picture, std::string* error) : mPicture(picture), mError(error) {}

    bool Run(std::string_view text) {
        const std::vector<std::string_view> lines = Lines(text);
        size_t at = 0;
        while (at < lines.size()) {
            const std::vector<std::string_view> words = Words(lines[at]);
            if (words.empty() || words[0].front() == '#') {
                ++at;
                continue;
            }
            if (words[0] == "frame" && words.size() == 1) {
                if (!Frame(lines, at)) {
                    return false;
                }
                at += 1 + mPicture->height;
                continue;
            }
            if (!Setting(words, at)) {
                return false;
            }
            ++at;
        }
        if (mPicture->frames.size() != mFrameCount) {
            return Fail(lines.size(), "the picture has " + std::to_string(mPicture->frames.size()) +
                                          " frames, " + std::to_string(mFrameCount) + " declared");
        }
        return true;
    }

private:
    bool Fail(size_t line, const std::string& message) {
        *mError = "line " + std::to_string(line + 1) + ": " + message;
        return false;
    }

    bool Setting(const std::vector<std::string_view>& words, size_t line) {
        if (!mPicture->frames.empty()) {
            return Fail(line, "settings must come before the first frame");
        }
        if (words[0] == "picture" && words.size() == 3) {
            const auto width = Number(words[1], 1, kMaxPictureSide);
            const auto height = Number(words[2], 1, kMaxPictureSide);
            if (!width || !height) {
                return Fail(line, "a picture is 1 to " + std::to_string(kMaxPictureSide) +
                                      " texels wide and high");
            }
            mPicture->width = *width;
            mPicture->height = *height;
            return true;
        }
        if (words[0] == "frames" && words.size() == 2) {
            const auto frames = Number(words[1], 1, kMaxPictureFrames);
            if (!frames) {
                return Fail(line,
                            "a picture has 1 to " + std::to_string(kMaxPictureFrames) + " frames");
            }
            mFrameCount = *frames;
            return true;
        }
        if (words[0] == "colour" && words.size() == 3) {
            const auto colour = Colour(words[2]);
            if (words[1].size() != 1 || !IsKey(words[1][0]) || !colour) {
                return Fail(line, "a colour is a key character and RRGGBB or RRGGBBAA");
            }
            mColours[static_cast<uint8_t>(words[1][0])] = *colour;
            return true;
        }
        return Fail(line, "not a picture setting: " + std::string(words[0]));
    }

    bool Frame(const std::vector<std::string_view>& lines, size_t frameLine) {
        if (mPicture->width == 0) {
            return Fail(frameLine, "a frame before the picture's size");
        }
        if (mPicture->frames.size() == mFrameCount) {
            return Fail(frameLine,
                        "more frames than the " + std::to_string(mFrameCount) + " declared");
        }
        const uint32_t width = mPicture->width;
        std::vector<Rgba> texels(size_t{width} * mPicture->height);
        for (uint32_t y = 0; y < mPicture->height; ++y) {
            const size_t line = frameLine + 1 + y;
            if (line >= lines.size()) {
                return Fail(lines.size(), "the frame ends after " + std::to_string(y) + " of " +
                                              std::to_string(mPicture->height) + " rows");
            }
            const std::string_view row = lines[line];
            if (row.size() != width) {
                return Fail(line, "a row of " + std::to_string(row.size()) + " texels, " +
                                      std::to_string(width) + " expected");
            }
            for (uint32_t x = 0; x < width; ++x) {
                const auto& colour = mColours[static_cast<uint8_t>(row[x])];
                if (!colour) {
                    return Fail(line, std::string("no colour for the key '") + row[x] + "'");
                }
                texels[size_t{y} * width + x] = *colour;
            }
        }
        mPicture->frames.push_back(std::move(texels));
        return true;
    }

    TextPicture* mPicture;
    std::string* mError;
    uint32_t mFrameCount = 1;
    std::array<std::optional<Rgba>, 256> mColours{};
};

}  // namespace

bool ParseTextPicture(std::string_view text, TextPicture* picture, std::string* error) {
    TextPicture read;
    Parser parser(&read, error);
    if (!parser.Run(text)) {
        return false;
    }
    *picture = std::move(read);
    return true;
}

}  // namespace bannerwriter
