#include "core/hash/HashName.h"

#include <md5.h>

#include <cstring>

uint32_t GetHashValue32(const char* name) {
    uint32_t hash = 0;
    if (name == nullptr) {
        return hash;
    }
    for (const char* cursor = name; *cursor != '\0'; ++cursor) {
        // The console's bytes are signed here on purpose: names with bytes
        // above 0x7F subtract rather than add, and stored ids rely on it.
        const int32_t byte = static_cast<signed char>(*cursor);
        hash = (hash << 4) + static_cast<uint32_t>(byte);
        const uint32_t top = hash & 0xF0000000u;
        if (top != 0) {
            hash = (hash ^ top) ^ (top >> 23);
        }
    }
    return hash;
}

uint64_t GetHashValue64(const char* name) {
    MD5_CTX context;
    MD5Init(&context);
    if (name != nullptr) {
        MD5Update(&context, reinterpret_cast<const uint8_t*>(name), std::strlen(name));
    }
    uint8_t digest[MD5_DIGEST_LENGTH];
    MD5Final(digest, &context);
    uint64_t value = 0;
    for (int index = 7; index >= 0; --index) {
        value = (value << 8) | digest[index];
    }
    return value;
}

uint32_t tHashName32::getHashValue(const char* name) {
    mHashValue = GetHashValue32(name);
    return mHashValue;
}

uint64_t tHashName64::getHashValue(const char* name) {
    mHashValue = GetHashValue64(name);
    return mHashValue;
}
