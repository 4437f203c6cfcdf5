#include "toolkit/Shadow.h"

#include <algorithm>
#include <cmath>

std::vector<int> ShadowWeights(int radius) {
    if (radius < 0)
        radius = 0;
    const int reach = radius + 1;
    const double sigma = reach / std::sqrt(2.0 * std::log(255.0));
    std::vector<int> w(2 * reach + 1);
    for (int t = -reach; t <= reach; ++t) {
        // The tiny bias keeps exact values such as 255 / 255 from flooring to 0 by rounding.
        w[t + reach] =
            t == 0
                ? 255
                : static_cast<int>(std::floor(255.0 * std::exp(-double(t * t) / (2 * sigma * sigma)) + 1e-9));
    }
    return w;
}

namespace {

// The blur of pixel i of a line, all four channels; outside the line is transparent.
uint32_t BlurAt(const uint32_t* in, int count, int i, const std::vector<int>& w, uint32_t sum) {
    const int reach = static_cast<int>(w.size() / 2);
    uint32_t acc[4] = {0, 0, 0, 0};
    const int from = std::max(-reach, -i), to = std::min(reach, count - 1 - i);
    for (int t = from; t <= to; ++t) {
        const uint32_t p = in[i + t];
        const uint32_t k = static_cast<uint32_t>(w[t + reach]);
        acc[0] += (p & 0xFF) * k;
        acc[1] += ((p >> 8) & 0xFF) * k;
        acc[2] += ((p >> 16) & 0xFF) * k;
        acc[3] += (p >> 24) * k;
    }
    return (acc[0] / sum) | ((acc[1] / sum) << 8) | ((acc[2] / sum) << 16) | ((acc[3] / sum) << 24);
}

} // namespace

// The separable blur of the filled rectangle, columns then rows, worked out only where it varies: a
// window's shadow is as large as the window, its halo a few pixels wide.
LSurface MakeShadowSurface(HWND window, int width, int height, int radius, uint32_t argb) {
    if (radius < 0)
        radius = 0;
    const int W = width + 2 * radius, H = height + 2 * radius;
    LSurface s = CreateSurface(window, W, H, 0);
    if (!s || width <= 0 || height <= 0)
        return s;
    const std::vector<int> w = ShadowWeights(radius);
    uint32_t sum = 0;
    for (int k : w)
        sum += static_cast<uint32_t>(k);
    const int reach = static_cast<int>(w.size() / 2);
    // Every column across the rectangle is the same line and every other column stays clear, so
    // one column blurred stands for all of them.
    std::vector<uint32_t> line(static_cast<size_t>(std::max(W, H)), 0);
    std::fill(line.begin() + radius, line.begin() + radius + height, LSurface::Premultiply(argb));
    std::vector<uint32_t> column(static_cast<size_t>(H));
    for (int y = 0; y < H; ++y)
        column[y] = BlurAt(line.data(), H, y, w, sum);
    // A row is that column's value across the rectangle: far enough from both ends its blur is the
    // value itself, and the rectangle's own pixels are cut out again.
    const int flat_from = radius + reach, flat_to = radius + width - reach;
    GdiFlush();
    for (int y = 0; y < H; ++y) {
        const uint32_t value = column[y];
        if (value == 0)
            continue;
        std::fill(line.begin(), line.begin() + W, 0);
        std::fill(line.begin() + radius, line.begin() + radius + width, value);
        const bool cut = y >= radius && y < radius + height;
        uint32_t* row = s.Row(y);
        for (int x = 0; x < W; ++x) {
            if (cut && x >= radius && x < radius + width) {
                x = radius + width - 1;
            } else if (x >= flat_from && x < flat_to) {
                std::fill(row + x, row + flat_to, value);
                x = flat_to - 1;
            } else {
                row[x] = BlurAt(line.data(), W, x, w, sum);
            }
        }
    }
    return s;
}

bool MakeShadow(LSurface& target, int x, int y, int width, int height, int radius, uint32_t argb) {
    LSurface halo = MakeShadowSurface(nullptr, width, height, radius, argb);
    if (!halo)
        return false;
    return target.BlendFrom(halo, x - radius, y - radius);
}
