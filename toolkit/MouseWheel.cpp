#include "toolkit/MouseWheel.h"

#include "toolkit/LWnd.h"

#include <algorithm>

namespace {

constexpr UINT kDefaultWheelLines = 3; // the platform's own default, should the query fail

} // namespace

int WheelScrollPixels(int delta, int line_px, int page_px) {
    UINT lines = kDefaultWheelLines;
    if (!SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0))
        lines = kDefaultWheelLines;
    const long long notch_px = lines == WHEEL_PAGESCROLL
                                   ? std::max(page_px, 1)
                                   : static_cast<long long>(lines) * std::max(line_px, 1);
    // A fine-grained wheel sends parts of a notch; each scrolls its part.
    return static_cast<int>(notch_px * delta / WHEEL_DELTA);
}

void PassWheelToParent(const LWnd& box, int keys, int delta, int x, int y) {
    // Only a child's parent: a popup's owner is no container of it.
    HWND parent = box.GetHandle() ? GetAncestor(box.GetHandle(), GA_PARENT) : nullptr;
    if (LWnd* p = parent ? LWnd::FromHandle(parent) : nullptr)
        p->OnMouseWheel(keys, delta, x, y);
}
