#include "core/xml/StrICmp.h"

namespace {

int FoldedByte(char c) {
    const int value = static_cast<unsigned char>(c);
    return (value >= 'A' && value <= 'Z') ? value - 'A' + 'a' : value;
}

}  // namespace

int stricmp(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int left = FoldedByte(*a);
        const int right = FoldedByte(*b);
        if (left != right || left == 0) {
            return left - right;
        }
    }
}
