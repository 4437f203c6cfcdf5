#pragma once
// The plain multi-line text control: one string in one font and one colour, drawn with GDI+ in one
// pass, with a caret drawn into it, a selection, a linear undo history and two thin scroll bars. Lines
// end only at line feeds; they are never wrapped at the control's width.
#include "toolkit/LWndMoveResize.h"
#include "toolkit/MerlaScrollBar.h"

#include <gdiplus.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LCaret;

class LEdit : public LWndMoveResize {
public:
    static constexpr int kLeftMargin = 7, kRightMargin = 7, kTopMargin = 7, kBottomMargin = 5;
    static constexpr wchar_t kDefaultFamily[] = L"宋体";
    static constexpr float kDefaultEmSize = 13.0f;
    static constexpr int kBarThickness = 4;
    // While a drag selects past an edge, the text scrolls this often and this far sideways.
    static constexpr UINT_PTR kDragScrollTimer = 0x4C45;
    static constexpr UINT kDragScrollMs = 50;
    static constexpr int kDragScrollX = 16;
    static constexpr wchar_t kLineFeed = L'\n';
    enum UndoKind : int { kUndoInsert = 1, kUndoRemove = 2 };

    struct UndoRecord {
        int group = 0;
        int kind = kUndoInsert;
        std::wstring text;
        int position = 0;
        int caret_after = 0;
    };

    LEdit();
    ~LEdit() override;

    // A child edit of the parent at the rectangle (parent client coordinates).
    bool CreateEdit(int id, HWND parent, const RECT& rect, bool visible = true);

    // --- LWnd
    LRESULT WindowProc(UINT message, WPARAM wp, LPARAM lp) override;
    bool PreTranslateMessage(MSG* msg) override;
    LSurface RenderContent() override;
    void PaintOverContent(LSurface& work, const RECT& cut) override;
    bool OnCreate() override;
    bool OnSize(UINT type, int width, int height) override;
    void OnDpiChanged(int old_dpi) override;
    void OnMove(int x, int y) override;
    void OnLButtonDown(WPARAM keys, int x, int y) override;
    void OnMouseMove(WPARAM keys, int x, int y) override;
    void OnLButtonUp(WPARAM keys, int x, int y) override;
    void OnLButtonDblClk(WPARAM keys, int x, int y) override;
    void OnTimer(UINT_PTR timer_id) override;
    // By the system's lines per notch; at the end of the text the wheel goes on to the parent.
    void OnMouseWheel(int keys, int delta, int x, int y) override;
    void OnSetFocus(LWnd* previous) override;
    bool OnKillFocus(LWnd* new_focus) override;
    LRESULT OnNotify(UINT message, WPARAM wp, LPARAM lp) override;
    void MoveResizeHitTest(int x, int y, const RECT& window_rect) override;

    // --- editing, as the keys and character messages do it
    // A key-down as the message hook hands it over; false when the key is not the edit's. Shift
    // extends the selection from its anchor, Ctrl moves and removes by word.
    bool HandleKey(UINT key);
    // One character message; the two halves of a pair outside the basic plane go in together.
    void TypeChar(wchar_t ch);
    // A finished composition of the input method: one edit, undone in one step.
    void TypeComposed(const std::wstring& text);
    void Undo();
    void Redo();
    void SelectAll();
    // WM_COPY / WM_CUT: the selection as CF_UNICODETEXT (line feeds as CR LF).
    bool CopySelection(bool cut);
    // WM_PASTE: the clipboard's text in place of the selection, CR LF and CR taken as line feeds.
    bool Paste();
    // Removes the selection as one edit; false when there is none.
    bool RemoveSelection();

    // --- content and attributes
    const std::wstring& Text() const { return text_; }
    // The whole text replaced without undo (a stored text loading); the history is dropped.
    void SetText(std::wstring text);
    void SetFont(const std::wstring& family, float em_size, int style, int unit);
    void SetColor(uint32_t argb);
    uint32_t Color() const { return color_; }
    const std::wstring& FontFamily() const { return family_; }
    float FontEmSize() const { return em_size_; }
    int FontStyle() const { return style_; }
    int FontUnit() const { return unit_; }
    Gdiplus::Font* Font() const { return font_.get(); }

    // --- caret, selection and layout state
    int CaretPos() const { return caret_; }
    int AnchorPos() const { return anchor_; }
    bool HasSelection() const { return caret_ != anchor_; }
    void SetSelection(int anchor, int caret);
    int UndoCursor() const { return undo_cursor_; }
    int UndoCount() const { return static_cast<int>(undo_.size()); }
    const UndoRecord& UndoAt(int i) const { return undo_[static_cast<size_t>(i)]; }
    int ChangeCounter() const { return change_counter_; }
    int ScrollX() const { return scroll_x_; }
    int ScrollY() const { return scroll_y_; }
    void SetScroll(int x, int y);
    int ContentWidth() const { return content_width_; }
    int ContentHeight() const { return content_height_; }
    int LineCount() const { return static_cast<int>(lines_.size()); }
    int LineHeight() const { return static_cast<int>(line_pitch_ + 0.5f); }
    // Character index for a client point: the left half of a character lies before it.
    int PositionFromPoint(int x, int y) const;
    // The character a point falls on (its line's last when past its end), or -1 on an empty line.
    int CharacterFromPoint(int x, int y) const;
    // Client rectangle of the caret at a position.
    RECT CaretRect(int position) const;
    LCaret* CaretWindow() const { return caret_wnd_.get(); }
    MerlaScrollBar& VerticalBar() { return vbar_; }
    MerlaScrollBar& HorizontalBar() { return hbar_; }

    // Lays the text out again and puts the bars and the caret where it now stands.
    void Relayout();
    // LWnd::Refresh, skipped while the edit is hidden.
    void Refresh();

protected:
    // After every edit: the text changed.
    virtual void OnEdited() {}
    // Without repaint the caret's change waits for the composition that follows.
    void ShowCaretWindow(bool repaint = true);
    void HideCaretWindow(bool repaint = true);
    void DestroyCaretWindow();
    void EnsureCaretVisible();

private:
    struct Line {
        int start = 0, length = 0;
    };
    // Every edit: the history after the cursor goes, the records of this edit share a group.
    void InsertAt(int position, const std::wstring& text, int caret_after);
    void RemoveAt(int position, int count, int caret_after);
    void PushRecord(int kind, std::wstring text, int position, int caret_after);
    void BeginEdit();
    void AfterEdit();
    void ReplaceSelection(const std::wstring& text);
    // Ctrl+Backspace / Ctrl+Delete: the selection, else the word before / after the caret.
    void RemoveWord(bool forward);
    int LineOf(int position) const;
    // The position on a line nearest to a content x.
    int PositionOnLine(int line, float content_x) const;
    // Positions one character before and after, a surrogate pair being one character.
    int PreviousCharacter(int position) const;
    int NextCharacter(int position) const;
    // Whole lines that fit in the visible height, at least one.
    int PageLines() const;
    // After the keys moved the caret: scrolled into view, drawn, the caret window and the input
    // method's windows placed.
    void ShowCaretMove();
    // A drag selecting to a client point; past an edge the text scrolls towards it.
    void DragSelectTo(int x, int y);
    bool IsTripleClick(int x, int y) const;
    // The composition and candidate windows at the caret, and the composition in the edit's font.
    void PlaceInputMethod();
    void SetInputMethodFont();
    void UpdateBars();
    void PlaceCaretWindow(bool repaint = true);
    void MakeFont();
    // Lays the text out: whole, or only the lines the change since the last layout touched.
    void Layout(bool change_only);
    // The lines and boxes after the change, the rest of the text's boxes kept or moved; false when
    // only a whole layout will do.
    bool MeasureChange(Gdiplus::Graphics& g);
    // Boxes of a line's characters from `first` up to `last` (indices in the line, -1 its end); the
    // character before `first` stands where it was measured before.
    void MeasureLine(Gdiplus::Graphics& g, const Line& line, float top, int first = 0, int last = -1);
    // Old [at, at + removed) became new [at, at + inserted): joined to the change not yet laid out.
    void NoteChange(int at, int removed, int inserted);
    // The characters of a line that a part of the line drawn alone shows as the whole line does.
    bool DrawsInParts(const Line& line) const;

    std::wstring text_;
    uint32_t color_;
    std::unique_ptr<Gdiplus::Font> font_;
    std::unique_ptr<Gdiplus::StringFormat> format_;
    std::wstring family_ = kDefaultFamily;
    float em_size_ = kDefaultEmSize;
    int style_ = Gdiplus::FontStyleRegular;
    int unit_ = Gdiplus::UnitPixel;
    int caret_ = 0;
    int anchor_ = 0;
    std::vector<UndoRecord> undo_;
    int undo_cursor_ = 0;
    int change_counter_ = 0;
    bool edit_open_ = false;
    std::unique_ptr<LCaret> caret_wnd_;
    MerlaScrollBar vbar_{LWndScrollBar::kVertical};
    MerlaScrollBar hbar_{0};

    // Layout: the lines, one box per character in content coordinates (a line feed's box is empty,
    // at its line's end), the line pitch and the content size the bars cover.
    std::vector<Line> lines_;
    std::vector<Gdiplus::RectF> boxes_;
    bool laid_out_ = false;
    // The text changed in one window since the last layout (in the text as it was then).
    struct Change {
        bool any = false;
        int at = 0, removed = 0, inserted = 0;
    } change_;
    float line_pitch_ = kDefaultEmSize;
    int content_width_ = 0, content_height_ = 0;
    int scroll_x_ = 0, scroll_y_ = 0;
    bool selecting_ = false;
    // The x Up, Down, Page Up and Page Down keep to (content coordinates), or -1.
    int goal_x_ = -1;
    // The first half of a pair whose second half is still to come.
    wchar_t pending_high_ = 0;
    // Characters of a composition result arriving one message each.
    std::wstring composed_;
    // Where the input method's windows were last put (client coordinates).
    RECT ime_at_{};
    bool ime_placed_ = false;
    // The last double click, which a third press close to it in time and place makes a triple one.
    bool double_clicked_ = false;
    LONG double_click_time_ = 0;
    POINT double_click_at_{};
};
