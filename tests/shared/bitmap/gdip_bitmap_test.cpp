// The bitmap: loading from the programs' pictures and from files, the empty bitmap that anything
// unreadable leaves, the slice table of a strip and the three-part drawing. The buttons drawn from
// it are image_button_test.cpp's; renders for a person to look at, bitmap_render_test.cpp's.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include "platform/ui/image.h"
#include "shared/bitmap/gdip_bitmap.h"
#include "tests/shared/bitmap/bitmap_fixture.h"

using namespace platform;

namespace {

class GdipBitmapTest : public ::testing::Test {
 protected:
  // Every test starts from the program's own picture folder, so resource names such as
  // "pagebar/page" and "splash" resolve there; a test that points it elsewhere sets it back or
  // leaves it for the next SetUp.
  void SetUp() override { SetImageFolder(":/quenvar/images"); }
};

// The same name loaded at ratios 1 and 2: the dense image has twice the pixels but a device pixel
// ratio of 2, so Width, Height and SliceSize, in logical units, must match the plain form.
TEST_F(GdipBitmapTest, AProgramPictureLoadsInItsPlainOrDenseFormAndMeasuresTheSame) {
  CGdipBitmap plain, dense;
  ASSERT_TRUE(plain.LoadPngResource("pagebar/page", 1.0));
  ASSERT_TRUE(dense.LoadPngResource("pagebar/page", 2.0));
  EXPECT_EQ(plain.Image().devicePixelRatio(), 1.0);
  EXPECT_EQ(dense.Image().devicePixelRatio(), 2.0);
  EXPECT_EQ(dense.Image().width(), 2 * plain.Image().width());
  EXPECT_EQ(dense.Width(), plain.Width());
  EXPECT_EQ(dense.Height(), plain.Height());
  EXPECT_EQ(dense.SliceSize(), plain.SliceSize());
  // The dense form is the same drawing: the same colour at the same logical point.
  const ColorRef a = plain.GetPixel(20, 20), b = dense.GetPixel(20, 20);
  // Only red and blue are compared, each within 12, which leaves room for small differences
  // between the two drawings at logical point (20, 20).
  EXPECT_NEAR(GetRValue(a), GetRValue(b), 12);
  EXPECT_NEAR(GetBValue(a), GetBValue(b), 12);
}

// Each case first loads "splash" successfully, so a failed load must also drop the picture already
// held, not just return false.
TEST_F(GdipBitmapTest, AnythingUnreadableLeavesAnEmptyBitmapThatDrawsNothing) {
  const std::string folder = testing_support::MakeTempFolder("bad");
  auto write = [&](const char* name, const QByteArray& bytes) {
    QFile f(QString::fromStdString(folder) + "/" + name);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return folder + "/" + name;
  };
  QFile good(":/quenvar/images/pagebar/page.png");
  ASSERT_TRUE(good.open(QIODevice::ReadOnly));
  const QByteArray png = good.readAll();
  // Plain text, zero bytes, and two truncated copies of a real PNG, so decoding fails after a
  // valid start rather than at the first byte.
  write("text.png", "this is not a picture");
  write("empty.png", "");
  write("cut.png", png.left(png.size() / 3));
  write("header_only.png", png.left(33));

  // Resource cases give a bare name, looked up in `folder` once SetImageFolder points there, so
  // "text" finds text.png; file cases give a full path, the folder itself included.
  struct Case {
    const char* what;
    bool fromResource;
    std::string where;
  } const cases[] = {
      {"missing resource", true, "no_such_picture"},
      {"text in a picture resource", true, "text"},
      {"empty resource", true, "empty"},
      {"cut-off PNG", true, "cut"},
      {"PNG header only", true, "header_only"},
      {"missing file", false, folder + "/none.png"},
      {"text file", false, folder + "/text.png"},
      {"folder", false, folder},
  };
  for (const Case& c : cases) {
    CGdipBitmap bitmap;
    // Loaded before the switch, while the program folder is current from SetUp or from the restore
    // at the end of the previous round.
    ASSERT_TRUE(bitmap.LoadPngResource("splash"));
    SetImageFolder(folder);
    EXPECT_FALSE(c.fromResource ? bitmap.LoadPngResource(c.where) : bitmap.LoadImageFile(c.where)) << c.what;
    EXPECT_FALSE(bitmap.IsLoaded()) << c.what;  // the earlier picture is gone too
    EXPECT_EQ(bitmap.Width(), 0) << c.what;
    EXPECT_EQ(bitmap.SliceSize(), (Size{0, 0})) << c.what;
    // The empty state: not loaded, zero width and slice size, GetPixel 0, and each draw call below
    // leaves the white centre pixel untouched.
    EXPECT_EQ(bitmap.GetPixel(0, 0), 0u) << c.what;

    QImage canvas(40, 40, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
      DC dc(&canvas);
      bitmap.Draw(dc, 0, 0);
      bitmap.DrawSlice(dc, 2, Rect{0, 0, 40, 40});
      bitmap.DrawThreePart(dc, true, 0, Rect{0, 0, 40, 40});
    }
    EXPECT_EQ(canvas.pixelColor(20, 20), QColor(Qt::white)) << c.what;
    SetImageFolder(":/quenvar/images");
  }
}

// WriteStrip(4, 2, 20, 10) gives an 80 x 20 image that loads as one row of four. In the cases the
// slice is width / columns by height / rows, and index k sits at column k % columns, row k /
// columns: in 2 x 4, index 6 is column 2, row 1, so {40, 10, 60, 20}; in 3 x 4, 20 / 3 truncates
// to 6, so index 4 is {0, 6, 20, 12}.
TEST_F(GdipBitmapTest, TheSliceOfAStateIndexRunsAlongTheRowsOfTheStrip) {
  CGdipBitmap bitmap;
  ASSERT_TRUE(bitmap.LoadImageFile(bitmap_testing::WriteStrip(4, 2, 20, 10)));
  EXPECT_EQ(bitmap.Columns(), 4);  // the default layout
  EXPECT_EQ(bitmap.Rows(), 1);
  struct Case {
    int rows, columns, index;
    Rect slice;
  } const cases[] = {
      {2, 4, 0, {0, 0, 20, 10}},    // normal
      {2, 4, 3, {60, 0, 80, 10}},   // disabled
      {2, 4, 6, {40, 10, 60, 20}},  // checked and pressed: column 2, row 1
      {2, 4, 7, {60, 10, 80, 20}},  // checked and disabled
      {1, 4, 2, {40, 0, 60, 20}},   // one row: slices as tall as the image
      {2, 8, 5, {50, 0, 60, 10}},   // eight columns of 10
      {3, 4, 4, {0, 6, 20, 12}},    // 20 / 3 rows: whole division
  };
  for (const Case& c : cases) {
    // SetStrip takes rows first, then columns, and SliceSize follows the layout just set.
    bitmap.SetStrip(c.rows, c.columns);
    EXPECT_EQ(bitmap.SliceRect(c.index), c.slice) << c.rows << "x" << c.columns << " #" << c.index;
    EXPECT_EQ(bitmap.SliceSize(), (Size{c.slice.Width(), c.slice.Height()}));
  }
}

// The plain and the dense strip are both written and loaded by name at each ratio. Sampling (1, 1)
// as well as the centre catches a source rectangle that is not scaled to the dense image or strays
// into a neighbouring slice.
TEST_F(GdipBitmapTest, ASliceDrawsItsOwnPixelsFromTheDenseFormToo) {
  const std::string folder = testing_support::MakeTempFolder("strips");
  bitmap_testing::WriteStrip(folder, "strip", 4, 2, 20, 10);
  bitmap_testing::WriteStrip(folder, "strip", 4, 2, 20, 10, true);
  SetImageFolder(folder);
  for (double ratio : {1.0, 2.0}) {
    CGdipBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadPngResource("strip", ratio));
    bitmap.SetStrip(2, 4);
    for (int k = 0; k < 8; ++k) {
      QImage canvas(20, 10, QImage::Format_ARGB32);
      {
        DC dc(&canvas);
        bitmap.DrawSlice(dc, k, Rect{0, 0, 20, 10});
      }
      EXPECT_EQ(canvas.pixelColor(10, 5), bitmap_testing::SliceColour(k)) << "ratio " << ratio << " slice " << k;
      EXPECT_EQ(canvas.pixelColor(1, 1), bitmap_testing::SliceColour(k)) << "ratio " << ratio << " slice " << k;
    }
  }
}

// WriteThirds draws a red, a green and a blue part along the chosen axis. Across 120 the samples
// at 1 and 8 stay red and 112 and 119 blue, so the ends keep their image length, while 12 through
// 107 are green, so the middle fills the rest.
TEST_F(GdipBitmapTest, ThreePartDrawingKeepsTheEndsAndStretchesTheMiddle) {
  for (bool horizontal : {true, false}) {
    CGdipBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadImageFile(bitmap_testing::WriteThirds(horizontal)));
    // One row and one column make the whole image slice 0, the index passed to DrawThreePart.
    bitmap.SetStrip(1, 1);
    const Rect dest = horizontal ? Rect{0, 0, 120, 30} : Rect{0, 0, 30, 120};
    QImage canvas(dest.Width(), dest.Height(), QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
      DC dc(&canvas);
      bitmap.DrawThreePart(dc, horizontal, 0, dest);
    }
    auto at = [&](int along) { return horizontal ? canvas.pixelColor(along, 15) : canvas.pixelColor(15, along); };
    EXPECT_EQ(at(1), QColor(Qt::red)) << horizontal;
    EXPECT_EQ(at(8), QColor(Qt::red)) << horizontal;  // the end part at its own length
    EXPECT_EQ(at(12), QColor(Qt::green)) << horizontal;
    EXPECT_EQ(at(60), QColor(Qt::green)) << horizontal;
    EXPECT_EQ(at(107), QColor(Qt::green)) << horizontal;
    EXPECT_EQ(at(112), QColor(Qt::blue)) << horizontal;
    EXPECT_EQ(at(119), QColor(Qt::blue)) << horizontal;
  }
}

// Every picture of the programs comes in both forms, the dense one exactly twice the plain one,
// and the button strips cut into whole slices.
TEST_F(GdipBitmapTest, EveryProgramPictureHasADenseTwinOfTwiceItsSize) {
  int pictures = 0;
  for (const char* program : {"quenvar", "pellune", "dravik"}) {
    const QString root = QString(":/%1/images").arg(program);
    for (QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
      const QString path = it.next();
      // A dense file only needs its plain twin, named by dropping the 7 characters of "@2x.png"
      // and adding ".png"; plain files are measured against their twin below, so each pair is
      // sized once.
      if (path.endsWith("@2x.png")) {
        EXPECT_TRUE(QFile::exists(path.left(path.size() - 7) + ".png")) << path.toStdString();
        continue;
      }
      ASSERT_TRUE(path.endsWith(".png")) << path.toStdString();
      const QImage plain = LoadImageFile(path.toStdString());
      const QImage dense = LoadImageFile((path.left(path.size() - 4) + "@2x.png").toStdString());
      ASSERT_FALSE(plain.isNull()) << path.toStdString();
      ASSERT_FALSE(dense.isNull()) << path.toStdString();
      EXPECT_EQ(dense.size(), plain.size() * 2) << path.toStdString();
      EXPECT_TRUE(plain.hasAlphaChannel()) << path.toStdString();
      ++pictures;
    }
  }
  // More than 50 plain pictures across the three programs, so an empty or misnamed resource root
  // cannot pass.
  EXPECT_GT(pictures, 50);
  // The page bar strips load in the default one-row-of-four layout, so their width must divide by
  // 4, each slice 44 wide.
  for (const char* strip : {"pagebar/page", "pagebar/guidance", "pagebar/add", "pagebar/delete"}) {
    CGdipBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadPngResource(strip, 1.0)) << strip;
    EXPECT_EQ(bitmap.Width() % 4, 0) << strip;
    EXPECT_EQ(bitmap.SliceSize().cx, 44) << strip;  // the page bar is 48 wide
  }
}

// A command icon must carry both 16 and 24 pixel sizes, and an unknown name gives a null icon.
TEST_F(GdipBitmapTest, CommandIconsComeAtSixteenAndTwentyFourPixels) {
  const QIcon icon = LoadIconResource("commands/save");
  ASSERT_FALSE(icon.isNull());
  const QList<QSize> sizes = icon.availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(16, 16)));
  EXPECT_TRUE(sizes.contains(QSize(24, 24)));
  EXPECT_TRUE(LoadIconResource("commands/no_such_command").isNull());
}

}  // namespace
