#include "gameflow/loadscreen/ui_font_standin.h"

#include "render/cFont.h"
#include "rvl/hostreport.h"

namespace {

constexpr const char* kUIFontFile = "data/fonts/_VandelText.gfn";

}  // namespace

cFont* LoadUIFont() {
    auto* font = new cFont(kUIFontFile, 0);
    if (font->m_NumGlyphs <= 0) {
        HOSTReportProblem("%s did not load; the load screen goes without text", kUIFontFile);
        delete font;
        return nullptr;
    }
    return font;
}
