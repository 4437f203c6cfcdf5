/*
 * Walks the glyphs once, keeping the pen offset within the current row and where that row began.
 * Each new row start is offered to stop, so the caller can end the walk early.
 */
#include "richtext/LineBreaker.h"

#include "richtext/LGlyph.h"
#include "richtext/LGlyphEditRow.h"

std::vector<size_t> BreakLines(const std::vector<LGlyph*>& glyphs, const WrapRule& rule,
                               const std::function<bool(size_t)>& stop) {
    std::vector<size_t> starts;
    if (glyphs.empty())
        return starts;
    starts.push_back(0);
    int pen = 0;
    size_t row_start = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const LGlyph* g = glyphs[i];
        // Checked before glyph i is measured, so the glyph after a paragraph end opens a row with
        // the pen at zero.
        if (i > 0 && glyphs[i - 1]->IsParagraphEnd()) {
            starts.push_back(i);
            if (stop && stop(i))
                return starts;
            row_start = i;
            pen = 0;
        }
        auto advance_at = [&](int at) {
            const int tab_stop = ScaleToDpi(LGlyphEditRow::kTabStop, g->Dpi());
            // A tab advances to the next multiple of the DPI-scaled tab stop: with a stop of 40
            // and pen 50, it advances 30.
            return g->IsTab() ? tab_stop - at % tab_stop : static_cast<int>(g->Box().Width);
        };
        int after = pen + advance_at(pen) + rule.glyph_spacing;
        // A paragraph end stays with the text it ends: it has no width to wrap.
        if (rule.wrap && i > row_start && !g->IsParagraphEnd()) {
            const int excess = static_cast<int>(g->InkBox().Width - g->Box().Width);
            if (!(rule.origin + after + (excess > 0 ? excess : 0) < rule.limit)) {
                starts.push_back(i);
                if (stop && stop(i))
                    return starts;
                row_start = i;
                pen = 0;
                // The wrapped glyph is measured again from zero, since a tab's width depends on
                // where it starts.
                after = advance_at(0) + rule.glyph_spacing;
            }
        }
        pen = after;
    }
    return starts;
}
