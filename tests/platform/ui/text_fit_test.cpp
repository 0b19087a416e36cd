// The text-fit check the render tests assert: each kind of control it measures passes at the size
// Qt itself asks for and is named once a little narrower, lower or cut by its window. Which
// windows must pass it is the render tests' own business.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/text_fit.h"

namespace {

struct Case {
  const char* name;
  std::function<QWidget*(QWidget* parent)> make;
  QSize shrink;  // taken off the size Qt asks for: then the text no longer fits
  // The smaller size, where the size Qt asks for does not follow the text.
  std::function<QSize(QWidget*)> smaller = {};
};

QWidget* Label(QWidget* parent) {
  return new QLabel(QStringLiteral("Temperature (°C) – Nhiệt độ – 温度"), parent);
}

QWidget* WrappedLabel(QWidget* parent) {
  auto* label =
      new QLabel(QStringLiteral("Add your user to the group \"dialout\", then log out and in again."), parent);
  label->setWordWrap(true);
  return label;
}

QWidget* Combo(QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->addItem(QStringLiteral("Cảm biến tương tự liên tục"));
  return combo;
}

QWidget* Edit(QWidget* parent) {
  auto* edit = new QLineEdit(QStringLiteral("101325.0"), parent);
  edit->setMinimumSize(0, 0);
  return edit;
}

QWidget* Tabs(QWidget* parent) {
  auto* tabs = new QTabBar(parent);
  tabs->setExpanding(false);
  tabs->setUsesScrollButtons(false);
  tabs->addTab(QStringLiteral("Thiết lập cảm biến"));
  tabs->addTab(QStringLiteral("Thu thập dữ liệu"));
  return tabs;
}

QWidget* Tree(QWidget* parent) {
  auto* tree = new QTreeWidget(parent);
  tree->setHeaderHidden(true);
  tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tree->setRootIsDecorated(false);
  tree->addTopLevelItem(new QTreeWidgetItem(QStringList(QStringLiteral("Voltage Sensor (+/-20)"))));
  return tree;
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"label", Label, {6, 0}},
      {"label one line too low", Label, {0, 4}},
      {"wrapped label", WrappedLabel, {0, 6}},
      {"push button",
       [](QWidget* p) { return new QPushButton(QStringLiteral("Bắt đầu thu thập dữ liệu"), p); },
       {40, 0}},
      {"check box", [](QWidget* p) { return new QCheckBox(QStringLiteral("Show points on graphs"), p); }, {6, 0}},
      {"radio button", [](QWidget* p) { return new QRadioButton(QStringLiteral("Dừng thu thập"), p); }, {6, 0}},
      {"combo box", Combo, {12, 0}},
      {"line edit",
       Edit,
       {},
       [](QWidget* w) {
         const auto* edit = static_cast<QLineEdit*>(w);
         return QSize(edit->fontMetrics().horizontalAdvance(edit->text()), w->height());
       }},
      {"group box title",
       [](QWidget* p) { return new QGroupBox(QStringLiteral("Chế độ điện áp không đổi"), p); },
       {40, 0}},
      {"tab strip", Tabs, {20, 0}},
      {"tree cell", Tree, {0, 0}},
  };
  return cases;
}

class TextFitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QApplication::setStyle(QStringLiteral("Fusion"));
    QFont font = QApplication::font();
    font.setPixelSize(13);
    window.setFont(font);
    window.resize(700, 300);
  }
  // The size the control asks for: a wrapped label's height for a width of 200.
  static QSize Wanted(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w); label && label->wordWrap())
      return QSize(200, label->heightForWidth(200));
    if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
      tree->resizeColumnToContents(0);
      return QSize(tree->columnWidth(0) + 2 * tree->frameWidth(), 60);
    }
    return w->sizeHint().isValid() ? w->sizeHint() : w->minimumSizeHint();  // a group box has no layout
  }

  QWidget window;
};

TEST_F(TextFitTest, EachKindOfControlFitsAtItsOwnSizeAndIsNamedWhenSmaller) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    QWidget* w = c.make(&window);
    w->move(10, 10);
    w->resize(Wanted(w));
    EXPECT_EQ(testing_support::TextsThatDoNotFit(&window), std::vector<std::string>());
    if (auto* tree = qobject_cast<QTreeWidget*>(w))
      tree->setColumnWidth(0, tree->columnWidth(0) - 12);  // the cell, not the tree, shrinks
    else
      w->resize(c.smaller ? c.smaller(w) : Wanted(w) - c.shrink);
    const std::vector<std::string> cut = testing_support::TextsThatDoNotFit(&window);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].rfind(w->metaObject()->className(), 0), 0u) << cut[0];
    delete w;
  }
}

TEST_F(TextFitTest, HiddenControlsAreLeftAloneAndControlsTheirWindowCutsAreNamed) {
  auto* hidden = new QLabel(QStringLiteral("A text far too long for its label"), &window);
  hidden->setGeometry(10, 10, 20, 20);
  hidden->hide();
  EXPECT_TRUE(testing_support::TextsThatDoNotFit(&window).empty());

  // A label that fits its own rectangle, half of which lies past its dialog's edge.
  auto* dialog = new QWidget(&window);
  dialog->setGeometry(0, 100, 200, 60);
  auto* label = new QLabel(QStringLiteral("Dravik"), dialog);
  label->setGeometry(170, 10, label->sizeHint().width() + 4, 20);
  const std::vector<std::string> cut = testing_support::TextsThatDoNotFit(&window);
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_NE(cut[0].find("window cuts it"), std::string::npos) << cut[0];
}

}  // namespace
