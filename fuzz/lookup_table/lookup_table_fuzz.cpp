// Feeds arbitrary bytes to the ".tbl" reader as the lookup-table loader runs
// it: the count, then that many values (counts the input cannot be meant to
// fill are bounded here: a larger table only costs time clearing values no
// input of the fuzzer's lengths can give, in a block beyond the sanitizer's
// pooled sizes), then lookups across and outside 0..1, which must stay
// inside the values.
#include <cmath>
#include <cstdint>
#include <vector>

#include "audio/game/cLookupTable.h"
#include "core/string/TextParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    // An exact-size heap copy without a terminator, so a read past the
    // length is caught.
    std::vector<char> text(data, data + size);
    cTextParser parser;
    parser.Init(text.empty() ? nullptr : text.data(), static_cast<int>(text.size()));
    int32_t count = 0;
    if (!ReadLookupTableCount(parser, &count) || count < 0 || count > (1 << 15)) {
        return 0;
    }
    std::vector<float> values(static_cast<size_t>(count));
    ReadLookupTableValues(parser, values.data(), count);
    const float probes[] = {-1.0f, 0.0f, 1e-7f, 0.25f, 0.5f, 0.99999994f, 1.0f, 2.0f, NAN};
    for (float x : probes) {
        const float value = LookupTableValue(values.data(), count, x);
        (void)value;
    }
    for (int32_t i = 0; i <= 64; ++i) {
        (void)LookupTableValue(values.data(), count, static_cast<float>(i) / 64.0f);
    }
    return 0;
}
