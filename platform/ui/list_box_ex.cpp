/*
 * ListBoxEx turns a QListWidget into an owner-drawn list whose rows can differ in height. Each
 * item keeps its font, colours, image index and tag on the QListWidgetItem itself, while the
 * images live in images_. A private delegate sends Qt's size and paint requests back to the
 * virtual MeasureItem and DrawItem, so a subclass changes both by overriding them. After anything
 * that alters heights, Remeasure must run so Qt asks the delegate for sizes again. Left releases
 * and double clicks on the viewport pass through OnWidgetEvent before the base control sees them.
 */
#include "platform/ui/list_box_ex.h"

#include <QEvent>
#include <QFontMetrics>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStringList>
#include <QStyledItemDelegate>

#include <algorithm>

namespace platform {
namespace {

// Item roles for the image index and the tag, stored on each QListWidgetItem beside its text and
// font.
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kTagRole = Qt::UserRole + 2;
constexpr int kMargin = 4;  // above and below an item's content, and beside its image

// A picture's size on the screen (a double-density picture draws at half its pixels).
QSize LogicalSize(const QImage& picture) {
  // A ratio of zero or less counts as 1. For example, a 64x64 picture with ratio 2 gives 32x32.
  const qreal ratio = picture.devicePixelRatio() > 0 ? picture.devicePixelRatio() : 1;
  return QSize(qRound(picture.width() / ratio), qRound(picture.height() / ratio));
}

// Answers null for a missing list or an out-of-range index, so every accessor below can ignore bad
// indexes.
QListWidgetItem* ItemAt(QListWidget* list, int index) {
  return list && index >= 0 && index < list->count() ? list->item(index) : nullptr;
}

}  // namespace

// Connects Qt's item view to ListBoxEx. It keeps no state of its own besides the owner pointer.
class ListBoxEx::Delegate : public QStyledItemDelegate {
 public:
  Delegate(ListBoxEx* owner, QObject* parent) : QStyledItemDelegate(parent), owner_(owner) {}

  // The width follows the view, and the height is whatever MeasureItem answers for the row.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(option.rect.width(), owner_->MeasureItem(index.row()));
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    {
      // The braces end the DC before painter->restore runs, so the painter's saved state is put
      // back after the DC is gone.
      DC dc(painter);
      DrawItemInfo info;
      info.index = index.row();
      // QRect's right and bottom are inclusive, so 1 is added to get the exclusive Rect. A row at
      // x 0 with width 100 has right() 99 and becomes right 100.
      info.rect = Rect{option.rect.left(), option.rect.top(), option.rect.right() + 1, option.rect.bottom() + 1};
      info.selected = option.state & QStyle::State_Selected;
      info.focused = option.state & QStyle::State_HasFocus;
      owner_->DrawItem(dc, info);
    }
    painter->restore();
  }

 private:
  ListBoxEx* owner_;
};

ListBoxEx::ListBoxEx(UiWindow* parent, int id) : ListBoxControl(parent, id) {
  QListWidget* list = List();
  list->setStyleSheet(QString());  // items are measured here, whatever the layout
  // Rows differ in height, so Qt must ask the delegate about each one.
  list->setUniformItemSizes(false);
  // The delegate is parented to the list and is destroyed with it.
  list->setItemDelegate(new Delegate(this, list));
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

std::unique_ptr<Control> ListBoxEx::Make(UiWindow* parent, const ControlTemplate& t) {
  return std::make_unique<ListBoxEx>(parent, t.id);
}

void ListBoxEx::SetImages(std::vector<QImage> images) {
  // Items refer to images by index, so replacing the vector changes what every item shows and how
  // tall it is.
  images_ = std::move(images);
  Remeasure();
}

int ListBoxEx::AddItem(const std::wstring& text, std::uintptr_t data, const FontDesc& font, int image, int tag) {
  // In a sorted list the item may land anywhere, and index is its actual place. A negative failure
  // is passed back unchanged.
  const int index = AddString(text);
  if (index < 0) return index;
  SetItemData(index, data);
  QListWidgetItem* item = List()->item(index);
  item->setFont(MakeFont(font));
  item->setData(kImageRole, image);
  item->setData(kTagRole, tag);
  // Gives every new item explicit window colours, which DrawItem later reads back from the item's
  // brushes.
  SetItemColours(index, GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOW));
  return index;
}

void ListBoxEx::SetItemFont(int index, const FontDesc& font) {
  if (QListWidgetItem* item = ItemAt(List(), index)) item->setFont(MakeFont(font));
}

FontDesc ListBoxEx::GetItemFont(int index) const {
  QListWidgetItem* item = ItemAt(List(), index);
  // For an unknown index this answers the list's own font.
  return DescribeFont(item ? item->font() : Widget()->font());
}

void ListBoxEx::SetItemImage(int index, int image) {
  if (QListWidgetItem* item = ItemAt(List(), index)) item->setData(kImageRole, image);
}

int ListBoxEx::GetItemImage(int index) const {
  QListWidgetItem* item = ItemAt(List(), index);
  // Answers -1 both for a bad index and for an item that never had an image set.
  return item && item->data(kImageRole).isValid() ? item->data(kImageRole).toInt() : -1;
}

void ListBoxEx::SetItemColours(int index, ColorRef text, ColorRef background) {
  if (QListWidgetItem* item = ItemAt(List(), index)) {
    item->setForeground(ToQColor(text));
    item->setBackground(ToQColor(background));
  }
}

void ListBoxEx::SetItemTag(int index, int tag) {
  if (QListWidgetItem* item = ItemAt(List(), index)) item->setData(kTagRole, tag);
}

int ListBoxEx::GetItemTag(int index) const {
  QListWidgetItem* item = ItemAt(List(), index);
  return item ? item->data(kTagRole).toInt() : 0;
}

void ListBoxEx::SetBackground(ColorRef colour) {
  QListWidget* list = List();
  QPalette palette = list->palette();
  palette.setColor(QPalette::Base, ToQColor(colour));
  list->setPalette(palette);
}

void ListBoxEx::Remeasure() {
  if (QListWidget* list = List()) {
    // doItemsLayout makes the view call the delegate's sizeHint again, and update repaints the
    // rows.
    list->doItemsLayout();
    list->viewport()->update();
  }
}

Rect ListBoxEx::GetItemRect(int index) const {
  QListWidget* list = List();
  QListWidgetItem* item = ItemAt(list, index);
  if (!item) return Rect{};
  const QRect r = list->visualItemRect(item);
  return Rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

int ListBoxEx::ItemFromPoint(Point point) const {
  QListWidget* list = List();
  const QModelIndex index = list ? list->indexAt(QPoint(point.x, point.y)) : QModelIndex();
  return index.isValid() ? index.row() : -1;
}

int ListBoxEx::MeasureItem(int index) const {
  QListWidgetItem* item = ItemAt(List(), index);
  if (!item) return 0;
  const QFontMetrics metrics(item->font());
  // The height is the taller of the text and the image, plus the margins. Two lines at font height
  // 15 with a 32-pixel image give max(30, 32) + 2*4 = 40.
  const int lines = static_cast<int>(item->text().count(QLatin1Char('\n'))) + 1;
  const int image = ImageOf(index);
  // ImageOf can be overridden, so its answer is range-checked here. An out-of-range image counts
  // as none.
  const int imageHeight = image >= 0 && image < ImageCount() ? LogicalSize(images_[image]).height() : 0;
  return std::max(lines * metrics.height(), imageHeight) + 2 * kMargin;
}

void ListBoxEx::DrawItem(DC& dc, const DrawItemInfo& info) {
  QListWidgetItem* item = ItemAt(List(), info.index);
  if (!item) return;
  // A selected row uses the system highlight colours in place of the item's own.
  const ColorRef background = info.selected ? GetSysColor(COLOR_HIGHLIGHT) : FromQColor(item->background().color());
  const ColorRef text = info.selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : FromQColor(item->foreground().color());
  dc.FillSolidRect(info.rect, background);
  Rect area = info.rect;
  area.left += kMargin;
  const int image = ImageOf(info.index);
  if (image >= 0 && image < ImageCount()) {
    const QSize size = LogicalSize(images_[image]);
    // Centres the image vertically: in a row 40 high, a 32-high image starts 4 pixels below the
    // top.
    const int top = info.rect.top + (info.rect.Height() - size.height()) / 2;
    dc.DrawImage(images_[image], Rect{area.left, top, area.left + size.width(), top + size.height()});
    // The text begins one margin to the right of the image.
    area.left += size.width() + kMargin;
  }
  dc.SelectFont(item->font());
  dc.SetTextColor(text);
  dc.SetBkMode(TRANSPARENT);
  area.top += kMargin;
  area.bottom -= kMargin;
  Rect measured = area;
  // A line wider than its room ends in an ellipsis rather than being cut off mid-letter.
  const QFontMetrics metrics(item->font());
  QStringList shown;
  for (const QString& line : item->text().split(QLatin1Char('\n')))
    shown << metrics.elidedText(line, Qt::ElideRight, std::max(0, area.Width()));
  const std::wstring lines = shown.join(QLatin1Char('\n')).toStdWString();
  // DT_CALCRECT measures the elided lines into measured without drawing them. That height then
  // centres the text: 32 pixels of room and 15 of text move it down 8.
  const int height = dc.DrawText(lines, &measured, DT_LEFT | DT_NOPREFIX | DT_CALCRECT);
  area.top += std::max(0, (area.Height() - height) / 2);
  dc.DrawText(lines, &area, DT_LEFT | DT_NOPREFIX);
  // The focus rectangle is drawn last, over the text.
  if (info.focused) dc.DrawFocusRect(info.rect);
}

bool ListBoxEx::OnWidgetEvent(QObject* watched, QEvent* event) {
  QListWidget* list = List();
  if (list && watched == list->viewport()) {
    // The release goes to OnLButtonUp and then still continues to the base handler.
    if (event->type() == QEvent::MouseButtonRelease) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton) {
        const QPoint p = mouse->position().toPoint();
        OnLButtonUp(Point{p.x(), p.y()});
      }
    } else if (event->type() == QEvent::MouseButtonDblClick) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint p = mouse->position().toPoint();
      // Returning true consumes the double click, so the QListWidget never emits itemDoubleClicked
      // and no LBN_DBLCLK follows.
      if (mouse->button() == Qt::LeftButton && !OnLButtonDblClk(Point{p.x(), p.y()})) return true;
    }
  }
  return ListBoxControl::OnWidgetEvent(watched, event);
}

void ResetListBoxLook(ListBoxEx& list) {
  // The list and every item are set to white, then measured and drawn again.
  const ColorRef white = RGB(255, 255, 255);
  list.SetBackground(white);
  for (int i = 0; i < list.GetCount(); ++i) list.SetItemColours(i, GetSysColor(COLOR_WINDOWTEXT), white);
  list.Remeasure();
}

}  // namespace platform
