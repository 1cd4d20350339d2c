#include "shape_recipe.h"

#include <png.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "core/hash/console_rand.h"
#include "font_raster.h"
#include "host_file.h"
#include "render/shape/Shape.h"
#include "shape_allocator.h"
#include "text_picture.h"

namespace shapetool {

namespace {

std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    std::istringstream stream{std::string(line)};
    std::string word;
    while (stream >> word) {
        words.push_back(word);
    }
    return words;
}

bool ParseInt(const std::string& text, int* value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, *value);
    return result.ec == std::errc() && result.ptr == end;
}

bool ParseColour(const std::string& text, Rgba8* colour) {
    if (text.size() != 6 && text.size() != 8) {
        return false;
    }
    uint32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return false;
    }
    if (text.size() == 6) {
        value = value << 8 | 0xFF;
    }
    *colour = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
               static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    return true;
}

int TypeOfName(const std::string& name) {
    if (name == "8888")
        return 22;
    if (name == "5A3")
        return 21;
    if (name == "565")
        return kTexelType565;
    if (name == "L8")
        return 17;
    if (name == "I4")
        return 24;
    if (name == "I8")
        return 25;
    return 0;
}

uint8_t Mix(uint8_t a, uint8_t b, int64_t t, int64_t range) {
    return static_cast<uint8_t>((int64_t{a} * (range - t) + int64_t{b} * t) / range);
}

Rgba8 MixColour(const Rgba8& a, const Rgba8& b, int64_t t, int64_t range) {
    t = std::clamp<int64_t>(t, 0, range);
    return {Mix(a.r, b.r, t, range), Mix(a.g, b.g, t, range), Mix(a.b, b.b, t, range),
            Mix(a.a, b.a, t, range)};
}

int64_t IntegerRoot(int64_t value) {
    int64_t root = 0;
    while ((root + 1) * (root + 1) <= value) {
        ++root;
    }
    return root;
}

bool LoadPicture(const std::filesystem::path& path, RecipeShape* shape, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!bigtool::ReadHostFile(path.string(), bytes)) {
        *error = "cannot read " + path.string();
        return false;
    }
    const std::string text(bytes.begin(), bytes.end());
    bannerwriter::TextPicture picture;
    std::string problem;
    if (!bannerwriter::ParseTextPicture(text, &picture, &problem)) {
        *error = path.string() + ": " + problem;
        return false;
    }
    if (static_cast<int>(picture.width) != shape->width ||
        static_cast<int>(picture.height) != shape->height) {
        *error = path.string() + " is not the shape's size";
        return false;
    }
    const auto& frame = picture.frames.front();
    for (size_t i = 0; i < frame.size(); ++i) {
        shape->canvas[i] = {frame[i].r, frame[i].g, frame[i].b, frame[i].a};
    }
    return true;
}

bool LoadPng(const std::filesystem::path& path, RecipeShape* shape, std::string* error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        *error = "cannot read the PNG " + path.string();
        return false;
    }
    if (static_cast<int>(image.width) != shape->width ||
        static_cast<int>(image.height) != shape->height) {
        png_image_free(&image);
        *error = path.string() + " is not the shape's size";
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        *error = "cannot decode the PNG " + path.string();
        return false;
    }
    for (size_t i = 0; i < shape->canvas.size(); ++i) {
        shape->canvas[i] = {pixels[i * 4], pixels[i * 4 + 1], pixels[i * 4 + 2], pixels[i * 4 + 3]};
    }
    return true;
}

// Draws a line of text with a TrueType face: "text X Y PIXELS COLOUR FACE
// TEXT...", the top of the line at (X, Y), each byte of the text one code.
// The glyph coverage blends the colour over the canvas.
bool DrawText(const std::vector<std::string>& words, const std::filesystem::path& folder,
              RecipeShape* shape, std::string* error) {
    int x = 0;
    int y = 0;
    int pixels = 0;
    Rgba8 colour;
    if (words.size() < 7 || !ParseInt(words[1], &x) || !ParseInt(words[2], &y) ||
        !ParseInt(words[3], &pixels) || pixels < 4 || pixels > 256 ||
        !ParseColour(words[4], &colour)) {
        *error = "expected: text X Y PIXELS COLOUR FACE TEXT...";
        return false;
    }
    std::string line = words[6];
    for (size_t i = 7; i < words.size(); ++i) {
        line += " " + words[i];
    }
    fontraster::RasterSettings settings;
    const std::filesystem::path face(words[5]);
    settings.fontFile = (face.is_absolute() ? face : folder / face).string();
    settings.pixelSize = pixels;
    settings.baseline = pixels;
    settings.coverageLevels = 256;
    std::vector<uint32_t> codes;
    for (unsigned char c : line) {
        codes.push_back(c);
    }
    std::vector<fontraster::Glyph> glyphs;
    if (!fontraster::RasterGlyphs(settings, codes, glyphs, error)) {
        return false;
    }
    int pen = x;
    for (const fontraster::Glyph& glyph : glyphs) {
        for (int gy = 0; gy < glyph.height; ++gy) {
            for (int gx = 0; gx < glyph.width; ++gx) {
                const int px = pen + glyph.x + gx;
                const int py = y + glyph.y + gy;
                if (px < 0 || py < 0 || px >= shape->width || py >= shape->height) {
                    continue;
                }
                const int64_t cover =
                    int64_t{glyph.coverage[static_cast<size_t>(gy) * glyph.width + gx]} * colour.a;
                Rgba8& p = shape->canvas[static_cast<size_t>(py) * shape->width + px];
                const Rgba8 ink{colour.r, colour.g, colour.b, 255};
                p = MixColour(p, ink, cover, 255 * 255);
            }
        }
        pen += glyph.advance;
    }
    return true;
}

// Paints one drawing command; false when its arguments are not valid.
bool Paint(const std::vector<std::string>& words, RecipeShape* shape) {
    const std::string& command = words[0];
    struct Form {
        const char* name;
        size_t numbers;
        size_t colours;
    };
    static constexpr Form kForms[] = {{"fill", 0, 1},    {"linear", 4, 2}, {"radial", 3, 2},
                                      {"rect", 4, 1},    {"disc", 3, 1},   {"ring", 4, 1},
                                      {"checker", 1, 2}, {"star", 5, 1},   {"rays", 5, 1}};
    const Form* form = nullptr;
    for (const Form& f : kForms) {
        if (command == f.name) {
            form = &f;
        }
    }
    if (form == nullptr || words.size() != 1 + form->numbers + form->colours) {
        return false;
    }
    std::vector<int> numbers(form->numbers);
    std::vector<Rgba8> colours(form->colours);
    for (size_t i = 0; i < form->numbers; ++i) {
        if (!ParseInt(words[1 + i], &numbers[i])) {
            return false;
        }
    }
    for (size_t i = 0; i < form->colours; ++i) {
        if (!ParseColour(words[1 + form->numbers + i], &colours[i])) {
            return false;
        }
    }
    auto wants = [&](size_t n, size_t c) { return numbers.size() == n && colours.size() == c; };
    const int w = shape->width;
    const int h = shape->height;
    auto each = [&](auto paint) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                paint(x, y, shape->canvas[static_cast<size_t>(y) * w + x]);
            }
        }
    };
    auto squared = [](int64_t dx, int64_t dy) { return dx * dx + dy * dy; };
    if (command == "fill" && wants(0, 1)) {
        each([&](int, int, Rgba8& p) { p = colours[0]; });
    } else if (command == "linear" && wants(4, 2)) {
        const int64_t dx = numbers[2] - numbers[0];
        const int64_t dy = numbers[3] - numbers[1];
        const int64_t length = std::max<int64_t>(squared(dx, dy), 1);
        each([&](int x, int y, Rgba8& p) {
            const int64_t t = (x - numbers[0]) * dx + (y - numbers[1]) * dy;
            p = MixColour(colours[0], colours[1], t, length);
        });
    } else if (command == "radial" && wants(3, 2) && numbers[2] > 0) {
        each([&](int x, int y, Rgba8& p) {
            const int64_t d = IntegerRoot(squared(x - numbers[0], y - numbers[1]));
            p = MixColour(colours[0], colours[1], d, numbers[2]);
        });
    } else if (command == "rect" && wants(4, 1)) {
        each([&](int x, int y, Rgba8& p) {
            if (x >= numbers[0] && y >= numbers[1] && x - numbers[0] < numbers[2] &&
                y - numbers[1] < numbers[3]) {
                p = colours[0];
            }
        });
    } else if (command == "disc" && wants(3, 1)) {
        each([&](int x, int y, Rgba8& p) {
            if (squared(x - numbers[0], y - numbers[1]) <= int64_t{numbers[2]} * numbers[2]) {
                p = colours[0];
            }
        });
    } else if (command == "ring" && wants(4, 1)) {
        each([&](int x, int y, Rgba8& p) {
            const int64_t d = squared(x - numbers[0], y - numbers[1]);
            if (d >= int64_t{numbers[2]} * numbers[2] && d <= int64_t{numbers[3]} * numbers[3]) {
                p = colours[0];
            }
        });
    } else if (command == "star" && wants(5, 1) && numbers[4] >= 3 && numbers[2] > 0 &&
               numbers[3] >= 0) {
        // A star of N points: the outline alternates between the outer
        // radius (first point straight up) and the inner one; a texel is
        // inside by the even-odd rule at its centre.
        const int points = std::min(numbers[4], 64);
        std::vector<double> xs(static_cast<size_t>(points) * 2);
        std::vector<double> ys(xs.size());
        const double pi = 3.14159265358979323846;
        for (size_t i = 0; i < xs.size(); ++i) {
            const double radius = (i % 2) == 0 ? numbers[2] : numbers[3];
            const double angle = pi * static_cast<double>(i) / points;
            xs[i] = numbers[0] + radius * std::sin(angle);
            ys[i] = numbers[1] - radius * std::cos(angle);
        }
        each([&](int x, int y, Rgba8& p) {
            const double px = x + 0.5;
            const double py = y + 0.5;
            bool inside = false;
            for (size_t i = 0, j = xs.size() - 1; i < xs.size(); j = i++) {
                if ((ys[i] > py) != (ys[j] > py) &&
                    px < (xs[j] - xs[i]) * (py - ys[i]) / (ys[j] - ys[i]) + xs[i]) {
                    inside = !inside;
                }
            }
            if (inside) {
                p = colours[0];
            }
        });
    } else if (command == "rays" && wants(5, 1) && numbers[2] > 0 && numbers[3] > 0 &&
               numbers[4] > 0) {
        // A fan of COUNT rays from the centre out to RADIUS, the first
        // straight up, each a wedge WIDTH degrees across.
        const int count = std::min(numbers[3], 360);
        const double pi = 3.14159265358979323846;
        const double halfWidth = std::tan(std::min(numbers[4], 179) * pi / 360.0);
        const int64_t radius = numbers[2];
        std::vector<double> dx(static_cast<size_t>(count));
        std::vector<double> dy(dx.size());
        for (int i = 0; i < count; ++i) {
            const double angle = 2.0 * pi * i / count;
            dx[static_cast<size_t>(i)] = std::sin(angle);
            dy[static_cast<size_t>(i)] = -std::cos(angle);
        }
        each([&](int x, int y, Rgba8& p) {
            const double px = x + 0.5 - numbers[0];
            const double py = y + 0.5 - numbers[1];
            if (px * px + py * py > static_cast<double>(radius * radius)) {
                return;
            }
            for (size_t i = 0; i < dx.size(); ++i) {
                const double along = px * dx[i] + py * dy[i];
                const double across = std::fabs(px * dy[i] - py * dx[i]);
                if (along >= 0.0 && across <= along * halfWidth) {
                    p = colours[0];
                    return;
                }
            }
        });
    } else if (command == "checker" && wants(1, 2) && numbers[0] > 0) {
        each([&](int x, int y, Rgba8& p) {
            p = colours[((x / numbers[0]) + (y / numbers[0])) & 1];
        });
    } else {
        return false;
    }
    return true;
}

// The conversion words: "palette wu|vq N", "dxt1" and "mips N|max". False
// with `why` set when the line is one of them but wrong; `handled` tells
// whether it was one of them.
bool ParseConversionWord(const std::vector<std::string>& words, RecipeShape* shape, bool* handled,
                         std::string* why) {
    const bool indexed = shape->texelType == 24 || shape->texelType == 25;
    *handled = true;
    if (words[0] == "palette" && words.size() >= 2 && (words[1] == "wu" || words[1] == "vq")) {
        const int limit = shape->texelType == 24 ? 16 : 256;
        int n = 0;
        if (words.size() != 3 || !ParseInt(words[2], &n) || n < 1 || n > limit || !indexed ||
            !shape->palette.empty() || shape->generator >= 0) {
            *why = "expected: palette wu|vq N, once, N up to 16 (I4) or 256 (I8), no colours";
            return false;
        }
        shape->generator = words[1] == "wu" ? 0 : 1;
        shape->generatedColours = n;
    } else if (words[0] == "dxt1") {
        if (words.size() != 1 || indexed) {
            *why = "expected: dxt1, in a shape that is not I4 or I8";
            return false;
        }
        shape->dxt1 = true;
    } else if (words[0] == "mips") {
        int n = 0;
        if (words.size() != 2 ||
            (words[1] != "max" && (!ParseInt(words[1], &n) || n < 1 || n > 15))) {
            *why = "expected: mips N|max, N from 1 to 15";
            return false;
        }
        shape->mips = words[1] == "max" ? -1 : n;
    } else {
        *handled = false;
    }
    return true;
}

// Texture and palette of a recipe asking for a made palette, DXT1 or mip
// levels, converted from `source` (an 8888 shape) by the library's
// pipeline; null when it cannot be.
KilnShape::Shape ConvertByPipeline(const RecipeShape& recipe, const KilnShape::Shape& source) {
    using namespace KilnShape;
    const int type = recipe.dxt1 ? 30 : recipe.texelType;
    const bool indexed = type == 24 || type == 25;
    CreateStruct request;
    request.elementMask = kKindTexture;
    request.texelType = type;
    request.width = recipe.width;
    request.height = recipe.height;
    request.swizzled = type == 30 ? 0 : 1;
    const int largest = std::max(0, source.GetTexture().LargestMipCount());
    request.mipCount = recipe.mips < 0 ? largest : std::min(recipe.mips, largest);
    if (indexed) {
        request.elementMask |= kKindClut;
        request.clutType = 50;
        request.clutCount = recipe.generatedColours;
    }
    Shape shape = Shape::Create(request, 0);
    if (!shape) {
        return {};
    }
    // Blocks of partial DXT1 tiles are written whole: start from zeros.
    shape.GetTexture().Clear();
    ConvertStruct convert(type, 0, 1, request.mipCount > 0 ? 1 : 0, nullptr);
    convert.clutType = 50;
    convert.generateClut = std::max(recipe.generator, 0);
    // The Wu generator with alpha draws from the shared random sequence:
    // start it the same way for every shape.
    crt::srand(1);
    if (source.ConvertTypeAt(shape, convert) == 0) {
        shape.Destroy();
        return {};
    }
    return shape;
}

}  // namespace

bool StoreShape(const KilnShape::Shape& shape, std::vector<uint8_t>* bytes) {
    bytes->assign(shape.Block().begin, shape.Block().end);
    shape.Destroy();
    KilnShape::Shape view(bytes->data(), {bytes->data(), bytes->data() + bytes->size(), false});
    for (KilnShape::ShapeElement e = view.First(); e; e = e.GetNext()) {
        e.SetOwnedFlag(0);
    }
    return true;
}

bool ParseRecipe(std::string_view text, const std::filesystem::path& folder,
                 std::vector<RecipeShape>* shapes, std::string* error) {
    std::istringstream stream{std::string(text)};
    std::string line;
    int number = 0;
    RecipeShape* open = nullptr;
    auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(stream, line)) {
        ++number;
        const std::vector<std::string> words = Words(line);
        if (words.empty() || words[0][0] == '#') {
            continue;
        }
        if (words[0] == "shape") {
            if (open != nullptr) {
                return fail("\"shape\" before the previous shape's \"end\"");
            }
            RecipeShape shape;
            if (words.size() != 5 || !ParseInt(words[2], &shape.width) ||
                !ParseInt(words[3], &shape.height) || shape.width < 1 || shape.height < 1 ||
                shape.width > kMaxRecipeSide || shape.height > kMaxRecipeSide ||
                (shape.texelType = TypeOfName(words[4])) == 0 || words[1].size() > 255) {
                return fail("expected: shape NAME WIDTH HEIGHT 8888|5A3|565|L8|I4|I8");
            }
            shape.name = words[1];
            shape.canvas.assign(static_cast<size_t>(shape.width) * shape.height, Rgba8{});
            shapes->push_back(std::move(shape));
            open = &shapes->back();
            continue;
        }
        if (open == nullptr) {
            return fail("\"" + words[0] + "\" outside a shape");
        }
        bool handled = false;
        std::string why;
        if (!ParseConversionWord(words, open, &handled, &why)) {
            return fail(why);
        }
        if (handled) {
            continue;
        }
        if (words[0] == "end") {
            const bool indexed = open->texelType == 24 || open->texelType == 25;
            if (indexed && open->palette.empty() && open->generator < 0) {
                return fail("an indexed shape needs a palette");
            }
            open = nullptr;
        } else if (words[0] == "palette") {
            const size_t limit = open->texelType == 24 ? 16 : open->texelType == 25 ? 256 : 0;
            for (size_t i = 1; i < words.size(); ++i) {
                Rgba8 colour;
                if (!ParseColour(words[i], &colour)) {
                    return fail("bad colour " + words[i]);
                }
                open->palette.push_back(colour);
            }
            if (open->palette.size() > limit || open->generator >= 0) {
                return fail(limit == 0             ? "only I4 and I8 shapes take a palette"
                            : open->generator >= 0 ? "a made palette takes no colours"
                                                   : "too many palette colours");
            }
        } else if (words[0] == "picture" || words[0] == "png") {
            if (words.size() != 2) {
                return fail("expected: " + words[0] + " FILE");
            }
            std::string problem;
            const bool loaded = words[0] == "picture"
                                    ? LoadPicture(folder / words[1], open, &problem)
                                    : LoadPng(folder / words[1], open, &problem);
            if (!loaded) {
                return fail(problem);
            }
        } else if (words[0] == "text") {
            std::string problem;
            if (!DrawText(words, folder, open, &problem)) {
                return fail(problem);
            }
        } else if (!Paint(words, open)) {
            return fail("cannot read \"" + line + "\"");
        }
    }
    if (open != nullptr) {
        return fail("the last shape has no \"end\"");
    }
    return true;
}

bool BuildShape(const RecipeShape& recipe, std::vector<uint8_t>* bytes, std::string* error) {
    using namespace KilnShape;
    ShapeAllocatorScope allocator;
    const bool indexed = recipe.texelType == 24 || recipe.texelType == 25;

    // The picture as a linear 8888 texture.
    CreateStruct canvasRequest;
    canvasRequest.elementMask = kKindTexture;
    canvasRequest.texelType = 22;
    canvasRequest.width = recipe.width;
    canvasRequest.height = recipe.height;
    const Shape canvasShape = Shape::Create(canvasRequest, kTemporaryFlags);
    TextureElement canvas = canvasShape.GetTexture();
    if (!canvas) {
        canvasShape.Destroy();
        *error = "out of memory";
        return false;
    }
    for (int y = 0; y < recipe.height; ++y) {
        for (int x = 0; x < recipe.width; ++x) {
            const Rgba8& c = recipe.canvas[static_cast<size_t>(y) * recipe.width + x];
            unsigned char* p = canvas.GetPixelAdr(x, y, 0);
            p[0] = c.a;
            p[1] = c.r;
            p[2] = c.g;
            p[3] = c.b;
        }
    }

    if (recipe.generator >= 0 || recipe.dxt1 || recipe.mips != 0) {
        const Shape converted = ConvertByPipeline(recipe, canvasShape);
        canvasShape.Destroy();
        if (!converted) {
            *error = "cannot convert " + recipe.name;
            return false;
        }
        return StoreShape(converted, bytes);
    }

    CreateStruct request;
    request.elementMask = kKindTexture;
    request.texelType = recipe.texelType;
    request.width = recipe.width;
    request.height = recipe.height;
    if (indexed) {
        request.elementMask |= kKindClut;
        request.clutType = 50;
        request.clutCount = static_cast<int>(recipe.palette.size());
    }
    Shape shape = Shape::Create(request, 0);
    if (!shape) {
        canvasShape.Destroy();
        *error = "out of memory";
        return false;
    }
    ConversionContext context;
    if (indexed) {
        // The palette as the game will see it (5A3), so indices are chosen
        // against the colours that are stored.
        const ClutElement clut = shape.GetClut();
        for (size_t i = 0; i < recipe.palette.size(); ++i) {
            const Rgba8& c = recipe.palette[i];
            const unsigned int entry = ARGB(c.a, c.r, c.g, c.b).GetTexel5A3();
            clut.GetData()[i * 2] = static_cast<unsigned char>(entry >> 8);
            clut.GetData()[i * 2 + 1] = static_cast<unsigned char>(entry);
        }
        ARGBHelper::SetARGBClut(context, clut.GetData(), 50, request.clutCount);
        ARGBHelper::ResetIndexHash(context);
    }
    TextureElement texture = shape.GetTexture();
    Converter list[kMaxChainLength];
    int count = 0;
    canvas.GetConverterList(context, ConvertStruct(recipe.texelType, 0, 0, 0, nullptr), list,
                            &count);
    const bool converted = count > 0 && list[count - 1].outputType == recipe.texelType &&
                           canvas.ConvertAt(context, texture, list, count) == 1;
    canvasShape.Destroy();
    if (!converted || shape.InPlaceSwizzle() != 1) {
        shape.Destroy();
        *error = "cannot convert " + recipe.name;
        return false;
    }
    return StoreShape(shape, bytes);
}

bool BuildShapeFile(std::string_view text, const std::filesystem::path& folder,
                    std::vector<uint8_t>* file, std::string* error) {
    std::vector<RecipeShape> shapes;
    if (!ParseRecipe(text, folder, &shapes, error)) {
        return false;
    }
    std::vector<ShpEntry> entries;
    for (const RecipeShape& shape : shapes) {
        ShpEntry entry{shape.name, {}};
        if (!BuildShape(shape, &entry.bytes, error)) {
            return false;
        }
        entries.push_back(std::move(entry));
    }
    *file = WriteShpFile(entries);
    return true;
}

}  // namespace shapetool
