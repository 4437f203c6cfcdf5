/*
 * Produces a picture of a note, as a surface or as PNG bytes, by one of three routes. An open note
 * is taken from its back buffer. Otherwise the stored snapshot file the record names is used.
 * Failing that, a drawing is rebuilt from the record: the paper first, then each rich text box.
 * NotePicture scales its result to the asked size, while NotePicturePng returns a snapshot's bytes
 * as they are; each route reads the note record only once, and any file name taken from it must be
 * a plain name inside the note folder.
 */
#include "note/NotePicture.h"

#include "base/NoteRegistries.h"
#include "note/MerlaItem.h"
#include "note/NoteRichContent.h"
#include "richtext/GlyphDocument.h"
#include "richtext/LRichEdit.h"
#include "store/NoteRecord.h"
#include "base/xml/FileBytes.h"
#include "toolkit/MerlaDraw.h"

#include <gdiplus.h>
#include <objidl.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int kOpaqueAlpha = 255;

// Sides are taken in 64 bits so that right - left cannot overflow, then held to
// 1..kMaxNotePictureSide: a side of 0 or less becomes 1.
int ClampSide(int64_t side) {
    return static_cast<int>(std::clamp<int64_t>(side, 1, kMaxNotePictureSide));
}

// The note's paper at its opacity: the picture stretched, else grey.
void PaintPaper(LSurface& note, const std::wstring& picture_path, int alpha) {
    // Fully transparent paper draws nothing; the surface keeps whatever it was made with.
    if (alpha <= 0)
        return;
    auto picture = picture_path.empty() ? nullptr : LoadPictureCopy(picture_path, kMaxNotePictureSide);
    if (!picture) {
        // The alpha goes into the top byte over the grey's RGB: alpha 128 gives 0x80 followed by
        // the grey's low 24 bits.
        note.Fill((static_cast<uint32_t>(alpha) << 24) | (MerlaItem::kGreyPaper & 0x00FFFFFF));
        return;
    }
    LSurface paper(note.width(), note.height());
    // When the stretch fails, the paper is left out altogether rather than filled grey.
    if (!paper || !DrawPictureStretched(*picture, paper, RECT{0, 0, paper.width(), paper.height()}))
        return;
    // The constant alpha carries the note's opacity, while AC_SRC_ALPHA also applies the picture's
    // own per-pixel alpha.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(alpha), AC_SRC_ALPHA};
    AlphaBlend(note.dc(), 0, 0, note.width(), note.height(), paper.dc(), 0, 0, paper.width(), paper.height(),
               blend);
}

// One box as the rich edit draws itself unscrolled, then laid onto the note at the box's place.
void PaintBox(GlyphDocument& doc, const RECT& rect, LSurface& note) {
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    LSurface out(w, h);
    if (!out)
        return;
    doc.Paint();
    RowsView view;
    // The visible area leaves out the rich edit's left padding and the document's top and bottom
    // margins; a box too narrow to reach past the text indent is not drawn at all.
    view.right = w - LRichEdit::kLeftPadding;
    view.top = GlyphDocument::kTopMargin;
    view.bottom = h - GlyphDocument::kBottomMargin;
    if (view.right <= doc.TextIndent())
        return;
    doc.PaintRowsInto(out, view);
    note.BlendFrom(out, rect.left, rect.top);
}

// PNG bytes of a surface as a 32-bit ARGB picture, encoded in memory.
bool EncodePng(const LSurface& surface, std::string& png) {
    auto pargb = surface.MakeBitmap();
    if (!pargb)
        return false;
    // The surface's bitmap is drawn with SourceCopy onto a 32bppARGB bitmap, so its pixels, alpha
    // included, are copied rather than blended before encoding.
    Gdiplus::Bitmap argb(surface.width(), surface.height(), PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(&argb);
        g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
        if (g.DrawImage(pargb.get(), 0, 0, surface.width(), surface.height()) != Gdiplus::Ok)
            return false;
    }
    // The global overload takes the GDI+ bitmap; the qualifier keeps the call from resolving to
    // this function.
    return ::EncodePng(argb, png);
}

// The stored snapshot's file when the record names one that exists.
std::wstring SnapshotPath(const std::wstring& note_folder, NoteRecordReader& stored) {
    std::wstring pngview;
    // A missing key, an empty name or a name with path parts gives no snapshot, as does a file
    // that is not there.
    if (!stored.ReadText(NoteKey::kPngView, pngview) || pngview.empty() || !IsPlainFileName(pngview))
        return {};
    const std::wstring path = note_folder + pngview;
    return FileExists(path) ? path : std::wstring();
}

LSurface SurfaceOf(Gdiplus::Bitmap& picture) {
    LSurface s(static_cast<int>(picture.GetWidth()), static_cast<int>(picture.GetHeight()));
    if (!s)
        return s;
    auto target = s.MakeBitmap();
    if (!target)
        return LSurface();
    Gdiplus::Graphics g(target.get());
    // SourceCopy keeps the picture's alpha as it was loaded instead of blending it onto the empty
    // surface.
    g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
    g.DrawImage(&picture, 0, 0, s.width(), s.height());
    return s;
}

LSurface Scaled(LSurface picture, int width, int height) {
    // An empty picture, no size asked (0 or less), or the same size: the picture is returned as it
    // is.
    if (!picture || width <= 0 || height <= 0 || (width == picture.width() && height == picture.height()))
        return picture;
    // Asked sides above the limit are clamped, so a request 10000 wide gets kMaxNotePictureSide.
    LSurface out(ClampSide(width), ClampSide(height));
    auto source = picture.MakeBitmap();
    auto target = out.MakeBitmap();
    if (!out || !source || !target)
        return LSurface();
    Gdiplus::Graphics g(target.get());
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    // A half-pixel offset with bicubic interpolation samples pixel centres, so the edges are not
    // shifted by half a pixel.
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    g.DrawImage(source.get(), Gdiplus::Rect(0, 0, out.width(), out.height()), 0, 0, picture.width(),
                picture.height(), Gdiplus::UnitPixel);
    return out;
}

} // namespace

LSurface LiveNotePicture(MerlaItem& note) {
    // A fresh surface of the same size takes the buffer blended in, so the result does not share
    // the note's own buffer.
    const LSurface& back = note.BackBuffer();
    if (!back)
        return LSurface();
    LSurface copy(back.width(), back.height());
    if (copy)
        copy.BlendFrom(back, 0, 0);
    return copy;
}

namespace {

// The drawing from the folder; the record is read once for everything a picture needs.
LSurface RenderFromRecord(const std::wstring& note_folder, NoteRecordReader& stored) {
    NoteRect r;
    // Without a readable record or a rectangle there is nothing to size the picture by, so the
    // result is an empty surface.
    if (!stored.ok() || !stored.ReadRect(r))
        return LSurface();
    const int width = ClampSide(static_cast<int64_t>(r.right) - r.left);
    const int height = ClampSide(static_cast<int64_t>(r.bottom) - r.top);
    LSurface note(width, height);
    if (!note)
        return note;
    int alpha = kOpaqueAlpha;
    // Alpha defaults to opaque; a stored value outside 0..255 is clamped, so -5 gives 0 and the
    // paper is skipped.
    if (stored.ReadInt(NoteKey::kAlpha, alpha))
        alpha = std::clamp(alpha, 0, kOpaqueAlpha);
    std::wstring bkimage;
    // A background name that is missing or not plain is dropped, which paints grey paper.
    if (!stored.ReadText(NoteKey::kBkImage, bkimage) || !IsPlainFileName(bkimage))
        bkimage.clear();
    PaintPaper(note, bkimage.empty() ? std::wstring() : note_folder + bkimage, alpha);

    // Children come from the same reader, so the record is read once for the rectangle, the paper
    // and the boxes.
    const NoteRichContent content(note_folder, stored.LoadChildren());
    for (const StoredRichBox& box : content.Boxes()) {
        // Each box gets a document of its own size; a box whose content does not load is left out,
        // and boxes are drawn in list order, later ones over earlier ones.
        GlyphDocument doc(box.rect.right - box.rect.left, box.rect.bottom - box.rect.top);
        if (content.Load(box, doc))
            PaintBox(doc, box.rect, note);
    }
    return note;
}

} // namespace

LSurface RenderNotePicture(const std::wstring& note_folder, const std::wstring& name) {
    NoteRecordReader stored(NoteRecord::ForNote(note_folder, name));
    return RenderFromRecord(note_folder, stored);
}

LSurface NotePicture(const std::wstring& note_folder, const std::wstring& name, int width, int height) {
    // An open note is always pictured live, not from its folder.
    if (MerlaItem* open = FindOpenNote(name)) {
        return Scaled(LiveNotePicture(*open), width, height);
    }
    NoteRecordReader stored(NoteRecord::ForNote(note_folder, name));
    const std::wstring snapshot = SnapshotPath(note_folder, stored);
    // A snapshot that fails to load or to convert falls through to the drawing from the record.
    if (!snapshot.empty()) {
        if (auto picture = LoadPictureCopy(snapshot, kMaxNotePictureSide)) {
            if (LSurface shot = SurfaceOf(*picture))
                return Scaled(std::move(shot), width, height);
        }
    }
    return Scaled(RenderFromRecord(note_folder, stored), width, height);
}

bool NotePicturePng(const std::wstring& note_folder, const std::wstring& name, std::string& png) {
    png.clear();
    if (MerlaItem* open = FindOpenNote(name)) {
        const LSurface live = LiveNotePicture(*open);
        return live && EncodePng(live, png);
    }
    NoteRecordReader stored(NoteRecord::ForNote(note_folder, name));
    const std::wstring snapshot = SnapshotPath(note_folder, stored);
    // The snapshot is loaded only to check that it is a readable picture; its file bytes are then
    // returned unchanged, neither re-encoded nor scaled.
    if (!snapshot.empty() && LoadPictureCopy(snapshot, kMaxNotePictureSide) && ReadFileBytes(snapshot, png) &&
        !png.empty())
        return true;
    // A failed read may have left bytes in png, so it is cleared before the drawing.
    png.clear();
    const LSurface drawn = RenderFromRecord(note_folder, stored);
    return drawn && EncodePng(drawn, png);
}
