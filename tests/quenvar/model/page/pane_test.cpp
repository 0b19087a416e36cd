// The pane base and the font description: the "Pane" and "Font" elements byte for byte, read back
// in any order and from damaged elements, copies and comparisons, the rectangle texts, the
// default names and the shared fonts and paths. The three pane kinds are tested with their own
// classes.
#include "quenvar/model/page/pane.h"

#include "platform/core/paths.h"
#include "platform/core/string_table.h"
#include "quenvar/model/data/column_palette.h"
#include "quenvar/model/page/font_info.h"
#include "quenvar/model/page/shared_fonts.h"
#include "quenvar/model/text/default_names.h"
#include "tests/quenvar/model/object/object_fixture.h"

namespace model_test {
namespace {

class Pane : public TPane {
 public:
  // Gives the base a concrete type with PaneType PANE_GRAPH, which the expected text writes as 1.
  Pane() { PaneType = PANE_GRAPH; }
};

// The exact text Print must produce, four-space indents and the closing newline included.
const char* const kPane =
    "<Pane>\n"
    "    <Bounds>10.5 20 310.25 220</Bounds>\n"
    "    <PaneType>1</PaneType>\n"
    "    <Selected>1</Selected>\n"
    "    <AddNewData>0</AddNewData>\n"
    "    <BackgroundColor>16777215</BackgroundColor>\n"
    "    <BackgroundTransparent>1</BackgroundTransparent>\n"
    "</Pane>\n";

TEST(PaneElement, IsWrittenByteForByteAndReadBackInAnyOrder) {
  Pane pane;
  pane.Bounds = {10.5f, 20, 310.25f, 220};
  pane.Selected = true;
  pane.AddNewData = false;
  pane.BackgroundTransparent = true;
  // BackgroundColor is left at its default, which the text writes as 16777215.
  EXPECT_EQ(Print(pane), kPane);

  pugi::xml_document xml;
  // The second text shuffles the children, adds an unknown one that is skipped, writes
  // BackgroundTransparent as 7, which still reads as true, and omits BackgroundColor, so the
  // default already in read matches.
  for (const char* text :
       {kPane,
        "<Pane><Other>x</Other><BackgroundTransparent>7</BackgroundTransparent><Selected>1</Selected>"
        "<AddNewData>0</AddNewData><PaneType>1</PaneType><Bounds>10.5 20 310.25 220</Bounds></Pane>"}) {
    Pane read;
    // Starting from a different PaneType proves the value is read rather than left alone.
    read.PaneType = 3;
    EXPECT_TRUE(read.ReadXml(Parse(xml, text)));
    EXPECT_EQ(read.Differs(pane, false), 0) << text;
  }
  Pane copy;
  // A round trip into a fresh pane must print the same bytes.
  EXPECT_EQ(RoundTrip(pane, copy), kPane);
}

TEST(PaneElement, DamagedChildrenGiveZeroesAndMissingOnesKeepTheirValue) {
  pugi::xml_document xml;
  Pane pane;
  pane.Bounds = {1, 2, 3, 4};
  pane.BackgroundColor = 0x123456;
  // "abc" and the overflowing "1e999" read as 0, the missing fourth number as 0, an empty PaneType
  // as 0 and "yes" as false, while the absent BackgroundColor keeps 0x123456.
  EXPECT_TRUE(pane.ReadXml(Parse(xml, "<Pane><Bounds>abc 1e999 7</Bounds><PaneType/><Selected>yes</Selected></Pane>")));
  EXPECT_EQ(pane.Bounds, (RectF{0, 0, 7, 0}));  // never an infinity
  EXPECT_EQ(pane.PaneType, 0);
  EXPECT_FALSE(pane.Selected);
  EXPECT_EQ(pane.BackgroundColor, 0x123456u);
  EXPECT_TRUE(pane.ReadXml(Parse(xml, "<Pane><Bounds></Bounds></Pane>")));
  EXPECT_EQ(pane.Bounds, RectF{});
  // A null node is accepted without failing.
  EXPECT_TRUE(pane.ReadXml(pugi::xml_node()));
}

TEST(PaneElement, DiffersAndAssignFollowTheLayoutFlag) {
  Pane a;
  Pane b;
  b.Bounds = {0, 0, 1, 1};
  // With the layout flag, Differs ignores Bounds but still counts BackgroundColor.
  EXPECT_EQ(a.Differs(b, false), 1);
  EXPECT_EQ(a.Differs(b, true), 0);
  b.Bounds = a.Bounds;
  b.BackgroundColor = 0;
  EXPECT_EQ(a.Differs(b, false), 1);
  EXPECT_EQ(a.Differs(b, true), 1);

  a.ID = 101;
  a.AutoCreated = true;
  b.ID = 7;
  b.Type = OT_GRAPHPANE;
  b.Visible = false;
  // Without the layout flag, Assign keeps ID, Visible and AutoCreated and copies Type and
  // BackgroundColor; with it, those three are copied too.
  a.Assign(b, false);
  EXPECT_EQ(a.ID, 101u);
  EXPECT_TRUE(a.Visible);
  EXPECT_TRUE(a.AutoCreated);
  EXPECT_EQ(a.Type, OT_GRAPHPANE);
  EXPECT_EQ(a.BackgroundColor, 0u);
  a.Assign(b, true);
  EXPECT_EQ(a.ID, 7u);
  EXPECT_FALSE(a.Visible);
  EXPECT_FALSE(a.AutoCreated);
}

TEST(FontElement, IsWrittenByteForByteAndReadBackFromAnyOrder) {
  TFontInfo font;
  EXPECT_EQ(font.Family, DefaultFontFace);
  EXPECT_EQ(Print(font),
            "<Font>\n"
            "    <Size>9</Size>\n"
            "    <Family>SegoUI</Family>\n"
            "    <Bold>0</Bold>\n"
            "    <Italic>0</Italic>\n"
            "</Font>\n");

  pugi::xml_document xml;
  TFontInfo read;
  // Italic 2 reads as true, the unknown X is skipped, the missing Bold stays false and the
  // non-ASCII family survives.
  EXPECT_TRUE(read.ReadXml(Parse(xml, "<Font><Italic>2</Italic><X/><Family>Phông chữ</Family><Size>14</Size></Font>")));
  EXPECT_EQ(read.Size, 14);
  EXPECT_EQ(read.Family, L"Phông chữ");
  EXPECT_FALSE(read.Bold);
  EXPECT_TRUE(read.Italic);
  EXPECT_NE(read, font);
  TFontInfo copy = read;
  EXPECT_EQ(copy, read);
  // Family comparison is case-sensitive: lowering one letter makes the fonts differ.
  copy.Family = L"phông chữ";
  EXPECT_NE(copy, read);
  TFontInfo fromMemory;
  RoundTrip(read, fromMemory);
  EXPECT_EQ(fromMemory, read);

  // An unreadable size gives 0 and an empty Family an empty string, while the missing Italic keeps
  // the true from the previous read.
  EXPECT_TRUE(read.ReadXml(Parse(xml, "<Font><Size>big</Size><Family/></Font>")));
  EXPECT_EQ(read.Size, 0);
  EXPECT_EQ(read.Family, L"");
  EXPECT_TRUE(read.Italic);
}

TEST(RectText, RectanglesTravelAsFourNumbers) {
  EXPECT_EQ(RectFToStr({0, 0, 315.5f, 240}), "0 0 315.5 240");
  // Numbers print with at most six significant digits and three-digit exponents.
  EXPECT_EQ(RectFToStr({0.1f, -2.25f, 1e-6f, 123456789.f}), "0.1 -2.25 1e-006 1.23457e+008");
  // A fifth number is ignored and missing ones become 0.
  EXPECT_EQ(StrToRectF("0.1 -2.25 5 6 99"), (RectF{0.1f, -2.25f, 5, 6}));
  EXPECT_EQ(StrToRectF("1 2"), (RectF{1, 2, 0, 0}));
  EXPECT_EQ(StrToRectF(""), RectF{});
  EXPECT_EQ(RectToStr({-120, 8, 160, 48}), "-120 8 160 48");
  EXPECT_EQ(StrToRect("-120 8 160 48"), (RectI{-120, 8, 160, 48}));
  // The unreadable x and the empty field between the two spaces both read as 0.
  EXPECT_EQ(StrToRect("x 8  48"), (RectI{0, 8, 0, 48}));
  EXPECT_EQ(StrToRect(""), RectI{});
}

TEST(DefaultNames, ComeFromTheStringTableOfTheInterfaceLanguage) {
  // All three string tables must load before the language lookups below can be checked.
  ASSERT_EQ(platform::LoadStringTables(":/quenvar/strings"), 3);
  platform::SetLanguage(platform::Language::Vietnamese);
  LoadDefaultNames();
  EXPECT_EQ(DefaultVarSetName, L"Bộ dữ liệu");
  EXPECT_EQ(DefaultColumnNameX, L"X");
  EXPECT_EQ(TFontInfo().Family, L"SegoUI");
  EXPECT_EQ(platform::LoadString(ColumnPalette()[13].NameId), L"Xanh dương");
  platform::SetLanguage(platform::Language::English);
  LoadDefaultNames();
  EXPECT_EQ(DefaultVarSetName, L"Data Set");
  EXPECT_EQ(platform::LoadString(ColumnPalette()[13].NameId), L"Blue");
  EXPECT_EQ(platform::LoadString(221), L"You can not add more Data Columns in this Data Set.");
  // The tables are cleared so later tests start without them.
  platform::ClearStringTables();
}

TEST(SharedFonts, DescribeTheDefaultFaceAndFindTheTemplatesBesideTheProgram) {
  // The injected source stands for the system icon-title font; only Fonts[2] takes its face, while
  // Fonts[0] keeps the default face at height -12, not the source's -15.
  SetIconTitleFontSource([] {
    FontDescription font;
    font.Height = -15;
    font.Weight = 400;
    font.Italic = true;
    font.FaceName = L"Sans";
    return font;
  });
  const SharedFontsAndPaths& shared = GetSharedFonts();
  EXPECT_EQ(shared.Fonts[0].Height, -12);
  EXPECT_EQ(shared.Fonts[0].Weight, 400);
  EXPECT_EQ(shared.Fonts[0].PitchAndFamily, 32);
  EXPECT_EQ(shared.Fonts[0].FaceName, DefaultFontFace);
  // Fonts[1] must be Fonts[0] with weight 700 and nothing else changed.
  FontDescription bold = shared.Fonts[0];
  bold.Weight = 700;
  EXPECT_EQ(shared.Fonts[1], bold);
  EXPECT_EQ(shared.Fonts[2].FaceName, L"Sans");
  EXPECT_EQ(shared.Fonts[3].Weight, 700);
  EXPECT_TRUE(shared.Fonts[3].Italic);
  EXPECT_EQ(shared.Fonts[4].Height, -12);
  EXPECT_EQ(shared.Fonts[4].Weight, 400);
  EXPECT_EQ(shared.ProgramFolder, platform::ProgramFolder());
  EXPECT_EQ(shared.TableTemplate, platform::JoinPath(platform::ProgramFolder(), "Utils/table.ss7"));
  EXPECT_EQ(shared.ChartTemplate, platform::JoinPath(platform::ProgramFolder(), "Utils/graph.oc2"));
  // Every call returns the same object.
  EXPECT_EQ(&GetSharedFonts(), &shared);
}

}  // namespace
}  // namespace model_test
