#include "movie_source.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "font_raster.h"
#include "source_lines.h"

namespace movietool {
namespace {

using mkdisc::Fail;
using mkdisc::SourceLine;

bool ParseColour(const std::string& word, int digits, uint32_t* colour) {
    if (static_cast<int>(word.size()) != digits) {
        return false;
    }
    uint32_t value = 0;
    for (char c : word) {
        const int digit = std::isxdigit(static_cast<unsigned char>(c)) == 0 ? -1
                          : std::isdigit(static_cast<unsigned char>(c)) != 0
                              ? c - '0'
                              : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        if (digit < 0) {
            return false;
        }
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    *colour = value;
    return true;
}

bool Number(const SourceLine& line, size_t at, long long low, long long high, int* value,
            std::string* error) {
    long long parsed = 0;
    if (at >= line.words.size() || !mkdisc::ParseSourceNumber(line.words[at], low, high, parsed)) {
        return Fail(error, line.where + "expected a number from " + std::to_string(low) + " to " +
                               std::to_string(high) + " as word " + std::to_string(at + 1));
    }
    *value = static_cast<int>(parsed);
    return true;
}

bool ParseLayer(const SourceLine& line, MovieLayer* layer, std::string* error) {
    const auto& words = line.words;
    if (words.size() < 4) {
        return Fail(error, line.where + "a layer needs a name, a kind and its values");
    }
    layer->name = words[1];
    const std::string& kind = words[2];
    auto colourAt = [&](size_t at) {
        uint32_t colour = 0;
        if (at >= words.size() || !ParseColour(words[at], 6, &colour)) {
            return Fail(error,
                        line.where + "expected a colour RRGGBB as word " + std::to_string(at + 1));
        }
        layer->colours.push_back(colour);
        return true;
    };
    if (kind == "flat") {
        layer->kind = MovieLayer::Kind::kFlat;
        return words.size() == 4 ? colourAt(3) : Fail(error, line.where + "flat takes one colour");
    }
    if (kind == "gradient") {
        layer->kind = MovieLayer::Kind::kGradient;
        return words.size() == 5 ? colourAt(3) && colourAt(4)
                                 : Fail(error, line.where + "gradient takes two colours");
    }
    if (kind == "bands") {
        layer->kind = MovieLayer::Kind::kBands;
        if (words.size() < 6 || !Number(line, 3, 1, 4096, &layer->width, error)) {
            return error->empty()
                       ? Fail(error, line.where + "bands take a width and two colours or more")
                       : false;
        }
        for (size_t at = 4; at < words.size(); ++at) {
            if (!colourAt(at)) {
                return false;
            }
        }
        return true;
    }
    if (kind == "box") {
        layer->kind = MovieLayer::Kind::kBox;
        return words.size() == 6 && Number(line, 3, 1, 4096, &layer->width, error) &&
                       Number(line, 4, 1, 4096, &layer->height, error) && colourAt(5)
                   ? true
                   : (error->empty() ? Fail(error, line.where + "box takes width, height, colour")
                                     : false);
    }
    if (kind == "text") {
        layer->kind = MovieLayer::Kind::kText;
        if (words.size() < 6 || !Number(line, 3, 4, 400, &layer->height, error) || !colourAt(4)) {
            return error->empty()
                       ? Fail(error, line.where + "text takes a pixel size, a colour and text")
                       : false;
        }
        for (size_t at = 5; at < words.size(); ++at) {
            layer->text += (at > 5 ? " " : "") + words[at];
        }
        return true;
    }
    return Fail(error, line.where + "unknown layer kind \"" + kind + "\"");
}

double Interpolate(double from, double to, double t) {
    return from + (to - from) * t;
}

LayerKey KeyAt(const MovieLayer& layer, int frame) {
    if (layer.keys.empty()) {
        return LayerKey{};
    }
    if (frame <= layer.keys.front().frame) {
        return layer.keys.front();
    }
    for (size_t n = 1; n < layer.keys.size(); ++n) {
        const LayerKey& a = layer.keys[n - 1];
        const LayerKey& b = layer.keys[n];
        if (frame <= b.frame) {
            const double t = static_cast<double>(frame - a.frame) / (b.frame - a.frame);
            return {frame, Interpolate(a.x, b.x, t), Interpolate(a.y, b.y, t),
                    Interpolate(a.opacity, b.opacity, t)};
        }
    }
    return layer.keys.back();
}

struct Rgb {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

Rgb FromColour(uint32_t colour) {
    return {static_cast<double>((colour >> 16) & 0xFF), static_cast<double>((colour >> 8) & 0xFF),
            static_cast<double>(colour & 0xFF)};
}

void Blend(Rgb& under, const Rgb& over, double alpha) {
    under.r += (over.r - under.r) * alpha;
    under.g += (over.g - under.g) * alpha;
    under.b += (over.b - under.b) * alpha;
}

}  // namespace

bool ParseMovieSource(const std::string& text, const std::string& name, MovieSource* source,
                      std::string* error) {
    *source = MovieSource{};
    std::map<std::string, size_t> layerIndex;
    const bool parsed = mkdisc::ForEachSourceLine(
        text, name,
        [&](const SourceLine& line, std::string* why) {
            const auto& words = line.words;
            const std::string& word = words[0];
            if (word == "size") {
                if (words.size() != 3 || !Number(line, 1, 16, 4080, &source->width, why) ||
                    !Number(line, 2, 16, 4080, &source->height, why)) {
                    return why->empty() ? Fail(why, line.where + "size takes a width and a height")
                                        : false;
                }
                if (source->width % 16 != 0 || source->height % 16 != 0) {
                    return Fail(why, line.where + "the size must be a multiple of 16 both ways");
                }
                return true;
            }
            if (word == "rate") {
                if (words.size() != 2) {
                    return Fail(why, line.where + "rate takes one number");
                }
                return Number(line, 1, 1, 60, &source->rate, why);
            }
            if (word == "frames") {
                if (words.size() != 2) {
                    return Fail(why, line.where + "frames takes one number");
                }
                return Number(line, 1, 1, 18000, &source->frames, why);
            }
            if (word == "sound") {
                if (words.size() != 2) {
                    return Fail(why, line.where + "sound takes one song source");
                }
                source->sound = words[1];
                return true;
            }
            if (word == "layer") {
                MovieLayer layer;
                if (!ParseLayer(line, &layer, why)) {
                    return false;
                }
                if (layerIndex.count(layer.name) != 0) {
                    return Fail(why, line.where + "a second layer named \"" + layer.name + "\"");
                }
                layerIndex[layer.name] = source->layers.size();
                source->layers.push_back(std::move(layer));
                return true;
            }
            if (word == "key") {
                LayerKey key;
                int x = 0;
                int y = 0;
                int opacity = 0;
                if (words.size() != 6) {
                    return Fail(why, line.where + "key takes a layer, a frame, x, y and opacity");
                }
                const auto found = layerIndex.find(words[1]);
                if (found == layerIndex.end()) {
                    return Fail(why, line.where + "no layer named \"" + words[1] + "\"");
                }
                if (!Number(line, 2, 0, 18000, &key.frame, why) ||
                    !Number(line, 3, -8192, 8192, &x, why) ||
                    !Number(line, 4, -8192, 8192, &y, why) ||
                    !Number(line, 5, 0, 255, &opacity, why)) {
                    return false;
                }
                auto& keys = source->layers[found->second].keys;
                if (!keys.empty() && keys.back().frame >= key.frame) {
                    return Fail(why, line.where + "keys of a layer go in increasing frames");
                }
                key.x = x;
                key.y = y;
                key.opacity = opacity;
                keys.push_back(key);
                return true;
            }
            if (word == "subtitle") {
                MovieSubtitleLine subtitle;
                uint32_t colour = 0;
                if (words.size() != 9 || !Number(line, 1, 0, 18000, &subtitle.first, why) ||
                    !Number(line, 2, subtitle.first, 18000, &subtitle.last, why) ||
                    !ParseColour(words[4], 8, &colour) || words[5].size() != 1 ||
                    std::string("LCR").find(words[5][0]) == std::string::npos ||
                    words[6].size() != 1 ||
                    std::string("TCB").find(words[6][0]) == std::string::npos ||
                    !Number(line, 7, 0, 4096, &subtitle.x, why) ||
                    !Number(line, 8, 0, 4096, &subtitle.y, why)) {
                    return why->empty()
                               ? Fail(why,
                                      line.where +
                                          "subtitle takes FIRST LAST KEY RRGGBBAA L|C|R T|C|B X Y")
                               : false;
                }
                subtitle.key = words[3];
                subtitle.where = line.where;
                for (int n = 0; n < 4; ++n) {
                    subtitle.colour[n] = static_cast<uint8_t>(colour >> (24 - 8 * n));
                }
                subtitle.horizontal = words[5][0];
                subtitle.vertical = words[6][0];
                source->subtitles.push_back(subtitle);
                return true;
            }
            return Fail(why, line.where + "unknown line \"" + word + "\"");
        },
        error);
    if (!parsed) {
        if (error->empty()) {
            *error = name + ": a line has the wrong number of words";
        }
        return false;
    }
    if (source->width == 0 || source->rate == 0 || source->frames == 0) {
        return Fail(error, name + ": size, rate and frames are all needed");
    }
    return true;
}

bool RenderMovieFrame(const MovieSource& source, int frame, const std::string& fontFile,
                      vp6enc::Picture* picture, std::string* error) {
    const int width = source.width;
    const int height = source.height;
    // One canvas for every frame of a movie: a fresh one per frame cost more
    // in page faults than the drawing (a 640 x 480 frame is 7 MB of doubles).
    thread_local std::vector<Rgb> pixels;
    pixels.assign(static_cast<size_t>(width) * height, Rgb{});
    for (const MovieLayer& layer : source.layers) {
        const LayerKey key = KeyAt(layer, frame);
        const double alpha = std::clamp(key.opacity, 0.0, 255.0) / 255.0;
        if (alpha <= 0.0) {
            continue;
        }
        const int dx = static_cast<int>(std::lround(key.x));
        const int dy = static_cast<int>(std::lround(key.y));
        if (layer.kind == MovieLayer::Kind::kText) {
            fontraster::RasterSettings settings;
            settings.fontFile = fontFile;
            settings.pixelSize = layer.height;
            settings.baseline = layer.height;
            settings.coverageLevels = 256;
            std::vector<uint32_t> codes;
            for (unsigned char c : layer.text) {
                codes.push_back(c);
            }
            std::vector<fontraster::Glyph> glyphs;
            if (!fontraster::RasterGlyphs(settings, codes, glyphs, error)) {
                return false;
            }
            const Rgb colour = FromColour(layer.colours[0]);
            int pen = dx;
            for (const fontraster::Glyph& glyph : glyphs) {
                for (int gy = 0; gy < glyph.height; ++gy) {
                    for (int gx = 0; gx < glyph.width; ++gx) {
                        const int x = pen + glyph.x + gx;
                        const int y = dy + glyph.y + gy;
                        if (x < 0 || y < 0 || x >= width || y >= height) {
                            continue;
                        }
                        const double cover =
                            glyph.coverage[static_cast<size_t>(gy) * glyph.width + gx] / 255.0;
                        Blend(pixels[static_cast<size_t>(y) * width + x], colour, alpha * cover);
                    }
                }
                pen += glyph.advance;
            }
            continue;
        }
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int lx = x - dx;
                const int ly = y - dy;
                Rgb colour;
                switch (layer.kind) {
                    case MovieLayer::Kind::kFlat:
                        colour = FromColour(layer.colours[0]);
                        break;
                    case MovieLayer::Kind::kGradient: {
                        const double t =
                            std::clamp(static_cast<double>(ly) / (height - 1), 0.0, 1.0);
                        const Rgb top = FromColour(layer.colours[0]);
                        const Rgb bottom = FromColour(layer.colours[1]);
                        colour = {Interpolate(top.r, bottom.r, t), Interpolate(top.g, bottom.g, t),
                                  Interpolate(top.b, bottom.b, t)};
                        break;
                    }
                    case MovieLayer::Kind::kBands: {
                        const int count = static_cast<int>(layer.colours.size());
                        int band = (lx >= 0 ? lx : lx - layer.width + 1) / layer.width;
                        band = ((band % count) + count) % count;
                        colour = FromColour(layer.colours[static_cast<size_t>(band)]);
                        break;
                    }
                    case MovieLayer::Kind::kBox:
                        if (lx < 0 || ly < 0 || lx >= layer.width || ly >= layer.height) {
                            continue;
                        }
                        colour = FromColour(layer.colours[0]);
                        break;
                    case MovieLayer::Kind::kText:
                        break;
                }
                Blend(pixels[static_cast<size_t>(y) * width + x], colour, alpha);
            }
        }
    }
    *picture = vp6enc::MakePicture(width, height, 0, 128, 128);
    const auto byte = [](double value) {
        return static_cast<uint8_t>(std::clamp(std::floor(value + 0.5), 0.0, 255.0));
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb& p = pixels[static_cast<size_t>(y) * width + x];
            uint8_t luma = 0;
            uint8_t u = 0;
            uint8_t v = 0;
            vp6enc::RgbToYuv(byte(p.r), byte(p.g), byte(p.b), &luma, &u, &v);
            picture->y[static_cast<size_t>(y) * width + x] = luma;
        }
    }
    // Chroma from the mean colour of each 2 x 2 square.
    for (int y = 0; y < height; y += 2) {
        for (int x = 0; x < width; x += 2) {
            Rgb mean;
            for (int n = 0; n < 4; ++n) {
                const Rgb& p = pixels[static_cast<size_t>(y + n / 2) * width + x + n % 2];
                mean.r += p.r / 4;
                mean.g += p.g / 4;
                mean.b += p.b / 4;
            }
            uint8_t luma = 0;
            const size_t at = static_cast<size_t>(y / 2) * (width / 2) + x / 2;
            vp6enc::RgbToYuv(byte(mean.r), byte(mean.g), byte(mean.b), &luma, &picture->u[at],
                             &picture->v[at]);
        }
    }
    return true;
}

}  // namespace movietool
