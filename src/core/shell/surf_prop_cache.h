#pragma once

// The surface-property cache: a table of 19 surface records that the in-game
// module builds when a stage loads. Nothing in the game consults it any more;
// it is kept because the stage load still builds it.

#include <array>
#include <cstddef>
#include <cstdint>

struct tSurfProp {
    float value0 = 0.0f;
    float value1 = 1.0f;
    int32_t value2 = 0;
    float value3 = 45.0f;
    int32_t value4 = 0;
    float value5 = 0.0f;
    int32_t value6 = 0;
    int32_t value7 = 0;
    float value8 = 0.0f;
    float value9 = 0.0f;
    float value10 = 0.0f;
    float value11 = 0.0f;
    int32_t value12 = 1;
    float value13 = 1.1f;
    float value14 = 1.1f;
    int32_t value15 = 0;
};

class cSurfPropCache {
public:
    static constexpr int kRecordCount = 19;

    // Fills every record.
    void init();
    void purge() {}

    const tSurfProp& GetRecord(int index) const {
        return mRecords[static_cast<std::size_t>(index)];
    }

private:
    std::array<tSurfProp, kRecordCount> mRecords{};
};
