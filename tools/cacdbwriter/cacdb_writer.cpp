#include "cacdb_writer.h"

namespace cacdbwriter {

void PutBigU32(std::vector<uint8_t>& image, size_t at, uint32_t value) {
    image[at] = static_cast<uint8_t>(value >> 24);
    image[at + 1] = static_cast<uint8_t>(value >> 16);
    image[at + 2] = static_cast<uint8_t>(value >> 8);
    image[at + 3] = static_cast<uint8_t>(value);
}

namespace {

class cPool {
public:
    uint32_t Add(const std::string& text) {
        const auto at = static_cast<uint32_t>(mBytes.size());
        mBytes.insert(mBytes.end(), text.begin(), text.end());
        mBytes.push_back(0);
        return at;
    }
    const std::vector<uint8_t>& Bytes() const { return mBytes; }

private:
    std::vector<uint8_t> mBytes;
};

}  // namespace

std::vector<uint8_t> WriteCacdb(const tCacdb& db, tCacdbLayout* layoutOut) {
    size_t children = 0;
    size_t fits = 0;
    for (const tCacdbZone& zone : db.zones) {
        children += zone.children.size();
        fits += zone.fits.size();
    }
    size_t sets = 0;
    size_t entries = 0;
    size_t tags = 0;
    for (const tCacdbPart& part : db.parts) {
        sets += part.hasGeometry ? 1 : 0;
        entries += part.hasGeometry ? part.entries.size() : 0;
        tags += part.tagHashes.size();
    }
    tCacdbLayout layout{};
    uint32_t at = 84;
    auto place = [&at](uint32_t& field, size_t bytes) {
        field = at;
        at += static_cast<uint32_t>(bytes);
    };
    place(layout.zoneTable, 40 * db.zones.size());
    place(layout.childList, 4 * children);
    place(layout.fitTable, 16 * fits);
    place(layout.clothTable, 32 * size_t{db.clothDefs});
    place(layout.setTable, 32 * sets);
    place(layout.entryTable, 16 * entries);
    place(layout.texTable, 28 * db.texDefs.size());
    place(layout.partTable, 36 * db.parts.size());
    place(layout.tagTable, 8 * tags);
    layout.pool = at;

    std::vector<uint8_t> image(at, 0);
    cPool pool;
    PutBigU32(image, 8, static_cast<uint32_t>(db.zones.size()));
    PutBigU32(image, 12, layout.zoneTable);
    PutBigU32(image, 16, layout.childList);
    PutBigU32(image, 20, layout.fitTable);
    PutBigU32(image, 28, layout.clothTable);
    PutBigU32(image, 36, layout.setTable);
    PutBigU32(image, 40, layout.entryTable);
    PutBigU32(image, 44, static_cast<uint32_t>(db.texDefs.size()));
    PutBigU32(image, 48, layout.texTable);
    PutBigU32(image, 60, static_cast<uint32_t>(db.parts.size()));
    PutBigU32(image, 64, layout.partTable);
    PutBigU32(image, 72, layout.tagTable);
    PutBigU32(image, 80, layout.pool);

    uint32_t child = 0;
    uint32_t fit = 0;
    for (size_t z = 0; z < db.zones.size(); ++z) {
        const tCacdbZone& zone = db.zones[z];
        const size_t record = layout.zoneTable + 40 * z;
        PutBigU32(image, record, zone.hash);
        PutBigU32(image, record + 4, pool.Add(zone.name));
        PutBigU32(image, record + 12, static_cast<uint32_t>(zone.children.size()));
        PutBigU32(image, record + 16, child);
        PutBigU32(image, record + 20, static_cast<uint32_t>(zone.fits.size()));
        PutBigU32(image, record + 24, fit);
        PutBigU32(image, record + 36, zone.hidesChildren ? 1 : 0);
        for (uint32_t c : zone.children) {
            PutBigU32(image, layout.childList + 4 * size_t{child++}, c);
        }
        for (const tCacdbFit& f : zone.fits) {
            const size_t fitAt = layout.fitTable + 16 * size_t{fit++};
            PutBigU32(image, fitAt, f.value);
            PutBigU32(image, fitAt + 8, static_cast<uint32_t>(f.requiredZones[0]));
            PutBigU32(image, fitAt + 12, static_cast<uint32_t>(f.requiredZones[1]));
        }
    }
    for (uint32_t c = 0; c < db.clothDefs; ++c) {
        for (size_t b = 0; b < 32; ++b) {
            image[layout.clothTable + 32 * size_t{c} + b] = static_cast<uint8_t>(c);
        }
    }
    for (size_t t = 0; t < db.texDefs.size(); ++t) {
        const size_t record = layout.texTable + 28 * t;
        PutBigU32(image, record, db.texDefs[t].hash);
        for (int p = 0; p < 3; ++p) {
            PutBigU32(image, record + 16 + 4 * static_cast<size_t>(p),
                      static_cast<uint32_t>(db.texDefs[t].percentages[p]));
        }
    }
    uint32_t set = 0;
    uint32_t entry = 0;
    uint32_t tag = 0;
    for (size_t p = 0; p < db.parts.size(); ++p) {
        const tCacdbPart& part = db.parts[p];
        const size_t record = layout.partTable + 36 * p;
        PutBigU32(image, record, part.hash);
        PutBigU32(image, record + 4, pool.Add(part.name));
        PutBigU32(image, record + 8, static_cast<uint32_t>(part.tagHashes.size()));
        PutBigU32(image, record + 12, tag);
        PutBigU32(image, record + 20, static_cast<uint32_t>(part.texDef));
        PutBigU32(image, record + 28, part.facialExpression);
        image[record + 32] = part.scale;
        for (uint32_t hash : part.tagHashes) {
            PutBigU32(image, layout.tagTable + 8 * size_t{tag++}, hash);
        }
        if (!part.hasGeometry) {
            PutBigU32(image, record + 16, 0xFFFFFFFFu);
            continue;
        }
        PutBigU32(image, record + 16, set);
        const size_t setAt = layout.setTable + 32 * size_t{set++};
        PutBigU32(image, setAt + 8, static_cast<uint32_t>(part.entries.size()));
        PutBigU32(image, setAt + 12, entry);
        for (int z = 0; z < 4; ++z) {
            PutBigU32(image, setAt + 16 + 4 * static_cast<size_t>(z),
                      static_cast<uint32_t>(part.zones[z]));
        }
        for (const tCacdbGeometryEntry& e : part.entries) {
            const size_t entryAt = layout.entryTable + 16 * size_t{entry++};
            PutBigU32(image, entryAt, static_cast<uint32_t>(e.requiredFit));
            PutBigU32(image, entryAt + 4, pool.Add(e.file));
            PutBigU32(image, entryAt + 8, static_cast<uint32_t>(e.clothDef));
            image[entryAt + 12] = static_cast<uint8_t>(e.slotBits);
            image[entryAt + 13] = static_cast<uint8_t>(e.gender);
        }
    }
    image.insert(image.end(), pool.Bytes().begin(), pool.Bytes().end());
    if (layoutOut != nullptr) {
        *layoutOut = layout;
    }
    return image;
}

}  // namespace cacdbwriter
