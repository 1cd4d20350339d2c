#pragma once

// The shared steps of the record converters: member access by name, and
// reading or building a fixed array element by element.

#include <cstdint>
#include <cstdio>
#include <vector>

#include "ui/natives/cVexBaseCmdTranslator.h"
#include "ui/vex/VexObject.h"
#include "ui/vex/VexValueFactory.h"

namespace vexconvert {

inline VexValue* Member(VexValue* object, const char* name) {
    return object != nullptr ? cVexBaseCmdTranslator::GetVexValue(object, name) : nullptr;
}

inline VexValue* NewObject(long members) {
    return VexExtObject::CreateNewVexObject(members);
}

inline void Add(VexValue* object, const char* name, VexValue* value) {
    cVexBaseCmdTranslator::AddReturnParam(object, name, value);
}

inline int32_t ClampCount(int32_t count, int32_t capacity) {
    return count < 0 ? 0 : (count > capacity ? capacity : count);
}

// Reads elements "0", "1", ... of a script array with `to`: at most
// `capacity`, at most the array's length (a negative length reads none).
// A missing array leaves the elements and the count as they were.
template <class T, class To>
void ArrayToWith(VexValue* array, T* first, int32_t capacity, int32_t& count, To to) {
    if (array == nullptr) {
        return;
    }
    const int32_t length =
        ClampCount(cVexBaseCmdTranslator::GetVexArraySize(array, nullptr), capacity);
    for (int32_t i = 0; i < length; ++i) {
        char index[12];
        std::snprintf(index, sizeof index, "%d", static_cast<int>(i));
        to(Member(array, index), first[i]);
    }
    count = length;
}

template <class T, class From>
VexValue* ArrayFromWith(const T* first, int32_t count, From from) {
    std::vector<VexValue*> values(static_cast<size_t>(count > 0 ? count : 0));
    for (size_t i = 0; i < values.size(); ++i) {
        values[i] = from(first[i]);
    }
    return VexValueFactory::CreateArray(static_cast<int>(values.size()), values.data());
}

template <class T, class Init>
void ArrayInitWith(T* first, int32_t count, Init init) {
    for (int32_t i = 0; i < count; ++i) {
        init(first[i]);
    }
}

}  // namespace vexconvert
