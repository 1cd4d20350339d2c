// Feeds arbitrary bytes to the language-table reader: a table it accepts
// must serve every language and string number from inside its own bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/locale/Locale.h"
#include "core/string/UString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) {
        return 0;
    }
    // An exact-size heap copy, so any read past the table is caught.
    std::vector<uint8_t> table(data, data + size);
    if (LOCALE_create(table.data(), static_cast<uint32_t>(size), 1) == nullptr) {
        return 0;
    }
    const int32_t languages = LOCALE_getstate(table.data(), 1);
    const bool indexed = LOCALE_getstate(table.data(), 3) != 0;
    for (int32_t language = 0; language < languages && language < 16; ++language) {
        LOCALE_setstate(table.data(), 0, language);
        const int32_t strings = LOCALE_getstate(table.data(), 2);
        const int32_t last = indexed ? 1024 : (strings < 4096 ? strings : 4096);
        for (int32_t number = -1; number <= last + 2; ++number) {
            // Past the range, ids whose low 16 bits are large.
            const int32_t asked = number <= last ? number : 0xFFFF + (number - last - 1) * 0x10000;
            if (const char16_t* text = LOCALE_getstrA(table.data(), asked)) {
                const auto* bytes = reinterpret_cast<const uint8_t*>(text);
                if (bytes < table.data() || bytes >= table.data() + size) {
                    __builtin_trap();
                }
                (void)USTR_length(text);
            }
        }
    }
    return 0;
}
