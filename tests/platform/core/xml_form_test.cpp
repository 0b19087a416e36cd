// XML on pugixml in TinyXML's form: texts read and printed again give exactly what TinyXML 2.6
// gives for them (the expected outputs were made with TinyXML itself). What the protocol makes
// of the form is tested in tests/shared/fileshare.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "platform/core/xml_form.h"
#include "tests/support/xml_rows.h"

namespace {

TEST(XmlForm, ReadsAndPrintsAsTinyXmlDoes) {
  const struct {
    const char* text;
    const char* printed;
  } cases[] = {
      {"<get_server_info_req />", "<get_server_info_req />\n"},
      {"<a/>", "<a />\n"},
      {"<a></a>", "<a />\n"},
      {"<a>   </a>", "<a />\n"},
      {"<a>x</a>", "<a>x</a>\n"},
      {"<a>  two   words \r\n here  </a>", "<a>two words here</a>\n"},
      {"<a>&#x20;kept&#x20;&#x20;blanks&#x0A;</a>", "<a> kept  blanks&#x0A;</a>\n"},
      {"<a>&lt;&amp;&gt;&quot;&apos;</a>", "<a>&lt;&amp;&gt;&quot;&apos;</a>\n"},
      {"<a x=\"1\" y='two  blanks' z=\"&lt;&amp;\" />", "<a x=\"1\" y=\"two  blanks\" z=\"&lt;&amp;\" />\n"},
      {"<a q='say \"hi\"' />", "<a q='say &quot;hi&quot;' />\n"},
      {"<a q=\"it's\" />", "<a q=\"it&apos;s\" />\n"},
      {"<a t=\"tab\there\" />", "<a t=\"tab&#x09;here\" />\n"},
      {"<a c=\"&#x01;&#x1F;\" />", "<a c=\"&#x01;&#x1F;\" />\n"},
      {"<a>caf\xC3"
       "\xA9"
       " \xE4"
       "\xB8"
       "\xAD"
       " &#x4E2D; &#20013;</a>",
       "<a>caf\xC3"
       "\xA9"
       " \xE4"
       "\xB8"
       "\xAD"
       " \xE4"
       "\xB8"
       "\xAD"
       " \xE4"
       "\xB8"
       "\xAD"
       "</a>\n"},
      {"<download_ack>\n    <filename>\\Optics\\lens.zov</filename>\n    <index>0</index>\n</download_ack>\n",
       "<download_ack>\n    <filename>\\Optics\\lens.zov</filename>\n    <index>0</index>\n</download_ack>\n"},
      {"<a><b><c>deep</c></b><d /></a>", "<a>\n    <b>\n        <c>deep</c>\n    </b>\n    <d />\n</a>\n"},
      {"<a>before<b />after</a>", "<a>\n    before\n    <b />\n    after\n</a>\n"},
      {"<a><![CDATA[raw <text>]]></a>", "<a>\n    <![CDATA[raw <text>]]>\n</a>\n"},
      {"<a>x<![CDATA[y]]></a>", "<a>\n    x\n    <![CDATA[y]]>\n</a>\n"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\" ?><r><s>1</s></r>",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<r>\n    <s>1</s>\n</r>\n"},
      {"<server>\n  <label></label>\n  <name>Lab &amp; co</name>\n</server>",
       "<server>\n    <label />\n    <name>Lab &amp; co</name>\n</server>\n"},
  };
  for (const auto& c : cases) {
    pugi::xml_document doc;
    ASSERT_TRUE(platform::ParseXml(doc, c.text)) << c.text;
    EXPECT_EQ(platform::PrintXml(doc), c.printed) << c.text;
  }
}

TEST(XmlForm, EmptyTextIsWrittenWithBothTags) {
  pugi::xml_document doc;
  pugi::xml_node server = doc.append_child("server");
  platform::AppendTextChild(server, "label", "");
  platform::AppendTextChild(server, "name", "A<B");
  server.append_child("empty");
  EXPECT_EQ(platform::PrintXml(doc),
            "<server>\n    <label></label>\n    <name>A&lt;B</name>\n    <empty />\n</server>\n");
  // Read back, neither form has a text: the reader cannot tell them apart, as with TinyXML.
  pugi::xml_document back;
  ASSERT_TRUE(platform::ParseXml(back, platform::PrintXml(doc)));
  EXPECT_EQ(platform::ElementText(back.child("server").child("label")), nullptr);
  EXPECT_EQ(platform::ElementText(back.child("server").child("empty")), nullptr);
  EXPECT_STREQ(platform::ElementText(back.child("server").child("name")), "A<B");
}

TEST(XmlForm, AnAmpersandIsAlwaysEscaped) {
  // TinyXML passes "&#x..." through unescaped, so such a text reads back as another text. Ours is
  // escaped like any other ampersand and reads back as it was.
  std::string printed;
  platform::EscapeXml("a&#x41;b", printed);
  EXPECT_EQ(printed, "a&amp;#x41;b");
  pugi::xml_document doc;
  ASSERT_TRUE(platform::ParseXml(doc, "<t>" + printed + "</t>"));
  EXPECT_STREQ(platform::ElementText(doc.first_child()), "a&#x41;b");
}

TEST(XmlForm, RefusesWhatIsNoElementOrPastTheLimits) {
  pugi::xml_document doc;
  const char* refused[] = {"", "abc", "<", "<a", "<a>", "<a></b>", "<!-- only a comment -->", "<1a/>"};
  for (const char* text : refused) EXPECT_FALSE(platform::ParseXml(doc, text)) << text;
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  EXPECT_FALSE(platform::ParseXml(doc, deep));
  std::string nested;
  for (int i = 0; i < 40; ++i) nested += "<a>";
  for (int i = 0; i < 40; ++i) nested += "</a>";
  EXPECT_FALSE(platform::ParseXml(doc, nested));
  EXPECT_TRUE(platform::ParseXml(doc, nested, {40, 1000}));
  EXPECT_FALSE(platform::ParseXml(doc, nested, {40, 39}));
  // The text ends at its first NUL, as a frame received as a C string does.
  EXPECT_TRUE(platform::ParseXml(doc, std::string_view("<a x=\"1\" />\n\0<<garbage", 22)));
  EXPECT_STREQ(doc.first_child().attribute("x").value(), "1");
}

TEST(XmlForm, UndecodableReferencesStandForThemselves) {
  pugi::xml_document doc;
  ASSERT_TRUE(platform::ParseXml(doc, "<a v=\"&bogus; &#0; &#xD800; &#x110000; &#12 &\">&#xZZ;</a>"));
  EXPECT_STREQ(doc.first_child().attribute("v").value(), "&bogus; &#0; &#xD800; &#x110000; &#12 &");
  EXPECT_STREQ(platform::ElementText(doc.first_child()), "&#xZZ;");
}

}  // namespace

namespace {

TEST(XmlForm, TheWriterStreamsThePrintedFormInChunksWithTheLineEndAsked) {
  // A large document, written element by element, reaches the sink in pieces that join into the
  // printed form of the same tree; an element closes as " />" only when nothing was written in it.
  pugi::xml_document tree;
  pugi::xml_node set = tree.append_child("VarSet");
  set.append_attribute("ID") = "2";
  platform::AppendTextChild(set, "Name", "Run \"1\" & <2>");
  pugi::xml_node cells = set.append_child("ColumnCells");
  for (int row = 0; row < 40000; ++row) cells.append_child("v").append_attribute("v") = std::to_string(row).c_str();
  set.append_child("Empty");
  std::string expected = platform::PrintXml(tree);
  std::string crlf;
  for (const char c : expected) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);

  std::string received;
  int chunks = 0;
  platform::XmlWriter out("\r\n", [&](std::string_view chunk) {
    received += chunk;
    ++chunks;
  });
  out.StartElement("VarSet");
  out.Attribute("ID", "2");
  out.TextElement("Name", "Run \"1\" & <2>");
  out.StartElement("ColumnCells");
  for (int row = 0; row < 40000; ++row) {
    out.StartElement("v");
    out.Attribute("v", std::to_string(row));
    out.EndElement();
  }
  out.EndElement();
  out.StartElement("Empty");
  out.EndElement();
  EXPECT_EQ(out.Depth(), 1u);
  out.EndElement();
  out.Flush();
  EXPECT_GT(chunks, 1);
  EXPECT_TRUE(out.Written().empty()) << "the sink took everything";
  EXPECT_EQ(received, crlf);
}

TEST(XmlForm, RowsWrittenTogetherAreTheBytesOfOneEmptyElementEach) {
  // A column's rows as the row writer lays them down (numbers straight into the line, texts
  // escaped) against the same rows written one EmptyElement each, in chunks, at two depths.
  const std::string texts[] = {"", "a<b>&\"c'", "it's", "\xC3\xA9t\xC3\xA9", "tab\there", "\x01"};
  for (const int depth : {1, 3}) {
    SCOPED_TRACE(depth);
    std::string alone, together;
    platform::XmlWriter one("\r\n", [&](std::string_view chunk) { alone += chunk; });
    platform::XmlWriter rows("\r\n", [&](std::string_view chunk) { together += chunk; });
    for (platform::XmlWriter* out : {&one, &rows}) {
      for (int d = 0; d < depth; ++d) out->StartElement("E" + std::to_string(d));
    }
    platform::XmlRowWriter writer(rows, "v", "v");
    for (int row = 0; row < 30000; ++row) {
      if (row % 97 == 3) {
        const std::string& text = texts[static_cast<std::size_t>(row / 97) % std::size(texts)];
        one.EmptyElement("v", "v", text);
        writer.Row(text);
        continue;
      }
      const std::string number = row % 5 == 0 ? "" : std::to_string(row * 0.37 - 500);
      one.EmptyElement("v", "v", number);
      writer.Begin() += number;
      writer.End();
    }
    for (platform::XmlWriter* out : {&one, &rows}) {
      while (out->Depth() > 0) out->EndElement();
      out->Flush();
    }
    EXPECT_GT(together.size(), 512u * 1024) << "crosses the writer's chunks";
    EXPECT_TRUE(alone == together);
  }
}

TEST(XmlForm, ParsingInPlaceReadsAsACopyDoes) {
  static const char kText[] = "<a x=\"&lt;1&gt;\">  two   words </a><b/>\0<garbage";
  std::string buffer(kText, sizeof kText - 1);
  pugi::xml_document copy, inPlace;
  ASSERT_TRUE(platform::ParseXml(copy, buffer));
  ASSERT_TRUE(platform::ParseXmlInPlace(inPlace, buffer.data(), buffer.size()));
  EXPECT_EQ(platform::PrintXml(inPlace), platform::PrintXml(copy));
  EXPECT_STREQ(inPlace.first_child().attribute("x").value(), "<1>");
  EXPECT_STREQ(platform::ElementText(inPlace.first_child()), "two words");
  EXPECT_EQ(platform::NextSiblingElement(platform::FirstChildElement(inPlace)).name(), std::string("b"));
}

}  // namespace

namespace {

// Parses `text` in place with and without reading rows beside the tree: both give the same answer
// and, rows put back, the same tree. Returns how many runs were read beside it.
std::size_t RunsBesideTheTree(std::string text, const platform::XmlReadLimits& limits = {}) {
  std::string whole = text;
  pugi::xml_document alone, beside;
  platform::XmlRowRuns rows("ColumnCells", "v", "v");
  const bool parsed = platform::ParseXmlInPlace(alone, whole.data(), whole.size(), limits);
  EXPECT_EQ(platform::ParseXmlInPlace(beside, text.data(), text.size(), limits, &rows), parsed) << text;
  if (!parsed) return rows.size();
  EXPECT_EQ(testing_support::PrintWithRowsPutBack(beside, rows, "v", "v"), platform::PrintXml(alone)) << text;
  return rows.size();
}

TEST(XmlForm, RowsOfTheirFormAreReadBesideTheTreeAndHoldWhatTheTreeWould) {
  using namespace std::string_literals;
  const struct {
    std::string text;
    std::size_t runs;  // read beside the tree
  } cases[] = {
      {"<r>\r\n  <ColumnCells>\r\n    <v v=\"1.5\" />\r\n\t<v v=\"\"/> <v v=\"two  words \xC3\xA9\" />\n  "
       "</ColumnCells>"
       "<ColumnCells><v v=\"2\" /></ColumnCells></r>",
       2},
      {"<ColumnCells><v v=\"1\" /></ColumnCells>", 1},
      {"<r><ColumnCells>  </ColumnCells><ColumnCells /></r>", 0},
      // Runs of another form stay in the tree; the one beside them is still read beside it.
      {"<r><ColumnCells><v v=\"a&amp;b\" /></ColumnCells><ColumnCells><v v=\"1\" /></ColumnCells></r>", 1},
      {"<r><ColumnCells><v v=\"1\" w=\"2\" /></ColumnCells></r>", 0},
      {"<r><ColumnCells><v v='1' /></ColumnCells></r>", 0},
      {"<r><ColumnCells><v v=\"1\"  /></ColumnCells></r>", 0},
      {"<r><ColumnCells><v v=\"1\" /><w /></ColumnCells></r>", 0},
      {"<r><ColumnCells><v v=\"1\" />x</ColumnCells></r>", 0},
      {"<r><ColumnCells><v v=\"1\" /><!-- c --></ColumnCells></r>", 0},
      {"<r><ColumnCells><v v=\"1\" />\v</ColumnCells></r>", 0},
      {"<r><ColumnCells n=\"1\"><v v=\"1\" /></ColumnCells></r>", 0},
      // What only looks like a run, in a comment, a CDATA section or an attribute value, is read as
      // the parser reads it there, and so is everything after it.
      {"<r><!-- <ColumnCells><v v=\"1\" /></ColumnCells> --><ColumnCells><v v=\"2\" /></ColumnCells></r>", 0},
      {"<r><![CDATA[<ColumnCells><v v=\"1\" /></ColumnCells>]]></r>", 0},
      {"<r a='<ColumnCells><v v=\"1\" /></ColumnCells>' />", 0},
      {"<r a='<ColumnCells><v v=\"1\" /></ColumnCells>'><ColumnCells><v v=\"2\" /></ColumnCells></r>", 0},
      {"<?xml version=\"1.0\" a='<ColumnCells><v v=\"1\" /></ColumnCells>' ?><r />", 0},
      // The text still ends at its first NUL.
      {"<r><ColumnCells><v v=\"1\" /></ColumnCells></r>\0<ColumnCells><v v=\"2\" /></ColumnCells>"s, 1},
      {"<r><ColumnCells><v v=\"1\0\" /></ColumnCells></r>"s, 0},
      // Refused either way.
      {"<r><ColumnCells><v v=\"1\" /></ColumnCells>", 0},
      {"<r><ColumnCells><v v=\"1\" /></ColumnCells></s>", 0},
      {"<!-- <ColumnCells><v v=\"1\" /></ColumnCells> -->", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(RunsBesideTheTree(c.text), c.runs) << c.text;
}

TEST(XmlForm, RowsReadBesideTheTreeCountTowardsTheLimits) {
  // Three rows at depth 3: seven nodes with the two elements above them.
  const std::string text = "<r><ColumnCells><v v=\"1\" /><v v=\"2\" /><v v=\"3\" /></ColumnCells></r>";
  EXPECT_EQ(RunsBesideTheTree(text, {3, 8}), 1u);
  EXPECT_EQ(RunsBesideTheTree(text, {2, 8}), 0u);
  EXPECT_EQ(RunsBesideTheTree(text, {3, 7}), 0u);
}

TEST(XmlForm, ACursorGivesEachRowsValueInOrder) {
  // Rows alike but for their values, and rows that differ in their blanks and ends.
  for (std::string text :
       {"<r><ColumnCells>\r\n    <v v=\"1.5\" />\r\n    <v v=\"\" />\r\n    <v v=\"abc def\" />\r\n"
        "</ColumnCells></r>",
        "<r><ColumnCells>\n <v v=\"1.5\" />\n<v v=\"\" />\n  <v v=\"abc def\"/></ColumnCells></r>"}) {
    pugi::xml_document doc;
    platform::XmlRowRuns rows("ColumnCells", "v", "v");
    ASSERT_TRUE(platform::ParseXmlInPlace(doc, text.data(), text.size(), {}, &rows));
    const pugi::xml_node cells = doc.child("r").child("ColumnCells");
    EXPECT_FALSE(cells.first_child());
    EXPECT_EQ(rows.Find(doc.child("r")), nullptr);
    const platform::XmlRowRun* run = rows.Find(cells);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->size(), 3u);
    std::vector<std::string> values;
    std::string_view value;
    for (platform::XmlRowRun::Cursor at = run->Rows(); at.Next(value);) values.emplace_back(value);
    EXPECT_EQ(values, (std::vector<std::string>{"1.5", "", "abc def"})) << text;
  }
}

}  // namespace
