// Renders the programs' pictures for a person to look at (screenshots/ below the test binary):
// the page bar's buttons in each state and text layout, at plain and double density, and sheets
// of every command icon and every other picture. Behaviour is image_button_test.cpp's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QWidget>

#include <vector>

#include "platform/ui/image.h"
#include "shared/bitmap/image_button.h"
#include "tests/support/test_support.h"

using namespace platform;

namespace {

// A plain window for buttons to sit on, painted like the page bar.
class Board : public UiWindow {
 public:
  // A widget filled with the page bar's background colour, sized as given, is the board on which
  // the buttons are created.
  explicit Board(QSize size) {
    auto* w = new QWidget;
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, QColor(0xE9, 0xEE, 0xF3));
    w->setPalette(p);
    w->resize(size);
    AttachWidget(w);
  }
};

// The image is the widget's size times the ratio, with that device pixel ratio set, so the widget
// paints in logical coordinates at the chosen density. For example, 420 x 250 at 2.0 gives 840 x
// 500 pixels. The white fill shows through transparent parts.
QImage Render(QWidget* w, double ratio) {
  QImage image(w->size() * ratio, QImage::Format_ARGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::white);
  w->render(&image);
  return image;
}

// Walks the folder and its sub-folders and skips the "@2x" files. It keeps each name relative to
// the folder without ".png", so a sub-folder's picture keeps its "sub/" prefix. Names are sorted
// so the sheets keep a stable order.
QStringList PictureNames(const QString& folder) {
  QStringList names;
  for (QDirIterator it(folder, {"*.png"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    const QString path = it.next();
    if (!path.endsWith("@2x.png")) names << path.mid(folder.size() + 1).chopped(4);
  }
  names.sort();
  return names;
}

// Four rounded slices that stretch well: white, pale, light and grey.
std::string PlainStrip() {
  // Each slice is 30 pixels square. The rounded rectangle is inset by 1.5 pixels and is 27 pixels
  // across, so its outline stays inside its own slice.
  QImage strip(4 * 30, 30, QImage::Format_ARGB32);
  strip.fill(Qt::transparent);
  QPainter p(&strip);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor fills[] = {Qt::white, QColor(0xEA, 0xF2, 0xFE), QColor(0xCF, 0xE1, 0xFB), QColor(0xEE, 0xF1, 0xF4)};
  for (int k = 0; k < 4; ++k) {
    p.setPen(QColor(0xAE, 0xB9, 0xC5));
    p.setBrush(fills[k]);
    p.drawRoundedRect(QRectF(k * 30 + 1.5, 1.5, 27, 27), 6, 6);
  }
  p.end();
  const std::string path = testing_support::MakeTempFolder("plain") + "/plain.png";
  SaveImageFile(strip, path);
  return path;
}

TEST(BitmapRenderTest, PageBarButtonsInEveryStateAndTextLayout) {
  SetImageFolder(":/quenvar/images");
  for (double ratio : {1.0, 2.0}) {
    Board board(QSize(420, 250));
    std::vector<std::unique_ptr<CImageButton>> buttons;
    QFont bold = QApplication::font();
    bold.setBold(true);
    bold.setPixelSize(13);
    // Each button starts with an empty rectangle and is then sized by SizeToImage to the picture
    // loaded at the current ratio. IDs count up from 1000, so each one is unique.
    auto add = [&](const char* image, const wchar_t* text, int x, int y) {
      buttons.push_back(CImageButton::Create(text, WS_CHILD | WS_VISIBLE, Rect{x, y, x, y}, &board,
                                             1000 + static_cast<int>(buttons.size()), {}));
      CImageButton* b = buttons.back().get();
      b->Bitmap().LoadPngResource(image, ratio);
      b->SizeToImage();
      b->Widget()->setFont(bold);
      return b;
    };
    // Normal, hover, pressed and disabled: the bar's pages, guidance, "+" and "-".
    for (int state = 0; state < 4; ++state) {
      // The four states stand in columns 50 pixels apart, at x = 10, 60, 110 and 160.
      const int x = 10 + state * 50;
      CImageButton* buttonsOfState[] = {add("pagebar/page", L"1", x, 10), add("pagebar/page", L"6", x, 54),
                                        add("pagebar/guidance", L"", x, 98), add("pagebar/add", L"", x, 142),
                                        add("pagebar/delete", L"", x, 170)};
      for (CImageButton* b : buttonsOfState) {
        // The disabled page is the one on show: its digit in white, as the bar sets it.
        b->Bitmap().disabledTextColor = RGB(255, 255, 255);
        QWidget* w = b->Widget();
        const QPoint p(5, 5);
        // Hover comes from a synthetic mouse move at (5, 5). Pressed comes from a press with no
        // release, so the button stays down. Disabled comes from EnableWindow(false).
        if (state == 1) {
          QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
          QApplication::sendEvent(w, &move);
        }
        if (state == 2) {
          QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
          QApplication::sendEvent(w, &press);
        }
        if (state == 3) b->EnableWindow(false);
      }
    }
    // The text layouts, on a plain strip where they stretch it: right of the image, left, centred,
    // vertical, below.
    struct Layout {
      int layout;
      int stretch;
      const wchar_t* text;
      Rect place;
    } const layouts[] = {
        {CGdipBitmap::kTextRightOfImage, CGdipBitmap::kStretchNone, L"Trang 1", {220, 10, 400, 48}},
        {CGdipBitmap::kTextLeft, CGdipBitmap::kStretchHorizontal, L"Page with a long caption", {220, 56, 400, 56}},
        {CGdipBitmap::kTextCentred, CGdipBitmap::kStretchHorizontal, L"Table+Meter+Graph", {220, 102, 400, 102}},
        {CGdipBitmap::kTextVertical, CGdipBitmap::kStretchVertical, L"页面三", {220, 146, 220, 240}},
        {CGdipBitmap::kTextBelow, CGdipBitmap::kStretchNone, L"2", {280, 146, 280, 146}},
    };
    const std::string plain = PlainStrip();
    for (const Layout& l : layouts) {
      CImageButton* b = add("pagebar/page", l.text, l.place.left, l.place.top);
      // The stretching layouts swap the page picture for the plain strip, so the stretch is
      // visible.
      if (l.stretch != CGdipBitmap::kStretchNone) b->Bitmap().LoadImageFile(plain);
      b->Bitmap().textLayout = l.layout;
      b->Bitmap().stretchMode = l.stretch;
      // Only the text-right-of-image layout keeps its given size; the others size themselves.
      b->Bitmap().autoSize = l.layout != CGdipBitmap::kTextRightOfImage;
      b->Widget()->setFont(QApplication::font());
      // Places narrower or shorter than 40 x 38 get that size at least. The below layout's empty
      // {280, 146, 280, 146} becomes 40 x 38 before SizeToImage.
      b->Widget()->setGeometry(l.place.left, l.place.top, std::max(l.place.Width(), 40),
                               std::max(l.place.Height(), 38));
      b->SizeToImage();
    }
    // The board is shown and events are pumped, so hover, press and layout have taken effect
    // before the render.
    board.Widget()->show();
    testing_support::PumpEvents();
    const QImage shot = Render(board.Widget(), ratio);
    EXPECT_TRUE(SaveImageFile(
        shot, testing_support::ScreenshotFolder() + (ratio == 1.0 ? "/image_buttons.png" : "/image_buttons@2x.png")));
    EXPECT_EQ(shot.width(), static_cast<int>(420 * ratio));
  }
}

TEST(BitmapRenderTest, SheetOfEveryCommandIcon) {
  SetImageFolder(":/quenvar/images");
  // Keeps only names of lower-case letters and underscores that do not end in "_16". This excludes
  // sub-folder names, which contain '/', and the 16-pixel variants. At least 17 icons are
  // expected.
  const QStringList names = PictureNames(":/quenvar/images/commands").filter(QRegularExpression("^[a-z_]+(?<!_16)$"));
  ASSERT_GE(names.size(), 17);
  const int cell = 170, row = 68, columns = 4;
  // Rows are rounded up: 17 names in 4 columns need 5 rows, so the sheet is 5 * 68 + 10 = 350
  // pixels high.
  QImage sheet(columns * cell + 10, ((names.size() + columns - 1) / columns) * row + 10, QImage::Format_ARGB32);
  sheet.fill(QColor(0xF4, 0xF6, 0xF8));
  QPainter p(&sheet);
  QFont font = QApplication::font();
  font.setPixelSize(10);
  p.setFont(font);
  for (int i = 0; i < names.size(); ++i) {
    const QIcon icon = LoadIconResource(("commands/" + names[i]).toStdString());
    ASSERT_FALSE(icon.isNull()) << names[i].toStdString();
    const int x = 10 + (i % columns) * cell, y = 6 + (i / columns) * row;
    // Each icon is drawn at 16 and 24 pixels, then its dense picture follows at its own pixel
    // size.
    p.drawPixmap(x, y + 4, icon.pixmap(QSize(16, 16)));
    p.drawPixmap(x + 22, y, icon.pixmap(QSize(24, 24)));
    QImage dense = LoadImageResource(("commands/" + names[i]).toStdString(), 2.0);
    dense.setDevicePixelRatio(1.0);  // its own 48 pixels, as a dense screen shows it
    p.drawImage(x + 52, y, dense);
    p.setPen(QColor(0x34, 0x49, 0x5E));
    p.drawText(QRect(x, y + 50, cell - 6, 14), Qt::AlignLeft, names[i]);
  }
  p.end();
  EXPECT_TRUE(SaveImageFile(sheet, testing_support::ScreenshotFolder() + "/command_icons.png"));
}

TEST(BitmapRenderTest, SheetOfEveryOtherPicture) {
  struct Group {
    const char* program;
    const char* folder;
  } const groups[] = {{"quenvar", "pagebar"},    {"quenvar", "addpage"}, {"quenvar", "sensor"}, {"quenvar", "options"},
                      {"quenvar", "fileclient"}, {"quenvar", ""},        {"pellune", ""},       {"dravik", ""}};
  QImage sheet(900, 1000, QImage::Format_ARGB32);
  sheet.fill(QColor(0xF4, 0xF6, 0xF8));
  QPainter p(&sheet);
  int x = 10, y = 10, rowHeight = 0;
  for (const Group& g : groups) {
    // An empty folder means the program's image root itself; a named folder is appended to the
    // root.
    const QString root = QString(":/%1/images").arg(g.program) + (*g.folder ? QString("/") + g.folder : QString());
    for (const QString& name : PictureNames(root)) {
      if (!*g.folder && name.contains('/')) continue;  // the sub-folders have their own groups
      const QImage image = LoadImageFile((root + "/" + name + ".png").toStdString());
      ASSERT_FALSE(image.isNull()) << name.toStdString();
      // An image that would pass the right margin of 10 pixels starts a new row below the tallest
      // image of the current row.
      if (x + image.width() > sheet.width() - 10) {
        x = 10;
        y += rowHeight + 10;
        rowHeight = 0;
      }
      p.drawImage(x, y, image);
      x += image.width() + 10;
      rowHeight = std::max(rowHeight, image.height());
    }
    // Each group starts on a new row, 16 pixels below the previous group.
    x = 10;
    y += rowHeight + 16;
    rowHeight = 0;
  }
  p.end();
  // The pictures must end above the sheet's 1000-pixel bottom, or some were cut off. The saved
  // sheet is cropped to the height actually used.
  EXPECT_LT(y, sheet.height());
  EXPECT_TRUE(SaveImageFile(sheet.copy(0, 0, sheet.width(), y), testing_support::ScreenshotFolder() + "/pictures.png"));
}

}  // namespace
