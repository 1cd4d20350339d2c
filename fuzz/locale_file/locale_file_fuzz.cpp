// Feeds arbitrary bytes to the locale-file reader: an accepted file must
// answer every lookup by hash and id from inside its own bytes.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "core/string/UString.h"
#include "ui/frontend/LocaleFile.h"

namespace {

void CheckInside(const char16_t* text, const uint8_t* image, size_t size) {
    if (text == nullptr) {
        return;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    if (bytes < image || bytes >= image + size) {
        __builtin_trap();
    }
    (void)USTR_length(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    // An exact-size heap copy, so any read past the file is caught.
    auto* image = new uint8_t[size > 0 ? size : 1];
    std::memcpy(image, data, size);
    CLocaleFile file;
    if (!file.AdoptImage(image, static_cast<uint32_t>(size), true)) {
        return 0;
    }
    const int32_t count = file.GetStringCount();
    if (const CLocaleFile::tKeyString* rows = file.GetKeyStrings()) {
        for (int32_t row = 0; row < count; ++row) {
            CheckInside(rows[row].text, image, size);
            CheckInside(file.GetStringByHash(rows[row].hash), image, size);
            CheckInside(file.GetStringByHash(rows[row].hash + 1), image, size);
        }
    }
    for (uint32_t hash : {0u, 26499u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        CheckInside(file.GetStringByHash(hash), image, size);
    }
    for (int32_t id = -1; id <= (count < 4096 ? count : 4096) + 1; ++id) {
        CheckInside(file.GetStringById(static_cast<unsigned int>(id)), image, size);
    }
    return 0;
}
