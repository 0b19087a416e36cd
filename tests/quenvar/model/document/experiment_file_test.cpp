// The experiment file's framing: the printed XML with CR LF line ends, the guidance tail and its
// length field, reading the guidance back by that length, atomic saving, and damaged files. What
// the elements hold (the document, its pages and data sets) is tested in document_test.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/text_file.h"
#include "quenvar/model/document/experiment_file.h"
#include "tests/support/test_support.h"

namespace {

// A small document: the declaration and two top-level elements, one with a child.
void Build(platform::XmlWriter& out) {
  out.Declaration({{"version", "1.0"}, {"encoding", "utf-8"}});
  out.TextElement("Version", "2.0");
  out.StartElement("PaneView");
  out.Attribute("ID", "100");
  out.StartElement("Broadcast");
  out.EndElement();
  out.EndElement();
}

bool Write(const std::string& path, std::string_view guidance) {
  return WriteExperimentFile(path, Build, guidance);
}

bool Read(const std::string& path, pugi::xml_document& xml, std::string& guidance, LoadRefusal* refusal = nullptr) {
  std::string bytes;
  return ReadExperimentFile(path, bytes, xml, guidance, refusal);
}

const char kXml[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n"
    "<Version>2.0</Version>\r\n"
    "<PaneView ID=\"100\">\r\n"
    "    <Broadcast />\r\n"
    "</PaneView>\r\n";

std::string ReadBytes(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(platform::ReadFile(path, bytes));
  return bytes;
}

}  // namespace

TEST(ExperimentFile, TheXmlPartHasCrLfLineEndsAndTheTailEndsTheFile) {
  const std::string path = testing_support::MakeTempFolder("ruva") + "/a.ruva";
  ASSERT_TRUE(Write(path, ""));
  EXPECT_EQ(ReadBytes(path),
            std::string(kXml) + "\r\n<GuidanceRTF></GuidanceRTF><GuidanceLength>           0</GuidanceLength>");
}

TEST(ExperimentFile, TheLengthFieldCountsTheStoredBytesRightAlignedInTwelve) {
  struct Case {
    std::string guidance;
    std::string tail;
  } cases[] = {
      {"", "\r\n<GuidanceRTF></GuidanceRTF><GuidanceLength>           0</GuidanceLength>"},
      {std::string(1234, 'r'),
       "\r\n<GuidanceRTF>" + std::string(1234, 'r') + "</GuidanceRTF><GuidanceLength>        1234</GuidanceLength>"},
      {"\r\n", "\r\n<GuidanceRTF>\r\r\n</GuidanceRTF><GuidanceLength>           3</GuidanceLength>"},
      {std::string("ab\0cd", 5), "\r\n<GuidanceRTF>ab</GuidanceRTF><GuidanceLength>           2</GuidanceLength>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GuidanceTail(c.guidance), c.tail);
    EXPECT_EQ(GuidanceTail(c.guidance).size() - c.tail.find("</GuidanceRTF>"), kGuidanceTailLength);
  }
}

TEST(ExperimentFile, GuidanceComesBackAsSavedAndSavingAgainGivesTheSameBytes) {
  const std::string folder = testing_support::MakeTempFolder("guidance");
  const std::string guidances[] = {
      "",
      "{\\rtf1\\ansi Hello & goodbye\\par}",
      "{\\rtf1\r\n\\par line\r\n}\r\n",  // rich text with its own CR LF line ends
      "a\nb\n",
      "x\r",
      std::string(70000, 'g'),
      // Bytes that would break the XML if it were parsed with the tail: a character cut short
      // swallows the closing tag, an entity without its ';' runs past it.
      "{\\rtf1 caf\xE9}",
      "{\\rtf1 &#x41 &# and more}",
  };
  for (const std::string& guidance : guidances) {
    const std::string path = folder + "/g.ruva";
    ASSERT_TRUE(Write(path, guidance));
    const std::string first = ReadBytes(path);

    pugi::xml_document loaded;
    std::string read;
    ASSERT_TRUE(Read(path, loaded, read));
    EXPECT_EQ(read, guidance);
    ASSERT_TRUE(Write(path, read));
    EXPECT_EQ(ReadBytes(path), first) << "a save, load, save cycle does not grow the file";
  }
}

TEST(ExperimentFile, AFailedSaveLeavesTheOldFileWholeAndSaysSo) {
  const std::string folder = testing_support::MakeTempFolder("atomic-ruva");
  const std::string path = folder + "/doc.ruva";
  ASSERT_TRUE(platform::WriteFileAtomic(path, "old contents"));
  const std::string guidance(5000, 'g');

  // The limit falls in the XML part, then in the guidance tail after the XML part was written.
  SaveRefusal refusal = SaveRefusal::None;
  for (const unsigned long limit : {10ul, static_cast<unsigned long>(sizeof kXml + 100)}) {
    EXPECT_FALSE(testing_support::WithFileSizeLimit(limit, [&] {
      return WriteExperimentFile(path, Build, guidance, &refusal);
    })) << limit;
    EXPECT_EQ(refusal, SaveRefusal::Unwritable);
    EXPECT_EQ(ReadBytes(path), "old contents");
  }
  EXPECT_FALSE(Write(folder + "/missing/doc.ruva", ""));

  // Angle brackets in the guidance would make the file unreadable: refused before anything is written.
  EXPECT_FALSE(WriteExperimentFile(path, Build, "{\\rtf1 a<b}", &refusal));
  EXPECT_EQ(refusal, SaveRefusal::AngleBrackets);
  EXPECT_FALSE(Write(path, "{\\rtf1 a>b}"));
  EXPECT_EQ(ReadBytes(path), "old contents");

  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 1) << "no temporary file stays behind";
}

TEST(ExperimentFile, AFileLargerThanALoadAcceptsIsRefusedBeforeItPassesTheLimit) {
  const std::string folder = testing_support::MakeTempFolder("too-large");
  const std::string path = folder + "/doc.ruva";
  // A long XML part, handed to the file in many pieces.
  const auto build = [](platform::XmlWriter& out) {
    Build(out);
    for (int i = 0; i < 50000; ++i) out.TextElement("Row", "0.123456789");
  };
  const std::string guidance(5000, 'g');
  ASSERT_TRUE(WriteExperimentFile(path, build, guidance));
  const std::size_t size = ReadBytes(path).size();
  ASSERT_GT(size, 1000000u);

  struct Case {
    std::size_t limit;
    SaveRefusal refusal;
  } const cases[] = {
      {size, SaveRefusal::None},
      {size - 1, SaveRefusal::TooLarge},
      {100000, SaveRefusal::TooLarge},                             // in the first pieces of the XML part
      {GuidanceTail(guidance).size() - 1, SaveRefusal::TooLarge},  // the guidance alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    ASSERT_TRUE(platform::WriteFileAtomic(path, "old contents"));
    const ScopedExperimentSaveLimit limit(c.limit);
    SaveRefusal refusal = SaveRefusal::Unwritable;
    // The disk takes no more than the limit: a save that wrote past it would fail as unwritable.
    const bool saved = testing_support::WithFileSizeLimit(
        c.limit, [&] { return WriteExperimentFile(path, build, guidance, &refusal); });
    EXPECT_EQ(saved, c.refusal == SaveRefusal::None);
    EXPECT_EQ(refusal, c.refusal);
    EXPECT_EQ(ReadBytes(path).size(), saved ? size : std::string("old contents").size());
  }
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 1) << "no temporary file stays behind";
}

TEST(ExperimentFile, DamagedFilesAreRefusedOrReadWithoutTheirGuidance) {
  const std::string tail = "\r\n<GuidanceRTF>abc</GuidanceRTF><GuidanceLength>           3</GuidanceLength>";
  std::string deep;
  for (int i = 0; i < 200000; ++i) deep += "<a>";
  struct Case {
    const char* what;
    std::string bytes;
    bool loads;
    std::string guidance;
  } cases[] = {
      {"an empty file", "", false, ""},
      {"only the declaration", "<?xml version=\"1.0\" ?>\r\n", false, ""},
      {"not XML", "PK\x03\x04 a zip file", false, ""},
      {"an element cut short", "<Version>2.0</Vers", false, ""},
      {"nesting beyond any saved file", deep, false, ""},
      {"a whole file", std::string(kXml) + tail, true, "abc"},
      {"a length beyond the file", std::string(kXml) + "<GuidanceLength>999999999</GuidanceLength>", true, ""},
      {"a length reaching before the start", "<a/><GuidanceLength>          41</GuidanceLength>", true, ""},
      {"a negative length", std::string(kXml) + "<GuidanceLength>-5</GuidanceLength>", true, ""},
      {"a length without a number", std::string(kXml) + "<GuidanceLength>many</GuidanceLength>", true, ""},
      {"no tail at all", kXml, true, ""},
      {"a NUL inside the XML", std::string("<a/>\0<b/>", 9), true, ""},
  };
  for (const auto& c : cases) {
    pugi::xml_document xml;
    std::string guidance = "stale";
    LoadRefusal refusal = LoadRefusal::None;
    std::string bytes = c.bytes;
    EXPECT_EQ(ParseExperimentFile(bytes, xml, guidance, &refusal), c.loads) << c.what;
    EXPECT_EQ(refusal, c.loads ? LoadRefusal::None : LoadRefusal::NotXml) << c.what;
    EXPECT_EQ(guidance, c.guidance) << c.what;
  }
}

TEST(ExperimentFile, EveryTruncationOfASavedFileIsRefusedOrLosesOnlyItsGuidance) {
  const std::string whole = std::string(kXml) + GuidanceTail("{\\rtf1 text\r\n}");
  for (std::size_t size = 0; size < whole.size(); ++size) {
    pugi::xml_document read;
    std::string guidance;
    std::string bytes = whole.substr(0, size);
    if (ParseExperimentFile(bytes, read, guidance)) {
      EXPECT_EQ(guidance, "") << size;
      EXPECT_TRUE(read.document_element());
    }
  }
}

TEST(ExperimentFile, MissingAndOversizedFilesAreNotRead) {
  pugi::xml_document xml;
  std::string guidance;
  const std::string folder = testing_support::MakeTempFolder("missing-ruva");
  LoadRefusal refusal = LoadRefusal::None;
  EXPECT_FALSE(Read(folder + "/none.ruva", xml, guidance, &refusal));
  EXPECT_EQ(refusal, LoadRefusal::Unreadable);
  refusal = LoadRefusal::None;
  EXPECT_FALSE(Read(folder, xml, guidance, &refusal)) << "a folder is not a file";
  EXPECT_EQ(refusal, LoadRefusal::Unreadable);
  // A sparse file: its size alone refuses it, nothing is read.
  const std::string huge = folder + "/huge.ruva";
  std::ofstream(huge).put('<');
  std::filesystem::resize_file(huge, kMaxExperimentFileSize + 1);
  EXPECT_FALSE(Read(huge, xml, guidance, &refusal));
  EXPECT_EQ(refusal, LoadRefusal::TooLarge);
  std::filesystem::remove(huge);
}
