// Each control's text is measured as its paint code lays it out: in the control's font, inside
// the rectangle the style gives the text (frame, margins, indicator, icon taken off).
//
// Not checked, because no sound measure exists from outside: multi-line edits and rich-edit
// documents (they scroll), list boxes' widths (they scroll sideways), tool bars and menu bars (they
// size their own buttons and move what is left over to an extension menu), and windows that paint
// their own texts (meters, charts, the page bar, the program's other drawn controls).
#include "tests/support/text_fit.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextDocument>
#include <QTreeView>

#include <functional>
#include <map>
#include <sstream>

#include "platform/core/string_table.h"
#include "platform/ui/display.h"
#include "platform/ui/ui_window.h"

namespace testing_support {
namespace {

std::string Describe(const QWidget* w, const QString& text) {
  std::ostringstream out;
  out << w->metaObject()->className();
  if (const platform::UiWindow* owner = platform::UiWindowFromWidget(w)) {
    out << (owner->Widget() == w ? " id " : " in id ") << owner->GetDlgCtrlID();
  }
  if (!w->objectName().isEmpty()) out << " '" << w->objectName().toStdString() << "'";
  QString shown = text;
  shown.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  out << " \"" << shown.toStdString() << "\"";
  return out.str();
}

struct Report {
  std::vector<std::string> lines;
  std::map<const QWidget*, QString> shown;  // each text-bearing control and (one of) its texts
};

// Adds an offender when `need` does not fit in `has`.
void Check(Report* out, const QWidget* w, const QString& text, QSize need, QSize has) {
  out->shown.emplace(w, text);
  if (need.width() <= has.width() && need.height() <= has.height()) return;
  std::ostringstream line;
  line << Describe(w, text) << ": needs " << need.width() << "x" << need.height() << ", has " << has.width() << "x"
       << has.height();
  out->lines.push_back(line.str());
}

bool IsRichText(const QLabel* label) {
  return label->textFormat() == Qt::RichText ||
         (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// As QLabel paints: its contents rectangle less margin and indent, the text wrapped when it wraps.
void CheckLabel(Report* out, const QLabel* label) {
  const QString text = label->text();
  if (text.trimmed().isEmpty()) return;
  QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
  const QFontMetrics fm(label->font());
  int indent = label->indent();
  if (indent < 0 && label->frameWidth() > 0) indent = fm.horizontalAdvance(QLatin1Char('x')) / 2 - label->margin();
  if (indent > 0) {
    const Qt::Alignment a = label->alignment();
    if (a & Qt::AlignLeft) room.setLeft(room.left() + indent);
    if (a & Qt::AlignRight) room.setRight(room.right() - indent);
    if (a & Qt::AlignTop) room.setTop(room.top() + indent);
    if (a & Qt::AlignBottom) room.setBottom(room.bottom() - indent);
  }
  QSize need;
  if (IsRichText(label)) {
    QTextDocument doc;
    doc.setDefaultFont(label->font());
    doc.setDocumentMargin(0);
    doc.setHtml(text);
    if (label->wordWrap()) doc.setTextWidth(room.width());
    need = QSize(static_cast<int>(doc.idealWidth() + 0.999), static_cast<int>(doc.size().height() + 0.999));
  } else {
    const int flags = static_cast<int>(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    need = fm.boundingRect(room, flags, text).size();
  }
  Check(out, label, text, need, room.size());
}

void CheckPushButton(Report* out, const QPushButton* button) {
  const QString text = button->text();
  if (text.isEmpty()) return;
  QStyleOptionButton opt;
  opt.initFrom(button);
  opt.text = text;
  const QStyle* style = button->style();
  const QFontMetrics fm(button->font());
  QSize need = fm.size(Qt::TextShowMnemonic, text);
  if (!button->icon().isNull()) need.rwidth() += button->iconSize().width() + 4;
  // The margins the style's own size hint adds round the contents.
  int margin = style->pixelMetric(QStyle::PM_ButtonMargin, &opt, button) +
               2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, button);
  if (button->autoDefault()) margin += 2 * style->pixelMetric(QStyle::PM_ButtonDefaultIndicator, &opt, button);
  need += QSize(margin, margin);
  Check(out, button, text, need, button->size());
}

void CheckIndicatorButton(Report* out, const QAbstractButton* button, bool radio) {
  const QString text = button->text();
  if (text.isEmpty()) return;
  QStyleOptionButton opt;
  opt.initFrom(button);
  opt.text = text;
  QSize contents = QFontMetrics(button->font()).size(Qt::TextShowMnemonic, text);
  if (!button->icon().isNull()) contents.rwidth() += button->iconSize().width() + 4;
  // The style pads the height for a layout's sake; the text and its box are centred in the rest.
  const QSize padded =
      button->style()->sizeFromContents(radio ? QStyle::CT_RadioButton : QStyle::CT_CheckBox, &opt, contents, button);
  const int box = button->style()->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorHeight : QStyle::PM_IndicatorHeight,
                                               &opt, button);
  Check(out, button, text, QSize(padded.width(), std::max(contents.height(), box)), button->size());
}

// The title lies on the frame between the corners, which stay as wide on the right as on the left.
void CheckGroupBox(Report* out, const QGroupBox* group) {
  const QString title = group->title();
  if (title.isEmpty()) return;
  QStyleOptionGroupBox opt;
  opt.initFrom(group);
  opt.text = title;
  opt.lineWidth = 1;
  opt.textAlignment = group->alignment();
  opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  if (group->isFlat()) opt.features |= QStyleOptionFrame::Flat;
  const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, group);
  const int corner = std::max(label.left(), 0);
  Check(out, group, title, QSize(label.right() + 1 + corner, label.height()), group->size());
}

void CheckCombo(Report* out, const QComboBox* combo) {
  if (combo->isEditable()) return;  // its line edit is checked on its own
  const QString text = combo->currentText();
  if (text.isEmpty()) return;
  QStyleOptionComboBox opt;
  opt.initFrom(combo);
  opt.editable = false;
  opt.frame = combo->hasFrame();
  opt.currentText = text;
  opt.currentIcon = combo->itemIcon(combo->currentIndex());
  opt.iconSize = combo->iconSize();
  opt.subControls = QStyle::SC_All;
  QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
  if (!opt.currentIcon.isNull()) field.setLeft(field.left() + opt.iconSize.width() + 4);
  QSize need = QFontMetrics(combo->font()).size(0, text);
  need.rwidth() += 2;  // the label is drawn one pixel in from either side
  Check(out, combo, text, need, field.size());
}

// The room QLineEdit paints its text in: the style's contents rectangle, the text margins, two
// pixels either side and one for the caret.
void CheckLineEdit(Report* out, const QLineEdit* edit) {
  const QString text = edit->displayText();
  if (text.isEmpty()) return;
  QStyleOptionFrame panel;
  panel.initFrom(edit);
  panel.rect = edit->rect();
  panel.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, edit) : 0;
  panel.state |= QStyle::State_Sunken;
  if (edit->isReadOnly()) panel.state |= QStyle::State_ReadOnly;
  const QRect room =
      edit->style()->subElementRect(QStyle::SE_LineEditContents, &panel, edit).marginsRemoved(edit->textMargins());
  const QFontMetrics fm(edit->font());
  Check(out, edit, text, QSize(fm.horizontalAdvance(text) + 5, fm.height()), room.size());
}

void CheckTabs(Report* out, const QTabBar* tabs) {
  const QFontMetrics fm(tabs->font());
  QStyleOptionTab opt;
  opt.initFrom(tabs);
  const int space = tabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &opt, tabs);
  for (int i = 0; i < tabs->count(); ++i) {
    if (!tabs->isTabVisible(i)) continue;
    const QString text = tabs->tabText(i);
    const QRect r = tabs->tabRect(i);
    // A tab scrolled or pushed out of the strip is as cut as an elided one.
    const QRect shown = r.intersected(tabs->rect());
    Check(out, tabs, text, QSize(fm.size(Qt::TextShowMnemonic, text).width() + space, fm.height()), shown.size());
  }
}

// Every cell of the rows in sight against the size its delegate asks for, so an elided text or a
// row lower than its text shows; header sections likewise.
void CheckItemView(Report* out, const QAbstractItemView* view) {
  const QAbstractItemModel* model = view->model();
  if (!model) return;
  const auto* tree = qobject_cast<const QTreeView*>(view);
  const bool widthsScroll = qobject_cast<const QListView*>(view) != nullptr;
  QStyleOptionViewItem opt;
  opt.initFrom(view);
  opt.font = view->font();
  opt.fontMetrics = QFontMetrics(view->font());
  const int icon = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
  opt.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(icon, icon);
  opt.decorationPosition = QStyleOptionViewItem::Left;
  opt.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  opt.textElideMode = view->textElideMode();
  const QRect sight = view->viewport()->rect();
  const std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
    for (int row = 0; row < model->rowCount(parent); ++row) {
      for (int column = 0; column < model->columnCount(parent); ++column) {
        const QModelIndex index = model->index(row, column, parent);
        if (tree && tree->isColumnHidden(column)) continue;
        const QRect r = view->visualRect(index);
        if (!r.isValid() || !r.intersects(sight)) continue;
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty()) continue;
        QSize need = view->itemDelegateForIndex(index)->sizeHint(opt, index);
        if (widthsScroll) need.setWidth(0);
        Check(out, view, text, need, r.size());
      }
      if (tree && tree->isExpanded(model->index(row, 0, parent))) walk(model->index(row, 0, parent));
    }
  };
  walk(QModelIndex());
  if (!tree || tree->header()->isHidden()) return;
  const QHeaderView* header = tree->header();
  const QFontMetrics fm(header->font());
  const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  for (int section = 0; section < header->count(); ++section) {
    if (header->isSectionHidden(section)) continue;
    const QString text = model->headerData(section, Qt::Horizontal).toString();
    const int x = header->sectionViewportPosition(section);
    if (text.isEmpty() || x >= header->width()) continue;
    Check(out, header, text, QSize(fm.horizontalAdvance(text) + 2 * margin, fm.height()),
          QSize(header->sectionSize(section), header->height()));
  }
}

// The part of `w` its ancestors up to `root` leave in sight, in its own coordinates; all of it
// inside a scroll area, where a person scrolls to the rest.
QRect InSight(const QWidget* w, const QWidget* root) {
  QRect sight = w->rect();
  QPoint offset;  // of w in the ancestor at hand
  for (const QWidget* a = w; a != root && a->parentWidget(); a = a->parentWidget()) {
    offset += a->pos();
    const QWidget* parent = a->parentWidget();
    if (qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) &&
        static_cast<const QAbstractScrollArea*>(parent->parentWidget())->viewport() == parent)
      return w->rect();
    sight &= parent->rect().translated(-offset);
  }
  return sight;
}

}  // namespace

std::vector<std::string> TextsThatDoNotFit(const QWidget* root) {
  Report out;
  if (!root) return out.lines;
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets.prepend(const_cast<QWidget*>(root));
  for (const QWidget* w : widgets) {
    if (w != root && !w->isVisibleTo(root)) continue;
    if (w->width() <= 0 || w->height() <= 0) continue;
    if (qobject_cast<const QHeaderView*>(w)) continue;  // its tree's check measures it
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
      CheckLabel(&out, label);
    } else if (const auto* push = qobject_cast<const QPushButton*>(w)) {
      CheckPushButton(&out, push);
    } else if (const auto* check = qobject_cast<const QCheckBox*>(w)) {
      CheckIndicatorButton(&out, check, false);
    } else if (const auto* radio = qobject_cast<const QRadioButton*>(w)) {
      CheckIndicatorButton(&out, radio, true);
    } else if (const auto* group = qobject_cast<const QGroupBox*>(w)) {
      CheckGroupBox(&out, group);
    } else if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
      CheckCombo(&out, combo);
    } else if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
      CheckLineEdit(&out, edit);
    } else if (const auto* tabs = qobject_cast<const QTabBar*>(w)) {
      CheckTabs(&out, tabs);
    } else if (const auto* view = qobject_cast<const QAbstractItemView*>(w)) {
      CheckItemView(&out, view);
    }
    // An item view scrolls to what its window hides.
    const auto text = out.shown.find(w);
    if (text == out.shown.end() || qobject_cast<const QAbstractItemView*>(w)) continue;
    const QRect sight = InSight(w, root);
    if (sight == w->rect()) continue;
    std::ostringstream line;
    line << Describe(w, text->second) << ": its window cuts it to " << sight.width() << "x" << sight.height() << " of "
         << w->width() << "x" << w->height();
    out.lines.push_back(line.str());
  }
  return out.lines;
}

void ExpectTextsFit(const QWidget* root, const std::string& window) {
  ASSERT_NE(root, nullptr) << window;
  const char* language = platform::LanguageCode(platform::CurrentLanguage());
  std::ostringstream all;
  for (const std::string& offender : TextsThatDoNotFit(root)) all << "\n  " << offender;
  EXPECT_TRUE(all.str().empty()) << window << " [" << language << (platform::TabletLayout() ? ", tablet" : "")
                                 << "]: texts cut:" << all.str();
}

void ExpectTextsFit(platform::Handle window, const std::string& name) {
  const platform::UiWindow* ui = platform::UiWindowFromHandle(window);
  ExpectTextsFit(ui ? ui->Widget() : nullptr, name);
}

}  // namespace testing_support
