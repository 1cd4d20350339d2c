#include "parts_source.h"

#include <map>
#include <utility>

#include "core/hash/HashName.h"
#include "source_lines.h"

namespace mkdisc {

namespace {

class cPartsReader {
public:
    explicit cPartsReader(cacdbwriter::tCacdb& db) : mDb(db) {}

    bool Line(const SourceLine& line, std::string* error) {
        const std::string& kind = line.words[0];
        if (kind == "zone") {
            return Zone(line, error);
        }
        if (kind == "fit") {
            return Fit(line, error);
        }
        if (kind == "texdef") {
            return TexDef(line, error);
        }
        if (kind == "clothdefs") {
            long long count = 0;
            if (line.words.size() != 2 || !ParseSourceNumber(line.words[1], 0, 0xFFFF, count)) {
                return Fail(error, line.where + "clothdefs takes one count, 0 to 65535");
            }
            mDb.clothDefs = static_cast<uint32_t>(count);
            return true;
        }
        if (kind == "part") {
            return Part(line, error);
        }
        if (kind == "geometry") {
            return Geometry(line, error);
        }
        return Fail(error, line.where + "unknown record \"" + kind + "\"");
    }

    // Zones and texture definitions may be named before they are declared:
    // every such name is looked up once the whole file is read, and stored
    // by index, since the records still move while their vectors grow.
    bool Finish(std::string* error) {
        for (const Reference& reference : mReferences) {
            const auto found = mZones.find(reference.zone);
            if (found == mZones.end()) {
                return Fail(error, reference.where + "no zone \"" + reference.zone + "\"");
            }
            const auto index = static_cast<int32_t>(found->second);
            switch (reference.kind) {
                case Reference::kChild:
                    mDb.zones[reference.owner].children.push_back(found->second);
                    break;
                case Reference::kFitNeed:
                    mDb.zones[reference.owner].fits[reference.item].requiredZones[reference.slot] =
                        index;
                    break;
                case Reference::kPartZone:
                    mDb.parts[reference.owner].zones[reference.slot] = index;
                    break;
            }
        }
        for (const auto& [name, texDef] : mPendingTexDefs) {
            const auto found = mTexDefs.find(name.second);
            if (found == mTexDefs.end()) {
                return Fail(error, name.first + "no texdef \"" + name.second + "\"");
            }
            mDb.parts[texDef].texDef = static_cast<int32_t>(found->second);
        }
        return true;
    }

private:
    struct Reference {
        enum Kind { kChild, kFitNeed, kPartZone } kind;
        std::string zone;
        std::string where;
        size_t owner = 0;  // zone or part index
        size_t item = 0;   // fit index inside the zone
        int slot = 0;      // required-zone or zone slot
    };

    // Files the name the line declares under the record's index; false when
    // the line names nothing or the name is taken.
    static bool Declare(std::map<std::string, size_t>& names, size_t index, const SourceLine& line,
                        std::string* error) {
        const std::string& kind = line.words[0];
        if (line.words.size() < 2) {
            return Fail(error, line.where + kind + " needs a name");
        }
        if (!names.emplace(line.words[1], index).second) {
            return Fail(error, line.where + kind + " \"" + line.words[1] + "\" declared twice");
        }
        return true;
    }

    bool Zone(const SourceLine& line, std::string* error) {
        const auto& words = line.words;
        if (!Declare(mZones, mDb.zones.size(), line, error)) {
            return false;
        }
        cacdbwriter::tCacdbZone zone;
        zone.name = words[1];
        zone.hash = GetHashValue32(zone.name.c_str());
        for (size_t i = 2; i < words.size(); ++i) {
            if (words[i] == "hides") {
                zone.hidesChildren = true;
            } else if (words[i] == "child" && i + 1 < words.size()) {
                mReferences.push_back(
                    {Reference::kChild, words[++i], line.where, mDb.zones.size(), 0, 0});
            } else {
                return Fail(error, line.where + "unknown zone setting \"" + words[i] + "\"");
            }
        }
        mDb.zones.push_back(zone);
        return true;
    }

    bool Fit(const SourceLine& line, std::string* error) {
        const auto& words = line.words;
        long long value = 0;
        if (words.size() < 3 || !ParseSourceNumber(words[2], 0, 0xFFFFFFFFll, value) ||
            (words.size() > 3 && (words[3] != "needs" || words.size() < 5 || words.size() > 6))) {
            return Fail(error, line.where + "fit ZONE VALUE [needs ZONE [ZONE]]");
        }
        const auto found = mZones.find(words[1]);
        if (found == mZones.end()) {
            return Fail(error, line.where + "no zone \"" + words[1] + "\" declared above");
        }
        auto& fits = mDb.zones[found->second].fits;
        for (size_t i = 4; i < words.size(); ++i) {
            mReferences.push_back({Reference::kFitNeed, words[i], line.where, found->second,
                                   fits.size(), static_cast<int>(i - 4)});
        }
        cacdbwriter::tCacdbFit fit;
        fit.value = static_cast<uint32_t>(value);
        fits.push_back(fit);
        return true;
    }

    bool TexDef(const SourceLine& line, std::string* error) {
        const auto& words = line.words;
        cacdbwriter::tCacdbTexDef texDef;
        bool numbers = words.size() == 5;
        for (int p = 0; numbers && p < 3; ++p) {
            long long percent = 0;
            numbers = ParseSourceNumber(words[2 + p], -0x80000000ll, 0x7FFFFFFF, percent);
            texDef.percentages[p] = static_cast<int32_t>(percent);
        }
        if (!numbers) {
            return Fail(error, line.where + "texdef NAME PERCENT PERCENT PERCENT");
        }
        if (!Declare(mTexDefs, mDb.texDefs.size(), line, error)) {
            return false;
        }
        texDef.hash = GetHashValue32(words[1].c_str());
        mDb.texDefs.push_back(texDef);
        return true;
    }

    bool Part(const SourceLine& line, std::string* error) {
        const auto& words = line.words;
        if (!Declare(mParts, mDb.parts.size(), line, error)) {
            return false;
        }
        cacdbwriter::tCacdbPart part;
        part.name = words[1];
        part.hash = GetHashValue32(part.name.c_str());
        int zones = 0;
        for (size_t i = 2; i < words.size(); i += 2) {
            if (i + 1 >= words.size()) {
                return Fail(error, line.where + "\"" + words[i] + "\" needs a value");
            }
            const std::string& setting = words[i];
            const std::string& value = words[i + 1];
            long long number = 0;
            if (setting == "zone") {
                if (zones == 4) {
                    return Fail(error, line.where + "a part occupies four zones at most");
                }
                mReferences.push_back(
                    {Reference::kPartZone, value, line.where, mDb.parts.size(), 0, zones++});
            } else if (setting == "tag") {
                part.tagHashes.push_back(GetHashValue32(value.c_str()));
            } else if (setting == "texdef") {
                mPendingTexDefs.emplace_back(std::make_pair(line.where, value), mDb.parts.size());
            } else if (setting == "expression" &&
                       ParseSourceNumber(value, 0, 0xFFFFFFFFll, number)) {
                part.facialExpression = static_cast<uint32_t>(number);
            } else if (setting == "scale" && ParseSourceNumber(value, 0, 255, number)) {
                part.scale = static_cast<uint8_t>(number);
            } else {
                return Fail(error,
                            line.where + "unknown part setting \"" + setting + " " + value + "\"");
            }
        }
        part.hasGeometry = zones > 0;
        mDb.parts.push_back(part);
        return true;
    }

    bool Geometry(const SourceLine& line, std::string* error) {
        const auto& words = line.words;
        if (mDb.parts.empty() || !mDb.parts.back().hasGeometry) {
            return Fail(error, line.where + "geometry belongs to a part with a zone, above it");
        }
        if (words.size() < 2 || words.size() % 2 != 0) {
            return Fail(error, line.where + "geometry FILE and settings with a value each");
        }
        cacdbwriter::tCacdbGeometryEntry entry;
        entry.file = words[1];
        for (size_t i = 2; i < words.size(); i += 2) {
            const std::string& setting = words[i];
            const std::string& value = words[i + 1];
            long long number = 0;
            if (setting == "fit" && ParseSourceNumber(value, -1, 0x7FFFFFFF, number)) {
                entry.requiredFit = static_cast<int32_t>(number);
            } else if (setting == "cloth" && ParseSourceNumber(value, -1, 0x7FFFFFFF, number)) {
                if (number >= static_cast<long long>(mDb.clothDefs)) {
                    return Fail(error, line.where + "cloth " + value + " is not declared above");
                }
                entry.clothDef = static_cast<int32_t>(number);
            } else if (setting == "slots" && ParseSourceNumber(value, 0, 255, number)) {
                entry.slotBits = static_cast<int8_t>(static_cast<uint8_t>(number));
            } else if (setting != "gender" || !Gender(value, entry.gender)) {
                return Fail(error, line.where + "unknown geometry setting \"" + setting + " " +
                                       value + "\"");
            }
        }
        mDb.parts.back().entries.push_back(entry);
        return true;
    }

    static bool Gender(const std::string& word, int8_t& gender) {
        static const std::pair<const char*, int8_t> kGenders[] = {
            {"male", 0}, {"female", 1}, {"either", 2}};
        for (const auto& [name, value] : kGenders) {
            if (word == name) {
                gender = value;
                return true;
            }
        }
        return false;
    }

    cacdbwriter::tCacdb& mDb;
    std::map<std::string, size_t> mZones;
    std::map<std::string, size_t> mParts;
    std::map<std::string, size_t> mTexDefs;
    std::vector<Reference> mReferences;
    std::vector<std::pair<std::pair<std::string, std::string>, size_t>> mPendingTexDefs;
};

}  // namespace

bool ParsePartsSource(const std::string& text, const std::string& name, cacdbwriter::tCacdb& db,
                      std::string* error) {
    db = cacdbwriter::tCacdb{};
    cPartsReader reader(db);
    return ForEachSourceLine(
               text, name,
               [&reader](const SourceLine& line, std::string* why) {
                   return reader.Line(line, why);
               },
               error) &&
           reader.Finish(error);
}

}  // namespace mkdisc
