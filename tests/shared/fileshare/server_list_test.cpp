// Server descriptions and the list files: the exact bytes written, reading them back, and files
// that are damaged or hold other things. The "server" element inside messages is covered by
// fileshare_msg_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/narrow_text.h"
#include "platform/core/text_file.h"
#include "platform/core/xml_form.h"
#include "shared/fileshare/server_list.h"
#include "tests/support/test_support.h"

namespace {

TServer Server(const wchar_t* label, const wchar_t* name, int port, const wchar_t* comment = L"") {
  TServer server;
  server.label = label;
  server.name = name;
  server.ipaddr = L"127.0.0.1";
  server.port = port;
  server.comment = comment;
  return server;
}

void ExpectSame(const TServer& a, const TServer& b) {
  EXPECT_EQ(a.label, b.label);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.ipaddr, b.ipaddr);
  EXPECT_EQ(a.port, b.port);
  EXPECT_EQ(a.rootpath, b.rootpath);
  EXPECT_EQ(a.comment, b.comment);
}

// The list functions take wide paths, while the temp folder comes as a narrow string.
std::wstring Path(const std::string& dir, const char* name) {
  return AnsiToWide(dir + "/" + name);
}

// Each server is written with all six children in a fixed order, even when empty. Lines end in
// CRLF, "&", "<" and ">" are escaped, and text is written as UTF-8.
TEST(ServerList, WritesEveryChildInOrderWithCrLfAndReadsItBack) {
  const std::string dir = testing_support::MakeTempFolder();
  const std::vector<TServer> list = {Server(L"{A1}", L"Lab & <room> 2", 5000, L"Ph\u00f2ng th\u00ed nghi\u1ec7m"),
                                     Server(L"", L"", 5100)};
  ASSERT_TRUE(SaveServerList(list, Path(dir, "ServerList.kvo")));
  std::string bytes;
  ASSERT_TRUE(platform::ReadFile(dir + "/ServerList.kvo", bytes));
  EXPECT_EQ(bytes,
            "<server>\r\n    <label>{A1}</label>\r\n    <name>Lab &amp; &lt;room&gt; 2</name>\r\n"
            "    <ipaddr>127.0.0.1</ipaddr>\r\n    <port>5000</port>\r\n    <rootpath></rootpath>\r\n"
            "    <comment>Ph\xC3\xB2ng th\xC3\xAD nghi\xE1\xBB\x87m</comment>\r\n</server>\r\n"
            "<server>\r\n    <label></label>\r\n    <name></name>\r\n    <ipaddr>127.0.0.1</ipaddr>\r\n"
            "    <port>5100</port>\r\n    <rootpath></rootpath>\r\n    <comment></comment>\r\n</server>\r\n");
  std::vector<TServer> read;
  ASSERT_TRUE(LoadServerList(read, Path(dir, "ServerList.kvo"), false));
  ASSERT_EQ(read.size(), 2u);
  ExpectSame(read[0], list[0]);
  ExpectSame(read[1], list[1]);

  // Appending keeps what the list held.
  ASSERT_TRUE(LoadServerList(read, Path(dir, "ServerList.kvo"), true));
  ASSERT_EQ(read.size(), 4u);
  ExpectSame(read[2], list[0]);
  // An empty list is a file without entries, which reads as holding no element.
  ASSERT_TRUE(SaveServerList({}, Path(dir, "empty.kvo")));
  ASSERT_TRUE(platform::ReadFile(dir + "/empty.kvo", bytes));
  EXPECT_EQ(bytes, "");
  // read held four servers before this load. Loading an empty file with false fails and still
  // leaves the list empty.
  EXPECT_FALSE(LoadServerList(read, Path(dir, "empty.kvo"), false));
  EXPECT_TRUE(read.empty());
}

// The BOM and the declaration are tolerated, a server nested inside another element is skipped,
// and unknown children are ignored. Blanks in the name are collapsed, "x" gives port 0, and an
// empty label reads as empty.
TEST(ServerList, ReadsOnlyServerElementsAndKeepsFieldsTheFileLacks) {
  const std::string dir = testing_support::MakeTempFolder();
  ASSERT_TRUE(platform::WriteFileAtomic(
      dir + "/mixed.kvo",
      "\xEF\xBB\xBF<?xml version=\"1.0\" ?>\n<other><server><name>inner</name></server></other>\n"
      "<server><name>  only   a name </name><port>x</port><extra>1</extra></server>\n"
      "<server><label /><port>6000</port></server>\n"));
  std::vector<TServer> read;
  ASSERT_TRUE(LoadServerList(read, Path(dir, "mixed.kvo"), false));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].name, L"only a name");  // blanks in a text read as TinyXML reads them
  EXPECT_EQ(read[0].port, 0);
  EXPECT_EQ(read[0].label, L"");
  EXPECT_EQ(read[1].port, 6000);

  // Read into an existing server, the name is replaced while the absent label and the empty port
  // keep their values. An element of another name makes FromXml return false and leaves the server
  // as it was.
  TServer kept = Server(L"L", L"N", 5000);
  pugi::xml_document doc;
  ASSERT_TRUE(platform::ParseXml(doc, "<server><name>New</name><port></port></server>"));
  ASSERT_TRUE(kept.FromXml(doc.first_child()));
  EXPECT_EQ(kept.name, L"New");
  EXPECT_EQ(kept.label, L"L");
  EXPECT_EQ(kept.port, 5000);
  ASSERT_TRUE(platform::ParseXml(doc, "<servers><name>x</name></servers>"));
  EXPECT_FALSE(kept.FromXml(doc.first_child()));
  EXPECT_EQ(kept.name, L"New");
}

TEST(ServerList, DamagedOrMissingFilesLoadAsFailure) {
  const std::string dir = testing_support::MakeTempFolder();
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {{"empty.kvo", ""},
               {"text.kvo", "not xml at all"},
               {"cut.kvo", "<server><name>x</name>"},
               {"decl.kvo", "<?xml version=\"1.0\" ?>"}};
  for (const auto& f : files) {
    ASSERT_TRUE(platform::WriteFileAtomic(dir + "/" + f.name, f.bytes));
    // The list starts with one entry to show that a failed load without appending still clears it.
    std::vector<TServer> read = {Server(L"a", L"b", 1)};
    EXPECT_FALSE(LoadServerList(read, Path(dir, f.name), false)) << f.name;
    EXPECT_TRUE(read.empty()) << f.name;
  }
  std::vector<TServer> read = {Server(L"a", L"b", 1)};
  // A missing file with append set fails and keeps the existing entry.
  EXPECT_FALSE(LoadServerList(read, Path(dir, "missing.kvo"), true));
  EXPECT_EQ(read.size(), 1u);
  // A file far larger than any list is not read at all.
  ASSERT_TRUE(platform::WriteFileAtomic(dir + "/huge.kvo", std::string(17 << 20, ' ') + "<server />"));
  EXPECT_FALSE(LoadServerList(read, Path(dir, "huge.kvo"), false));
  // Saving into a folder that does not exist fails and leaves nothing.
  EXPECT_FALSE(SaveServerList({Server(L"a", L"b", 1)}, Path(dir, "missing/ServerList.kvo")));
}

}  // namespace
