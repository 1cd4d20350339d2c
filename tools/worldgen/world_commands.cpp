#include "world_commands.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

#include "bigtool/host_file.h"
#include "bigtool/member_reader.h"
#include "host/video.h"
#include "painter_dump.h"
#include "world/cFocusMan.h"
#include "world/cHashMap.h"
#include "world/cObjectInterface.h"
#include "world/cOverlapList.h"
#include "world/host_cell_pool.h"
#include "world/nash_query.h"
#include "world/world_records.h"
#include "world_archive.h"
#include "world_shot.h"
#include "world_writer.h"

namespace worldgen {

namespace {

// The world's name inside an archive: the member "data/worlds/NAME.gdb".
std::string ArchiveWorldBase(const std::string& archivePath) {
    std::string name = archivePath;
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) {
        name = name.substr(slash + 1);
    }
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".big") == 0) {
        name.resize(name.size() - 4);
    }
    return "data/worlds/" + name;
}

}  // namespace

bool LoadWorld(const std::string& archive, LoadedWorld& world, std::FILE* err) {
    world.base = ArchiveWorldBase(archive);
    struct Wanted {
        const char* extension;
        std::vector<uint8_t>* bytes;
        bool required;
    } wanted[] = {{".gdb", &world.gdb, true},
                  {".gsb", &world.gsb, true},
                  {".ghm", &world.ghm, false},
                  {".gsm", &world.gsm, false}};
    for (const Wanted& file : wanted) {
        bigtool::MemberRead read = bigtool::ReadArchiveMember(archive, world.base + file.extension);
        if (read.status != bigtool::MemberReadStatus::kOk) {
            if (file.required) {
                std::fprintf(err, "world: %s has no readable %s%s\n", archive.c_str(),
                             world.base.c_str(), file.extension);
                return false;
            }
            continue;
        }
        *file.bytes = std::move(read.bytes);
        if (file.bytes == &world.gsm) {
            world.hasStrings = true;
        }
    }
    std::string error;
    if (!ReadHullDatabase(world.gdb.data(), world.gdb.size(), world.database, &error)) {
        std::fprintf(err, "world: %s.gdb refused: %s\n", world.base.c_str(), error.c_str());
        return false;
    }
    return true;
}

namespace {

int Usage(std::FILE* err) {
    std::fprintf(err,
                 "usage: encore-tool world build SOURCE OUT.big [--stored] [--chunk BYTES]\n"
                 "       encore-tool world dump ARCHIVE\n"
                 "       encore-tool world plan ARCHIVE OUT.png [--query X0,Y0,Z0,X1,Y1,Z1]"
                 " [--focus X,Y,Z]\n"
                 "       encore-tool world shot ARCHIVE OUT.png [--eye X,Y,Z] [--at X,Y,Z]"
                 " [--painter-layer N] [--updates N]\n");
    return 2;
}

std::string HullFlags(uint16_t flags) {
    std::string text;
    const std::pair<uint16_t, const char*> names[] = {{kHullStreamed, "streamed"},
                                                      {kHullResource, "resource"},
                                                      {kHullVariantA, "variant-A"},
                                                      {kHullVariantB, "variant-B"},
                                                      {kHullFar, "far"}};
    for (const auto& [bit, name] : names) {
        if (flags & bit) {
            text += text.empty() ? name : std::string(",") + name;
        }
    }
    return text.empty() ? "none" : text;
}

void PrintBox(std::FILE* out, const tBoundBox& box) {
    std::fprintf(out, "(%g, %g, %g)-(%g, %g, %g)", box.min.x, box.min.y, box.min.z, box.max.x,
                 box.max.y, box.max.z);
}

std::string IdText(tResourceID id) {
    if (id == kNoResourceID) {
        return "none";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%u:%u", ResourceHull(id), ResourceIndex(id));
    return text;
}

// Each animated part's channels, one line each: its segments as
// [start, end) and the cubic's a b c d in absolute time.
void PrintAnimations(std::FILE* out, const tModelRecord& model) {
    for (size_t p = 0; p < model.m_parts.size(); ++p) {
        const int32_t anim = model.m_parts[p].m_anim;
        if (anim < 0 || static_cast<size_t>(anim) >= model.m_animations.size()) {
            continue;
        }
        const tAnimRecord& record = model.m_animations[static_cast<size_t>(anim)];
        size_t k = 0;
        for (int channel = 0; channel < kAnimChannelCount; ++channel) {
            if ((record.m_mask & (1u << channel)) == 0 || k >= record.m_channels.size()) {
                continue;
            }
            const std::vector<tAnimSegment>& segments = record.m_channels[k++].m_segments;
            std::fprintf(out, "\n    part %zu channel %d:", p, channel);
            for (const tAnimSegment& s : segments) {
                std::fprintf(out, " [%g, %g) %g %g %g %g", s.m_start, s.m_end, s.m_a, s.m_b, s.m_c,
                             s.m_d);
            }
        }
    }
}

// Names by map type and resource id.
using NameIndex = std::map<std::pair<uint32_t, tResourceID>, std::string>;

void PrintRecord(std::FILE* out, const tStreamRecord& record, const NameIndex& names) {
    const tStreamRecordHeader& h = record.header;
    const tRecordBytes bytes{record.data, h.size};
    std::fprintf(out, "  %-13s %-7s class %u size %u", StreamTypeName(h.type), IdText(h.id).c_str(),
                 h.recordClass, h.size);
    uint32_t mapType = 0;
    if (h.type == kStreamInstance) {
        mapType = kMapInstanceNames;
    } else if (h.type == kStreamLight) {
        mapType = kMapLightNames;
    }
    const auto name = names.find({mapType, h.id});
    if (name != names.end()) {
        std::fprintf(out, " \"%s\"", name->second.c_str());
    }
    std::string error;
    switch (h.type) {
        case kStreamMaterial: {
            tMaterialRecord m;
            if (DecodeMaterial(bytes, m, &error)) {
                std::fprintf(out, ": textures %d %d %d flags 0x%x flip-list %s", m.m_textureIds[0],
                             m.m_textureIds[1], m.m_textureIds[2], m.m_flags,
                             m.m_hasFlipList ? "yes" : "no");
            }
            break;
        }
        case kStreamModel: {
            tModelRecord m;
            if (DecodeModel(bytes, m, &error)) {
                size_t groups = 0;
                for (const tMeshRecord& mesh : m.m_meshes) {
                    groups += mesh.m_groups.size();
                }
                std::fprintf(out, ": parts %zu meshes %zu groups %zu vertices %u materials",
                             m.m_parts.size(), m.m_meshes.size(), groups, m.m_vertexCount);
                for (tResourceID material : m.m_materialBlock.m_materials) {
                    std::fprintf(out, " %s", IdText(material).c_str());
                }
                std::fprintf(out, " animation %gs", m.m_animationLength);
                if (m.m_animationLength > 0.0f) {
                    std::fprintf(out, " %s", m.m_startStopped != 0 ? "stopped" : "playing");
                }
                if (m.m_beatSteps > 0) {
                    std::fprintf(out, " beats %d", m.m_beatSteps);
                }
                if ((m.m_flags & (kModelOnFireLit | kModelLuminaroLit)) != 0) {
                    std::fprintf(out, " lit %s",
                                 (m.m_flags & kModelOnFireLit) != 0 ? "on-fire" : "luminaro");
                }
                PrintAnimations(out, m);
            }
            break;
        }
        case kStreamInstance: {
            tInstanceRecord i;
            if (DecodeInstance(bytes, i, &error)) {
                std::fprintf(out, ": model %s at (%g, %g, %g) box ", IdText(i.m_modelId).c_str(),
                             i.m_matrix.m[3][0], i.m_matrix.m[3][1], i.m_matrix.m[3][2]);
                PrintBox(out, i.m_box);
                std::fprintf(out, " flags 0x%08x visibility %g collision %s", i.m_flags,
                             i.m_visibility, IdText(i.m_collisionId).c_str());
            }
            break;
        }
        case kStreamLight: {
            tLightRecord l;
            if (DecodeLight(bytes, l, &error)) {
                std::fprintf(out, ": type %d range %g colour (%g, %g, %g) flags 0x%x", l.m_type,
                             l.m_range, l.m_colour[0], l.m_colour[1], l.m_colour[2], l.m_flags);
            }
            break;
        }
        case kStreamHalo: {
            tHaloRecord l;
            if (DecodeHalo(bytes, l, &error)) {
                std::fprintf(out, ": brightness %g box ", l.m_brightness);
                PrintBox(out, l.m_box);
            }
            break;
        }
        case kStreamPainterImage:
            PrintPainterImage(out, record.data, h.size, ResourceHull(h.id));
            return;
        case kStreamGroupControl:
            if (bytes.has(0, 16)) {
                std::fprintf(
                    out, ": pattern %d instances %u halos %u", static_cast<int8_t>(record.data[1]),
                    (record.data[2] << 8) | record.data[3], (record.data[4] << 8) | record.data[5]);
            }
            break;
        default:
            break;
    }
    if (!error.empty()) {
        std::fprintf(out, ": refused: %s", error.c_str());
    }
    std::fprintf(out, "\n");
}

int Dump(const std::string& archive, std::FILE* out, std::FILE* err) {
    LoadedWorld world;
    if (!LoadWorld(archive, world, err)) {
        return 1;
    }
    const tStreamHullDatabase& db = world.database;
    std::fprintf(out, "world %s\n", world.base.c_str());
    std::fprintf(out, "hulls %u (first %u, %zu in this file), locations %zu\n", db.totalHullCount,
                 db.firstHull, db.hulls.size(), db.locations.size());
    for (size_t i = 0; i < db.hulls.size(); ++i) {
        const tStreamHullRecord& hull = db.hulls[i];
        std::fprintf(out, "hull %zu: %s kind %u records %u run %u spatial %u box ",
                     db.firstHull + i, HullFlags(hull.flags).c_str(), hull.kind, hull.recordCount,
                     hull.runOffset, hull.spatialWord);
        PrintBox(out, hull.box);
        std::fprintf(out, " tables");
        for (uint32_t t = 0; t < kStreamTypeCount; ++t) {
            if (hull.typeCounts[t] != 0) {
                std::fprintf(out, " %s=%u", StreamTypeName(t), hull.typeCounts[t]);
            }
        }
        std::fprintf(out, "\n");
    }
    for (const tStreamLocationRecord& location : db.locations) {
        std::fprintf(out, "location \"%s\" at (%g, %g, %g) facing (%g, %g, %g)\n", location.name,
                     location.position[0], location.position[1], location.position[2],
                     location.direction[0], location.direction[1], location.direction[2]);
    }
    cHashMap map;
    map.resolveHashMap(world.ghm.data(), world.ghm.size());
    if (world.hasStrings) {
        map.resolveStringMap(world.gsm.data(), world.gsm.size());
    }
    NameIndex names;
    for (uint32_t type : {uint32_t{kMapInstanceNames}, uint32_t{kMapLightNames}}) {
        for (uint32_t i = 0; i < map.count(type); ++i) {
            if (const char* name = map.nameAt(type, i)) {
                names[{type, map.entries(type)[i].id}] = name;
            }
        }
    }
    int status = 0;
    for (size_t i = 0; i < db.hulls.size(); ++i) {
        const tStreamHullRecord& hull = db.hulls[i];
        std::vector<tChunkInfo> chunks;
        std::string error;
        if (!ListHullChunks(world.gsb.data(), world.gsb.size(), hull.runOffset, chunks, &error)) {
            std::fprintf(out, "hull %zu run: %s\n", db.firstHull + i, error.c_str());
            status = 1;
            continue;
        }
        std::fprintf(out, "hull %zu run: %zu chunks\n", db.firstHull + i, chunks.size());
        for (const tChunkInfo& chunk : chunks) {
            if (chunk.header.isEnd()) {
                continue;
            }
            std::fprintf(
                out, "  chunk at %u: %.4s size %u %s first-record %u variants%s%s\n", chunk.offset,
                reinterpret_cast<const char*>(chunk.header.id), chunk.header.size,
                (chunk.header.flags & kChunkStored) ? "stored" : "packed",
                chunk.header.firstRecordOffset(), (chunk.header.flags & kChunkVariantA) ? " A" : "",
                (chunk.header.flags & kChunkVariantB) ? " B" : "");
        }
        const bool ok = WalkHullRun(
            world.gsb.data(), world.gsb.size(), hull.runOffset, hull.recordCount, true,
            [&](const tStreamRecord& record) { PrintRecord(out, record, names); }, &error);
        if (!ok) {
            std::fprintf(out, "  run refused: %s\n", error.c_str());
            status = 1;
        }
        std::fprintf(out, "  end %.4s at %u\n",
                     reinterpret_cast<const char*>(chunks.back().header.id), chunks.back().offset);
    }
    for (uint32_t type : {uint32_t{kMapInstanceNames}, uint32_t{kMapLightNames}}) {
        std::fprintf(out, "names of type %u: %u\n", type, map.count(type));
        for (uint32_t i = 0; i < map.count(type); ++i) {
            const char* name = map.nameAt(type, i);
            std::fprintf(out, "  %016" PRIx64 " %-7s %s\n", map.entries(type)[i].hash,
                         IdText(map.entries(type)[i].id).c_str(), name ? name : "-");
        }
    }
    return status;
}

// The loose cells of a hash: key and level for every cell, by a walk down
// from each octant's root.
struct CellBox {
    float lo[2];
    float hi[2];
    int32_t level;
    const nash::Cell* cell;
};

void CollectCells(const nash::Cell* cell, const nash::CellKey& key, std::vector<CellBox>& out) {
    CellBox box;
    box.cell = cell;
    nash::LooseBounds(key.x, key.level, box.lo[0], box.hi[0]);
    nash::LooseBounds(key.y, key.level, box.lo[1], box.hi[1]);
    box.level = key.level;
    out.push_back(box);
    for (int index = 0; index < 8; ++index) {
        if (const nash::Cell* child = cell->m_children[index]) {
            const nash::CellKey childKey{2 * key.x + (index >> 2), 2 * key.y + ((index >> 1) & 1),
                                         2 * key.z + (index & 1), key.level - 1};
            CollectCells(child, childKey, out);
        }
    }
}

class Canvas {
public:
    Canvas(int size, float lo[2], float hi[2]) : m_size(size) {
        m_picture.width = size;
        m_picture.height = size;
        m_picture.rgb.assign(static_cast<size_t>(size) * size * 3, 24);
        m_lo[0] = lo[0];
        m_lo[1] = lo[1];
        m_scale = static_cast<float>(size - 1) / std::max(hi[0] - lo[0], hi[1] - lo[1]);
    }
    int px(float x) const { return static_cast<int>(std::lround((x - m_lo[0]) * m_scale)); }
    // Rows run top down, so y grows upward in the picture.
    int py(float y) const {
        return m_size - 1 - static_cast<int>(std::lround((y - m_lo[1]) * m_scale));
    }
    void dot(int x, int y, const uint8_t* rgb) {
        if (x < 0 || y < 0 || x >= m_size || y >= m_size) {
            return;
        }
        uint8_t* p = &m_picture.rgb[(static_cast<size_t>(y) * m_size + x) * 3];
        p[0] = rgb[0];
        p[1] = rgb[1];
        p[2] = rgb[2];
    }
    void rect(float x0, float y0, float x1, float y1, const uint8_t* rgb, bool fill) {
        const int left = px(x0);
        const int right = px(x1);
        const int top = py(y1);
        const int bottom = py(y0);
        for (int y = top; y <= bottom; ++y) {
            for (int x = left; x <= right; ++x) {
                if (fill || x == left || x == right || y == top || y == bottom) {
                    dot(x, y, rgb);
                }
            }
        }
    }
    const host::video::Picture& picture() const { return m_picture; }

private:
    int m_size;
    float m_lo[2];
    float m_scale;
    host::video::Picture m_picture;
};

// What the plan shows besides the world: an overlap query's records and the
// cells its walk visited, and the instances in focus of a box at a point.
struct PlanOptions {
    bool query = false;
    tBoundBox queryBox;
    bool focus = false;
    t4Vector focusPoint = t4Vector(0.0f, 0.0f, 0.0f, 1.0f);
};

// Comma-separated floats, exactly count of them.
bool ParseFloats(const std::string& text, int count, float* values) {
    const char* p = text.c_str();
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        values[i] = std::strtof(p, &end);
        if (end == p || !std::isfinite(values[i])) {
            return false;
        }
        p = end;
        if (i + 1 < count) {
            if (*p != ',') {
                return false;
            }
            ++p;
        }
    }
    return *p == '\0';
}

// A painter layer slot, 0-255 (the high byte of a region code).
bool ParseLayerSlot(const std::string& text, int& slot) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || value < 0 || value > 255) {
        return false;
    }
    slot = static_cast<int>(value);
    return true;
}

// An hour of game updates is more than any picture needs.
constexpr long kMaxShotUpdates = 216000;

bool ParseUpdates(const std::string& text, int& updates) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || value < 0 || value > kMaxShotUpdates) {
        return false;
    }
    updates = static_cast<int>(value);
    return true;
}

bool ParsePlanOptions(const std::vector<std::string>& arguments, PlanOptions& options,
                      std::FILE* err) {
    for (size_t i = 3; i < arguments.size(); ++i) {
        float v[6];
        if (arguments[i] == "--query" && i + 1 < arguments.size() &&
            ParseFloats(arguments[i + 1], 6, v)) {
            options.query = true;
            options.queryBox.min = t4Vector(v[0], v[1], v[2], 1.0f);
            options.queryBox.max = t4Vector(v[3], v[4], v[5], 1.0f);
            ++i;
        } else if (arguments[i] == "--focus" && i + 1 < arguments.size() &&
                   ParseFloats(arguments[i + 1], 3, v)) {
            options.focus = true;
            options.focusPoint = t4Vector(v[0], v[1], v[2], 1.0f);
            ++i;
        } else {
            std::fprintf(err, "world: plan takes --query X0,Y0,Z0,X1,Y1,Z1 and --focus X,Y,Z\n");
            return false;
        }
    }
    return true;
}

// Notes every cell an overlap walk hands to its callbacks.
struct VisitedCells {
    std::vector<const nash::Cell*>* visited;
    void operator()(const nash::Cell& cell) const { visited->push_back(&cell); }
};

int Plan(const std::string& archive, const std::string& png, const PlanOptions& options,
         std::FILE* out, std::FILE* err) {
    LoadedWorld world;
    if (!LoadWorld(archive, world, err)) {
        return 1;
    }
    std::vector<std::unique_ptr<tInstanceRecord>> instances;
    std::vector<tLightRecord> lights;
    for (const tStreamHullRecord& hull : world.database.hulls) {
        std::string error;
        const bool ok = WalkHullRun(
            world.gsb.data(), world.gsb.size(), hull.runOffset, hull.recordCount, true,
            [&](const tStreamRecord& record) {
                const tRecordBytes bytes{record.data, record.header.size};
                if (record.header.type == kStreamInstance) {
                    auto instance = std::make_unique<tInstanceRecord>();
                    if (DecodeInstance(bytes, *instance, nullptr)) {
                        instances.push_back(std::move(instance));
                    }
                } else if (record.header.type == kStreamLight) {
                    tLightRecord light;
                    if (DecodeLight(bytes, light, nullptr)) {
                        lights.push_back(light);
                    }
                }
            },
            &error);
        if (!ok) {
            std::fprintf(err, "world: a hull run is refused: %s\n", error.c_str());
            return 1;
        }
    }
    nash::HostCellPool pool(2048);
    cVKNash hash(pool);
    for (auto& instance : instances) {
        hash.insert(nash::kNashInstance, &instance->m_node, instance->m_box);
    }
    std::vector<const tInstanceRecord*> found;
    std::vector<const nash::Cell*> visited;
    if (options.query) {
        cOverlapList list(&hash);
        list.geteverything(options.queryBox);
        found.assign(list.m_instances, list.m_instances + list.m_numInstances);
        const VisitedCells note{&visited};
        hash.query(note, note, options.queryBox);
    }
    std::vector<const tInstanceRecord*> focused;
    if (options.focus) {
        tObjectServices& services = ObjectServices();
        const tObjectServices saved = services;
        services.m_nash = &hash;
        {
            cFocusMan focus;
            cFocusBox box;
            box.setPosition(options.focusPoint);
            cFocusMan::addbox(&box);
            cFocusMan::update();
            focused.assign(cFocusMan::m_focusInstances,
                           cFocusMan::m_focusInstances + cFocusMan::m_numFocusInstances);
            cFocusMan::reset();
            cFocusMan::removebox(&box);
        }
        services = saved;
    }
    std::vector<CellBox> cells;
    for (int octant = 0; octant < 8; ++octant) {
        if (const nash::Cell* root = hash.octant(octant).m_root) {
            CollectCells(root, hash.octant(octant).m_key, cells);
        }
    }
    float lo[2] = {0.0f, 0.0f};
    float hi[2] = {0.0f, 0.0f};
    bool any = false;
    auto grow = [&](float x0, float y0, float x1, float y1) {
        lo[0] = any ? std::min(lo[0], x0) : x0;
        lo[1] = any ? std::min(lo[1], y0) : y0;
        hi[0] = any ? std::max(hi[0], x1) : x1;
        hi[1] = any ? std::max(hi[1], y1) : y1;
        any = true;
    };
    for (const auto& instance : instances) {
        grow(instance->m_box.min.x, instance->m_box.min.y, instance->m_box.max.x,
             instance->m_box.max.y);
    }
    for (const CellBox& cell : cells) {
        grow(cell.lo[0], cell.lo[1], cell.hi[0], cell.hi[1]);
    }
    if (!any) {
        lo[0] = lo[1] = -1.0f;
        hi[0] = hi[1] = 1.0f;
    }
    Canvas canvas(512, lo, hi);
    static const uint8_t kLevelColours[4][3] = {
        {60, 120, 220}, {60, 200, 120}, {220, 160, 40}, {200, 60, 200}};
    static const uint8_t kShown[3] = {170, 170, 170};
    static const uint8_t kEdge[3] = {240, 240, 240};
    static const uint8_t kHidden[3] = {230, 40, 40};
    static const uint8_t kLight[3] = {250, 230, 60};
    for (const auto& instance : instances) {
        const tBoundBox& b = instance->m_box;
        if (instance->m_visibility > 0.0f) {
            canvas.rect(b.min.x, b.min.y, b.max.x, b.max.y, kShown, true);
            canvas.rect(b.min.x, b.min.y, b.max.x, b.max.y, kEdge, false);
        } else {
            canvas.rect(b.min.x, b.min.y, b.max.x, b.max.y, kHidden, false);
        }
    }
    static const uint8_t kFocused[3] = {40, 200, 90};
    static const uint8_t kFound[3] = {40, 220, 240};
    static const uint8_t kVisited[3] = {255, 255, 255};
    for (const tInstanceRecord* instance : focused) {
        const tBoundBox& b = instance->m_box;
        canvas.rect(b.min.x, b.min.y, b.max.x, b.max.y, kFocused, true);
    }
    for (const tInstanceRecord* instance : found) {
        const tBoundBox& b = instance->m_box;
        canvas.rect(b.min.x, b.min.y, b.max.x, b.max.y, kFound, true);
    }
    for (const CellBox& cell : cells) {
        const int shade = std::clamp(cell.level - nash::kMinLevel, 0, 3);
        const bool walked = std::find(visited.begin(), visited.end(), cell.cell) != visited.end();
        canvas.rect(cell.lo[0], cell.lo[1], cell.hi[0], cell.hi[1],
                    walked ? kVisited : kLevelColours[shade], false);
    }
    if (options.query) {
        const tBoundBox& q = options.queryBox;
        canvas.rect(q.min.x, q.min.y, q.max.x, q.max.y, kFound, false);
    }
    for (const tLightRecord& light : lights) {
        const float x = (light.m_box.min.x + light.m_box.max.x) * 0.5f;
        const float y = (light.m_box.min.y + light.m_box.max.y) * 0.5f;
        for (int d = -4; d <= 4; ++d) {
            canvas.dot(canvas.px(x) + d, canvas.py(y), kLight);
            canvas.dot(canvas.px(x), canvas.py(y) + d, kLight);
        }
    }
    const size_t cellCount = cells.size();
    pool.purge();
    hash.forgetCells();
    if (!host::video::WritePng(canvas.picture(), png)) {
        std::fprintf(err, "world: cannot write %s\n", png.c_str());
        return 1;
    }
    std::fprintf(out, "world: %zu instances, %zu cells into %s\n", instances.size(), cellCount,
                 png.c_str());
    return 0;
}

int Build(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    if (arguments.size() < 3) {
        return Usage(err);
    }
    BuildOptions options;
    for (size_t i = 3; i < arguments.size(); ++i) {
        if (arguments[i] == "--stored") {
            options.stored = true;
        } else if (arguments[i] == "--chunk" && i + 1 < arguments.size()) {
            char* end = nullptr;
            const unsigned long value = std::strtoul(arguments[++i].c_str(), &end, 10);
            if (*end != '\0' || value < 16 || value > kMaxChunkRecordBytes) {
                std::fprintf(err, "world: --chunk takes 16 to %u bytes\n", kMaxChunkRecordBytes);
                return 2;
            }
            options.chunkBytes = static_cast<uint32_t>(value);
        } else {
            return Usage(err);
        }
    }
    std::vector<uint8_t> source;
    if (!bigtool::ReadHostFile(arguments[1], source)) {
        std::fprintf(err, "world: cannot read %s\n", arguments[1].c_str());
        return 1;
    }
    WorldSource world;
    std::string error;
    WorldFiles files;
    std::vector<uint8_t> archive;
    if (!ParseWorldSource(std::string(source.begin(), source.end()), world, &error) ||
        !BuildWorldFiles(world, options, files, &error) ||
        !BuildWorldArchive(WorldNameOf(arguments[1]), files, archive, &error)) {
        std::fprintf(err, "world: %s: %s\n", arguments[1].c_str(), error.c_str());
        return 1;
    }
    if (!bigtool::WriteHostFile(arguments[2], archive)) {
        std::fprintf(err, "world: cannot write %s\n", arguments[2].c_str());
        return 1;
    }
    std::fprintf(out, "world: %s written (%zu bytes)\n", arguments[2].c_str(), archive.size());
    return 0;
}

}  // namespace

int RunWorldCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    if (arguments.empty()) {
        return Usage(err);
    }
    if (arguments[0] == "build") {
        return Build(arguments, out, err);
    }
    if (arguments[0] == "dump" && arguments.size() == 2) {
        return Dump(arguments[1], out, err);
    }
    if (arguments[0] == "shot" && arguments.size() >= 3) {
        ShotOptions options;
        for (size_t i = 3; i < arguments.size(); ++i) {
            const bool hasValue = i + 1 < arguments.size();
            if (arguments[i] == "--eye" && hasValue &&
                ParseFloats(arguments[i + 1], 3, options.eye)) {
                ++i;
            } else if (arguments[i] == "--at" && hasValue &&
                       ParseFloats(arguments[i + 1], 3, options.at)) {
                ++i;
            } else if (arguments[i] == "--painter-layer" && hasValue &&
                       ParseLayerSlot(arguments[i + 1], options.painterLayer)) {
                ++i;
            } else if (arguments[i] == "--updates" && hasValue &&
                       ParseUpdates(arguments[i + 1], options.updates)) {
                ++i;
            } else {
                std::fprintf(err,
                             "world: shot takes --eye X,Y,Z, --at X,Y,Z, --painter-layer "
                             "0-255 and --updates 0-%ld\n",
                             kMaxShotUpdates);
                return 2;
            }
        }
        LoadedWorld world;
        if (!LoadWorld(arguments[1], world, err)) {
            return 1;
        }
        return Shot(world, arguments[2], options, out, err);
    }
    if (arguments[0] == "plan" && arguments.size() >= 3) {
        PlanOptions options;
        if (!ParsePlanOptions(arguments, options, err)) {
            return 2;
        }
        return Plan(arguments[1], arguments[2], options, out, err);
    }
    return Usage(err);
}

bool WriteWorldFromSource(const std::vector<uint8_t>& source, const std::string& name,
                          std::vector<uint8_t>& out, std::string* error) {
    WorldSource world;
    WorldFiles files;
    std::string reason;
    if (!ParseWorldSource(std::string(source.begin(), source.end()), world, &reason) ||
        !BuildWorldFiles(world, BuildOptions{}, files, &reason) ||
        !BuildWorldArchive(WorldNameOf(name), files, out, &reason)) {
        if (error != nullptr) {
            *error = name + ": " + reason;
        }
        return false;
    }
    return true;
}

}  // namespace worldgen
