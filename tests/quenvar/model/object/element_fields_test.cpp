// Field tables on a small class: the text form of each member type, fields only read, a refused
// value, lists appended to, a base's member and a form of the class's own. The model's elements
// written byte for byte are tested with each class and by the experiment file's golden file.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "quenvar/model/object/xml_text.h"

namespace {

// Its Name is listed in Sample's field table as &Sample::Name, which shows that a member inherited
// from a base can be a field.
struct Base {
  std::wstring Name;
};

struct Sample : Base {
  int Count = 0;
  bool Flag = false;
  double Level = 0;
  std::uint32_t Id = 0;
  int Colour = 0;
  std::string Raw;
  std::vector<std::uint32_t> Ids;
  // Starts at -1 so that a reader who never sees a Hidden element can be told apart from one who
  // read 5 or 9.
  int Hidden = -1;
  int Doubled = 0;
};

// Count's check. The name argument is unused. A false result refuses the text, and the member
// keeps its value: in the second test -2 leaves Count at 4.
bool Positive(const std::string&, double value) {
  return value > 0;
}

// Twice the value in the file.
struct HalfText {
  // The text is twice the member and reading halves it again, so 21 is written as 42 and read back
  // as 21.
  static std::string Write(int value) { return IntToText(value * 2); }
  static void Read(const std::string& text, int& value) { value = TextToInt(text) / 2; }
};

// Elements are written in this order, and Hidden is left out. Index 5 is Colour, which the first
// test reads through kFields[5].Text.
const ElementField<Sample> kFields[] = {
    {"Name", &Sample::Name},
    Field("Count", &Sample::Count, Positive),
    Field("Flag", &Sample::Flag),
    Field("Level", &Sample::Level),
    Field("Id", &Sample::Id),
    UnsignedTextField("Colour", &Sample::Colour),
    Field("Raw", &Sample::Raw),
    Field("Ids", &Sample::Ids),
    ReadOnlyField("Hidden", &Sample::Hidden),
    {"Doubled", &Sample::Doubled, nullptr, HalfText()},
};

std::string Write(const Sample& s) {
  platform::XmlWriter out;
  out.StartElement("Sample");
  AppendFieldElements(out, s, kFields);
  out.EndElement();
  return out.Written();
}

// ASSERT_TRUE can only return from this void helper, so a parse failure ends Read but not the
// test. Each child must match some field.
void Read(Sample& s, const std::string& xml) {
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(xml.c_str()));
  ForEachChildElement(document.document_element(),
                      [&s](const pugi::xml_node& child) { EXPECT_TRUE(ReadFieldElement(s, child, kFields)); });
}

}  // namespace

TEST(ElementFields, EachMemberTypeHasItsTextAndAnUnwrittenFieldIsOnlyRead) {
  Sample s;
  s.Name = L"Lực kéo";
  s.Count = 3;
  s.Flag = true;
  s.Level = 0.5;
  // Above the largest int, so the full unsigned 32-bit value must come out: 4000000000.
  s.Id = 4000000000u;
  // 0xFF8040 = 255*65536 + 128*256 + 64 = 16744512, which is the text expected below.
  s.Colour = 0x00FF8040;
  s.Raw = "a&b";
  s.Ids = {7, 8};
  s.Hidden = 5;
  s.Doubled = 21;
  const std::string xml = Write(s);
  EXPECT_EQ(xml,
            "<Sample>\n"
            "    <Name>L\xe1\xbb\xb1\x63 k\xc3\xa9o</Name>\n"
            "    <Count>3</Count>\n"
            "    <Flag>1</Flag>\n"
            "    <Level>0.5</Level>\n"
            "    <Id>4000000000</Id>\n"
            "    <Colour>16744512</Colour>\n"
            "    <Raw>a&amp;b</Raw>\n"
            "    <Ids>7 8</Ids>\n"
            "    <Doubled>42</Doubled>\n"
            "</Sample>\n");

  Sample read;
  Read(read, xml);
  EXPECT_EQ(Write(read), xml);
  // read.Hidden is still -1 while s.Hidden is 5, so FieldsEqual compares read-only fields too.
  EXPECT_FALSE(FieldsEqual(read, s, kFields)) << "Hidden was not written";
  read.Hidden = 5;
  EXPECT_TRUE(FieldsEqual(read, s, kFields));
  // A read-only field is still read when its element is present.
  Read(read, "<Sample><Hidden>9</Hidden></Sample>");
  EXPECT_EQ(read.Hidden, 9);

  Sample copy;
  CopyFields(copy, s, kFields);
  EXPECT_TRUE(FieldsEqual(copy, s, kFields));
  copy.Colour = -1;
  // The int -1 is shown as its 32 bits unsigned: 2^32 - 1 = 4294967295.
  EXPECT_EQ(kFields[5].Text(copy), "4294967295") << "its 32 bits unsigned";
}

TEST(ElementFields, ARefusedValueKeepsTheMemberAndAListIsAppendedTo) {
  Sample s;
  s.Count = 4;
  s.Ids = {1};
  // Positive refuses -2. Each Ids element appends: {1} plus "2 3" gives {1, 2, 3}, and the blank
  // list adds nothing.
  Read(s, "<Sample><Count>-2</Count><Ids>2 3</Ids><Ids> </Ids></Sample>");
  EXPECT_EQ(s.Count, 4);
  EXPECT_EQ(s.Ids, (std::vector<std::uint32_t>{1, 2, 3}));
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string("<Other>1</Other>"));
  // An element no field names is reported with false.
  EXPECT_FALSE(ReadFieldElement(s, document.document_element(), kFields));
}
