/*
 * Gives CImageButton a Qt widget: ImageButtonWidget passes paint, mouse and focus events to its
 * owner through the friend hooks, while QAbstractButton keeps the press, capture and click. The
 * owner picks the slice from its hover flag, check state, the widget's down state and the open
 * menu, and DrawItem lays out slice and text by the bitmap's text layout and stretch mode. Clicks
 * reach the parent as BN_CLICKED, press notifications as WM_NOTIFY and menu choices as WM_COMMAND.
 * A notification can destroy the button, so later steps first check that the handle or widget
 * still exists.
 */
#include "shared/bitmap/image_button.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

using namespace platform;

// The widget: Qt's button does the press, the capture and the click (released over the button);
// the owner adds hover, check, notifications and its drawing around it.
class ImageButtonWidget : public QAbstractButton {
 public:
  // Mouse tracking delivers moves with no button held, which the hover state needs. The focus hook
  // reports where the focus came from each time this widget gains it, for ReturnFocus.
  ImageButtonWidget(QWidget* parent, CImageButton* owner) : QAbstractButton(parent), owner_(owner) {
    setMouseTracking(true);
    focus_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
      if (owner_ && now == this) owner_->OnFocusFrom(old);
    });
  }
  ~ImageButtonWidget() override { disconnect(focus_); }
  // Called once the owner's handle is destroyed. After it, every event skips the owner and
  // painting draws nothing.
  void Forget() { owner_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!owner_) return;
    QPainter painter(this);
    DC dc(&painter);
    dc.SelectFont(font());
    owner_->DrawItem(dc, Rect{0, 0, width(), height()});
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    WidgetDispatch scope;
    if (owner_) owner_->OnMouseMove();
    QAbstractButton::mouseMoveEvent(e);
  }
  void leaveEvent(QEvent* e) override {
    WidgetDispatch scope;
    if (owner_) owner_->OnMouseLeave();
    QAbstractButton::leaveEvent(e);
  }
  // The QPointer catches the widget being deleted by the parent's reaction to the press
  // notification. The base press, which sets the down state, runs only when the owner allows it
  // and the widget survives.
  void mousePressEvent(QMouseEvent* e) override {
    WidgetDispatch scope;
    if (e->button() != Qt::LeftButton || !owner_) return QAbstractButton::mousePressEvent(e);
    QPointer<QAbstractButton> alive(this);
    if (owner_->OnLButtonDown() && alive) QAbstractButton::mousePressEvent(e);
  }
  // The base release, which emits clicked when the button is released over it, runs between the
  // owner's check toggle and its release notification.
  void mouseReleaseEvent(QMouseEvent* e) override {
    WidgetDispatch scope;
    if (e->button() != Qt::LeftButton || !owner_) return QAbstractButton::mouseReleaseEvent(e);
    const QPoint p = e->position().toPoint();
    QPointer<QAbstractButton> alive(this);
    owner_->OnLButtonUp(Point{p.x(), p.y()}, [&] {
      if (alive) QAbstractButton::mouseReleaseEvent(e);
    });
  }

 private:
  CImageButton* owner_;
  QMetaObject::Connection focus_;
};

namespace {

// A size larger than `outer` overhangs both sides equally: width 50 in a 40-wide outer starting at
// 0 gives left -5.
Rect CentredRect(const Rect& outer, Size size) {
  const int left = outer.left + (outer.Width() - size.cx) / 2;
  const int top = outer.top + (outer.Height() - size.cy) / 2;
  return Rect{left, top, left + size.cx, top + size.cy};
}

// One character a line, for the vertical text layout.
std::wstring OneCharacterPerLine(const std::wstring& text) {
  // Line breaks are dropped, and one newline goes between characters with none after the last:
  // "ab" gives "a\nb".
  std::wstring out;
  for (wchar_t c : text) {
    if (c == L'\r' || c == L'\n') continue;
    if (!out.empty()) out += L'\n';
    out += c;
  }
  return out;
}

}  // namespace

// The widget belongs to the parent window's widget. The destruction hook holds a QPointer and
// unhooks the owner only while the widget exists. A Qt click becomes BN_CLICKED to the parent.
CImageButton::CImageButton(UiWindow* parent, int id, unsigned style) : Control(parent, id), style_(style) {
  SetKind(ControlKind::Button);
  auto* widget = new ImageButtonWidget(parent ? parent->Widget() : nullptr, this);
  widget->setFocusPolicy(Qt::StrongFocus);
  AttachWidget(widget);
  QPointer<ImageButtonWidget> guard(widget);
  OnDestroyed([guard](Handle) {
    if (guard) guard->Forget();
  });
  QObject::connect(widget, &QAbstractButton::clicked, widget, [this] { Notify(BN_CLICKED); });
}

CImageButton::~CImageButton() = default;

std::unique_ptr<Control> CImageButton::Make(UiWindow* parent, const ControlTemplate& t) {
  return std::make_unique<CImageButton>(parent, t.id, ButtonStyle(t) | WS_CHILD | WS_VISIBLE);
}

// The image loads before PreSubclassWindow so that SizeToImage can replace the rect's size. With
// autoSize, a 200x50 picture in the default 1x4 strip makes the button 50x50 at the rect's
// top-left.
std::unique_ptr<CImageButton> CImageButton::Create(const std::wstring& caption, unsigned style, const Rect& rect,
                                                   UiWindow* parent, int id, const std::string& image) {
  auto button = std::make_unique<CImageButton>(parent, id, style);
  if (!image.empty()) button->bitmap_.LoadPngResource(image);
  button->SetWindowText(caption);
  if (QWidget* w = button->Widget()) {
    w->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    w->setVisible((style & WS_VISIBLE) != 0);
  }
  button->PreSubclassWindow();
  return button;
}

void CImageButton::PreSubclassWindow() {
  checkMode_ = (style_ & 0x0B) != 0;
  SizeToImage();
}

bool CImageButton::LoadButtonBitmap(const std::string& name) {
  const bool loaded = bitmap_.LoadPngResource(name);
  SizeToImage();
  Invalidate();
  return loaded;
}

void CImageButton::SizeToImage() {
  QWidget* w = Widget();
  if (!w || !bitmap_.autoSize || !bitmap_.IsLoaded()) return;
  const Size slice = bitmap_.SliceSize();
  switch (bitmap_.stretchMode) {
    case CGdipBitmap::kStretchHorizontal:
      w->resize(w->width(), slice.cy);
      break;
    case CGdipBitmap::kStretchVertical:
      w->resize(slice.cx, w->height());
      break;
    default:
      w->resize(slice.cx, slice.cy);
      break;
  }
}

std::wstring CImageButton::GetWindowText() const {
  auto* b = qobject_cast<QAbstractButton*>(Widget());
  return b ? b->text().toStdWString() : std::wstring();
}

void CImageButton::SetWindowText(const std::wstring& text) {
  if (auto* b = qobject_cast<QAbstractButton*>(Widget())) {
    b->setText(QString::fromStdWString(text));
    b->update();
  }
}

void CImageButton::SetCheck(int state) {
  checked_ = state;
}

// An open pop-up menu counts as pressed even though the press never reached Qt, so the pressed
// slice stays while the menu is up.
bool CImageButton::IsPressed() const {
  auto* b = qobject_cast<QAbstractButton*>(Widget());
  return menuShown_ || (b && b->isDown());
}

// Disabled wins over pressed, and pressed over hover. The check offset adds on top, so a checked
// button under the mouse shows slice 1 + 4 = 5.
int CImageButton::StateIndex() const {
  int index = CGdipBitmap::kNormal;
  if (!IsWindowEnabled())
    index = CGdipBitmap::kDisabled;
  else if (IsPressed())
    index = CGdipBitmap::kPressed;
  else if (hover_)
    index = CGdipBitmap::kHover;
  if (checkMode_ && checked_) index += CGdipBitmap::kChecked;
  return index;
}

LResult CImageButton::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case BM_SETCHECK:
      SetCheck(static_cast<int>(wParam));
      return 0;
    case BM_GETCHECK:
      return checked_;
    // A programmatic click toggles and notifies directly, without Qt's press and release, so it
    // sends no press or release notification and returns no focus.
    case BM_CLICK:
      // As a press and a release over the button.
      if (IsWindowEnabled()) {
        if (checkMode_) SetCheck(checked_ ? 0 : 1);
        Notify(BN_CLICKED);
      }
      return 0;
    default:
      return Control::WindowProc(message, wParam, lParam);
  }
}

void CImageButton::OnMouseMove() {
  if (hover_) return;
  hover_ = true;
  Invalidate();
}

void CImageButton::OnMouseLeave() {
  hover_ = false;
  Invalidate();
  ReturnFocus();
}

// Returns false to keep Qt's press from running, either when the parent destroyed the button in
// reaction to kPressed or when the press went to the menu. kPressed is sent only when pressNotify
// is exactly 1 and never in check mode.
bool CImageButton::OnLButtonDown() {
  if (!checkMode_ && bitmap_.pressNotify == 1) {
    const Handle self = GetSafeHwnd();
    NotifyHeader header;
    header.code = kPressed;
    NotifyParent(header);
    if (!IsWindow(self)) return false;
  }
  if (!menu_) return true;
  if (menuShown_) {
    menuShown_ = false;
    Invalidate();
  } else {
    TrackMenu();
  }
  return false;
}

// The toggle needs the release point inside the client area. It comes before the base release, so
// the BN_CLICKED emitted there sees the new check state. The release notification goes for any
// nonzero pressNotify outside check mode.
void CImageButton::OnLButtonUp(Point p, const std::function<void()>& defaultHandling) {
  const Handle self = GetSafeHwnd();
  if (checkMode_ && GetClientRect().Contains(p)) SendMessage(self, BM_SETCHECK, checked_ ? 0 : 1, 0);
  defaultHandling();
  if (!IsWindow(self)) return;
  if (!checkMode_ && bitmap_.pressNotify) {
    NotifyHeader header;
    header.code = kReleased;
    NotifyParent(header);
    if (!IsWindow(self)) return;
  }
  ReturnFocus();
}

// Kept as a handle so that ReturnFocus can check it with IsWindow. Focus coming from this button
// or from a widget with no UiWindow stores none.
void CImageButton::OnFocusFrom(QWidget* previous) {
  UiWindow* w = previous ? UiWindowFromWidget(previous) : nullptr;
  previousFocus_ = w && w != this ? w->GetSafeHwnd() : 0;
}

// The handle is cleared before SetFocus, so the focus goes back at most once per gain.
void CImageButton::ReturnFocus() {
  // Only while the button holds the focus: once the person put it elsewhere, it stays there.
  if (!returnFocus_ || !previousFocus_ || !HasFocus()) return;
  const Handle target = previousFocus_;
  previousFocus_ = 0;
  if (IsWindow(target)) platform::SetFocus(target);
}

void CImageButton::TrackMenu() {
  const Handle self = GetSafeHwnd();
  menuShown_ = true;
  Invalidate();
  const Rect r = GetClientRect();
  const Point corner = ClientToScreen(Point{r.left, r.bottom});
  const unsigned chosen = TrackPopupMenu(*menu_, TPM_LEFTALIGN | TPM_RETURNCMD, corner, nullptr);
  if (!IsWindow(self)) return;
  QWidget* w = Widget();
  // If the cursor is still over the button when the menu closes, the flag stays set. The next
  // press there then clears it instead of reopening the menu.
  if (!w || !w->rect().contains(w->mapFromGlobal(QCursor::pos()))) menuShown_ = false;
  Invalidate();
  if (chosen && GetParent()) SendMessage(GetParent()->GetSafeHwnd(), WM_COMMAND, MakeWParam(chosen, 0), 0);
}

void CImageButton::DrawItem(DC& dc, const Rect& client) {
  const CGdipBitmap& bm = bitmap_;
  const Size slice = bm.SliceSize();
  Rect image = CentredRect(client, slice);
  Rect textRect = client;
  unsigned format = 0;
  std::wstring text;
  if (bm.textLayout != CGdipBitmap::kTextNone) {
    text = GetWindowText();
    switch (bm.textLayout) {
      case CGdipBitmap::kTextRightOfImage: {
        const int top = client.top + (client.Height() - slice.cy) / 2;
        image = Rect{client.left + 2, top, client.left + 2 + slice.cx, top + slice.cy};
        textRect = Rect{image.right + 2, client.top, client.right - 2, client.bottom};
        format = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
        break;
      }
      case CGdipBitmap::kTextCentred:
      case CGdipBitmap::kTextLeft:
        if (bm.stretchMode != CGdipBitmap::kStretchNone) image = client;
        format = DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
        if (bm.textLayout == CGdipBitmap::kTextCentred) {
          format |= DT_CENTER;
        } else {
          textRect.left += 2;
          textRect.right -= 10;
        }
        break;
      case CGdipBitmap::kTextVertical: {
        text = OneCharacterPerLine(text);
        // The vertical block is as wide as one character. DT_CALCRECT measures the stacked lines'
        // height without drawing. Unless stretched, the empty image rect skips the slice.
        const int width = dc.GetTextExtent(L"\u94B1").cx;
        Rect block{0, 0, width, 0};
        const int height = dc.DrawText(text, &block, DT_CALCRECT | DT_CENTER | DT_NOPREFIX);
        const int left = client.left + (client.Width() - width) / 2;
        const int top = client.top + (client.Height() - height) / 2;
        textRect = Rect{left, top, left + width, top + height};
        format = DT_CENTER | DT_NOPREFIX;
        image = bm.stretchMode != CGdipBitmap::kStretchNone ? client : Rect{};
        break;
      }
      default: {
        // Places one line ending 2 pixels above the slice's bottom. In a client 64 high, a 48-high
        // slice spans 8..56, so a 14-high line fills 40..54.
        const int height = dc.GetTextExtent(text).cy;
        textRect = Rect{client.left, image.bottom - 2 - height, client.right, image.bottom - 2};
        format = DT_CENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
        break;
      }
    }
  }

  const int index = StateIndex();
  // The modulo strips the check offset, so slice 6 takes the pressed colour of slice 2.
  const int state = index % CGdipBitmap::kChecked;
  const ColorRef colour = state == CGdipBitmap::kDisabled  ? bm.disabledTextColor
                          : state == CGdipBitmap::kPressed ? bm.pressedTextColor
                          : state == CGdipBitmap::kHover   ? bm.hoverTextColor
                                                           : bm.textColor;

  // The rounded hover background is used only for the layouts with text beside or under the slice.
  // It is drawn before the slice, which covers it.
  if (hover_ && bm.textLayout != CGdipBitmap::kTextNone && bm.textLayout != CGdipBitmap::kTextCentred &&
      bm.textLayout != CGdipBitmap::kTextLeft)
    dc.FillRoundRect(client, 3, 3, IsPressed() ? bm.pressedHoverBackColor : bm.hoverBackColor);

  if (bm.stretchMode == CGdipBitmap::kStretchHorizontal)
    bm.DrawThreePart(dc, true, index, client);
  else if (bm.stretchMode == CGdipBitmap::kStretchVertical)
    bm.DrawThreePart(dc, false, index, client);
  else if (!image.IsEmpty())
    bm.DrawSlice(dc, index, image);

  if (bm.textLayout != CGdipBitmap::kTextNone && !text.empty()) {
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(colour);
    dc.DrawText(text, &textRect, format);
  }
}
