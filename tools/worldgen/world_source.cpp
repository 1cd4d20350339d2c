/*
 * Parses the text source of a world into a WorldSource. ParseWorldSource makes one pass from top
 * to bottom: it cuts comments off, splits each line into words with Line, and branches on the
 * first word. References to images, materials, models and instances become indices into the
 * vectors filled so far, so whatever a line names must stand above it. Some directives add an
 * entry, while animation, channel and param change one added earlier. The first bad line ends the
 * parse with its number and the expected form.
 */
#include "world_source.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "world/painter/painter_image_writer.h"
#include "world/painter/tWPInGameData.h"
#include "world/world_records.h"

namespace worldgen {

namespace {

// Linear search by the item's name member. The first match wins, so where a list accepts two
// entries of one name, later lines refer to the earlier entry. Callers store the result as an
// index and must test for -1 first.
template <typename T>
int FindNamed(const std::vector<T>& items, const std::string& name) {
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The words of one directive, split at any run of spaces or tabs: "image sky 8 8 0 0 255" has
// seven words and word(0) is "image". word() does not check its index, so callers compare size()
// first and rely on || stopping there; number() checks the index itself.
class Line {
public:
    explicit Line(const std::string& text) {
        std::istringstream in(text);
        std::string word;
        while (in >> word) {
            m_words.push_back(word);
        }
    }
    size_t size() const { return m_words.size(); }
    const std::string& word(size_t i) const { return m_words[i]; }
    // The whole word must be a finite number: "12x" fails on the leftover "x", "1e99" overflows to
    // infinity and fails, and so does "nan". A missing word fails too, and out is then left as it
    // was.
    bool number(size_t i, float& out) const {
        if (i >= m_words.size()) {
            return false;
        }
        char* end = nullptr;
        const float value = std::strtof(m_words[i].c_str(), &end);
        if (end == m_words[i].c_str() || *end != '\0' || !std::isfinite(value)) {
            return false;
        }
        out = value;
        return true;
    }
    // Reads through number(), so "8.0" and "1e2" are accepted and "8.5" is not. Both limits are
    // inclusive. The range test has to come before the cast, since converting a float that int
    // cannot hold is undefined.
    bool integer(size_t i, int& out, int lo, int hi) const {
        float value = 0.0f;
        if (!number(i, value) || value != std::floor(value) || value < static_cast<float>(lo) ||
            value > static_cast<float>(hi)) {
            return false;
        }
        out = static_cast<int>(value);
        return true;
    }
    // Fills out from consecutive words and stops at the first bad one, with the earlier elements
    // already written. That does no harm here because each caller drops its half-filled item and
    // fails.
    bool numbers(size_t first, float* out, int count) const {
        for (int i = 0; i < count; ++i) {
            if (!number(first + static_cast<size_t>(i), out[i])) {
                return false;
            }
        }
        return true;
    }

private:
    std::vector<std::string> m_words;
};

// Keeps names to 1-63 characters. It is applied to the second word of each directive, whether that
// word defines a name or refers to one.
bool NameFits(const std::string& name) {
    return !name.empty() && name.size() < 64;
}

// The number of a region type by its name, or -1.
int RegionTypeNumber(const std::string& name) {
    for (uint32_t type = 0; type < kWPRegionTypeCount; ++type) {
        if (name == WPRegionTypeName(type)) {
            return static_cast<int>(type);
        }
    }
    return -1;
}

// Each region type has one painter layer at most. The painter directive uses this to refuse a
// second one, and the region directive uses it to require that the layer stands above.
bool HasPainterLayer(const WorldSource& source, uint32_t type) {
    for (const SourcePainterLayer& layer : source.painterLayers) {
        if (layer.type == type) {
            return true;
        }
    }
    return false;
}

}  // namespace

// On failure out keeps what the lines before the bad one produced, so a caller should use it only
// when the result is true. error may be null.
bool ParseWorldSource(const std::string& text, WorldSource& out, std::string* error) {
    out = WorldSource{};
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    // Captures the line counter by reference, so the message carries the line being parsed at the
    // time of the call. It returns false so that a branch can report and leave in one statement.
    auto fail = [&](const std::string& reason) {
        if (error != nullptr) {
            *error = "line " + std::to_string(number) + ": " + reason;
        }
        return false;
    };
    while (std::getline(in, raw)) {
        ++number;
        // A '#' cuts the line wherever it stands, even inside a word: "sky#1" is read as "sky".
        // Lines left without words are skipped but still counted, which keeps the reported numbers
        // equal to the file's.
        const size_t hash = raw.find('#');
        const Line line(hash == std::string::npos ? raw : raw.substr(0, hash));
        if (line.size() == 0) {
            continue;
        }
        const std::string& what = line.word(0);
        // Runs before the directive is known, so a lone word gets this message even when it is no
        // directive at all. After it, words 0 and 1 may be read freely.
        if (line.size() < 2 || !NameFits(line.word(1))) {
            return fail("a directive needs a name of 1 to 63 characters");
        }
        const std::string& name = line.word(1);
        if (what == "location") {
            SourceLocation location;
            location.name = name;
            if (line.size() != 8 || name.size() > 15 || !line.numbers(2, location.position, 3) ||
                !line.numbers(5, location.direction, 3)) {
                return fail("location NAME(at most 15 characters) X Y Z DX DY DZ");
            }
            out.locations.push_back(location);
        } else if (what == "image") {
            SourceImage image;
            image.name = name;
            if (line.size() != 7 || !line.integer(2, image.width, 1, 1024) ||
                !line.integer(3, image.height, 1, 1024) || !line.integer(4, image.rgb[0], 0, 255) ||
                !line.integer(5, image.rgb[1], 0, 255) || !line.integer(6, image.rgb[2], 0, 255)) {
                return fail("image NAME W H R G B");
            }
            out.images.push_back(image);
        } else if (what == "material") {
            SourceMaterial material;
            material.name = name;
            if (line.size() != 3) {
                return fail("material NAME IMAGE|-");
            }
            if (line.word(2) != "-") {
                // "-" leaves image at its default of -1, which the writer takes as no texture. Any
                // other word must name an image from an earlier line.
                material.image = FindNamed(out.images, line.word(2));
                if (material.image < 0) {
                    return fail("no image " + line.word(2));
                }
            }
            out.materials.push_back(material);
        } else if (what == "model") {
            SourceModel model;
            model.name = name;
            // The seventh word is optional. The count is tested first, so word(6) is read only
            // when it exists.
            if ((line.size() != 6 && line.size() != 7) || !line.numbers(3, model.size, 3) ||
                (line.size() == 7 && line.word(6) != "on-fire" && line.word(6) != "luminaro")) {
                return fail("model NAME MATERIAL SX SY SZ [on-fire|luminaro]");
            }
            if (line.size() == 7) {
                // The test above let only two words through, so anything other than "on-fire" is
                // "luminaro" here.
                model.flags = line.word(6) == "on-fire" ? kModelOnFireLit : kModelLuminaroLit;
            }
            model.material = FindNamed(out.materials, line.word(2));
            if (model.material < 0) {
                return fail("no material " + line.word(2));
            }
            for (float s : model.size) {
                // The writer stores box corners as signed 16-bit integers. The top lies at the
                // full height, so 32000 still fits below 32767, and the sides reach only half
                // their size, 16000.
                if (s < 0.0f || s > 32000.0f) {
                    return fail("model sizes lie in 0-32000");
                }
            }
            out.models.push_back(model);
        } else if (what == "animation") {
            const int model = FindNamed(out.models, name);
            float length = 0.0f;
            int beats = 0;
            // The model is looked up first, but its absence is reported only after this test, so a
            // malformed line gets the syntax message. beats stays 0 when the optional pair is
            // missing.
            if ((line.size() != 4 && line.size() != 6) || !line.number(2, length) ||
                !(length > 0.0f) || (line.word(3) != "playing" && line.word(3) != "stopped") ||
                (line.size() == 6 && (line.word(4) != "beats" || !line.integer(5, beats, 1, 64)))) {
                return fail("animation MODEL LENGTH(above 0) playing|stopped [beats 1-64]");
            }
            if (model < 0) {
                return fail("no model " + name);
            }
            SourceModel& target = out.models[static_cast<size_t>(model)];
            // A length above 0 doubles as the mark that the model already has an animation. The
            // channel directive tests the same mark, so the animation line must come before its
            // channels.
            if (target.animationLength > 0.0f) {
                return fail("a second animation of " + name);
            }
            target.animationLength = length;
            target.startStopped = line.word(3) == "stopped";
            target.beatSteps = beats;
        } else if (what == "channel") {
            const int model = FindNamed(out.models, name);
            SourceChannel channel;
            // Four fixed words and then pairs make an even count, and eight words are the least
            // that hold two keys. The writer depends on that minimum: it makes one segment between
            // each two neighbouring keys.
            if (line.size() < 8 || line.size() % 2 != 0 ||
                !line.integer(2, channel.channel, 0, 15) ||
                (line.word(3) != "linear" && line.word(3) != "eased")) {
                return fail("channel MODEL CHANNEL(0-15) linear|eased T0 V0 T1 V1 ...");
            }
            if (model < 0 || !(out.models[static_cast<size_t>(model)].animationLength > 0.0f)) {
                return fail("no animation of model " + name);
            }
            channel.eased = line.word(3) == "eased";
            for (size_t i = 4; i + 1 < line.size(); i += 2) {
                SourceKey key;
                if (!line.number(i, key.time) || !line.number(i + 1, key.value)) {
                    return fail("a key is a time and a value");
                }
                // Strictly rising times keep each span above zero, and the writer divides by the
                // span. Two keys at the same time are refused as well.
                if (!channel.keys.empty() && !(key.time > channel.keys.back().time)) {
                    return fail("key times must rise");
                }
                channel.keys.push_back(key);
            }
            std::vector<SourceChannel>& channels = out.models[static_cast<size_t>(model)].channels;
            size_t at = 0;
            // Finds the sorted place for the new channel: with 0 and 5 present, channel 3 stops at
            // index 1 and goes between them. A duplicate can only sit at the place where the loop
            // stops, so one comparison finds it.
            while (at < channels.size() && channels[at].channel < channel.channel) {
                ++at;
            }
            if (at < channels.size() && channels[at].channel == channel.channel) {
                return fail("a second channel " + std::to_string(channel.channel) + " of " + name);
            }
            channels.insert(channels.begin() + static_cast<long>(at), channel);
        } else if (what == "instance") {
            SourceInstance instance;
            instance.name = name;
            if ((line.size() != 6 && line.size() != 7) || !line.numbers(3, instance.position, 3) ||
                (line.size() == 7 && line.word(6) != "hidden")) {
                return fail("instance NAME MODEL X Y Z [hidden]");
            }
            instance.hidden = line.size() == 7;
            instance.model = FindNamed(out.models, line.word(2));
            if (instance.model < 0) {
                return fail("no model " + line.word(2));
            }
            out.instances.push_back(instance);
        } else if (what == "tiles") {
            float origin[3] = {};
            int nx = 0;
            int ny = 0;
            float step = 0.0f;
            if (line.size() != 9 || !line.numbers(3, origin, 3) || !line.integer(6, nx, 1, 64) ||
                !line.integer(7, ny, 1, 64) || !line.number(8, step)) {
                return fail("tiles PREFIX MODEL X0 Y0 Z NX NY STEP");
            }
            const int model = FindNamed(out.models, line.word(2));
            if (model < 0) {
                return fail("no model " + line.word(2));
            }
            // The x index runs fastest. With X0 = -100 and STEP = 50, the tile at i = 3, j = 0 of
            // prefix "floor" is called "floor_3_0" and stands at x = 50.
            for (int j = 0; j < ny; ++j) {
                for (int i = 0; i < nx; ++i) {
                    SourceInstance tile;
                    tile.name = name + "_" + std::to_string(i) + "_" + std::to_string(j);
                    tile.model = model;
                    // Keeps the tile out of the written name maps. It still has a name in this
                    // list, so a control directive below can pick it, for example as "floor_3_0".
                    tile.named = false;
                    tile.position[0] = origin[0] + step * static_cast<float>(i);
                    tile.position[1] = origin[1] + step * static_cast<float>(j);
                    tile.position[2] = origin[2];
                    out.instances.push_back(tile);
                }
            }
        } else if (what == "light") {
            SourceLight light;
            light.name = name;
            if (line.size() != 10 || !line.integer(2, light.type, 0, 3) ||
                !line.numbers(3, light.position, 3) || !line.number(6, light.range) ||
                !line.numbers(7, light.colour, 3)) {
                return fail("light NAME TYPE X Y Z RANGE R G B");
            }
            out.lights.push_back(light);
        } else if (what == "halo") {
            SourceHalo halo;
            halo.name = name;
            if (line.size() != 6 || !line.numbers(2, halo.position, 3) ||
                !line.number(5, halo.brightness)) {
                return fail("halo NAME X Y Z BRIGHTNESS");
            }
            out.halos.push_back(halo);
        } else if (what == "control") {
            SourceControl control;
            control.name = name;
            // The pattern range is that of a signed byte, the size the writer stores it in. Five
            // words are the minimum, so a control has at least one instance.
            if (line.size() < 5 || !line.integer(2, control.pattern, -128, 127) ||
                !line.number(3, control.speed)) {
                return fail("control NAME PATTERN SPEED INSTANCE...");
            }
            for (size_t i = 4; i < line.size(); ++i) {
                const int instance = FindNamed(out.instances, line.word(i));
                if (instance < 0) {
                    return fail("no instance " + line.word(i));
                }
                control.instances.push_back(instance);
            }
            out.controls.push_back(control);
        } else if (what == "painter") {
            SourcePainterLayer layer;
            // For this directive the second word is a region type's name and not a free name. An
            // unknown type is reported only after the rest of the line has parsed.
            const int type = RegionTypeNumber(name);
            if (line.size() != 5 || !line.number(2, layer.scale) ||
                !line.numbers(3, layer.origin, 2) || !(layer.scale > 0.0f)) {
                return fail("painter TYPE SCALE(above 0) X0 Y0");
            }
            if (type < 0) {
                return fail("no region type " + name);
            }
            layer.type = static_cast<uint32_t>(type);
            if (HasPainterLayer(out, layer.type)) {
                return fail("a second painter layer of " + name);
            }
            out.painterLayers.push_back(layer);
        } else if (what == "region") {
            SourceRegion region;
            region.name = name;
            float blend = 0.0f;
            if (line.size() != 8 || !line.number(3, blend) || !line.numbers(4, region.lo, 2) ||
                !line.numbers(6, region.hi, 2) || !(region.lo[0] < region.hi[0]) ||
                !(region.lo[1] < region.hi[1])) {
                return fail("region NAME TYPE BLEND X0 Y0 X1 Y1 (X0 < X1, Y0 < Y1)");
            }
            const int type = RegionTypeNumber(line.word(2));
            if (type < 0 || !HasPainterLayer(out, static_cast<uint32_t>(type))) {
                return fail("no painter layer " + line.word(2));
            }
            // Region names must be unique because param lines find their region by name; with two
            // alike the second could not be reached.
            if (FindNamed(out.regions, name) >= 0) {
                return fail("a second region " + name);
            }
            region.type = static_cast<uint32_t>(type);
            // The payload starts from the type's defaults with the blend value put in. Later param
            // lines change single values in these bytes.
            region.payload = WPDefaultPayload(region.type, blend);
            out.regions.push_back(std::move(region));
        } else if (what == "param") {
            float value = 0.0f;
            if (line.size() != 4 || !line.number(3, value)) {
                return fail("param REGION NAME VALUE");
            }
            const int region = FindNamed(out.regions, name);
            if (region < 0) {
                return fail("no region " + name);
            }
            SourceRegion& target = out.regions[static_cast<size_t>(region)];
            // The parameter is looked up by the region's type, so a name that exists for one type
            // can be refused for another.
            if (!WPSetPayloadParam(target.payload, target.type, line.word(2), value)) {
                return fail(std::string(WPRegionTypeName(target.type)) +
                            " has no float or integer parameter " + line.word(2));
            }
        } else {
            return fail("unknown directive " + what);
        }
    }
    return true;
}

}  // namespace worldgen
