#pragma once

// Builds an item database from texts held by the test: one text per item
// file, in the database's file order; a file left unset is missing.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "gamedata/itemdb/ItemDB.h"

namespace itemdbtest {

enum eItemFile : int {
    kTextures,
    kStages,
    kSongs,
    kSequences,
    kSequenceMotions,
    kDisplacementMoves,
    kGroovyMoves,
    kSvmMoves,
};

struct ItemFiles {
    std::array<std::optional<std::string>, ItemDB::kNumItemFiles> texts;

    ItemFiles& Set(eItemFile file, std::string text) {
        texts[file] = std::move(text);
        return *this;
    }

    std::unique_ptr<ItemDB> Load() const {
        ItemDB::tItemFileText files[ItemDB::kNumItemFiles];
        for (int i = 0; i < ItemDB::kNumItemFiles; ++i) {
            files[i] = texts[i] ? ItemDB::tItemFileText{texts[i]->data(),
                                                        static_cast<int>(texts[i]->size())}
                                : ItemDB::tItemFileText{nullptr, 0};
        }
        return std::make_unique<ItemDB>(files);
    }
};

// "<TAG>value</TAG>"
inline std::string Field(const std::string& tag, const std::string& value) {
    return "<" + tag + ">" + value + "</" + tag + ">";
}

inline std::string Field(const std::string& tag, int value) {
    return Field(tag, std::to_string(value));
}

// A record element around the given fields.
inline std::string Record(const std::string& tag, const std::string& fields) {
    return "<" + tag + ">" + fields + "</" + tag + ">\n";
}

}  // namespace itemdbtest
