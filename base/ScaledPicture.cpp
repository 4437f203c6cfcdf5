#include "base/ScaledPicture.h"

#include "base/xml/FileBytes.h"

#include <array>
#include <cmath>
#include <string_view>

namespace {

struct Rendering {
    double scale;
    std::wstring_view suffix;
};
constexpr std::array<Rendering, 2> kLargerRenderings{{{1.5, L"@1.5x"}, {2.0, L"@2x"}}};
constexpr double kPlainScale = 1.0;

// Where the extension starts (the end when there is none in the last path component).
size_t ExtensionStart(const std::wstring& path) {
    const size_t dot = path.find_last_of(L'.');
    const size_t slash = path.find_last_of(L"\\/");
    return dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash) ? path.size() : dot;
}

std::wstring WithSuffix(const std::wstring& path, std::wstring_view suffix) {
    std::wstring out = path;
    out.insert(ExtensionStart(path), suffix);
    return out;
}

} // namespace

std::wstring ScaledPicturePath(const std::wstring& path, double scale) {
    // Midway between two renderings the larger one wins: shrinking keeps edges sharper than growing.
    const Rendering* best = nullptr;
    double best_distance = std::abs(scale - kPlainScale);
    for (const Rendering& r : kLargerRenderings) {
        const double distance = std::abs(scale - r.scale);
        if (distance <= best_distance) {
            best = &r;
            best_distance = distance;
        }
    }
    if (!best)
        return path;
    // A missing rendering falls back to the next smaller one.
    for (auto r = kLargerRenderings.rbegin(); r != kLargerRenderings.rend(); ++r) {
        if (r->scale > best->scale)
            continue;
        std::wstring scaled = WithSuffix(path, r->suffix);
        if (FileExists(scaled))
            return scaled;
    }
    return path;
}

bool IsScaledRendering(const std::wstring& path) {
    const size_t ext = ExtensionStart(path);
    const std::wstring_view stem(path.data(), ext);
    for (const Rendering& r : kLargerRenderings) {
        if (stem.size() > r.suffix.size() && stem.ends_with(r.suffix))
            return FileExists(std::wstring(stem.substr(0, stem.size() - r.suffix.size())) + path.substr(ext));
    }
    return false;
}
