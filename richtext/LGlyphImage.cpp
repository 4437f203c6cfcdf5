/*
 * Keeps a picture's pixels in a data file of its own and draws them scaled into a device context.
 * FromImage turns a GDI+ picture into raw top-down ARGB rows or Windows metafile bits, and FromRtf
 * decodes RTF hex into such a file. Both register the path in ImageFileRefs with a count of one;
 * Clone adds a reference and the destructor releases one. At paint time LoadBitmap reads the file
 * back, and Draw scales the result into a premultiplied scratch surface that AlphaBlend puts on
 * the target. The box is also kept in 96-DPI units, so SetDpi can rescale it.
 */
#include "richtext/LGlyphImage.h"

#include "base/fs/FileSystem.h"

#include "base/AppPaths.h"
#include "base/UniqueStamp.h"
#include "richtext/ColorRegistry.h"
#include "toolkit/surface/LSurface.h"
#include "richtext/ImageFileRefs.h"
#include "base/xml/FileBytes.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int kDataFileStampSuffix = 91;
constexpr int kEmfStampSuffix = 89;
constexpr int kTwipsPerInch = 1440;
constexpr int kScreenDpi = 96;
constexpr int kBaselineLift = 3; // a picture stands this far below the text baseline
// Larger display sides are taken as this: a picture is rendered into a bitmap of that size.
constexpr int kMaxDisplaySide = 8192;
// A metafile with less than its header (18 bytes), one record and the end record (6 bytes) holds
// no picture: Wine's GDI+ answers such an empty metafile.
constexpr UINT kMinMetafileBytes = 18 + 6 + 6;
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kPlaceableHeader = 22;

// Answers the digit's value, or -1 for any character that is not a hex digit, which
// MakeImageDataFile then skips.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Empty data makes no file and answers an empty path, so the glyph has nothing to count in
// ImageFileRefs. A missing temporary image folder or a failed write also answers empty.
std::wstring WriteDataFile(std::string_view bytes) {
    if (bytes.empty())
        return {};
    const std::wstring folder = TempImageDir();
    if (folder.empty())
        return {};
    const std::wstring path = folder + MakeUniqueStamp(kDataFileStampSuffix);
    if (!WriteFileAtomic(path, bytes))
        return {};
    return path;
}

// The 32-bit ARGB pixels of any picture, rows top down.
bool LockArgb(Gdiplus::Image* image, std::string& out) {
    const UINT w = image->GetWidth(), h = image->GetHeight();
    if (w == 0 || h == 0)
        return false;
    // drawn owns the ARGB copy of a picture that is not a bitmap, such as a metafile, and frees it
    // on return. A bitmap is locked in place and is not owned.
    std::unique_ptr<Gdiplus::Bitmap> drawn;
    Gdiplus::Bitmap* bitmap = nullptr;
    if (image->GetType() == Gdiplus::ImageTypeBitmap) {
        bitmap = static_cast<Gdiplus::Bitmap*>(image);
    } else {
        drawn = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
        Gdiplus::Graphics g(drawn.get());
        g.DrawImage(image, 0, 0, w, h);
        bitmap = drawn.get();
    }
    Gdiplus::Rect rect(0, 0, static_cast<INT>(w), static_cast<INT>(h));
    Gdiplus::BitmapData data;
    // Locking as PixelFormat32bppARGB has GDI+ convert whatever format is stored, so every
    // answered pixel is four bytes.
    if (bitmap->LockBits(&rect, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return false;
    out.resize(static_cast<size_t>(w) * h * 4);
    // Rows are copied one at a time because the locked stride may be wider than w * 4. The answer
    // is packed, so a 3 x 2 picture gives 24 bytes.
    for (UINT y = 0; y < h; ++y) {
        const auto* row = static_cast<const char*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride;
        std::copy(row, row + w * 4, out.data() + static_cast<size_t>(y) * w * 4);
    }
    bitmap->UnlockBits(&data);
    return true;
}

// Records the picture as an EMF+ dual metafile and converts that to Windows metafile bits.
bool MetafileBits(Gdiplus::Image* image, std::string& out) {
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH, temp);
    if (n == 0 || n > MAX_PATH)
        return false;
    const std::wstring path = std::wstring(temp) + MakeUniqueStamp(kEmfStampSuffix) + L".emf";
    HDC screen = GetDC(nullptr);
    {
        // The recording is scoped so that its destructor closes the file before it is opened again
        // for playback below.
        Gdiplus::Metafile recording(path.c_str(), screen, Gdiplus::RectF(), Gdiplus::MetafileFrameUnitGdi,
                                    Gdiplus::EmfTypeEmfPlusDual);
        Gdiplus::Graphics g(&recording);
        g.DrawImage(image, 0, 0, image->GetWidth(), image->GetHeight());
    }
    ReleaseDC(nullptr, screen);
    bool ok = false;
    {
        Gdiplus::Metafile played(path.c_str());
        HENHMETAFILE emf = played.GetHENHMETAFILE();
        if (emf) {
            // The first call, with no buffer, only asks for the size. The second fills out and
            // must answer that same size to count as a success.
            const UINT size = Gdiplus::Metafile::EmfToWmfBits(emf, 0, nullptr, MM_ANISOTROPIC);
            // A smaller result holds no picture and leaves ok false, which makes FromImage fall
            // back to pngblip. The temporary EMF is deleted below in either case.
            if (size >= kMinMetafileBytes) {
                out.resize(size);
                ok = Gdiplus::Metafile::EmfToWmfBits(emf, size, reinterpret_cast<LPBYTE>(out.data()),
                                                     MM_ANISOTROPIC) == size;
            }
            DeleteEnhMetaFile(emf);
        }
    }
    Fs::Delete(path);
    return ok;
}

// Plays Windows metafile bits into a bitmap of the given size. GDI leaves the alpha byte alone, so
// the picture is played on black and on white: what both agree on is opaque.
Gdiplus::Bitmap* RenderMetafile(const std::string& bytes, int width, int height) {
    if (width <= 0 || height <= 0 || bytes.size() < kMinMetafileBytes)
        return nullptr;
    size_t skip = 0;
    uint32_t key = 0;
    // Reads the first four bytes in host order; the size check above guarantees they are there.
    std::copy(bytes.data(), bytes.data() + 4, reinterpret_cast<char*>(&key));
    // Data that starts with kPlaceableKey has a kPlaceableHeader-byte header ahead of the metafile
    // bits, and only the bits after it are passed to SetWinMetaFileBits.
    if (key == kPlaceableKey)
        skip = kPlaceableHeader;
    if (bytes.size() <= skip)
        return nullptr;
    // The extent is in hundredths of a millimetre. At 96 pixels per inch, a width of 96 pixels
    // gives 96 * 2540 / 96 = 2540.
    METAFILEPICT pict = {MM_ANISOTROPIC, width * 2540 / kScreenDpi, height * 2540 / kScreenDpi, nullptr};
    HENHMETAFILE emf = SetWinMetaFileBits(static_cast<UINT>(bytes.size() - skip),
                                          reinterpret_cast<const BYTE*>(bytes.data() + skip), nullptr, &pict);
    if (!emf)
        return nullptr;
    LSurface on_black(width, height), on_white(width, height);
    Gdiplus::Bitmap* result = nullptr;
    if (on_black && on_white) {
        RECT all = {0, 0, width, height};
        PatBlt(on_white.dc(), 0, 0, width, height, WHITENESS);
        PlayEnhMetaFile(on_black.dc(), emf, &all);
        PlayEnhMetaFile(on_white.dc(), emf, &all);
        // Pending GDI drawing must finish before the surfaces' bits are read directly.
        GdiFlush();
        result = new Gdiplus::Bitmap(width, height, PixelFormat32bppPARGB);
        Gdiplus::Rect rect(0, 0, width, height);
        Gdiplus::BitmapData data;
        if (result->LockBits(&rect, Gdiplus::ImageLockModeWrite, PixelFormat32bppPARGB, &data) ==
            Gdiplus::Ok) {
            for (int y = 0; y < height; ++y) {
                auto* out = reinterpret_cast<uint32_t*>(static_cast<char*>(data.Scan0) + y * data.Stride);
                const uint32_t* black = on_black.bits() + static_cast<size_t>(y) * width;
                const uint32_t* white = on_white.bits() + static_cast<size_t>(y) * width;
                for (int x = 0; x < width; ++x) {
                    // Only the blue byte is compared. A covered pixel reads the same on both
                    // backgrounds, so alpha is 255. An untouched one reads 0 and 255, giving alpha
                    // 0. One reading 100 on black and 228 on white gives 255 - 128 = 127.
                    const int b = black[x] & 0xFF, w = white[x] & 0xFF;
                    const uint32_t alpha = static_cast<uint32_t>(255 - std::clamp(w - b, 0, 255));
                    // The colour comes from the black pass, where it is already scaled by its
                    // coverage, as PixelFormat32bppPARGB expects.
                    out[x] = (alpha << 24) | (black[x] & 0xFFFFFF);
                }
            }
            result->UnlockBits(&data);
        }
    }
    DeleteEnhMetaFile(emf);
    return result;
}

// Example: 2880 twips is 2880 * 96 / 1440 = 192 pixels. Negative sizes give 0, and anything past
// kMaxDisplaySide becomes 8192.
int TwipsToPixels(int twips) {
    return std::clamp(RoundHalfUp(static_cast<double>(twips) * kScreenDpi / kTwipsPerInch), 0,
                      kMaxDisplaySide);
}

} // namespace

// Grows the output once by two characters per byte and writes after what was already there; byte
// 0xA7 appends "a7".
void AppendHex(std::string& out, std::string_view bytes) {
    static const char kDigits[] = "0123456789abcdef";
    const size_t at = out.size();
    out.resize(at + bytes.size() * 2);
    char* p = out.data() + at;
    for (unsigned char b : bytes) {
        *p++ = kDigits[b >> 4];
        *p++ = kDigits[b & 15];
    }
}

// Digits pair up across skipped characters, so hex broken by line ends decodes whole: "a4\r\nb0"
// gives two bytes. A last unpaired digit, as in "a4b", is dropped.
std::wstring MakeImageDataFile(std::string_view hex) {
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    int high = -1;
    for (char c : hex) {
        const int v = HexValue(c);
        if (v < 0)
            continue;
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<char>(high * 16 + v));
            high = -1;
        }
    }
    return WriteDataFile(bytes);
}

// A null picture, or one GDI+ failed to load, makes no glyph. Otherwise the caller owns the new
// glyph.
LGlyphImage* LGlyphImage::FromImage(Gdiplus::Image* image, const std::wstring& blip_type) {
    if (!image || image->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    auto* glyph = new LGlyphImage;
    glyph->natural_width_ = static_cast<int>(image->GetWidth());
    glyph->natural_height_ = static_cast<int>(image->GetHeight());
    glyph->pixel_format_ = static_cast<int>(image->GetPixelFormat());
    glyph->blip_type_ = blip_type;
    std::string bytes;
    // When the conversion fails, the type drops to pngblip and any partial bytes are cleared
    // before the ARGB dump.
    if (blip_type == kBlipMetafile && !MetafileBits(image, bytes)) {
        glyph->blip_type_ = kBlipPng;
        bytes.clear();
    }
    // Every type other than wmetafile8 and gifblip is stored as pngblip; both of those hold raw
    // ARGB.
    if (glyph->blip_type_ != kBlipMetafile) {
        if (glyph->blip_type_ != kBlipGif)
            glyph->blip_type_ = kBlipPng;
        // If the pixels cannot be read, bytes stays empty and WriteDataFile makes no file.
        LockArgb(image, bytes);
    }
    glyph->data_path_ = WriteDataFile(bytes);
    glyph->display_width_ = glyph->natural_width_;
    glyph->display_height_ = glyph->natural_height_;
    const auto w = static_cast<float>(glyph->natural_width_), h = static_cast<float>(glyph->natural_height_);
    glyph->SetBox(0, 0, w, h);
    glyph->SetInkBox(0, 0, w, h);
    if (!glyph->data_path_.empty())
        ImageFileRefs::Instance().Set(glyph->data_path_, 1);
    return glyph;
}

LGlyphImage* LGlyphImage::FromRtf(std::string_view hex, const std::wstring& blip_type, int goal_width,
                                  int goal_height, int natural_width, int natural_height, int pixel_format,
                                  uint32_t back_color) {
    auto* glyph = new LGlyphImage;
    glyph->data_path_ = MakeImageDataFile(hex);
    glyph->blip_type_ = blip_type;
    // The display size comes from the goal size alone, so a 1440-twip goal shows 96 pixels
    // whatever the data's natural size.
    glyph->display_width_ = TwipsToPixels(goal_width);
    glyph->display_height_ = TwipsToPixels(goal_height);
    const auto w = static_cast<float>(glyph->display_width_), h = static_cast<float>(glyph->display_height_);
    glyph->SetBox(0, 0, w, h);
    glyph->SetInkBox(0, 0, w, h);
    // Negative natural sizes are stored as 0, which LoadBitmap treats as no picture for ARGB data.
    glyph->natural_width_ = std::max(natural_width, 0);
    glyph->natural_height_ = std::max(natural_height, 0);
    glyph->pixel_format_ = pixel_format;
    glyph->SetBackColor(back_color);
    if (!glyph->data_path_.empty())
        ImageFileRefs::Instance().Set(glyph->data_path_, 1);
    return glyph;
}

LGlyphImage::~LGlyphImage() {
    if (!data_path_.empty())
        ImageFileRefs::Instance().Release(data_path_);
}

void LGlyphImage::SetBox(const Gdiplus::RectF& box) {
    LGlyph::SetBox(box);
    // The box is turned back into 96-DPI units at the current DPI; SetDpi rebuilds the box from
    // these.
    units_width_ = ScaleFromDpi(static_cast<int>(box.Width), dpi_);
    units_height_ = ScaleFromDpi(static_cast<int>(box.Height), dpi_);
    box_height_ = static_cast<int>(box.Height);
    // Example: a 20-pixel box has ascent 17, so the picture sinks 3 pixels below the baseline.
    // Boxes under 3 pixels get ascent 0.
    baseline_offset_ = std::max(box_height_ - kBaselineLift, 0);
}

void LGlyphImage::SetDpi(int dpi) {
    if (dpi == dpi_ || dpi <= 0)
        return;
    // The units are read before dpi_ changes, because SetBox below recomputes units_width_ and
    // units_height_ from the new box.
    const int width = units_width_, height = units_height_;
    dpi_ = dpi;
    const auto w = static_cast<float>(ScaleToDpi(width, dpi)),
               h = static_cast<float>(ScaleToDpi(height, dpi));
    SetBox(box_.X, box_.Y, w, h);
    SetInkBox(ink_.X, ink_.Y, w, h);
}

void LGlyphImage::SetBackColor(uint32_t argb) {
    back_color_ = argb;
    if (argb)
        ColorRegistry::Instance().Add(argb);
}

LGlyph* LGlyphImage::Clone() const {
    auto* copy = new LGlyphImage;
    copy->CopyCommon(*this);
    copy->natural_width_ = natural_width_;
    copy->natural_height_ = natural_height_;
    copy->baseline_offset_ = baseline_offset_;
    copy->box_height_ = box_height_;
    copy->units_width_ = units_width_;
    copy->units_height_ = units_height_;
    copy->display_width_ = display_width_;
    copy->display_height_ = display_height_;
    copy->blip_type_ = blip_type_;
    copy->back_color_ = back_color_;
    copy->pixel_format_ = pixel_format_;
    // The copy shares the data file; AddRef keeps the file until both glyphs have released it.
    copy->data_path_ = data_path_;
    if (!data_path_.empty())
        ImageFileRefs::Instance().AddRef(data_path_);
    return copy;
}

bool LGlyphImage::GetHexData(std::string& out) const {
    std::string bytes;
    if (data_path_.empty() || !ReadFileBytes(data_path_, bytes))
        return false;
    AppendHex(out, bytes);
    return true;
}

Gdiplus::Bitmap* LGlyphImage::LoadBitmap(std::string& bytes) const {
    if (data_path_.empty() || !ReadFileBytes(data_path_, bytes))
        return nullptr;
    // Metafiles are rendered at the display size, ARGB data at its natural size.
    if (blip_type_ == kBlipMetafile)
        return RenderMetafile(bytes, display_width_, display_height_);
    const int w = natural_width_, h = natural_height_;
    // The data must cover the natural size, or the bitmap would read past it.
    if (w <= 0 || h <= 0 || static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4 > bytes.size())
        return nullptr;
    // The bitmap reads its pixels from bytes in place with a stride of w * 4, so bytes must
    // outlive it.
    return new Gdiplus::Bitmap(w, h, w * 4, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(bytes.data()));
}

void LGlyphImage::Draw(HDC dc, void* bits, const Gdiplus::RectF& rect) {
    const int width = static_cast<int>(std::ceil(rect.Width));
    const int height = static_cast<int>(std::ceil(rect.Height));
    if (!dc || width <= 0 || height <= 0)
        return;
    // bytes is declared before picture so that the bitmap pointing into it is destroyed first.
    std::string bytes;
    std::unique_ptr<Gdiplus::Bitmap> picture(LoadBitmap(bytes));
    if (!picture)
        return;
    LSurface scratch(width, height);
    if (!scratch)
        return;
    {
        // Writes straight into the scratch pixels as premultiplied ARGB, which AC_SRC_ALPHA takes.
        // The scope ends the Graphics before the blend.
        Gdiplus::Bitmap target(width, height, width * 4, PixelFormat32bppPARGB,
                               reinterpret_cast<BYTE*>(scratch.bits()));
        Gdiplus::Graphics g(&target);
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        // The whole picture is stretched to the rounded-up rectangle, so a 19.2 x 10 rectangle
        // draws into 20 x 10 pixels.
        g.DrawImage(picture.get(), Gdiplus::Rect(0, 0, width, height), 0, 0,
                    static_cast<INT>(picture->GetWidth()), static_cast<INT>(picture->GetHeight()),
                    Gdiplus::UnitPixel);
    }
    // alpha_, clamped to 0..255, is applied as a constant alpha on top of each pixel's own.
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, static_cast<BYTE>(std::clamp(alpha_, 0, 255)), AC_SRC_ALPHA};
    AlphaBlend(dc, static_cast<int>(rect.X), static_cast<int>(rect.Y), width, height, scratch.dc(), 0, 0,
               width, height, blend);
}
