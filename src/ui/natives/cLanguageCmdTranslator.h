#pragma once

// "FELanguage": the game language, localised texts, a small formatter for
// up to three strings and the start-up language screen's timer.

#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/natives/cVexBaseCmdTranslator.h"

class cLanguageCmdTranslator final : public cVexBaseCmdTranslator {
public:
    // More than this many system-timer ticks end the language screen.
    static constexpr int32_t kTimeoutTicks = 1000;
    // Longest "SimplePrintF" result in bytes.
    static constexpr size_t kMaxFormatted = 1024;

    cLanguageCmdTranslator();
    void Initialize() override;

    static VexValue* sMethod_GetLanguage(VexValue*, int);
    static VexValue* sMethod_getBELanguageIndexes(VexValue*, int);
    static VexValue* sMethod_GetLocaleText(VexValue*, int);
    static VexValue* sMethod_SimplePrintF(VexValue*, int);
    static VexValue* sMethod_QueryLanguageTimeout(VexValue*, int);
    static VexValue* sMethod_QueryLanguageResetTimeout(VexValue*, int);

    // Fills the "%s" of `format` in order with s1, s2, s3 (a fourth and
    // later "%s" with nothing), turns "%%" into "%" and copies any other
    // "%" sequence as written; the result is cut at kMaxFormatted bytes.
    // A script's format can never read or write past its arguments.
    static std::string SimplePrintF(const char* format, const char* s1, const char* s2,
                                    const char* s3);

    // The current system-timer tick count (the timer may be replaced by
    // tests).
    static inline int32_t (*sTickSource)() = nullptr;
    static inline int32_t sState = 0;
    static inline int32_t sTimerStart = 0;
};
