#include "ui/frontend/cVexCustomControlIntegration.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "characters/population/CharModelMan.h"
#include "gamedata/characters/CharAssembly.h"
#include "ui/frontend/VexColorPickerCustomControl.h"
#include "ui/frontend/cVex3DCharacterCustomControl.h"
#include "ui/frontend/cVexCustomControl.h"
#include "ui/frontend/fe_character_controls.h"
#include "ui/host/host_memory.h"

namespace {

template <class T, class... Arguments>
T* NewControl(bool overlay, Arguments... arguments) {
    T* control = new (vexhost::HeapFlag(overlay)) T(arguments...);
    if (control == nullptr) {
        vexhost::OutOfMemory("custom control", sizeof(T));
    }
    return control;
}

}  // namespace

bool cVexCustomControl::MatchesId(const char* query, int32_t id) {
    cVKString key;
    cVKString value;
    const char* next = query;
    while (next != nullptr && *next != '\0') {
        next = cVexCustomControlIntegration::urlDecode(next, key, value);
        if (next == nullptr) {
            break;
        }
        if (std::strcmp(key.c_str(), "_BEID") == 0 && std::atoi(value.c_str()) == id) {
            return true;
        }
    }
    return false;
}

cVexCustomControlIntegration::cVexCustomControlIntegration(bool overlay) : mOverlay(overlay) {
    Add(NewControl<cVex3DCharacterCustomControl>(overlay, 0, overlay));
    Add(NewControl<VexColorPickerCustomControl>(overlay, 0));
    Add(NewControl<VexColorPickerCustomControl>(overlay, 1));
    mNativesLink = NewControl<cFECharacterControls>(overlay, std::ref(*this));
    SetFECharacterControls(mNativesLink);
    // The front end's model slots stream once a frame through the character
    // assembly's update, which the front-end module runs; in game the
    // population runs the same step itself.
    if (!overlay) {
        CACSetModelUpdate(&Population::cCharModelMan::update);
    }
}

cVexCustomControlIntegration::~cVexCustomControlIntegration() {
    if (!mOverlay) {
        CACSetModelUpdate(nullptr);
    }
    if (&FECharacterControls() == mNativesLink) {
        SetFECharacterControls(nullptr);
    }
    delete mNativesLink;
    for (int32_t i = 0; i < mCount; ++i) {
        delete mControls[i];
    }
    delete[] mControls;
}

void cVexCustomControlIntegration::Add(cVexCustomControl* control) {
    if (mCount == mCapacity) {
        const int32_t capacity = mCapacity + kGrowthStep;
        auto** grown = vexhost::NewArray<cVexCustomControl*>(uint32_t(capacity), mOverlay);
        for (int32_t i = 0; i < mCount; ++i) {
            grown[i] = mControls[i];
        }
        delete[] mControls;
        mControls = grown;
        mCapacity = capacity;
    }
    mControls[mCount++] = control;
}

cVexCustomControl* cVexCustomControlIntegration::FindCustomControl(const char* type,
                                                                   const char* instance,
                                                                   const char* query) const {
    if (type == nullptr) {
        return nullptr;
    }
    for (int32_t i = 0; i < mCount; ++i) {
        cVexCustomControl* control = mControls[i];
        if (std::strcmp(control->GetTypeName(), type) == 0 &&
            control->MatchControl(type, instance, query)) {
            return control;
        }
    }
    return nullptr;
}

cVex3DCharacterCustomControl* cVexCustomControlIntegration::get3DControl() const {
    return static_cast<cVex3DCharacterCustomControl*>(
        FindCustomControl(cVex3DCharacterCustomControl::kTypeName, "", "_Loc=1&_BEID=0"));
}

VexColorPickerCustomControl* cVexCustomControlIntegration::getColorPickerControl(int index) const {
    char query[48];
    std::snprintf(query, sizeof(query), "_Loc=1&_BEID=%d", index);
    return static_cast<VexColorPickerCustomControl*>(
        FindCustomControl(VexColorPickerCustomControl::kTypeName, "", query));
}

void cVexCustomControlIntegration::Update(unsigned int milliseconds) {
    for (int32_t i = 0; i < mCount; ++i) {
        mControls[i]->Update(milliseconds);
    }
}

const char* cVexCustomControlIntegration::urlDecode(const char* query, cVKString& key,
                                                    cVKString& value) {
    key = "";
    value = "";
    if (query == nullptr) {
        return nullptr;
    }
    const char* end = query;
    const char* equals = nullptr;
    while (*end != '\0' && *end != '&') {
        if (*end == '=') {
            equals = end;
        }
        ++end;
    }
    if (equals == nullptr) {
        return nullptr;
    }
    const int keyLength = static_cast<int>(equals - query);
    const int valueLength = static_cast<int>(end - equals - 1);
    char* keyBuffer = key.getBuffer(keyLength);
    std::memcpy(keyBuffer, query, size_t(keyLength));
    key.releaseBuffer(keyLength);
    char* valueBuffer = value.getBuffer(valueLength);
    std::memcpy(valueBuffer, equals + 1, size_t(valueLength));
    value.releaseBuffer(valueLength);
    return *end == '&' ? end + 1 : end;
}
