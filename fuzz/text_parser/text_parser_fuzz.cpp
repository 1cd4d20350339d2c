// Feeds arbitrary bytes to the text tokenizer with every kind of read a
// loader makes, chosen by the input's first byte: no read may go past the
// buffer's length, no token past its 256 bytes, and every loop must end.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/string/TextParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) {
        return 0;
    }
    const uint8_t plan = data[0];
    // An exact-size heap copy without a terminator, so that any read past
    // the length is caught.
    std::vector<char> text(data + 1, data + size);
    cTextParser parser;
    parser.Init(text.empty() ? nullptr : text.data(), static_cast<int>(text.size()));
    // Every read moves forward or raises the end flag, so this many rounds
    // always reach the end.
    for (size_t round = 0; round <= 2 * text.size() + 2 && !parser.mEndOfText; ++round) {
        const char* token = nullptr;
        switch ((plan >> (2 * (round % 4))) & 3) {
            case 0:
                token = parser.GetToken();
                break;
            case 1:
                token = parser.GetTokenStripQuotes();
                break;
            case 2:
                (void)parser.GetInteger();
                (void)parser.GetFloat();
                parser.SkipToken(",");
                break;
            default:
                parser.SkipLine();
                break;
        }
        if (token != nullptr && std::strlen(token) >= cTextParser::kTokenBufferSize) {
            __builtin_trap();
        }
        if (parser.mPosition < 0 || parser.mPosition > parser.mLength) {
            __builtin_trap();
        }
    }
    if (!parser.mEndOfText) {
        // A text whose reads never reach the end would hang a loader.
        parser.SkipLine();
        for (size_t round = 0; round <= text.size() && !parser.mEndOfText; ++round) {
            parser.SkipLine();
        }
        if (!parser.mEndOfText) {
            __builtin_trap();
        }
    }
    return 0;
}
