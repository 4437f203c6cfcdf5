#include "toolkit/LCaret.h"

#include "toolkit/LCallFrame.h"
#include "toolkit/LWnd.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Timer ticks come this much early now and then.
constexpr DWORD kTickSlackMs = 20;

// The caret blinking on each owner's timer.
std::unordered_map<HWND, LCaret*>& Blinking() {
    static std::unordered_map<HWND, LCaret*> carets;
    return carets;
}

// The platform's union already answers the other rectangle when one is empty.
RECT Union(const RECT& a, const RECT& b) {
    RECT u{};
    UnionRect(&u, &a, &b);
    return u;
}

} // namespace

LCaret::LCaret() = default;

LCaret::~LCaret() {
    if (!owner_)
        return;
    auto& carets = Blinking();
    if (auto it = carets.find(owner_); it != carets.end() && it->second == this) {
        carets.erase(it);
        if (IsWindow(owner_))
            KillTimer(owner_, kBlinkTimer);
    }
}

bool LCaret::CreateFor(HWND owner) {
    if (!owner || !IsWindow(owner))
        return false;
    owner_ = owner;
    Blinking()[owner] = this;
    return true;
}

void CALLBACK LCaret::BlinkProc(HWND owner, UINT, UINT_PTR timer_id, DWORD) {
    const LCallFrame frame;
    auto& carets = Blinking();
    auto it = carets.find(owner);
    if (it == carets.end())
        return;
    // Typing shows the caret again at every key without setting the timer anew: a tick sooner than
    // a blink after the last show leaves the line on.
    LCaret* caret = it->second;
    if (caret->IsVisible() && GetTickCount() - caret->shown_at_ < kBlinkMs - kTickSlackMs)
        return;
    caret->OnTimer(timer_id);
}

RECT LCaret::ScreenRect() const {
    RECT r = line_;
    if (owner_)
        MapWindowPoints(owner_, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

RECT LCaret::Drawn() const {
    return IsVisible() ? line_ : RECT{};
}

void LCaret::AddDirty(const RECT& r) {
    if (IsRectEmpty(&r))
        return;
    // Rectangles sharing pixel rows are composed as one; a jump far away leaves two small ones.
    for (RECT& d : dirty_) {
        if (r.top < d.bottom && d.top < r.bottom) {
            d = Union(d, r);
            return;
        }
    }
    dirty_.push_back(r);
}

RECT LCaret::TakeDirty() {
    RECT all{};
    for (const RECT& d : dirty_)
        all = Union(all, d);
    dirty_.clear();
    return all;
}

void LCaret::Repaint() {
    LWnd* owner = LWnd::FromHandle(owner_);
    std::vector<RECT> dirty;
    dirty.swap(dirty_);
    if (!owner || !IsWindow(owner_) || !owner->IsShown())
        return;
    for (const RECT& d : dirty) {
        RECT screen = d;
        MapWindowPoints(owner_, nullptr, reinterpret_cast<POINT*>(&screen), 2);
        if (owner->RedrawScreenRect(screen.left, screen.top, screen.right, screen.bottom))
            owner->PresentRect(owner_, d);
    }
}

void LCaret::Place(int screen_x, int screen_y, int height, bool repaint) {
    if (!owner_)
        return;
    POINT at{screen_x, screen_y};
    ScreenToClient(owner_, &at);
    // The pen width is in 96-DPI units: the line keeps its weight beside the scaled glyphs.
    const int pen = ScaleToDpi(pen_width_, LWnd::DpiOf(owner_));
    const RECT want{at.x - pen, at.y, at.x, at.y + std::max(height, 1)};
    if (!EqualRect(&want, &line_)) {
        AddDirty(Drawn());
        line_ = want;
        AddDirty(Drawn());
    }
    if (repaint)
        Repaint();
}

void LCaret::SetColor(uint32_t argb) {
    if (argb == color_)
        return;
    color_ = argb;
    AddDirty(Drawn());
}

void LCaret::Hide(bool repaint) {
    if (!owner_)
        return;
    KillTimer(owner_, kBlinkTimer);
    blinking_ = false;
    AddDirty(Drawn());
    blink_ = 0;
    if (repaint)
        Repaint();
}

void LCaret::ShowCaret(bool repaint) {
    if (!owner_)
        return;
    // Already showing this very line (typing moves it along): only the blink starts over.
    const bool was_visible = IsVisible();
    blink_ = 1;
    if (!was_visible)
        AddDirty(Drawn());
    if (repaint)
        Repaint();
    shown_at_ = GetTickCount();
    if (!blinking_)
        blinking_ = SetTimer(owner_, kBlinkTimer, kBlinkMs, &LCaret::BlinkProc) != 0;
}

void LCaret::OnTimer(UINT_PTR timer_id) {
    if (timer_id != kBlinkTimer)
        return;
    ++blink_;
    AddDirty(line_);
    Repaint();
}

void LCaret::PaintInto(LSurface& work, const RECT& cut) const {
    if (!IsVisible() || !work)
        return;
    RECT line;
    if (!IntersectRect(&line, &line_, &cut))
        return;
    OffsetRect(&line, -cut.left, -cut.top);
    const RECT inside{0, 0, work.width(), work.height()};
    if (!IntersectRect(&line, &line, &inside))
        return;
    GdiFlush();
    // Source over, as a line of a window of its own would lie over the owner.
    const uint32_t pixel = LSurface::Premultiply(color_);
    const uint32_t keep = 255 - (pixel >> 24);
    for (int y = line.top; y < line.bottom; ++y) {
        uint32_t* row = work.Row(y);
        for (int x = line.left; x < line.right; ++x) {
            uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const uint32_t under = (row[x] >> shift) & 0xFF, over = (pixel >> shift) & 0xFF;
                out |= (over + (under * keep + 127) / 255) << shift;
            }
            row[x] = out;
        }
    }
}
