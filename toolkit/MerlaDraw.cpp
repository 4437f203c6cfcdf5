/*
 * Renders text and pictures onto per-pixel-alpha surfaces. Text is drawn twice: once in a colour
 * scaled down by the configured value, and once in a key colour. The key copy's luminance becomes
 * the alpha of the first copy, whose channels are then scaled back up, using tables built once per
 * process on first use. Picture files are decoded through a process-wide cache of at most 64
 * entries, keyed by path, size and write time, which keeps pixels only for small pictures. The
 * other functions build string formats, measure text, encode PNG and fill, frame and blend
 * rectangles.
 */
#include "toolkit/MerlaDraw.h"

#include "base/AppPaths.h"
#include "base/ScaledPicture.h"
#include "base/SysConfig.h"
#include "toolkit/LWnd.h"

#include <gdiplus.h>
#include <objidl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// The width of each tab stop in 96-DPI units; MakeTabbedFormat scales it to the display.
constexpr float kTabStop = 24.0f;
// Text is drawn a second time in this colour; the luminance of what lands gives the coverage.
constexpr uint32_t kKeyColor = 0xFE78FE1E;
constexpr double kGamma = 2.2;
constexpr double kLumR = 0.2973, kLumG = 0.6274, kLumB = 0.0753;
constexpr double kAlphaGain = 1.15;
constexpr int kMaxTextAlpha = 254;
// The highlight box: fill alpha at most a fifth of the theme colour's alpha, and never above 25.
constexpr int kHighlightFillDivisor = 5, kHighlightFillMax = 25;

// Tables of the computed text alpha, built once per process from "dscalecolorvalue" (D):
// a colour channel c is drawn as Down[c] = c * D / 255 and the result scaled back with
// Up[x] = x * 255 / D, so that glyph edges keep their weight on a transparent surface.
struct TextScale {
    // The constructor replaces d with the configured value.
    int d = SysConfig::kScaleColorMax;
    double lr[256], lg[256], lb[256];
    uint8_t up[256];
    uint8_t down[256];

    TextScale() {
        // A configured value outside 0..kScaleColorMax is cut to that range.
        d = std::clamp(SysConfig::ReadScaleColorValue(), 0, SysConfig::kScaleColorMax);
        for (int i = 0; i < 256; ++i) {
            // lr, lg and lb hold i raised to the gamma, times each channel's weight. The three
            // weights sum to 1, so a grey level's entries add up to that level raised to the
            // gamma.
            const double p = std::pow(static_cast<double>(i), kGamma);
            lr[i] = p * kLumR;
            lg[i] = p * kLumG;
            lb[i] = p * kLumB;
            // A stored 0 would divide by zero; everything then scales to 0.
            up[i] = d > 0 ? static_cast<uint8_t>(std::min(255, i * 255 / d)) : 0;
            // With d = 200: down[255] = 200, up[200] = 255 and up[100] = 127. Any i above 200 is
            // capped at 255 by the min.
            down[i] = static_cast<uint8_t>(i * d / 255);
        }
    }
};

const TextScale& Scale() {
    // The tables are built on the first call; C++ initialises a function-local static once, even
    // across threads.
    static const TextScale scale;
    return scale;
}

Gdiplus::StringAlignment ToAlignment(int a) {
    switch (a) {
    case kAlignCenter:
        return Gdiplus::StringAlignmentCenter;
    case kAlignFar:
        return Gdiplus::StringAlignmentFar;
    default:
        // Any value other than centre or far gives Near.
        return Gdiplus::StringAlignmentNear;
    }
}

void DrawTextInto(LSurface& s, const Gdiplus::Font& font, const Gdiplus::StringFormat& format,
                  std::wstring_view text, uint32_t argb) {
    auto bitmap = s.MakeBitmap();
    if (!bitmap)
        return;
    Gdiplus::Graphics g(bitmap.get());
    // This is the same hint MeasureUiText uses, so the drawn text matches what was measured.
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    Gdiplus::SolidBrush brush{Gdiplus::Color(argb)};
    const Gdiplus::RectF box(0, 0, static_cast<float>(s.width()), static_cast<float>(s.height()));
    // The layout box is the whole surface, and the format's two alignments place the text inside
    // it.
    g.DrawString(text.data(), static_cast<INT>(text.size()), &font, box, &format, &brush);
}

uint32_t Channel(uint32_t p, int shift) {
    return (p >> shift) & 0xFF;
}

} // namespace

int TextScaleColorValue() {
    return Scale().d;
}

std::unique_ptr<Gdiplus::StringFormat> MakeStringFormat(int alignment, int line_alignment) {
    // The generic typographic format is shared and not owned here, so a clone is changed instead;
    // the unique_ptr owns that clone.
    std::unique_ptr<Gdiplus::StringFormat> format(Gdiplus::StringFormat::GenericTypographic()->Clone());
    // Trailing spaces count in the measured width, so "ab " is wider than "ab", which matters when
    // text is centred.
    format->SetFormatFlags(format->GetFormatFlags() | Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
    format->SetAlignment(ToAlignment(alignment));
    format->SetLineAlignment(ToAlignment(line_alignment));
    return format;
}

std::unique_ptr<Gdiplus::StringFormat> MakeTabbedFormat(std::wstring_view text, int alignment,
                                                        int line_alignment, int dpi) {
    auto format = MakeStringFormat(alignment, line_alignment);
    const auto tabs = std::count(text.begin(), text.end(), L'\t');
    if (tabs > 0) {
        // One stop per tab character. For example, two tabs at 144 DPI give two stops of 36 pixels
        // each.
        std::vector<Gdiplus::REAL> stops(static_cast<size_t>(tabs), ScaleToDpi(kTabStop, dpi));
        format->SetTabStops(0, static_cast<INT>(stops.size()), stops.data());
    }
    return format;
}

LSurface DrawTextSurface(HWND window, const Gdiplus::Font& font, const Gdiplus::StringFormat& format,
                         std::wstring_view text, uint32_t argb, int width, int height) {
    const TextScale& k = Scale();
    const int d = k.d;
    // Every channel, alpha included, goes through down; with d = 200, an alpha of 255 becomes 200.
    const uint32_t scaled = (static_cast<uint32_t>(k.down[Channel(argb, 24)]) << 24) |
                            (static_cast<uint32_t>(k.down[Channel(argb, 16)]) << 16) |
                            (static_cast<uint32_t>(k.down[Channel(argb, 8)]) << 8) | k.down[Channel(argb, 0)];
    LSurface t = CreateSurface(window, width, height, 0);
    LSurface key = CreateSurface(window, width, height, 0);
    // If either surface fails, t comes back as it is. Empty text gives a transparent surface.
    if (!t || !key)
        return t;
    if (text.empty())
        return t;
    DrawTextInto(t, font, format, text, scaled);
    DrawTextInto(key, font, format, text, kKeyColor);
    // Pending GDI drawing is flushed first, so both surfaces' pixels are complete before their
    // rows are read.
    GdiFlush();
    for (int y = 0; y < height; ++y) {
        uint32_t* tp = t.Row(y);
        const uint32_t* kp = key.Row(y);
        for (int x = 0; x < width; ++x) {
            const uint32_t kpix = kp[x];
            // Where the key copy left no alpha, no glyph touched the pixel, and t keeps it as
            // drawn.
            if ((kpix >> 24) == 0)
                continue;
            const int r = std::min<int>(Channel(kpix, 16), d);
            const int g = std::min<int>(Channel(kpix, 8), d);
            const int b = std::min<int>(Channel(kpix, 0), d);
            // For a grey key pixel of 100 with d above it: lum = 101^2.2, and its root is 101, so
            // a = 101 * 1.15 = 116, below the 254 cap.
            const double lum = k.lr[r + 1] + k.lg[g + 1] + k.lb[b + 1];
            const int a = std::min(kMaxTextAlpha, static_cast<int>(std::pow(lum, 1.0 / kGamma) * kAlphaGain));
            // Keeps the colour of the scaled-down text and replaces its alpha with the computed
            // one.
            const uint32_t tpix = (tp[x] & 0x00FFFFFF) | (static_cast<uint32_t>(a) << 24);
            // With d = 200 and a = 116, na = up[116] = 147, and each colour channel is then capped
            // at 147.
            const uint32_t na = k.up[std::min<int>(Channel(tpix, 24), d)];
            // Colour channels never exceed the alpha: the pixel stays a valid premultiplied one.
            auto ch = [&](int shift) {
                return std::min<uint32_t>(k.up[std::min<int>(Channel(tpix, shift), d)], na);
            };
            tp[x] = (na << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
        }
    }
    return t;
}

LSurface DrawTextSurface(HWND window, const Gdiplus::StringFormat& format, std::wstring_view text,
                         uint32_t argb, int width, int height) {
    // A new UI font is created on each call, sized for the window's DPI.
    auto font = CreateUiFont(ScaleToDpi(kUiFontSize, LWnd::DpiOf(window)));
    return DrawTextSurface(window, *font, format, text, argb, width, height);
}

TextSize MeasureUiText(std::wstring_view text, int alignment) {
    // Measured at the base DPI, which gives 96-DPI units.
    return MeasureUiText(text, alignment, kBaseDpi);
}

TextSize MeasureUiText(std::wstring_view text, int alignment, int dpi) {
    // A font in pixels measures the same in any device context: the size alone sets the scale.
    auto font = CreateUiFont(ScaleToDpi(kUiFontSize, dpi));
    auto format = MakeStringFormat(alignment, kAlignNear);
    HDC dc = GetDC(nullptr);
    TextSize size;
    {
        Gdiplus::Graphics g(dc);
        g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
        Gdiplus::RectF bounds;
        const Gdiplus::PointF origin(0, 0);
        // If measuring fails, the size stays 0 x 0.
        if (g.MeasureString(text.data(), static_cast<INT>(text.size()), font.get(), origin, format.get(),
                            &bounds) == Gdiplus::Ok) {
            size.width = bounds.Width;
            size.height = bounds.Height;
        }
    }
    ReleaseDC(nullptr, dc);
    return size;
}

std::wstring ResPicture(const std::wstring& name, double scale) {
    return ScaledPicturePath(ResDir() + name, scale);
}

std::unique_ptr<Gdiplus::Bitmap> LoadPictureCopy(const std::wstring& path, int max_side) {
    // A missing path answers null without building a GDI+ bitmap.
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return nullptr;
    // A GDI+ bitmap made from a file keeps that file open while it lives. This one is local and
    // ends here, and the returned copy holds no file.
    Gdiplus::Bitmap file(path.c_str());
    if (file.GetLastStatus() != Gdiplus::Ok || file.GetWidth() == 0 || file.GetHeight() == 0)
        return nullptr;
    INT w = static_cast<INT>(file.GetWidth()), h = static_cast<INT>(file.GetHeight());
    if (max_side > 0) {
        w = std::min(w, max_side);
        h = std::min(h, max_side);
    }
    auto copy = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppPARGB);
    if (copy->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    Gdiplus::Graphics g(copy.get());
    // Source-copy writes the picture's alpha as it is, instead of blending it over the new bitmap.
    g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
    if (g.DrawImage(&file, 0, 0, w, h) != Gdiplus::Ok)
        return nullptr;
    return copy;
}

namespace {

bool EncoderClsid(const wchar_t* mime, CLSID& clsid) {
    UINT count = 0, size = 0;
    // A size of 0 means no encoders are installed.
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0)
        return false;
    std::vector<BYTE> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok)
        return false;
    for (UINT i = 0; i < count; ++i) {
        // The first encoder whose MIME type matches exactly is used.
        if (wcscmp(codecs[i].MimeType, mime) == 0) {
            clsid = codecs[i].Clsid;
            return true;
        }
    }
    return false;
}

} // namespace

bool EncodePng(Gdiplus::Bitmap& bitmap, std::string& bytes) {
    CLSID clsid;
    if (!EncoderClsid(L"image/png", clsid))
        return false;
    IStream* stream = nullptr;
    // TRUE makes the stream free its memory when it is released, so Release is the only cleanup
    // needed.
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) || !stream)
        return false;
    bool ok = bitmap.Save(stream, &clsid, nullptr) == Gdiplus::Ok;
    STATSTG stat{};
    // After Save, the stream's size is the whole PNG.
    if (ok && SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME))) {
        bytes.resize(static_cast<size_t>(stat.cbSize.QuadPart));
        LARGE_INTEGER zero{};
        ULONG read = 0;
        // Save leaves the position at the end, so the stream is rewound before reading. Anything
        // short of every byte answers false.
        ok = SUCCEEDED(stream->Seek(zero, STREAM_SEEK_SET, nullptr)) &&
             SUCCEEDED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read)) &&
             read == bytes.size();
    } else {
        ok = false;
    }
    stream->Release();
    return ok;
}

namespace {

// Pictures decoded from their files, kept while the file stays as it was: a button's picture is
// drawn whenever the button is, and decoding the file each time cost more than the rest of the
// button. Large pictures (a note's paper) are only measured here, never kept.
constexpr size_t kDecodedPictures = 64;
constexpr int kKeptPictureSide = 128;

struct FileStamp {
    // size is the file size in bytes and written is its last-write FILETIME as one 64-bit value;
    // any change in either misses the cache.
    uint64_t size = 0;
    uint64_t written = 0;
    bool operator==(const FileStamp&) const = default;
};

bool StampOf(const std::wstring& path, FileStamp& stamp) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (path.empty() || !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    stamp.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp.written = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                    data.ftLastWriteTime.dwLowDateTime;
    return true;
}

struct DecodedPicture {
    std::wstring path;
    FileStamp stamp;
    int width = 0, height = 0;
    std::shared_ptr<const LSurface> pixels; // premultiplied, at the picture's own size; none when large
};

struct DecodedCache {
    std::mutex lock;
    std::deque<DecodedPicture> pictures; // the newest first
};

// Never destroyed: windows drawn while the process ends still find it, and its surfaces must not
// outlive GDI's teardown.
DecodedCache& Decoded() {
    static auto* cache = new DecodedCache;
    return *cache;
}

// The file's picture measured, and its pixels when it is small; false when it does not load. A
// large one's decoding is handed to `large` when asked for.
bool Decode(const std::wstring& path, DecodedPicture& out,
            std::unique_ptr<Gdiplus::Bitmap>* large = nullptr) {
    FileStamp stamp;
    if (!StampOf(path, stamp))
        return false;
    {
        std::lock_guard<std::mutex> lock(Decoded().lock);
        // A hit copies the entry and shares its pixels through the shared_ptr. A hit does not
        // reorder the cache, so eviction follows the order of decoding, not of use.
        for (const DecodedPicture& d : Decoded().pictures) {
            if (d.path == path && d.stamp == stamp) {
                out = d;
                return true;
            }
        }
    }
    // The file is decoded outside the lock, so other threads can look up the cache meanwhile.
    auto file = std::make_unique<Gdiplus::Bitmap>(path.c_str());
    if (file->GetLastStatus() != Gdiplus::Ok || file->GetWidth() == 0 || file->GetHeight() == 0)
        return false;
    out = DecodedPicture{
        path, stamp, static_cast<int>(file->GetWidth()), static_cast<int>(file->GetHeight()), {}};
    // Only pictures with both sides at most 128 keep pixels: a 24 x 24 icon is kept whole, an 800
    // x 600 one only measured.
    if (out.width <= kKeptPictureSide && out.height <= kKeptPictureSide) {
        auto pixels = std::make_shared<LSurface>(out.width, out.height);
        auto bitmap = *pixels ? pixels->MakeBitmap() : nullptr;
        // If the pixels cannot be made, nothing is cached and the call fails.
        if (!bitmap)
            return false;
        Gdiplus::Graphics g(bitmap.get());
        g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
        if (g.DrawImage(file.get(), 0, 0, out.width, out.height) != Gdiplus::Ok)
            return false;
        out.pixels = std::move(pixels);
    } else if (large) {
        *large = std::move(file);
    }
    DecodedCache& cache = Decoded();
    std::lock_guard<std::mutex> lock(cache.lock);
    // Removes older entries for the path whose stamps are stale, and any twin another thread added
    // meanwhile, so each path has one entry.
    std::erase_if(cache.pictures, [&](const DecodedPicture& d) { return d.path == path; });
    cache.pictures.push_front(out);
    // Past 64 entries, the oldest decode is dropped.
    if (cache.pictures.size() > kDecodedPictures)
        cache.pictures.pop_back();
    return true;
}

} // namespace

bool PictureFileSize(const std::wstring& path, int& width, int& height) {
    DecodedPicture picture;
    if (!Decode(path, picture))
        return false;
    width = picture.width;
    height = picture.height;
    return true;
}

bool DrawPictureFile(const std::wstring& path, LSurface& target, int x, int y, int width, int height) {
    if (path.empty() || width <= 0 || height <= 0)
        return false;
    DecodedPicture decoded;
    std::unique_ptr<Gdiplus::Bitmap> picture;
    if (!Decode(path, decoded, &picture))
        return false;
    // The picture comes from the cached pixels, from the decoding Decode just handed over, or from
    // the file itself.
    if (decoded.pixels)
        picture = decoded.pixels->MakeBitmap();
    else if (!picture) // a large one measured before
        picture = std::make_unique<Gdiplus::Bitmap>(path.c_str());
    if (!picture || picture->GetLastStatus() != Gdiplus::Ok || picture->GetWidth() == 0)
        return false;
    // The picture is scaled into its own surface first, so it can then be blended with alpha over
    // the target.
    LSurface scaled = CreateSurface(nullptr, width, height, 0);
    if (!scaled)
        return false;
    {
        auto bitmap = scaled.MakeBitmap();
        Gdiplus::Graphics g(bitmap.get());
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        g.DrawImage(picture.get(), Gdiplus::Rect(0, 0, width, height), 0, 0,
                    static_cast<INT>(picture->GetWidth()), static_cast<INT>(picture->GetHeight()),
                    Gdiplus::UnitPixel);
    }
    // The answer is whether the blend onto the target succeeded.
    return target.BlendFrom(scaled, x, y);
}

bool DrawPictureStretched(Gdiplus::Image& picture, LSurface& target, const RECT& into) {
    auto bitmap = target.MakeBitmap();
    if (!bitmap)
        return false;
    Gdiplus::Graphics g(bitmap.get());
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    Gdiplus::ImageAttributes edges;
    edges.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
    const Gdiplus::Rect rect(into.left, into.top, into.right - into.left, into.bottom - into.top);
    return g.DrawImage(&picture, rect, 0, 0, static_cast<INT>(picture.GetWidth()),
                       static_cast<INT>(picture.GetHeight()), Gdiplus::UnitPixel, &edges) == Gdiplus::Ok;
}

void FillFramedRect(LSurface& surface, int x, int y, int width, int height, uint32_t argb, int fill_alpha) {
    if (width <= 0 || height <= 0)
        return;
    // fill_alpha is clamped to 0..255 and replaces the colour's alpha; for example, 300 becomes
    // 255.
    const uint32_t fill = (static_cast<uint32_t>(std::clamp(fill_alpha, 0, 255)) << 24) | (argb & 0x00FFFFFF);
    surface.FillRect(x, y, width, height, fill);
    // The outline is drawn after the fill, so it keeps the full colour.
    FrameRect(surface, x, y, width, height, argb);
}

void FrameRect(LSurface& surface, int x, int y, int width, int height, uint32_t argb) {
    if (width <= 0 || height <= 0)
        return;
    // A 1-pixel outline of (width - 1) x (height - 1), as a pen rectangle draws it.
    surface.FillRect(x, y, width, 1, argb);
    surface.FillRect(x, y + height - 1, width, 1, argb);
    surface.FillRect(x, y, 1, height, argb);
    surface.FillRect(x + width - 1, y, 1, height, argb);
}

void DrawHighlightBox(HWND window, LSurface& target, int x, int y, int width, int height) {
    LSurface box = CreateSurface(window, width, height, 0);
    if (!box)
        return;
    const int theme_alpha = static_cast<int>(kThemeColor >> 24);
    // A theme alpha of 255 gives min(51, 25) = 25 for the fill; an alpha of 100 gives 20.
    FillFramedRect(box, 0, 0, width, height, kThemeColor,
                   std::min(theme_alpha / kHighlightFillDivisor, kHighlightFillMax));
    // The whole box, outline and fill, is blended again with the theme alpha, so the fill ends up
    // fainter than its own alpha.
    BlendWithAlpha(target, box, x, y, theme_alpha);
}

bool BlendWithAlpha(LSurface& dst, const LSurface& src, int x, int y, int constant_alpha) {
    if (!dst || !src)
        return false;
    const int alpha = std::clamp(constant_alpha, 0, 255);
    // At full constant alpha, only the per-pixel blend of BlendFrom is needed. At zero, nothing is
    // drawn and the call still succeeds.
    if (alpha == 255)
        return dst.BlendFrom(src, x, y);
    if (alpha == 0)
        return true;
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(alpha), AC_SRC_ALPHA};
    // AC_SRC_ALPHA blends by src's per-pixel alpha, which expects premultiplied pixels, and the
    // constant alpha scales the result on top. The whole of src is drawn at its own size.
    return AlphaBlend(dst.dc(), x, y, src.width(), src.height(), src.dc(), 0, 0, src.width(), src.height(),
                      blend) != FALSE;
}
