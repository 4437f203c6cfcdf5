/*
 * Two classes share this file. MerlaListMPL reads the prompt file into cards, one per time group,
 * each holding label chips, plus a set of note-wide chips under the cards; it lays them out in
 * 96-DPI units, then draws and hit-tests them in client pixels. MerlaShowPrompt stacks that list
 * above a GIF preview and sizes both to the room its parent leaves. Every edit is written through
 * CPromptFile first; Reload then rebuilds all cards from the file, and TellChanged posts
 * kPromptChanged. The hover state is an index and a pointer into the chip vectors, so each Reload
 * clears it.
 */
#include "reminder/editor/MerlaShowPrompt.h"

#include "base/UniqueStamp.h"
#include "reminder/CDateTime.h"
#include "toolkit/MerlaDraw.h"
#include "toolkit/MerlaMessageBox.h"

#include <gdiplus.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr wchar_t kExecPicture[] = L"excfile.png";
constexpr wchar_t kMusicPicture[] = L"excmusic.png";
constexpr wchar_t kAddPicture[] = L"add.png";
constexpr wchar_t kDeletePicture[] = L"delete.png";
constexpr wchar_t kDeleteGroupQuestion[] = L"确定要删除选择的时间标签组吗？";
constexpr uint32_t kSelectedCardFill = 0x14FB5A45; // the theme colour, faint
constexpr uint32_t kUsedCardFill = 0xFFEEEEEE;
constexpr uint32_t kUsedTextColor = 0xFF8C8C8C;
constexpr wchar_t kOnceText[] = L"一次";
constexpr wchar_t kUsedText[] = L"已用";
constexpr int kDeleteGroupBoxId = 30802;
constexpr int kChipPadding = 4, kPictureInset = 3, kDeleteInset = 5;

// Chips of these kinds get a square picture at their left end. MakeChip adds its width, and
// draw_chip shifts the text past it.
bool HasPicture(ChipKind kind) {
    return kind == ChipKind::kExecFile || kind == ChipKind::kMusic;
}

// Every chip but the used mark keeps a square at its right end for its "×".
bool IsRemovable(ChipKind kind) {
    return kind != ChipKind::kUsed;
}

// The chip's text in 96-DPI units. Glyphs made for another display are not exactly their 96-DPI
// size times the scale: there the text is measured as drawn and rounded up, so that it fits.
TextSize ChipTextSize(std::wstring_view text, int dpi) {
    // At the base DPI the shared measurement is already in units and needs no conversion.
    if (dpi == kBaseDpi)
        return MeasureUiText(text, kAlignNear);
    TextSize size;
    auto font = CreateUiFont(ScaleToDpi(kUiFontSize, dpi));
    auto format = MakeStringFormat(kAlignNear, kAlignNear);
    // If GetDC or MeasureString fails, size is returned as it was constructed, and MakeChip's
    // minimum height still applies.
    if (HDC dc = GetDC(nullptr)) {
        {
            // The Graphics object is scoped so it is destroyed before the DC is released.
            Gdiplus::Graphics g(dc);
            g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
            Gdiplus::RectF bounds;
            if (g.MeasureString(text.data(), static_cast<INT>(text.size()), font.get(), Gdiplus::PointF(0, 0),
                                format.get(), &bounds) == Gdiplus::Ok) {
                const float to_units = static_cast<float>(kBaseDpi) / static_cast<float>(dpi);
                // Pixels are rounded up before and after scaling. For example, 40.3 px at 144 DPI
                // becomes 41, then 41 × 96/144 = 27.33, then 28 units.
                size.width = std::ceil(std::ceil(bounds.Width) * to_units);
                size.height = std::ceil(std::ceil(bounds.Height) * to_units);
            }
        }
        ReleaseDC(nullptr, dc);
    }
    return size;
}

PromptChip MakeChip(ChipKind kind, const std::wstring& text, const std::wstring& value, int dpi) {
    PromptChip chip{kind, text, value, {}};
    // An empty label is measured as a single space, so it still gets a text height.
    const TextSize size = ChipTextSize(text.empty() ? std::wstring_view(L" ") : std::wstring_view(text), dpi);
    const int h = std::max(static_cast<int>(size.height + 0.5f), MerlaListMPL::kChipMinHeight);
    // Example: text 30 × 18 units gives h = max(18, 22) = 22. A removable chip is then 30 + 22 =
    // 52 wide, an exec-file chip 74, and the used mark 30 + 8 = 38.
    int w = static_cast<int>(size.width + 0.5f) + (IsRemovable(kind) ? h : 2 * kChipPadding);
    if (HasPicture(kind))
        w += h;
    chip.rect = RECT{0, 0, w, h};
    return chip;
}

// Places one chip at (x, y), or at the start x0 of the next line when it would pass right; moves x
// past it and answers its bottom.
int Place(PromptChip& chip, int x0, int& x, int& y, int right) {
    RECT& r = chip.rect;
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Wraps only when the chip does not start the line. A chip wider than the whole line stays at
    // x0 and runs past right instead of wrapping forever. Example: with right 200, x 150 and w 60,
    // the chip moves to x0 and y grows by 32.
    if (x > x0 && x + w > right) {
        x = x0;
        y += MerlaListMPL::kLineStep;
    }
    r = RECT{x, y, x + w, y + h};
    x += w + MerlaListMPL::kChipGap;
    return r.bottom;
}

// Places the chips from (x0, y) to the right, wrapping before right; answers the lowest bottom.
int Flow(std::vector<PromptChip>& chips, int x0, int& x, int& y, int right) {
    // An empty vector returns y unchanged.
    int bottom = y;
    for (PromptChip& chip : chips)
        bottom = std::max(bottom, Place(chip, x0, x, y, right));
    return bottom;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// MerlaListMPL

MerlaListMPL::MerlaListMPL() {
    SetObjectName(L"MerlaPrompt");
}

std::wstring MerlaListMPL::SettingsPath() {
    return folder_ + kPromptFileName;
}

bool MerlaListMPL::OnSize(UINT type, int width, int height) {
    const bool result = MerlaList::OnSize(type, width, height);
    // A new width can change where the chips wrap.
    Layout();
    return result;
}

void MerlaListMPL::OnDpiChanged(int old_dpi) {
    MerlaList::OnDpiChanged(old_dpi);
    // The chips' sizes were measured for the old display.
    if (!folder_.empty())
        Reload();
}

void MerlaListMPL::OnMouseWheel(int keys, int delta, int x, int y) {
    // One wheel line scrolls one line of labels, in pixels.
    ScrollByWheelLines(keys, delta, x, y, Px(kLineStep));
}

void MerlaListMPL::Reload() {
    // The hover pointer points into the vectors cleared below, so it must be dropped before them.
    hover_chip_ = nullptr;
    hover_card_ = -1;
    cards_.clear();
    root_chips_.clear();
    const CPromptFile file(folder_);
    std::vector<PromptGroup> groups;
    file.ReadGroups(groups);
    for (const PromptGroup& g : groups) {
        PromptCard card;
        card.identity = g.identity;
        card.created = g.created;
        // A group counts as lunar only when it has a calendar entry whose value equals
        // kLunarCalendarValue.
        card.lunar = g.has_calendar && g.calendar.value == kLunarCalendarValue;
        card.has_minute = !g.lists[static_cast<int>(PromptList::kMinute)].empty();
        for (int i = 0; i < kPromptListCount; ++i)
            for (const PromptLabel& label : g.lists[i])
                card.chips.push_back(MakeChip(static_cast<ChipKind>(i), label.text, label.value, Dpi()));
        // A count below 1 is a once-only group used up (the scheduler writes 0 when it fires);
        // 2 or more repeats like no count at all.
        if (g.has_count && g.count <= 1)
            card.chips.push_back(MakeChip(ChipKind::kOnce, kOnceText, std::to_wstring(g.count), Dpi()));
        // Worked cases: count 1 gives a once chip only; count 0 gives a once chip and the used
        // mark; count 2 or no count gives neither. The used mark is always preceded by a once
        // chip.
        card.used_up = g.has_count && g.count < 1;
        if (card.used_up)
            card.chips.push_back(MakeChip(ChipKind::kUsed, kUsedText, {}, Dpi()));
        if (g.has_calendar)
            card.chips.push_back(MakeChip(ChipKind::kCalendar, g.calendar.text, g.calendar.value, Dpi()));
        cards_.push_back(std::move(card));
    }
    PromptActions actions;
    file.ReadActions(actions);
    for (const PromptLabel& style : actions.styles)
        root_chips_.push_back(MakeChip(ChipKind::kStyle, style.text, style.value, Dpi()));
    for (const PromptFileItem& f : actions.exec_files)
        root_chips_.push_back(MakeChip(ChipKind::kExecFile, f.name, f.path, Dpi()));
    if (actions.has_music)
        root_chips_.push_back(MakeChip(ChipKind::kMusic, actions.music.name, actions.music.path, Dpi()));
    // The selection survives only if its group is still in the file; otherwise the first card is
    // selected, or nothing when there are no cards.
    const bool still_there = std::any_of(cards_.begin(), cards_.end(),
                                         [&](const PromptCard& c) { return c.identity == selected_; });
    if (!still_there)
        selected_ = cards_.empty() ? std::wstring() : cards_.front().identity;
    Layout();
}

void MerlaListMPL::Layout() {
    const RECT rc = ClientRectUnits();
    // The strip on the right holds the card buttons and the scroll bar. The floor of kChipLeft + 1
    // leaves one unit of line even in a very narrow window.
    const int right = std::max(static_cast<int>(rc.right) - kStripWidth, kChipLeft + 1);
    int y = 0;
    content_height_ = 0;
    for (PromptCard& card : cards_) {
        const int top = y;
        int x = kChipLeft, line_y = top + kChipTop;
        // The time lists flow together; "一次" and "农历" start a line of their own.
        const auto once_or_calendar =
            std::find_if(card.chips.begin(), card.chips.end(), [](const PromptChip& c) {
                return c.kind == ChipKind::kOnce || c.kind == ChipKind::kCalendar;
            });
        // Reload appends the once, used and calendar chips after all time chips, so the split
        // leaves the time chips in front and the rest in tail.
        const size_t split = static_cast<size_t>(once_or_calendar - card.chips.begin());
        std::vector<PromptChip> tail(card.chips.begin() + static_cast<std::ptrdiff_t>(split),
                                     card.chips.end());
        // The chips are split for flowing and joined again below in the same order, so Reload's
        // order is kept.
        card.chips.resize(split);
        int bottom = Flow(card.chips, kChipLeft, x, line_y, right);
        if (!tail.empty()) {
            // A new line is started only when time chips took the first one; otherwise the tail
            // begins on the first line.
            if (!card.chips.empty()) {
                x = kChipLeft;
                line_y += kLineStep;
            }
            bottom = std::max(bottom, Flow(tail, kChipLeft, x, line_y, right));
            card.chips.insert(card.chips.end(), tail.begin(), tail.end());
        }
        // Example: one line of 22-tall chips gives bottom = top + 28, so card_bottom = max(top +
        // 34, top + 24) = top + 34.
        const int card_bottom = std::max(bottom + kChipTop, top + kCardMinHeight);
        card.rect = RECT{0, top, right, card_bottom};
        // The card's two buttons stay inside the list.
        content_height_ = std::max({content_height_, card_bottom, top + 2 * kCardButtonSide});
        y = card_bottom + kCardGap;
    }
    // The note-wide chips begin right under the last card's gap, or at 0 when there are no cards.
    int x = kChipLeft, line_y = y;
    for (size_t i = 0; i < root_chips_.size(); ++i) {
        // Each kind of note-wide label on its own line.
        if (i > 0 && root_chips_[i].kind != root_chips_[i - 1].kind) {
            x = kChipLeft;
            line_y += kLineStep;
        }
        content_height_ = std::max(content_height_, Place(root_chips_[i], kChipLeft, x, line_y, right));
    }
    // The scroll range is in pixels. The bar is shown only while the content is taller than its
    // track, and it is toggled only when that state changes.
    const int height = Px(content_height_);
    vbar_.SetRange(0, height);
    if (vbar_.GetTrackLength() < height && !vbar_.IsShown())
        vbar_.Show(SW_SHOW);
    else if (vbar_.GetTrackLength() >= height && vbar_.IsShown())
        vbar_.Show(SW_HIDE);
}

RECT MerlaListMPL::ToClient(const RECT& content) const {
    // Content units are scaled to pixels, and the vertical scroll position is subtracted.
    const int pos = vbar_.GetPos();
    return RECT{Px(static_cast<int>(content.left)), Px(static_cast<int>(content.top)) - pos,
                Px(static_cast<int>(content.right)), Px(static_cast<int>(content.bottom)) - pos};
}

RECT MerlaListMPL::CardAddButton(const PromptCard& card) const {
    const RECT r = ToClient(card.rect);
    const int side = Px(kCardButtonSide);
    // The add button lies in the strip right of the card, level with the card's top; the delete
    // button sits directly under it.
    return RECT{r.right, r.top, r.right + side, r.top + side};
}

RECT MerlaListMPL::CardDeleteButton(const PromptCard& card) const {
    const RECT add = CardAddButton(card);
    return RECT{add.left, add.bottom, add.right, add.bottom + Px(kCardButtonSide)};
}

RECT MerlaListMPL::ChipDeleteBox(const PromptChip& chip) const {
    const RECT r = ToClient(chip.rect);
    const int side = r.bottom - r.top;
    return RECT{r.right - side, r.top, r.right, r.bottom};
}

// Checks card by card and stops at the first card hit. Root chips are tested only when no card
// matched, and then card stays -1. Among chips, the last match wins.
void MerlaListMPL::HitAt(int x, int y, int& card, const PromptChip*& chip) const {
    card = -1;
    chip = nullptr;
    const POINT pt{x, y};
    for (size_t i = 0; i < cards_.size(); ++i) {
        RECT r = ToClient(cards_[i].rect);
        const RECT del = CardDeleteButton(cards_[i]);
        // The card's area is widened over its buttons, so hovering them keeps the card hovered and
        // the buttons drawn.
        r.right += Px(kCardButtonSide);
        r.bottom = std::max(r.bottom, del.bottom);
        if (PtInRect(&r, pt)) {
            card = static_cast<int>(i);
            for (const PromptChip& c : cards_[i].chips) {
                const RECT cr = ToClient(c.rect);
                if (PtInRect(&cr, pt))
                    chip = &c;
            }
            return;
        }
    }
    for (const PromptChip& c : root_chips_) {
        const RECT cr = ToClient(c.rect);
        if (PtInRect(&cr, pt))
            chip = &c;
    }
}

void MerlaListMPL::OnMouseMove(WPARAM keys, int x, int y) {
    MerlaList::OnMouseMove(keys, x, y);
    int card = -1;
    const PromptChip* chip = nullptr;
    HitAt(x, y, card, chip);
    // Repaints only when the hovered card or chip changes.
    if (card != hover_card_ || chip != hover_chip_) {
        hover_card_ = card;
        hover_chip_ = chip;
        Refresh();
    }
}

void MerlaListMPL::OnMouseLeave() {
    MerlaList::OnMouseLeave();
    if (hover_card_ >= 0 || hover_chip_) {
        hover_card_ = -1;
        hover_chip_ = nullptr;
        Refresh();
    }
}

void MerlaListMPL::TellChanged() {
    PostToSubscribers(kPromptChanged, static_cast<WPARAM>(GetId()), 0);
}

bool MerlaListMPL::RemoveChip(const PromptCard* card, const PromptChip& chip) {
    CPromptFile file(folder_, GetId());
    // Note-wide chips have no card and are removed with an empty identity.
    const std::wstring identity = card ? card->identity : std::wstring();
    switch (chip.kind) {
    case ChipKind::kOnce:
        return file.RemoveOnce(identity);
    case ChipKind::kCalendar:
        return file.RemoveCalendar(identity);
    case ChipKind::kStyle:
        return file.RemoveStyle(chip.text);
    case ChipKind::kExecFile:
        return file.RemoveExecFile(chip.text);
    case ChipKind::kMusic:
        return file.RemoveMusic();
    // The used mark cannot be removed on its own; it disappears when the count changes.
    case ChipKind::kUsed:
        return false;
    default:
        // Only the six time kinds reach this point, cast back to their PromptList.
        return file.RemoveTimeLabel(static_cast<PromptList>(chip.kind), identity, chip.text);
    }
}

void MerlaListMPL::AddGroup() {
    // The new group is selected only if the write succeeds. The caller must Reload to see the new
    // card.
    const std::wstring identity = MakeUniqueStamp(kGroupStampNumber);
    if (CPromptFile(folder_, GetId()).AddGroup(identity, CDateTime::Now().Format()))
        selected_ = identity;
}

void MerlaListMPL::DeleteGroup(const std::wstring& identity) {
    // The question box is owned by the top-level window when there is one, and by this list
    // otherwise.
    if (ShowMessageBox(GetTopLevel() ? GetTopLevel()->GetHandle() : handle_, kDeleteGroupQuestion,
                       kMbOk | kMbCancel, kDeleteGroupBoxId, kDeleteGroupBoxWidth,
                       kDeleteGroupBoxHeight) != kMbOk)
        return;
    const auto it = std::find_if(cards_.begin(), cards_.end(),
                                 [&](const PromptCard& c) { return c.identity == identity; });
    if (it == cards_.end() || !CPromptFile(folder_, GetId()).RemoveGroup(identity))
        return;
    const size_t index = static_cast<size_t>(it - cards_.begin());
    cards_.erase(it);
    if (cards_.empty())
        selected_.clear();
    else
        selected_ = cards_[index > 0 ? index - 1 : 0].identity;
}

void MerlaListMPL::OnClick(WPARAM keys, int x, int y) {
    MerlaList::OnClick(keys, x, y);
    int card = -1;
    const PromptChip* chip = nullptr;
    HitAt(x, y, card, chip);
    const POINT pt{x, y};
    // The chip's delete square is checked before the card buttons, and a hit there ends the click
    // whether or not the removal succeeded.
    if (chip && IsRemovable(chip->kind)) {
        const RECT box = ChipDeleteBox(*chip);
        if (PtInRect(&box, pt)) {
            // The copy does not depend on cards_, which Reload rebuilds right after the removal.
            const PromptChip taken = *chip;
            if (RemoveChip(card >= 0 ? &cards_[static_cast<size_t>(card)] : nullptr, taken)) {
                Reload();
                TellChanged();
                Refresh();
            }
            return;
        }
    }
    // Clicks on a note-wide chip's body or on empty space do nothing more.
    if (card < 0)
        return;
    const PromptCard& c = cards_[static_cast<size_t>(card)];
    const RECT add = CardAddButton(c), del = CardDeleteButton(c);
    if (PtInRect(&add, pt)) {
        AddGroup();
        Reload();
        TellChanged();
    } else if (PtInRect(&del, pt)) {
        DeleteGroup(c.identity);
        Reload();
        TellChanged();
    } else {
        // A plain click on a card only selects it; the selection is not written to the file.
        selected_ = c.identity;
    }
    Refresh();
}

std::wstring MerlaListMPL::GetSelectedGroup() {
    if (cards_.empty()) {
        // This read has a side effect: with no groups, a first group is written to the file. If
        // that write fails, cards_ stays empty and the empty identity is returned.
        AddGroup();
        Reload();
    }
    if (selected_.empty() && !cards_.empty())
        selected_ = cards_.front().identity;
    return selected_;
}

bool MerlaListMPL::AllGroupsHaveMinute() const {
    if (cards_.empty())
        return false;
    return std::all_of(cards_.begin(), cards_.end(), [](const PromptCard& c) { return c.has_minute; });
}

LSurface MerlaListMPL::RenderContent() {
    const RECT rc = ClientRect();
    LSurface s = CreateSurface(handle_, rc.right, rc.bottom, 0xFFFFFFFF);
    // A failed surface is returned as it is, and nothing is drawn.
    if (!s)
        return s;
    auto format = MakeStringFormat(kAlignCenter, kAlignCenter);
    format->SetFormatFlags(format->GetFormatFlags() | Gdiplus::StringFormatFlagsNoWrap);
    const double scale = Dpi() / static_cast<double>(kBaseDpi);
    auto draw_chip = [&](const PromptChip& chip, uint32_t color, uint32_t text_color) {
        const RECT r = ToClient(chip.rect);
        const int w = r.right - r.left, h = r.bottom - r.top;
        // Chips wholly above or below the client area are skipped.
        if (r.bottom < 0 || r.top > rc.bottom)
            return;
        // The fill alpha is a fifth of the colour's alpha, capped: an alpha of 200 gives 40, which
        // is capped to 25.
        const int fill_alpha = std::min(static_cast<int>(color >> 24) / 5, kMaxChipFillAlpha);
        FillFramedRect(s, r.left, r.top, w, h, color, fill_alpha);
        // The text keeps clear of the delete square at the right end.
        const int padding = Px(kChipPadding), inset = Px(kPictureInset);
        int text_left = r.left + padding;
        if (HasPicture(chip.kind)) {
            DrawPictureFile(
                ResPicture(chip.kind == ChipKind::kExecFile ? kExecPicture : kMusicPicture, scale), s,
                r.left + inset, r.top + inset, h - 2 * inset, h - 2 * inset);
            text_left = r.left + h;
        }
        // The text runs from after the padding (or the picture) up to the delete square on
        // removable chips, and up to the padding on the used mark.
        const int text_right = IsRemovable(chip.kind) ? r.right - h + padding : r.right - padding;
        const int text_width = text_right - text_left;
        if (text_width > 0) {
            LSurface t = DrawTextSurface(handle_, *format, chip.text, text_color, text_width, h);
            BlendWithAlpha(s, t, text_left, r.top, static_cast<int>(text_color >> 24));
        }
        // The delete cross is drawn only on the hovered chip, matched by address.
        if (&chip == hover_chip_ && IsRemovable(chip.kind)) {
            const RECT box = ChipDeleteBox(chip);
            const int inset = Px(kDeleteInset);
            DrawPictureFile(ResPicture(kDeletePicture, scale), s, box.left + inset, box.top + inset,
                            box.right - box.left - 2 * inset, box.bottom - box.top - 2 * inset);
        }
    };
    for (size_t i = 0; i < cards_.size(); ++i) {
        const PromptCard& card = cards_[i];
        const RECT r = ToClient(card.rect);
        const uint32_t color = card.lunar ? kLunarCardColor : kCardColor;
        // A selected card takes the selection fill even when it is used up.
        if (card.identity == selected_)
            s.FillRect(r.left, r.top, r.right - r.left, r.bottom - r.top, kSelectedCardFill);
        else if (card.used_up)
            s.FillRect(r.left, r.top, r.right - r.left, r.bottom - r.top, kUsedCardFill);
        FrameRect(s, r.left, r.top, r.right - r.left, r.bottom - r.top, color);
        for (const PromptChip& chip : card.chips)
            draw_chip(chip, color, card.used_up ? kUsedTextColor : kDefaultTextColor);
        if (static_cast<int>(i) == hover_card_) {
            for (const RECT& b : {CardAddButton(card), CardDeleteButton(card)}) {
                FrameRect(s, b.left, b.top, b.right - b.left, b.bottom - b.top, kThemeColor);
                // The two button rectangles are told apart by their top edge.
                const bool add = b.top == CardAddButton(card).top;
                const int inset = Px(kCardButtonInset), side = Px(kCardButtonSide - 2 * kCardButtonInset);
                DrawPictureFile(ResPicture(add ? kAddPicture : kDeletePicture, scale), s, b.left + inset,
                                b.top + inset, side, side);
            }
        }
    }
    for (const PromptChip& chip : root_chips_)
        draw_chip(chip, kCardColor, kDefaultTextColor);
    return s;
}

// ---------------------------------------------------------------------------------------------
// MerlaShowPrompt

MerlaShowPrompt::MerlaShowPrompt() {
    SetObjectName(L"MerlaPrompt");
    // With the delete offer on, the preview can post kPictureDeleted, which WindowProc handles.
    gif_.SetDeleteOffer(true);
}

std::wstring MerlaShowPrompt::SettingsPath() {
    return folder_ + kPromptFileName;
}

void MerlaShowPrompt::SetNoteFolder(const std::wstring& folder) {
    folder_ = folder;
    list_.SetNoteFolder(folder);
}

bool MerlaShowPrompt::OnCreate() {
    const bool ok = LWnd::OnCreate();
    const RECT rc = ClientRectUnits();
    list_.Create(0, L"提醒标签列表", 0, WS_CHILD | WS_VISIBLE, 0, 0, rc.right, kListHeight, handle_);
    // The panel's parent is subscribed, so the dialog or the submenu receives kPromptChanged.
    list_.Subscribe(kPromptChanged, GetParent(handle_));
    // The preview stays hidden until ReloadGifPreview finds a picture. Its bottom aligns with the
    // end of its room under the list, with kGifRoom − kGifHeight = 7 units of gap above it.
    gif_.Create(0, L"gif图片窗口", 0, WS_CHILD, 0, kListHeight + kGifRoom - kGifHeight, kGifWidth, kGifHeight,
                handle_);
    return ok;
}

void MerlaShowPrompt::LayoutPanel() {
    HWND parent = GetParent(handle_);
    RECT prc{}, mine{};
    GetClientRect(parent, &prc);
    GetWindowRect(handle_, &mine);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&mine), 2);
    // In the display's pixels.
    const int room = std::max(0, static_cast<int>(prc.bottom - mine.top) - Px(kBottomRoom));
    const int width = mine.right - mine.left, gif_room = Px(kGifRoom);
    // Example: with 500 px of room, the preview shown and a 219 px preview room, the list can take
    // up to 281 px. A 150 px content then gives a 150 px list and a 369 px panel.
    int list_height = std::min(Px(list_.ContentHeight()), gif_shown_ ? std::max(0, room - gif_room) : room);
    // Kept at least 1 px, since a zero-height window would leave nothing to lay out.
    list_height = std::max(list_height, 1);
    MoveWindow(list_.GetHandle(), 0, 0, width, list_height, FALSE);
    MoveWindow(gif_.GetHandle(), 0, list_height + gif_room - Px(kGifHeight), Px(kGifWidth), Px(kGifHeight),
               FALSE);
    const int height = std::min(list_height + (gif_shown_ ? gif_room : 0), room);
    SetWindowPos(handle_, nullptr, 0, 0, width, std::max(height, 1),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MerlaShowPrompt::ReloadGroups() {
    list_.Reload();
    LayoutPanel();
    list_.Layout(); // the list's width may have changed with the scroll bar
}

void MerlaShowPrompt::ReloadGifPreview() {
    PromptActions actions;
    CPromptFile(folder_).ReadActions(actions);
    // Whatever picture the file names is shown, the editor's own copy or another file of the note.
    const DWORD attributes =
        actions.gif.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW((folder_ + actions.gif).c_str());
    // A missing file or a directory counts as no picture.
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    // When there is no picture, the preview is given an empty name and hidden.
    gif_.SetPicture(folder_, exists ? actions.gif : std::wstring());
    gif_shown_ = exists;
    gif_.Show(exists ? SW_SHOWNA : SW_HIDE);
    LayoutPanel();
}

void MerlaShowPrompt::ClearReminder() {
    gif_.SetPicture(folder_, {});
    // Only the preview and the file change here. Callers reload the preview and the groups
    // afterwards.
    CPromptFile(folder_).Clear();
}

LRESULT MerlaShowPrompt::WindowProc(UINT message, WPARAM wp, LPARAM lp) {
    if (message == MerlaGif::kPictureDeleted) {
        // The picture is dropped from the preview before the file entry is removed. The reloads
        // that follow hide the preview and resize the list, and the top-level window is repainted
        // to match.
        gif_.SetPicture(folder_, {});
        CPromptFile(folder_, GetId()).RemoveGif();
        ReloadGifPreview();
        ReloadGroups();
        if (LWnd* top = GetTopLevel())
            top->Refresh();
        return 0;
    }
    return LWnd::WindowProc(message, wp, lp);
}
