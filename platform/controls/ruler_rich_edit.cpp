/*
 * Builds a rich-text editor from three stacked widgets: a tool bar, a ruler and a
 * COleRichEditCtrl. Tool bar actions merge character formats into the selection (or the word under
 * the cursor), set paragraph alignment, or add and remove a bullet list. FollowCursor runs
 * whenever the cursor or the current character format changes. It copies that format back into the
 * check states and combo boxes by looking the widgets up by object name, then repaints the ruler.
 * The ruler reads the current paragraph's block format on every paint and writes indents back into
 * it while a marker is dragged.
 */
#include "platform/controls/ruler_rich_edit.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFontComboBox>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "platform/controls/rich_edit_control.h"
#include "platform/core/string_table.h"
#include "platform/core/text.h"
#include "platform/ui/message_box.h"

namespace platform {

namespace {

enum class Tip { Font, Size, Bold, Italic, Underline, Colour, Left, Centre, Right, Justify, Bullets };

// std::map::at throws for a Tip that has no entry, so every value added to the enum needs a row
// here.
QString TipText(Tip tip) {
  static const std::map<Tip, TextsInLanguages> texts = {
      // English, Vietnamese, Chinese
      {Tip::Font, {L"Font", L"Phông chữ", L"字体"}},
      {Tip::Size, {L"Size", L"Cỡ chữ", L"字号"}},
      {Tip::Bold, {L"Bold", L"Đậm", L"加粗"}},
      {Tip::Italic, {L"Italic", L"Nghiêng", L"倾斜"}},
      {Tip::Underline, {L"Underline", L"Gạch chân", L"下划线"}},
      {Tip::Colour, {L"Text colour", L"Màu chữ", L"文字颜色"}},
      {Tip::Left, {L"Align left", L"Canh trái", L"左对齐"}},
      {Tip::Centre, {L"Centre", L"Canh giữa", L"居中"}},
      {Tip::Right, {L"Align right", L"Canh phải", L"右对齐"}},
      {Tip::Justify, {L"Justify", L"Canh đều", L"两端对齐"}},
      {Tip::Bullets, {L"Bullets", L"Gạch đầu dòng", L"项目符号"}},
  };
  return QString::fromWCharArray(InCurrentLanguage(texts.at(tip)));
}

constexpr int kIconSize = 16;
const QColor kInk(0x33, 0x3d, 0x4a);

// The tool bar's small pictures, drawn at twice the density.
QIcon DrawnIcon(const std::function<void(QPainter&)>& draw) {
  // The pixmap is 32×32 device pixels, but with a device pixel ratio of 2 the painter works in
  // 16×16 logical units, so every drawing lambda uses coordinates up to kIconSize.
  QPixmap pixmap(kIconSize * 2, kIconSize * 2);
  pixmap.fill(Qt::transparent);
  pixmap.setDevicePixelRatio(2);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  draw(painter);
  return QIcon(pixmap);
}

// Draws the letter centred in the 16×16 box with the same bold, italic or underline that its
// button applies.
QIcon LetterIcon(const QString& letter, bool bold, bool italic, bool underline) {
  return DrawnIcon([&](QPainter& p) {
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(13);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    p.setFont(font);
    p.setPen(kInk);
    p.drawText(QRect(0, 0, kIconSize, kIconSize), Qt::AlignCenter, letter);
  });
}

// Lines of a paragraph: full width, then shorter ones placed by the alignment.
QIcon AlignmentIcon(Qt::Alignment alignment) {
  return DrawnIcon([alignment](QPainter& p) {
    p.setPen(QPen(kInk, 1.4));
    // All four lines are 12 wide when justified. Centred lines start at 2 + (12 − w)/2, so w = 8
    // spans 4 to 12. Right-aligned lines start at 14 − w, so every line ends at 14. Left-aligned
    // lines start at 2.
    const int widths[] = {12, 8, 12, 6};
    for (int i = 0; i < 4; ++i) {
      const int w = alignment == Qt::AlignJustify ? 12 : widths[i];
      const double left = alignment == Qt::AlignHCenter ? 2 + (12 - w) / 2.0 : alignment == Qt::AlignRight ? 14 - w : 2;
      const double y = 3.5 + i * 3;
      p.drawLine(QPointF(left, y), QPointF(left + w, y));
    }
  });
}

QIcon BulletsIcon() {
  return DrawnIcon([](QPainter& p) {
    for (int i = 0; i < 3; ++i) {
      const double y = 3.5 + i * 4.5;
      p.setPen(Qt::NoPen);
      p.setBrush(kInk);
      p.drawEllipse(QPointF(3, y), 1.4, 1.4);
      p.setPen(QPen(kInk, 1.4));
      p.drawLine(QPointF(6, y), QPointF(14, y));
    }
  });
}

QIcon ColourIcon(const QColor& colour) {
  return DrawnIcon([colour](QPainter& p) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(kInk);
    p.drawText(QRect(0, 0, kIconSize, 12), Qt::AlignCenter, QStringLiteral("A"));
    // A 12×3 strip under the "A" (y 12.5 to 15.5) shows the colour the menu entry applies.
    p.fillRect(QRectF(2, 12.5, 12, 3), colour);
  });
}

}  // namespace

// The ruler: centimetres from the text's left edge, and the current paragraph's indents.
class RulerBar : public QWidget {
 public:
  // The ruler does not own the editor; it only reads and changes the editor's current block
  // format.
  RulerBar(QWidget* parent, COleRichEditCtrl* editor) : QWidget(parent), editor_(editor) {
    setFixedHeight(22);
    setMouseTracking(true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    // TextLeft and TextRight are in the ruler's own coordinates, so the scale lines up with the
    // editor's text column below it.
    const int left = TextLeft(), right = TextRight();
    p.fillRect(QRect(left, 4, std::max(right - left, 0), height() - 8), Qt::white);
    // Pixels per centimetre from the logical DPI: at 96 dpi, 96 / 2.54 ≈ 37.8 px.
    const double cm = logicalDpiX() / 2.54;
    QFont font = p.font();
    font.setPixelSize(9);
    p.setFont(font);
    p.setPen(QColor(0x6b, 0x77, 0x85));
    // One mark every quarter centimetre. Each fourth quarter is labelled with the whole
    // centimetre, odd quarters get a short tick (±1 px) and half centimetres a longer one (±3 px).
    // Marks stop before the right edge of the text.
    for (int quarter = 1; left + quarter * cm / 4 < right; ++quarter) {
      const double x = left + quarter * cm / 4;
      if (quarter % 4 == 0)
        p.drawText(QRectF(x - 10, 4, 20, height() - 8), Qt::AlignCenter, QString::number(quarter / 4));
      else
        p.drawLine(QPointF(x, height() / 2.0 - (quarter % 2 ? 1 : 3)),
                   QPointF(x, height() / 2.0 + (quarter % 2 ? 1 : 3)));
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(kInk);
    p.setBrush(QColor(0xdd, 0xe6, 0xf2));
    // A "down" triangle sits at the top with its tip at y = 8 and its base at y = 2. Otherwise it
    // sits at the bottom pointing up, matching the halves MarkerAt tests.
    const auto triangle = [&p, this](double x, bool down) {
      QPainterPath path;
      const double tip = down ? 8 : height() - 8, base = down ? 2 : height() - 2;
      path.moveTo(x, tip);
      path.lineTo(x - 4, base);
      path.lineTo(x + 4, base);
      path.closeSubpath();
      p.drawPath(path);
    };
    const QTextBlockFormat f = editor_->textCursor().blockFormat();
    // The first-line marker is the left margin plus the text indent, so a negative indent (hanging
    // first line) draws to the left of the left-margin marker.
    triangle(left + f.leftMargin() + f.textIndent() + 0.5, true);
    triangle(left + f.leftMargin() + 0.5, false);
    triangle(right - f.rightMargin() + 0.5, false);
  }
  void mousePressEvent(QMouseEvent* e) override {
    // A press within 5 px of a marker starts a drag; any other press goes to QWidget as usual.
    dragging_ = MarkerAt(e->position());
    if (dragging_ == Marker::None) QWidget::mousePressEvent(e);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (dragging_ == Marker::None) return;
    const double mm = logicalDpiX() / 25.4;
    const int left = TextLeft(), right = TextRight();
    // The position is clamped to the text column and rounded to whole millimetres from its left
    // edge. At 96 dpi one mm ≈ 3.78 px, so a pointer 20 px in becomes 5 mm, that is 18.9 px.
    const double x = std::clamp(e->position().x(), double(left), double(right));
    const double snapped = std::round((x - left) / mm) * mm;  // to the millimetre
    const QTextBlockFormat now = editor_->textCursor().blockFormat();
    QTextBlockFormat f;
    // Text indent is relative to the left margin, so the first line stays where it was dropped.
    // Dragging the left margin keeps the indent, so the first line moves along with it. The right
    // margin is measured back from the right edge and never goes below 0.
    if (dragging_ == Marker::FirstLine) f.setTextIndent(snapped - now.leftMargin());
    if (dragging_ == Marker::Left) f.setLeftMargin(snapped);
    if (dragging_ == Marker::Right) f.setRightMargin(std::max(0.0, right - left - snapped));
    QTextCursor cursor = editor_->textCursor();
    // Only the properties set on f are merged, so the drag changes one indent and leaves alignment
    // and the other margins alone.
    cursor.mergeBlockFormat(f);
    update();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    dragging_ = Marker::None;
    QWidget::mouseReleaseEvent(e);
  }

 private:
  enum class Marker { None, FirstLine, Left, Right };
  int TextLeft() const {
    // The editor and the ruler are siblings in the same box, so the difference of their x
    // positions maps editor coordinates into the ruler's. The viewport offset and the document
    // margin are then added to reach the first character's column.
    return editor_->x() - x() + editor_->viewport()->x() + static_cast<int>(editor_->document()->documentMargin());
  }
  int TextRight() const {
    // The document margin is taken off both sides of the viewport width.
    return TextLeft() + editor_->viewport()->width() - 2 * static_cast<int>(editor_->document()->documentMargin());
  }
  Marker MarkerAt(QPointF at) const {
    const QTextBlockFormat f = editor_->textCursor().blockFormat();
    const double left = TextLeft();
    // Markers are hit-tested by half: the top half holds only the first-line marker, the bottom
    // half the left and right ones. Where left and right overlap, the left margin wins.
    const bool top = at.y() < height() / 2.0;
    const auto near = [&at](double x) { return std::abs(at.x() - x) <= 5; };
    if (top && near(left + f.leftMargin() + f.textIndent())) return Marker::FirstLine;
    if (!top && near(left + f.leftMargin())) return Marker::Left;
    if (!top && near(TextRight() - f.rightMargin())) return Marker::Right;
    return Marker::None;
  }

  COleRichEditCtrl* editor_;
  Marker dragging_ = Marker::None;
};

CRulerRichEditCtrl::CRulerRichEditCtrl(UiWindow* parent, int id) : UiWindow(parent) {
  SetDlgCtrlID(id);
  // The box is the widget attached to this window and holds the whole layout; it gets no parent
  // when there is no parent window.
  auto* box = new QWidget(parent ? parent->Widget() : nullptr);
  AttachWidget(box);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  editor_ = new COleRichEditCtrl(box, this);
  toolBar_ = new QToolBar(box);
  ruler_ = new RulerBar(box, editor_);
  layout->addWidget(toolBar_);
  layout->addWidget(ruler_);
  layout->addWidget(editor_, 1);
  // The tool bar must exist before the first FollowCursor, which finds its actions and combos by
  // object name.
  BuildToolBar();
  QObject::connect(editor_, &QTextEdit::cursorPositionChanged, box, [this] { FollowCursor(); });
  // Both signals are needed: changing the format without moving the cursor only emits
  // currentCharFormatChanged.
  QObject::connect(editor_, &QTextEdit::currentCharFormatChanged, box, [this] { FollowCursor(); });
  FollowCursor();
}

CRulerRichEditCtrl::~CRulerRichEditCtrl() = default;

QWidget* CRulerRichEditCtrl::Ruler() const {
  return ruler_;
}

void CRulerRichEditCtrl::ShowToolbar(bool show) {
  toolBar_->setVisible(show);
}

void CRulerRichEditCtrl::ShowRuler(bool show) {
  ruler_->setVisible(show);
}

bool CRulerRichEditCtrl::IsToolbarVisible() const {
  // isHidden reports the flag set by ShowToolbar even while the whole control is not on screen,
  // where isVisible would return false.
  return !toolBar_->isHidden();
}

bool CRulerRichEditCtrl::IsRulerVisible() const {
  return !ruler_->isHidden();
}

bool CRulerRichEditCtrl::Load(const std::wstring& filter) {
  FileDialog dialog(true, L"rtf", std::wstring(), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, filter, GetSafeHwnd());
  if (dialog.DoModal() != IDOK) return false;
  // Only a positive count from ImportRtfFile counts as a successful load.
  return editor_->ImportRtfFile(ToUtf8(dialog.GetPathName())) > 0;
}

void CRulerRichEditCtrl::BuildToolBar() {
  toolBar_->setIconSize(QSize(kIconSize, kIconSize));
  // With no selection, the format goes to the word under the cursor. It is also merged into the
  // editor's current format, so text typed next uses it too.
  const auto merge = [this](const QTextCharFormat& format) {
    QTextCursor cursor = editor_->textCursor();
    if (!cursor.hasSelection()) cursor.select(QTextCursor::WordUnderCursor);
    cursor.mergeCharFormat(format);
    editor_->mergeCurrentCharFormat(format);
  };

  auto* family = new QFontComboBox(toolBar_);
  family->setObjectName(QStringLiteral("font"));
  family->setToolTip(TipText(Tip::Font));
  toolBar_->addWidget(family);
  QObject::connect(family, &QFontComboBox::textActivated, toolBar_, [merge](const QString& name) {
    QTextCharFormat format;
    format.setFontFamilies({name});
    merge(format);
  });
  auto* size = new QComboBox(toolBar_);
  size->setObjectName(QStringLiteral("size"));
  size->setToolTip(TipText(Tip::Size));
  // The list is editable so a size outside the preset list can be typed.
  size->setEditable(true);
  for (int points : {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72}) size->addItem(QString::number(points));
  toolBar_->addWidget(size);
  QObject::connect(size, &QComboBox::textActivated, toolBar_, [merge](const QString& text) {
    const double points = text.toDouble();
    // Text that is not a number gives 0 and is ignored, as are sizes above 1000 points.
    if (points <= 0 || points > 1000) return;
    QTextCharFormat format;
    format.setFontPointSize(points);
    merge(format);
  });
  toolBar_->addSeparator();

  // Makes a checkable action named for FollowCursor's lookups. triggered delivers the new checked
  // state to `apply`.
  const auto toggle = [this](Tip tip, const QIcon& icon, const char* name, std::function<void(bool)> apply) {
    QAction* action = toolBar_->addAction(icon, TipText(tip));
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(true);
    QObject::connect(action, &QAction::triggered, toolBar_, std::move(apply));
    return action;
  };
  toggle(Tip::Bold, LetterIcon(QStringLiteral("B"), true, false, false), "bold", [merge](bool on) {
    QTextCharFormat format;
    format.setFontWeight(on ? QFont::Bold : QFont::Normal);
    merge(format);
  });
  toggle(Tip::Italic, LetterIcon(QStringLiteral("I"), false, true, false), "italic", [merge](bool on) {
    QTextCharFormat format;
    format.setFontItalic(on);
    merge(format);
  });
  toggle(Tip::Underline, LetterIcon(QStringLiteral("U"), false, false, true), "underline", [merge](bool on) {
    QTextCharFormat format;
    format.setFontUnderline(on);
    merge(format);
  });

  auto* colours = new QMenu(toolBar_);
  for (const QColor& c :
       {QColor(Qt::black), QColor(0x80, 0x80, 0x80), QColor(0xc0, 0x1c, 0x28), QColor(0xe6, 0x6f, 0x00),
        QColor(0x1e, 0x88, 0x3a), QColor(0x1c, 0x5f, 0xb8), QColor(0x6a, 0x2c, 0x91)}) {
    QAction* pick = colours->addAction(ColourIcon(c), c.name());
    QObject::connect(pick, &QAction::triggered, toolBar_, [merge, c] {
      QTextCharFormat format;
      format.setForeground(c);
      merge(format);
    });
  }
  auto* colour = new QToolButton(toolBar_);
  colour->setObjectName(QStringLiteral("colour"));
  // The button always shows red; it does not follow the colour of the text under the cursor.
  colour->setIcon(ColourIcon(QColor(0xc0, 0x1c, 0x28)));
  colour->setToolTip(TipText(Tip::Colour));
  colour->setMenu(colours);
  colour->setPopupMode(QToolButton::InstantPopup);
  toolBar_->addWidget(colour);
  toolBar_->addSeparator();

  // An action group is exclusive by default, so checking one alignment unchecks the others.
  auto* alignments = new QActionGroup(toolBar_);
  const struct {
    Tip tip;
    Qt::Alignment alignment;
    const char* name;
  } aligns[] = {{Tip::Left, Qt::AlignLeft, "left"},
                {Tip::Centre, Qt::AlignHCenter, "centre"},
                {Tip::Right, Qt::AlignRight, "right"},
                {Tip::Justify, Qt::AlignJustify, "justify"}};
  for (const auto& a : aligns) {
    QAction* action = toggle(a.tip, AlignmentIcon(a.alignment), a.name,
                             [this, alignment = a.alignment](bool) { editor_->setAlignment(alignment); });
    // The alignment value is stored on the action so FollowCursor can compare it with the
    // paragraph's alignment.
    action->setData(static_cast<int>(a.alignment));
    alignments->addAction(action);
  }
  toolBar_->addSeparator();
  // Checking turns the current paragraphs into a disc list. Unchecking takes the cursor's block
  // out of its list and sets the block's indent to 0.
  toggle(Tip::Bullets, BulletsIcon(), "bullets", [this](bool on) {
    QTextCursor cursor = editor_->textCursor();
    if (on) {
      cursor.createList(QTextListFormat::ListDisc);
      return;
    }
    if (QTextList* list = cursor.currentList()) {
      list->remove(cursor.block());
      QTextBlockFormat format;
      format.setIndent(0);
      cursor.mergeBlockFormat(format);
    }
  });
}

void CRulerRichEditCtrl::FollowCursor() {
  const QTextCharFormat chars = editor_->currentCharFormat();
  const auto check = [this](const char* name, bool on) {
    if (auto* action = toolBar_->findChild<QAction*>(QString::fromLatin1(name))) action->setChecked(on);
  };
  check("bold", chars.fontWeight() >= QFont::Bold);
  check("italic", chars.fontItalic());
  check("underline", chars.fontUnderline());
  // The vertical bits are masked off so only the horizontal alignment is compared with each
  // action's stored value.
  const Qt::Alignment alignment = editor_->alignment() & Qt::AlignHorizontal_Mask;
  for (const char* name : {"left", "centre", "right", "justify"})
    if (auto* action = toolBar_->findChild<QAction*>(QString::fromLatin1(name)))
      action->setChecked(static_cast<Qt::Alignment>(action->data().toInt()) == alignment);
  check("bullets", editor_->textCursor().currentList() != nullptr);
  if (auto* family = toolBar_->findChild<QFontComboBox*>(QStringLiteral("font"))) {
    // Signals stay blocked while the combo is set from the text, so this programmatic change
    // reaches nothing connected to it.
    const QSignalBlocker quiet(family);
    const QStringList families = chars.fontFamilies().toStringList();
    // A format with no explicit family shows the editor's own font family.
    family->setCurrentFont(QFont(families.isEmpty() ? editor_->font().family() : families.front()));
  }
  if (auto* size = toolBar_->findChild<QComboBox*>(QStringLiteral("size"))) {
    const QSignalBlocker quiet(size);
    // fontPointSize is 0 when the format sets no size, so the editor's font size is shown instead.
    const double points = chars.fontPointSize() > 0 ? chars.fontPointSize() : editor_->font().pointSizeF();
    size->setEditText(QString::number(points));
  }
  // The ruler draws the current paragraph's indents, so it is repainted whenever the cursor moves.
  ruler_->update();
}

}  // namespace platform
