#include "ui/natives/cLanguageCmdTranslator.h"

#include <cstring>

#include "core/system/system_timer.h"
#include "gamedata/backend/OptionsBE.h"
#include "ui/frontend/Localization.h"
#include "ui/frontend/Singleton.h"
#include "ui/natives/ui_host_links.h"
#include "ui/vex/VexObject.h"
#include "ui/vex/VexValueFactory.h"

namespace {

int32_t CurrentTick() {
    return cLanguageCmdTranslator::sTickSource != nullptr ? cLanguageCmdTranslator::sTickSource()
                                                          : TIMER_gettick();
}

}  // namespace

cLanguageCmdTranslator::cLanguageCmdTranslator() : cVexBaseCmdTranslator("FELanguage") {
    Zetl::Singleton<cLanguageCmdTranslator>::mSingleton = this;
}

void cLanguageCmdTranslator::Initialize() {
    RegisterNative("GetLanguage", &sMethod_GetLanguage);
    RegisterNative("getBELanguageIndexes", &sMethod_getBELanguageIndexes);
    RegisterNative("GetLocaleText", &sMethod_GetLocaleText);
    RegisterNative("SimplePrintF", &sMethod_SimplePrintF);
    RegisterNative("QueryLanguageTimeout", &sMethod_QueryLanguageTimeout);
    RegisterNative("QueryLanguageResetTimeout", &sMethod_QueryLanguageResetTimeout);
}

VexValue* cLanguageCmdTranslator::sMethod_GetLanguage(VexValue*, int) {
    VexValue* result = VexExtObject::CreateNewVexObject(1);
    AddReturnParam(result, "language", static_cast<int32_t>(cOptionsBE::getLanguage()));
    return result;
}

VexValue* cLanguageCmdTranslator::sMethod_getBELanguageIndexes(VexValue*, int) {
    VexValue* result = VexExtObject::CreateNewVexObject(6);
    AddReturnParam(result, "english", int32_t{0});
    AddReturnParam(result, "dutch", int32_t{5});
    AddReturnParam(result, "french", int32_t{1});
    AddReturnParam(result, "italian", int32_t{4});
    AddReturnParam(result, "spanish", int32_t{3});
    AddReturnParam(result, "german", int32_t{2});
    return result;
}

VexValue* cLanguageCmdTranslator::sMethod_GetLocaleText(VexValue*, int) {
    const cVKString text = GetVexString(0);
    VexValue* result = VexExtObject::CreateNewVexObject(1);
    const char16_t* localized = nullptr;
    const cLocalization* localization = Zetl::Singleton<cLocalization>::mSingleton;
    if (!text.isEmpty() && text.c_str()[0] == '~' && localization != nullptr) {
        localized = localization->GetStringByName(text.c_str(), true);
    }
    if (localized != nullptr) {
        AddReturnParam(result, "localetext", localized);
    } else {
        AddReturnParam(result, "localetext", text.c_str());
    }
    return result;
}

std::string cLanguageCmdTranslator::SimplePrintF(const char* format, const char* s1, const char* s2,
                                                 const char* s3) {
    std::string out;
    if (format == nullptr) {
        return out;
    }
    const char* slots[3] = {s1 != nullptr ? s1 : "", s2 != nullptr ? s2 : "",
                            s3 != nullptr ? s3 : ""};
    int used = 0;
    auto append = [&out](const char* text, size_t length) {
        const size_t room = kMaxFormatted - out.size();
        out.append(text, length < room ? length : room);
    };
    for (const char* at = format; *at != '\0' && out.size() < kMaxFormatted; ++at) {
        if (at[0] == '%' && at[1] == 's') {
            if (used < 3) {
                append(slots[used], std::strlen(slots[used]));
            }
            ++used;
            ++at;
        } else if (at[0] == '%' && at[1] == '%') {
            append("%", 1);
            ++at;
        } else {
            append(at, 1);
        }
    }
    return out;
}

VexValue* cLanguageCmdTranslator::sMethod_SimplePrintF(VexValue*, int) {
    const cVKString format = GetVexString(0);
    const int32_t count = GetVexInt(GetVexValue(1), nullptr);
    cVKString slots[3];
    if (count >= 1 && count <= 3) {
        for (int32_t i = 0; i < count; ++i) {
            slots[i] = GetVexString(2 + i);
        }
    }
    const std::string text =
        SimplePrintF(format.c_str(), slots[0].c_str(), slots[1].c_str(), slots[2].c_str());
    return VexValueFactory::CreateString(text.c_str());
}

VexValue* cLanguageCmdTranslator::sMethod_QueryLanguageTimeout(VexValue*, int) {
    if (sState == 0) {
        sState = 1;
        sTimerStart = CurrentTick();
        UiHostLinks().FEPreloadAtStart();
        return VexValueFactory::CreateBoolean(false);
    }
    // Wrapping difference of two tick counts, read as signed.
    const int32_t elapsed = static_cast<int32_t>(static_cast<uint32_t>(CurrentTick()) -
                                                 static_cast<uint32_t>(sTimerStart));
    return VexValueFactory::CreateBoolean(elapsed > kTimeoutTicks);
}

VexValue* cLanguageCmdTranslator::sMethod_QueryLanguageResetTimeout(VexValue*, int) {
    sState = 0;
    return GetUndefinedValue();
}
