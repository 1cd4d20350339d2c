/*
 * Turns a parsed WorldSource into the four files of a world and packs them into an archive.
 * BuildWorldFiles gives each item a resource id, encodes it as a big-endian record and collects
 * the records in one list. Pictures come first, then materials, models and instances, because each
 * kind stores ids or indices of the kinds before it. WriteChunkRun cuts the list into chunks for
 * the stream file; the hull database and the two maps are then built from the offsets, counts and
 * names gathered on the way. BuildWorldArchive stores the four results under the world's name.
 */
#include "world_writer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "big_writer.h"
#include "core/files/ByteOrder.h"
#include "core/hash/HashName.h"
#include "painter_layout.h"
#include "render/RenderElements.h"
#include "shape_recipe.h"
#include "world/world_records.h"

namespace worldgen {

namespace {

// A flat picture as the renderer's shape library stores it: one tiled 565
// texture filled with the picture's colour.
std::vector<uint8_t> EncodeShapePicture(const SourceImage& image) {
    // The canvas must hold width times height pixels, all of the one colour. The casts to bytes
    // lose nothing, since the parser limits each colour value to 0-255.
    shapetool::RecipeShape recipe;
    recipe.name = image.name;
    recipe.width = image.width;
    recipe.height = image.height;
    recipe.texelType = shapetool::kTexelType565;
    const shapetool::Rgba8 colour{static_cast<uint8_t>(image.rgb[0]),
                                  static_cast<uint8_t>(image.rgb[1]),
                                  static_cast<uint8_t>(image.rgb[2]), 255};
    recipe.canvas.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height),
                         colour);
    std::vector<uint8_t> bytes;
    std::string error;
    if (!shapetool::BuildShape(recipe, &bytes, &error)) {
        return {};
    }
    return bytes;
}

// The encoder shared by all builds in the process, starting as the built-in one. It is returned by
// reference so that SetPictureEncoder can replace it.
PictureEncoder& Encoder() {
    static PictureEncoder encoder = &EncodeShapePicture;
    return encoder;
}

// Fixed-size big-endian record bytes.
class Bytes {
public:
    // The size given here is zero-filled, so the record writers set only the fields that differ
    // from zero. A write past the end grows the buffer.
    explicit Bytes(size_t size = 0) : m_data(size, 0) {}
    // The comma makes grow() finish before the address of the element is taken; the other way
    // round, a resize could leave the address pointing at freed memory.
    void u32(size_t at, uint32_t v) { grow(at + 4), JX::Endian::big_put(&m_data[at], v, 4); }
    void u16(size_t at, uint32_t v) { grow(at + 2), JX::Endian::big_put(&m_data[at], v, 2); }
    void u8(size_t at, uint32_t v) { grow(at + 1), m_data[at] = static_cast<uint8_t>(v); }
    // Stores the float's own bit pattern through u32, so it gets the same byte order as the
    // integers.
    void f32(size_t at, float v) { u32(at, std::bit_cast<uint32_t>(v)); }
    void vec3(size_t at, const float* v) {
        for (int i = 0; i < 3; ++i) {
            f32(at + 4 * static_cast<size_t>(i), v[i]);
        }
    }
    // A box of half-width `half` around a point: minimum at `lo`, maximum at `hi`.
    void cube(size_t lo, size_t hi, const float* centre, float half) {
        for (int i = 0; i < 3; ++i) {
            f32(lo + 4 * static_cast<size_t>(i), centre[i] - half);
            f32(hi + 4 * static_cast<size_t>(i), centre[i] + half);
        }
    }
    size_t size() const { return m_data.size(); }
    void grow(size_t size) {
        if (m_data.size() < size) {
            m_data.resize(size, 0);
        }
    }
    void append(const std::vector<uint8_t>& bytes) {
        m_data.insert(m_data.end(), bytes.begin(), bytes.end());
    }
    // Returns a reference, so a plain return of it would copy the buffer. The record writers wrap
    // it in std::move and let go of the object at once.
    std::vector<uint8_t>& data() { return m_data; }

private:
    std::vector<uint8_t> m_data;
};

// Ids are handed out in two hulls: pictures, materials and models in hull 0, the placed things in
// hull 2. The records themselves all travel in the run of hull 2.
constexpr uint32_t kResourceHull = 0;
constexpr uint32_t kStreamedHull = 2;
constexpr uint32_t kHullCount = 3;
constexpr float kStreamedHullExtent = 20000.0f;
constexpr uint32_t kDrawableFlags = 0x0007;  // bits 0-2: a drawable instance

struct Box {
    float min[3];
    float max[3];
};

// The point is the centre of the box's bottom face. A 100 x 60 x 40 model at (10, 0, 5) spans
// (-40, -30, 5) to (60, 30, 45). The corners in ModelRecord follow the same convention.
Box ModelBox(const SourceModel& model, const float* at) {
    return {{at[0] - model.size[0] * 0.5f, at[1] - model.size[1] * 0.5f, at[2]},
            {at[0] + model.size[0] * 0.5f, at[1] + model.size[1] * 0.5f, at[2] + model.size[2]}};
}

// The entry of the 252-normal table nearest a unit direction.
uint8_t NearestNormal(const float direction[3]) {
    int best = 0;
    // Lies below any dot product of two unit vectors (-1 at least), so the first entry is always
    // taken. On a tie the lower index stays.
    float bestDot = -2.0f;
    for (int i = 0; i < kNormalSphereCount; ++i) {
        float entry[3];
        NormalSphereEntry(i, entry);
        const float dot =
            entry[0] * direction[0] + entry[1] * direction[1] + entry[2] * direction[2];
        if (dot > bestDot) {
            bestDot = dot;
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

// The display list of a box: the six faces as one indexed quad draw in the
// world's vertex format (GX opcode 0x83, u16 vertex count, then per vertex
// the position index, the 8-bit normal index and the two coordinate
// indices, all big-endian), padded with no-ops to 32 bytes. Corners run
// counter-clockwise seen from outside.
std::vector<uint8_t> BoxDisplayList() {
    // Corner numbers are three bits: 4 for the high x side, 2 for high y, 1 for the top. Face 0
    // uses 0, 1, 3 and 2, the corners without bit 4, and so gets the normal -x. ModelRecord must
    // write its positions in this numbering.
    static const uint8_t kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                         {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    static const float kNormals[6][3] = {{-1, 0, 0}, {1, 0, 0},  {0, -1, 0},
                                         {0, 1, 0},  {0, 0, -1}, {0, 0, 1}};
    std::vector<uint8_t> list = {kWorldQuadOpcode, 0, 24};
    for (int f = 0; f < 6; ++f) {
        const uint8_t normal = NearestNormal(kNormals[f]);
        for (int corner = 0; corner < 4; ++corner) {
            // Seven bytes a vertex. Both coordinate indices name the same corner of the picture,
            // so each face shows the whole picture, and the light map is laid over it in the same
            // way.
            list.insert(list.end(), {0, kFaces[f][corner], normal, 0, static_cast<uint8_t>(corner),
                                     0, static_cast<uint8_t>(corner)});
        }
    }
    // 3 bytes of header and 24 vertices of 7 bytes make 171, which rounds up to 192.
    list.resize((list.size() + 31) / 32 * 32, 0x00);
    return list;
}

// Texture and light map are indices and not full ids. -1 means none and is stored as 0xFFFF.
std::vector<uint8_t> MaterialRecord(int16_t texture, int16_t lightMap) {
    Bytes r(kMaterialRecordSize);
    r.u16(0, static_cast<uint16_t>(texture));
    r.u16(2, static_cast<uint16_t>(lightMap));
    r.u16(4, 0xFFFF);
    r.u32(16, 0xFFFFFFFFu);  // no texture-flip list
    return std::move(r.data());
}

// The cubic of one key span in absolute time: straight from key to key, or
// eased by the smooth step v0 + (v1 - v0)(3u^2 - 2u^3), u the fraction of
// the span, multiplied out in t (double precision, stored as floats).
tAnimSegment KeySegment(const SourceKey& from, const SourceKey& to, bool eased) {
    // The keys (1, 10) and (3, 30) give alpha 0.5, beta -0.5 and rise 20. Straight, that is 10t +
    // 0. Eased, it is -5t^3 + 30t^2 - 45t + 30, which yields 10 at t = 1, 20 at t = 2 and 30 at t
    // = 3. The times must differ, or alpha divides by zero.
    const double span = static_cast<double>(to.time) - from.time;
    const double rise = static_cast<double>(to.value) - from.value;
    const double alpha = 1.0 / span;  // u = alpha t + beta
    const double beta = -static_cast<double>(from.time) / span;
    double a = 0.0;
    double b = 0.0;
    double c = rise * alpha;
    double d = from.value + rise * beta;
    if (eased) {
        a = -2.0 * rise * alpha * alpha * alpha;
        b = rise * (3.0 * alpha * alpha - 6.0 * alpha * alpha * beta);
        c = rise * (6.0 * alpha * beta - 6.0 * alpha * beta * beta);
        d = from.value + rise * (3.0 * beta * beta - 2.0 * beta * beta * beta);
    }
    tAnimSegment segment;
    segment.m_a = static_cast<float>(a);
    segment.m_b = static_cast<float>(b);
    segment.m_c = static_cast<float>(c);
    segment.m_d = static_cast<float>(d);
    segment.m_start = from.time;
    segment.m_end = to.time;
    return segment;
}

// A model's animation record at model offset `at`: the defaults (all 0),
// the mask, the channel table, then each channel and its segments.
std::vector<uint8_t> AnimationBytes(const SourceModel& model, uint32_t at) {
    // Offsets written into the record count from the start of the model, while r starts at the
    // animation. That is why each position in r has at subtracted and the stored values do not.
    Bytes r(kAnimRecordSize);
    uint32_t mask = 0;
    for (const SourceChannel& channel : model.channels) {
        // One bit for each animated channel: channels 0 and 5 give 0x21. The channel table has no
        // numbers of its own, so its order must match the bits from the lowest up, which the
        // parser's sorted insertion provides.
        mask |= 1u << channel.channel;
    }
    const uint32_t count = static_cast<uint32_t>(model.channels.size());
    const uint32_t table = at + kAnimRecordSize;
    r.u32(24, mask);
    r.u32(28, count);
    r.u32(32, table);
    // For two channels the table takes 8 bytes, the two channel headers follow at table + 8 and
    // table + 16, and the segments begin at table + 24.
    uint32_t channelAt = table + 4 * count;
    uint32_t segmentsAt = channelAt + 8 * count;
    for (uint32_t k = 0; k < count; ++k) {
        const SourceChannel& channel = model.channels[k];
        // A channel with three keys has two segments. Without keys the subtraction would wrap to a
        // huge count; the parser's minimum of two keys rules that out.
        const uint32_t segments = static_cast<uint32_t>(channel.keys.size() - 1);
        r.u32(table - at + 4 * k, channelAt);
        r.u32(channelAt - at, segments);
        r.u32(channelAt - at + 4, segmentsAt);
        for (uint32_t i = 0; i < segments; ++i) {
            const tAnimSegment s = KeySegment(channel.keys[i], channel.keys[i + 1], channel.eased);
            const size_t o = segmentsAt - at + kAnimSegmentSize * i;
            const float words[6] = {s.m_a, s.m_b, s.m_c, s.m_d, s.m_start, s.m_end};
            for (int w = 0; w < 6; ++w) {
                r.f32(o + 4 * static_cast<size_t>(w), words[w]);
            }
        }
        // Headers advance by a fixed 8 bytes, but segments by the number this channel used, so the
        // channels' segments lie one after another without gaps.
        channelAt += 8;
        segmentsAt += kAnimSegmentSize * segments;
    }
    return std::move(r.data());
}

// Lays out a whole model as one block, with inner references as offsets from its start. The
// constants below chain each piece to the end of the one before, so changing one piece moves all
// that follow.
std::vector<uint8_t> ModelRecord(const SourceModel& model, tResourceID material) {
    constexpr uint32_t kHeader = 52;
    constexpr uint32_t kPart = kHeader;
    constexpr uint32_t kBlock = kPart + 16;
    constexpr uint32_t kMesh = kBlock + 8;
    constexpr uint32_t kGroupTable = kMesh + 32;
    constexpr uint32_t kGroup = kGroupTable + 4;
    constexpr uint32_t kPositions = kGroup + 12;
    constexpr uint32_t kTexCoords = kPositions + 8 * 6 + 4;  // kept 4-aligned
    constexpr uint32_t kAnimation = kTexCoords + 4 * 8;
    // Channels decide this, not the length. A model with an animation line but no channel lines
    // still stores its length, yet its part gets animation offset 0.
    const bool animated = !model.channels.empty();
    const std::vector<uint8_t> animation =
        animated ? AnimationBytes(model, kAnimation) : std::vector<uint8_t>{};
    // The display data runs to the record's end, so it comes last.
    const uint32_t display = (kAnimation + static_cast<uint32_t>(animation.size()) + 31) / 32 * 32;
    const std::vector<uint8_t> list = BoxDisplayList();
    // Sized right up to the display data, so that the append at the end lands exactly at the
    // offset stored in the header. A write beyond this size would grow the buffer and push the
    // list away from its offset. For a still model the fixed pieces end at 208 and the list begins
    // at 224.
    Bytes r(display);
    r.u32(0, static_cast<uint32_t>(model.beatSteps));
    r.u32(4, 1);  // one part
    r.u32(8, kPart);
    r.u32(12, kBlock);
    r.u32(16, model.flags);
    r.f32(20, model.animationLength);
    r.u32(24, display);
    r.u32(32, kPositions);
    r.u32(36, kTexCoords);
    r.u32(40, model.startStopped ? 1 : 0);
    r.u32(44, 8);
    r.u32(48, 4);
    r.u32(kPart, 0xFFFFFFFFu);  // root part
    r.u32(kPart + 4, kMesh);
    r.u32(kPart + 8, animated ? kAnimation : 0);
    r.u32(kPart + 12, 0xFFFFFFFFu);  // identity matrix
    r.u32(kBlock, 1);
    r.u32(kBlock + 4, material);
    r.u32(kMesh + 24, 1);
    r.u32(kMesh + 28, kGroupTable);
    r.u32(kGroupTable, kGroup);
    r.u32(kGroup + 8, static_cast<uint32_t>(list.size()));
    const float half[2] = {model.size[0] * 0.5f, model.size[1] * 0.5f};
    for (uint32_t v = 0; v < 8; ++v) {
        // The bits of v choose the corner as in the face table of BoxDisplayList: v = 5 is high x,
        // low y, top.
        const float x = (v & 4) ? half[0] : -half[0];
        const float y = (v & 2) ? half[1] : -half[1];
        const float z = (v & 1) ? model.size[2] : 0.0f;
        // Positions are whole units. lround takes halves away from zero, so a width of 5 puts the
        // sides at -3 and 3. The inner cast keeps negative values as two's complement.
        r.u16(kPositions + 6 * v, static_cast<uint16_t>(static_cast<int16_t>(std::lround(x))));
        r.u16(kPositions + 6 * v + 2, static_cast<uint16_t>(static_cast<int16_t>(std::lround(y))));
        r.u16(kPositions + 6 * v + 4, static_cast<uint16_t>(static_cast<int16_t>(std::lround(z))));
    }
    // The corners of the picture in the order in which each face lists its vertices.
    const float st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (uint32_t t = 0; t < 4; ++t) {
        r.f32(kTexCoords + 8 * t, st[t][0]);
        r.f32(kTexCoords + 8 * t + 4, st[t][1]);
    }
    for (size_t i = 0; i < animation.size(); ++i) {
        r.u8(kAnimation + i, animation[i]);
    }
    r.append(list);
    return std::move(r.data());
}

std::vector<uint8_t> InstanceRecord(const SourceInstance& instance, const SourceModel& model,
                                    tResourceID id, tResourceID modelId) {
    Bytes r(kInstanceRecordSize);
    // The drawable bits go into both 16-bit halves of the word, giving 0x00070007.
    r.u32(8, kDrawableFlags << 16 | kDrawableFlags);
    r.u32(12, id);
    // Puts ones at 16, 36, 56 and 76, the diagonal of a 4 x 4 identity matrix. The position
    // written next at 64 fills the first three values of the last row and leaves the one at 76
    // alone.
    for (int i = 0; i < 4; ++i) {
        r.f32(16 + 16 * static_cast<size_t>(i) + 4 * static_cast<size_t>(i), 1.0f);
    }
    r.vec3(64, instance.position);
    const Box box = ModelBox(model, instance.position);
    float centre[3];
    float radius = 0.0f;
    for (int a = 0; a < 3; ++a) {
        centre[a] = (box.min[a] + box.max[a]) * 0.5f;
        const float half = (box.max[a] - box.min[a]) * 0.5f;
        // Adds up the squared half extents, so the root below is half the box's diagonal. A 20 x
        // 40 x 40 box has halves 10, 20 and 20 and a radius of 30. The sphere therefore encloses
        // the box.
        radius += half * half;
    }
    r.vec3(80, centre);
    r.f32(92, std::sqrt(radius));
    r.vec3(96, box.min);
    r.vec3(108, box.max);
    r.u32(120, modelId);
    r.f32(124, 1.0f);
    r.f32(148, instance.hidden ? 0.0f : 1.0f);
    r.u32(172, kNoResourceID);
    return std::move(r.data());
}

std::vector<uint8_t> LightRecord(const SourceLight& light, tResourceID id) {
    Bytes r(kLightRecordSize);
    r.u32(8, kSpaceLight);
    r.u32(12, id);
    r.u32(16, static_cast<uint32_t>(light.type));
    r.f32(28, light.range);
    r.vec3(32, light.colour);
    const float down[3] = {0.0f, 0.0f, -1.0f};
    r.vec3(56, down);
    // The position has no field of its own here: it goes into the record only as the centre of
    // this box, which reaches the light's range to each side.
    r.cube(68, 80, light.position, light.range);
    return std::move(r.data());
}

std::vector<uint8_t> HaloRecord(const SourceHalo& halo, tResourceID id) {
    Bytes r(kHaloRecordSize);
    r.u32(8, kSpaceHalo);
    r.u32(12, id);
    r.f32(28, halo.brightness);
    // As with lights, the halo's position is stored only as the centre of its box, here with a
    // fixed half-width of 50.
    r.cube(44, 56, halo.position, 50.0f);
    return std::move(r.data());
}

std::vector<uint8_t> ControlRecord(const SourceControl& control,
                                   const std::vector<tResourceID>& instanceIds) {
    Bytes r(16 + 4 * control.instances.size());
    // Only the low byte is kept, so a negative pattern is stored in two's complement: -1 becomes
    // 0xFF.
    r.u8(1, static_cast<uint32_t>(control.pattern));
    r.u16(2, static_cast<uint32_t>(control.instances.size()));
    r.f32(8, control.speed);
    r.u32(12, 1);
    for (size_t i = 0; i < control.instances.size(); ++i) {
        // The source holds indices into its instance list. instanceIds runs parallel to that list,
        // tiles included, and turns them into resource ids.
        r.u32(16 + 4 * i, instanceIds[static_cast<size_t>(control.instances[i])]);
    }
    return std::move(r.data());
}

// Closes a run. It has no payload, so its size is that of the header alone.
std::vector<uint8_t> EndChunk() {
    std::vector<uint8_t> bytes(kChunkHeaderSize);
    tVkRealStreamChunkHeader header;
    std::memcpy(header.id, kChunkEndID, 4);
    header.size = kChunkHeaderSize;
    WriteChunkHeader(bytes.data(), header);
    return bytes;
}

// One entry for both maps. The name map writes hash and id, the string map only the name.
struct Named {
    uint64_t hash;
    tResourceID id;
    std::string name;
};

// A map frame with one section per type: the name map's entries sorted by
// hash, or the string map's names.
std::vector<uint8_t> MapFile(const std::vector<std::pair<uint32_t, std::vector<Named>>>& types,
                             bool names) {
    Bytes file(kMapFrameSize);
    file.u32(8, static_cast<uint32_t>(types.size()));
    for (const auto& [type, entries] : types) {
        // The header's space is reserved first and filled in after the entries, when their total
        // size is known.
        Bytes section(kMapSectionHeaderSize);
        for (const Named& entry : entries) {
            if (names) {
                std::vector<uint8_t> text(entry.name.begin(), entry.name.end());
                text.push_back(0);
                section.append(text);
            } else {
                // A name map entry takes 16 bytes: the hash with its high half first, the id, and
                // a zero word. A string map entry is only the characters and a closing zero, so
                // "abc" takes 4 bytes.
                const size_t at = section.size();
                section.u32(at, static_cast<uint32_t>(entry.hash >> 32));
                section.u32(at + 4, static_cast<uint32_t>(entry.hash));
                section.u32(at + 8, entry.id);
                section.u32(at + 12, 0);
            }
        }
        // The type occupies the top 8 bits and the size of the entries, without the section
        // header, the lower 24. Two name map entries give a size of 32.
        section.u32(0, type << 24 | static_cast<uint32_t>(section.size() - kMapSectionHeaderSize));
        section.u32(4, static_cast<uint32_t>(entries.size()));
        file.append(section.data());
    }
    return std::move(file.data());
}

}  // namespace

// Replaces the encoder for all later builds in the process. An empty one puts the built-in encoder
// back.
void SetPictureEncoder(PictureEncoder encoder) {
    Encoder() = encoder ? std::move(encoder) : PictureEncoder(&EncodeShapePicture);
}

// Joins all records, each behind its header, into one byte stream and then cuts that stream at
// fixed steps. Records may therefore span chunks. An empty list yields just the end chunk.
std::vector<uint8_t> WriteChunkRun(const std::vector<RunRecord>& records,
                                   const BuildOptions& options) {
    std::vector<uint8_t> stream;
    std::vector<uint32_t> starts;
    for (const RunRecord& record : records) {
        starts.push_back(static_cast<uint32_t>(stream.size()));
        std::vector<uint8_t> header(kRecordHeaderSize);
        tStreamRecordHeader h = record.header;
        // The size always comes from the data; whatever the caller left in the header's size is
        // overwritten.
        h.size = static_cast<uint32_t>(record.data.size());
        WriteRecordHeader(header.data(), h);
        stream.insert(stream.end(), header.begin(), header.end());
        stream.insert(stream.end(), record.data.begin(), record.data.end());
    }
    // The lower limit of 1 keeps the loop below moving when chunkBytes is 0. The upper one bounds
    // the offset that shares a word with the chunk's flags.
    const uint32_t step = std::clamp<uint32_t>(options.chunkBytes, 1, kMaxChunkRecordBytes);
    std::vector<uint8_t> run;
    size_t next = 0;
    for (uint32_t begin = 0; begin < stream.size(); begin += step) {
        const uint32_t end = std::min<uint32_t>(begin + step, static_cast<uint32_t>(stream.size()));
        // Passes the records that began in earlier chunks. next never goes back, so the whole list
        // is walked once.
        while (next < starts.size() && starts[next] < begin) {
            ++next;
        }
        // The first record header that begins here, or the chunk's end when
        // none does (a reader resuming here then skips the whole chunk).
        const uint32_t first =
            next < starts.size() && starts[next] < end ? starts[next] - begin : end - begin;
        std::vector<uint8_t> payload(stream.begin() + begin, stream.begin() + end);
        tVkRealStreamChunkHeader header;
        std::memcpy(header.id, kChunkDataID, 4);
        header.flags = kChunkVariantA | kChunkVariantB | first;
        if (options.stored) {
            header.flags |= kChunkStored;
        } else {
            payload = bigtool::ZindlePack(payload);
        }
        // Taken after packing, so it covers the header and the bytes really stored, not the
        // unpacked length.
        header.size = static_cast<uint32_t>(kChunkHeaderSize + payload.size());
        const size_t at = run.size();
        run.resize(at + kChunkHeaderSize);
        WriteChunkHeader(run.data() + at, header);
        run.insert(run.end(), payload.begin(), payload.end());
    }
    const std::vector<uint8_t> end = EndChunk();
    run.insert(run.end(), end.begin(), end.end());
    return run;
}

// Builds all records before it touches out, so a false result leaves out as it was. source must
// come from a successful parse, as its indices are used without a check.
bool BuildWorldFiles(const WorldSource& source, const BuildOptions& options, WorldFiles& out,
                     std::string* error) {
    auto fail = [&](const std::string& reason) {
        if (error != nullptr) {
            *error = reason;
        }
        return false;
    };
    // One counter for each hull and type, so numbering starts at 0 for each kind. With two
    // pictures in the source, they get indices 0 and 1 and the shared light map gets 2. The
    // database later stores the same counters.
    uint16_t counts[kHullCount][kStreamTypeCount] = {};
    auto nextId = [&](uint32_t hull, uint32_t type) {
        return MakeResourceID(hull, counts[hull][type]++);
    };
    std::vector<RunRecord> records;
    // Appends in call order, which is also the order in the stream. No order other than the calls
    // below is imposed.
    auto add = [&](uint32_t type, tResourceID id, std::vector<uint8_t> data) {
        RunRecord record;
        record.header.type = type;
        record.header.recordClass = kClassBoth;
        record.header.id = id;
        record.data = std::move(data);
        records.push_back(std::move(record));
    };
    // Pictures; their table index is the texture id the materials name.
    std::vector<int16_t> textures(source.images.size(), -1);
    if (Encoder()) {
        for (size_t i = 0; i < source.images.size(); ++i) {
            const tResourceID id = nextId(kResourceHull, kStreamImage);
            textures[i] = static_cast<int16_t>(ResourceIndex(id));
            add(kStreamImage, id, Encoder()(source.images[i]));
        }
    }
    // The world's model shader always multiplies by a light map (twice the
    // base times the map), so every material gets one: the demo stage is
    // unlit, so one white picture shared by all of them. Without it the
    // shader would read whatever texture was last bound to that map.
    int16_t lightMap = -1;
    if (Encoder() && !source.materials.empty()) {
        SourceImage white;
        white.name = "light_white";
        white.width = 8;
        white.height = 8;
        // The shader doubles the product, so a map value near one half leaves the base colour
        // about as it is: 2 x 128 / 255 is roughly 1.004. A full 255 would double the brightness.
        white.rgb[0] = white.rgb[1] = white.rgb[2] = 128;
        const tResourceID id = nextId(kResourceHull, kStreamImage);
        lightMap = static_cast<int16_t>(ResourceIndex(id));
        add(kStreamImage, id, Encoder()(white));
    }
    std::vector<tResourceID> materials;
    for (const SourceMaterial& material : source.materials) {
        materials.push_back(nextId(kResourceHull, kStreamMaterial));
        add(kStreamMaterial, materials.back(),
            MaterialRecord(
                material.image >= 0 ? textures[static_cast<size_t>(material.image)] : int16_t{-1},
                lightMap));
    }
    std::vector<tResourceID> models;
    for (const SourceModel& model : source.models) {
        models.push_back(nextId(kResourceHull, kStreamModel));
        add(kStreamModel, models.back(),
            ModelRecord(model, materials[static_cast<size_t>(model.material)]));
    }
    std::vector<tResourceID> instances;
    std::vector<Named> instanceNames;
    for (const SourceInstance& instance : source.instances) {
        instances.push_back(nextId(kStreamedHull, kStreamInstance));
        const size_t model = static_cast<size_t>(instance.model);
        add(kStreamInstance, instances.back(),
            InstanceRecord(instance, source.models[model], instances.back(), models[model]));
        // Unnamed instances get a record and an id like the others; they are only missing from the
        // two maps.
        if (instance.named) {
            instanceNames.push_back(
                {GetHashValue64(instance.name.c_str()), instances.back(), instance.name});
        }
    }
    std::vector<Named> lightNames;
    for (const SourceLight& light : source.lights) {
        const tResourceID id = nextId(kStreamedHull, kStreamLight);
        add(kStreamLight, id, LightRecord(light, id));
        lightNames.push_back({GetHashValue64(light.name.c_str()), id, light.name});
    }
    for (const SourceHalo& halo : source.halos) {
        const tResourceID id = nextId(kStreamedHull, kStreamHalo);
        add(kStreamHalo, id, HaloRecord(halo, id));
    }
    for (const SourceControl& control : source.controls) {
        add(kStreamGroupControl, nextId(kStreamedHull, kStreamGroupControl),
            ControlRecord(control, instances));
    }
    std::vector<uint8_t> painter;
    // Reports through the same error pointer, so nothing is added here. An empty image without a
    // failure means there is no painter record to store.
    if (!BuildPainterImage(source, painter, error)) {
        return false;
    }
    if (!painter.empty()) {
        add(kStreamPainterImage, nextId(kStreamedHull, kStreamPainterImage), std::move(painter));
    }
    // The database keeps the record count in 16 bits, as the id counters do. Testing the total
    // afterwards is enough: no single counter can pass it, and a build with too many records is
    // refused before anything is written.
    if (records.size() > 0xFFFF) {
        return fail("a hull holds at most 65535 records");
    }
    for (const RunRecord& record : records) {
        if (record.data.size() > kMaxRecordSize) {
            return fail("a record is larger than 22 bits of size");
        }
    }

    // The stream file: the runs of hulls 0, 1 and 2.
    uint32_t runOffsets[kHullCount];
    // Each hull needs a run of its own, even if empty, because the database stores an offset for
    // each. Hulls 0 and 1 get just an end chunk.
    out.gsb.clear();
    for (uint32_t hull = 0; hull < kHullCount; ++hull) {
        runOffsets[hull] = static_cast<uint32_t>(out.gsb.size());
        const std::vector<uint8_t> run =
            WriteChunkRun(hull == kStreamedHull ? records : std::vector<RunRecord>{}, options);
        out.gsb.insert(out.gsb.end(), run.begin(), run.end());
    }

    // The hull database.
    const uint32_t hullTable = kHullHeaderSize;
    const uint32_t locationTable = hullTable + kHullCount * kHullRecordSize;
    // The database is a header, then three hull records, then the locations. The tables' offsets
    // are stored in the header.
    Bytes gdb(locationTable + kLocationRecordSize * source.locations.size());
    gdb.u16(8, kHullCount);
    gdb.u16(10, kHullCount);
    gdb.u16(12, 0);
    gdb.u16(14, static_cast<uint32_t>(source.locations.size()));
    const float worldMin[3] = {-kStreamedHullExtent, -kStreamedHullExtent, -kStreamedHullExtent};
    const float worldMax[3] = {kStreamedHullExtent, kStreamedHullExtent, kStreamedHullExtent};
    gdb.vec3(16, worldMin);
    gdb.vec3(28, worldMax);
    gdb.u32(44, hullTable);
    gdb.u32(48, locationTable);
    for (uint32_t hull = 0; hull < kHullCount; ++hull) {
        const size_t at = hullTable + hull * kHullRecordSize;
        const float zero[3] = {0.0f, 0.0f, 0.0f};
        gdb.vec3(at, hull == kStreamedHull ? worldMin : zero);
        gdb.vec3(at + 12, hull == kStreamedHull ? worldMax : zero);
        // This counts the records carried in the hull's run, while the counters below go by the
        // hull in the ids. Hull 0 thus has a record count of 0 but picture, material and model
        // counts above 0, and hull 2 counts the records of both.
        gdb.u16(at + 24, hull == kStreamedHull ? static_cast<uint32_t>(records.size()) : 0);
        gdb.u16(at + 28, hull == kResourceHull   ? kHullResource
                         : hull == kStreamedHull ? kHullStreamed
                                                 : 0);
        gdb.u32(at + 32, runOffsets[hull]);
        gdb.u32(at + 36, hull == kStreamedHull ? 1 : 0);
        for (uint32_t type = 0; type < kStreamTypeCount; ++type) {
            gdb.u16(at + 60 + 2 * type, counts[hull][type]);
        }
    }
    for (size_t i = 0; i < source.locations.size(); ++i) {
        const SourceLocation& location = source.locations[i];
        const size_t at = locationTable + i * kLocationRecordSize;
        // The position starts at byte 16, so 15 characters leave at least one zero byte to end the
        // name.
        for (size_t c = 0; c < location.name.size() && c < 15; ++c) {
            gdb.u8(at + c, static_cast<uint8_t>(location.name[c]));
        }
        gdb.vec3(at + 16, location.position);
        gdb.vec3(at + 28, location.direction);
    }
    out.gdb = std::move(gdb.data());

    // The maps, entries sorted by hash as unsigned 64-bit numbers.
    auto byHash = [](const Named& a, const Named& b) { return a.hash < b.hash; };
    std::sort(instanceNames.begin(), instanceNames.end(), byHash);
    std::sort(lightNames.begin(), lightNames.end(), byHash);
    // Only instances and lights are listed; halo and control names are not written. Both sections
    // are present even when they have no entries.
    const std::vector<std::pair<uint32_t, std::vector<Named>>> types = {
        {kMapInstanceNames, instanceNames}, {kMapLightNames, lightNames}};
    // Both maps are written from the same sorted lists, so the n-th string of a section belongs to
    // its n-th hash.
    out.ghm = MapFile(types, false);
    out.gsm = MapFile(types, true);
    return true;
}

// The four members differ only in their extension and share the world's name as base. archive is
// replaced only on success.
bool BuildWorldArchive(const std::string& worldName, const WorldFiles& files,
                       std::vector<uint8_t>& archive, std::string* error) {
    const std::string base = "data/worlds/" + worldName;
    std::vector<bigtool::Member> members = {
        {base + ".gdb", files.gdb, false},
        {base + ".gsb", files.gsb, false},
        {base + ".ghm", files.ghm, false},
        {base + ".gsm", files.gsm, false},
    };
    bigtool::WriteOptions options;
    bigtool::Archive out;
    if (!bigtool::WriteArchive(members, options, out, error)) {
        return false;
    }
    archive = std::move(out.bytes);
    return true;
}

// Drops everything up to the last '/' and then the suffix: "maps/stage.world.txt" becomes "stage".
// A name without the suffix is kept whole, and so is a bare ".world.txt", since removing it would
// leave nothing.
std::string WorldNameOf(const std::string& sourceFileName) {
    const std::string suffix = ".world.txt";
    std::string name = sourceFileName;
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) {
        name = name.substr(slash + 1);
    }
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        name.resize(name.size() - suffix.size());
    }
    return name;
}

}  // namespace worldgen
