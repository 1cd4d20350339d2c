#include "registry_source.h"

#include <set>
#include <utility>

#include "source_lines.h"

namespace mkdisc {

bool ParseRegistrySource(const std::string& text, const std::string& name, RegistrySchema& schema,
                         std::string* error) {
    schema = RegistrySchema{};
    bool haveSystem = false;
    std::set<std::pair<std::string, std::string>> seen;  // (kind, name)
    const bool read = ForEachSourceLine(
        text, name,
        [&](const SourceLine& line, std::string* why) {
            const auto& words = line.words;
            const std::string& kind = words[0];
            long long number = 0;
            if (kind == "system") {
                if (haveSystem) {
                    return Fail(why, line.where + "the system id is given twice");
                }
                if (words.size() != 2 || !ParseSourceNumber(words[1], -0x8000, 0xFFFF, number)) {
                    return Fail(why, line.where + "system takes one 16-bit id");
                }
                schema.systemId = static_cast<int16_t>(static_cast<uint16_t>(number));
                haveSystem = true;
                return true;
            }
            std::vector<csiwriter::tCsiEntry>* table = kind == "function"   ? &schema.functions
                                                       : kind == "class"    ? &schema.classes
                                                       : kind == "variable" ? &schema.variables
                                                                            : nullptr;
            if (table == nullptr) {
                return Fail(why, line.where + "unknown record \"" + kind + "\"");
            }
            if (!haveSystem) {
                return Fail(why, line.where + "the system id comes before the entries");
            }
            const size_t most = table == &schema.variables ? 4 : 3;
            if (words.size() < 3 || words.size() > most) {
                return Fail(why, line.where + kind + " NAME CODE" + (most == 4 ? " [VALUE]" : ""));
            }
            csiwriter::tCsiEntry entry;
            entry.name = words[1];
            if (!ParseSourceNumber(words[2], -0x8000, 0xFFFF, number)) {
                return Fail(why, line.where + "the code \"" + words[2] + "\" is not 16 bits");
            }
            entry.entryId = static_cast<int16_t>(static_cast<uint16_t>(number));
            if (words.size() == 4) {
                if (!ParseSourceNumber(words[3], -0x80000000ll, 0xFFFFFFFFll, number)) {
                    return Fail(why, line.where + "the value \"" + words[3] + "\" is not 32 bits");
                }
                entry.value = static_cast<int32_t>(static_cast<uint32_t>(number));
            }
            if (table->size() == 0xFFFF) {
                return Fail(why, line.where + "a schema holds 65535 entries of a kind at most");
            }
            if (!seen.emplace(kind, entry.name).second) {
                return Fail(why, line.where + kind + " \"" + entry.name + "\" given twice");
            }
            table->push_back(entry);
            return true;
        },
        error);
    if (read && !haveSystem) {
        return Fail(error, name + ": no system id");
    }
    return read;
}

}  // namespace mkdisc
