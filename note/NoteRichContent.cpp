/*
 * Reads each rich text box the note's children list, with its rectangle, its wrap, fixed and
 * masked flags and its content file name. Later, Load fills a glyph document with one box's
 * content, laid out as the live box wraps it. Children of other kinds are skipped, and a box whose
 * own record cannot be read keeps its defaults.
 */
#include "note/NoteRichContent.h"

#include "note/LRichEditNI.h"
#include "note/NotePicture.h"
#include "richtext/GlyphDocument.h"
#include "richtext/LGlyphEditRow.h"
#include "richtext/LRichEdit.h"
#include "store/NoteRecord.h"
#include "base/xml/FileBytes.h"

#include <algorithm>
#include <cstdint>

namespace {

// A rectangle from a record as the box is made from it: at least one pixel each way, and no side
// longer than a picture may be (a damaged record must not make a huge surface).
RECT BoxRect(const NoteRect& r) {
    // The left and top edges are clamped to ±kMaxNotePictureSide, so the right edge stays within
    // twice the limit and fits an int; left 5, right 3 gives the one-pixel box 5..6.
    const int64_t width = std::clamp<int64_t>(static_cast<int64_t>(r.right) - r.left, 1, kMaxNotePictureSide);
    const int64_t height =
        std::clamp<int64_t>(static_cast<int64_t>(r.bottom) - r.top, 1, kMaxNotePictureSide);
    const int left = std::clamp(r.left, -kMaxNotePictureSide, kMaxNotePictureSide);
    const int top = std::clamp(r.top, -kMaxNotePictureSide, kMaxNotePictureSide);
    return RECT{left, top, left + static_cast<int>(width), top + static_cast<int>(height)};
}

} // namespace

NoteRichContent::NoteRichContent(std::wstring note_folder, const std::wstring& name)
    : NoteRichContent(note_folder, NoteRecord::ForNote(note_folder, name).LoadChildren()) {}

NoteRichContent::NoteRichContent(std::wstring note_folder, const std::vector<ChildItemRef>& children)
    : folder_(std::move(note_folder)) {
    for (const ChildItemRef& ref : children) {
        if (ref.identify != NoteKey::kRichEdit)
            continue;
        StoredRichBox box;
        box.id = ref.id;
        // The wrap default comes from the current rich text options and is used when the box's
        // record has no AutoChangeLine.
        box.wrap = RichOptions().auto_change_line != 0;
        box.rect = RECT{0, 0, LRichEditNI::kNewBoxWidth, LRichEditNI::kNewBoxHeight};
        NoteRecordReader stored(NoteRecord::ForChild(folder_, ref.id, NoteKey::kRichEdit));
        if (stored.ok()) {
            NoteRect r;
            if (stored.ReadRect(r))
                box.rect = BoxRect(r);
            int value = 0;
            if (stored.ReadInt(NoteKey::kAutoChangeLine, value))
                box.wrap = value != 0;
            if (stored.ReadInt(NoteKey::kIsFixed, value))
                box.fixed = value != 0;
            if (stored.ReadInt(NoteKey::kEncryptShow, value))
                box.masked = value != 0;
            std::wstring content;
            // A content name with path parts is ignored, which leaves the box without content.
            if (stored.ReadText(NoteKey::kRtfText, content) && IsPlainFileName(content))
                box.content = std::move(content);
        }
        boxes_.push_back(std::move(box));
    }
}

bool NoteRichContent::Load(const StoredRichBox& box, GlyphDocument& doc) const {
    // The plain-name check is repeated here, so a StoredRichBox built elsewhere still names only a
    // file inside folder_.
    if (box.content.empty() || !IsPlainFileName(box.content))
        return false;
    const std::wstring path = folder_ + box.content;
    if (!FileExists(path))
        return false;
    // Any nonzero result is a failed load; DeleteAll leaves doc empty, as promised.
    if (doc.Load(path) != 0) {
        doc.DeleteAll();
        return false;
    }
    // Masking comes before the reflow, so the rows are laid out with the masked glyphs.
    if (box.masked)
        MaskCharacters(doc);
    // The rule the box wraps by, in the note's client coordinates.
    WrapRule rule;
    rule.wrap = box.wrap;
    // The origin is the box's left edge plus the padding and the indent: a box at x 20, with a
    // padding of 4 and an indent of 2, starts at 26.
    rule.origin = LRichEdit::kLeftPadding + doc.TextIndent() + box.rect.left;
    // As the live box wraps: inside its own visible width, right padding kept.
    rule.limit = box.fixed ? box.rect.right : box.rect.right - LRichEdit::kRightPadding;
    doc.Reflow(rule);
    return true;
}

void MaskCharacters(GlyphDocument& doc) {
    for (int r = 0; r < doc.RowCount(); ++r) {
        for (LGlyph* g : doc.Row(r)->Children()) {
            if (g->IsChar())
                g->SetMasked(true);
        }
    }
}
