// How a dir_ack's text is read: it is ended before the entries its copy has no room for, so no
// more are parsed than can be taken, and the first ones are taken. What the reading of a tree
// leaves out is client_course_tree_test.cpp's; a reply's way through a connection is
// file_client_hostile_test.cpp's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/xml_form.h"
#include "quenvar/fileclient/dir_ack.h"
#include "tests/quenvar/fileclient/client_fixture.h"

namespace {

using client_fixture::DirAck;

// The names of the path and file elements a text holds, in document order; "!" when it does not
// parse.
std::vector<std::string> EntryNames(std::string text) {
  pugi::xml_document doc;
  if (!platform::ParseXmlInPlace(doc, text.data(), text.size())) return {"!"};
  std::vector<std::string> names;
  for (pugi::xml_node node = doc.first_child(); node;) {
    const std::string tag = node.name();
    if (node.type() == pugi::node_element && (tag == "path" || tag == "file")) {
      names.emplace_back(node.attribute("name").value());
    }
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && !node.next_sibling()) node = node.parent();
    if (node) node = node.next_sibling();
  }
  return names;
}

TEST(DirAckText, EndsBeforeTheEntriesNotTakenAndClosesWhatIsOpen) {
  const std::string nested =
      "<r a=\"1\"><path name=\"a\"><file name=\"1\"/><path name=\"b\" >\n<file name=\"2\" /><file name=\"3\"/>"
      "</path ><file name=\"4\"/></path></r>";
  // What a parser passes over holds no entry, and a value may hold what marks a tag.
  const std::string hidden =
      "<?xml version=\"1.0\"?><r><!-- <file name=\"c\"/> --><path name=\"a\"><![CDATA[<file name=\"d\"/>]]>"
      "<?pi <file name=\"p\"/> ?><file name=\"x>y\" auth='<file name=\"q\"/>'/>1 &gt; 0<other><file "
      "name=\"2\"/></other></path></r>";
  const struct {
    const std::string& text;
    std::size_t count;
    std::vector<std::string> kept;
  } cases[] = {
      {nested, 0, {}},
      {nested, 1, {"a"}},
      {nested, 2, {"a", "1"}},
      {nested, 3, {"a", "1", "b"}},
      {nested, 4, {"a", "1", "b", "2"}},
      {nested, 5, {"a", "1", "b", "2", "3"}},
      {nested, 6, {"a", "1", "b", "2", "3", "4"}},
      {nested, 100, {"a", "1", "b", "2", "3", "4"}},
      {hidden, 2, {"a", "x>y"}},
      {hidden, 3, {"a", "x>y", "2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " " + std::to_string(c.count));
    std::string text = c.text;
    const std::size_t size = EndBeforeEntry(text.data(), text.size(), c.count, 12);
    ASSERT_NE(size, 0u);
    ASSERT_LE(size, text.size());
    if (c.kept.size() == EntryNames(c.text).size()) {
      EXPECT_EQ(text.substr(0, size), c.text);
    }
    EXPECT_EQ(EntryNames(text.substr(0, size)), c.kept);
  }
}

TEST(DirAckText, ATextNotAsAServerWritesItIsNotEnded) {
  std::string deep;
  for (int i = 0; i < 13; ++i) deep += "<x>";
  deep += "<file/><file/>";
  for (int i = 0; i < 13; ++i) deep += "</x>";
  const std::string texts[] = {
      "<r><path name=\"a\"></file></r><file/>",
      "<r><path name=\"a\"></path></r></r><file/>",
      "<!DOCTYPE r [<!ENTITY e \"x\">]><r><file/><file/></r>",
      "<r><path name=\"a><file/><file/></r>",
      "<r>< path/><file/><file/></r>",
      "<r><!-- <file/><file/></r>",
      "<r><",
      // A declaration that a parser would hold open: what it holds is no entry here.
      "<?xml a=\"1\"><file/><file/><x b=\"?><xml>\"/></xml><r/>",
      "<?xml a=\"?><xml><!--\" ><file/><file/><x b=\"-->\"/></xml><r/>",
      // No room for the end tags: they were never there.
      "<verylongname><file/><file/>",
      deep,
  };
  for (const std::string& original : texts) {
    SCOPED_TRACE(original);
    std::string text = original;
    EXPECT_EQ(EndBeforeEntry(text.data(), text.size(), 1, 12), 0u);
  }
}

// Every construct the text is scanned for, cut short at every byte, and changed at every byte into
// each mark the scan looks for: the text is ended within its bytes, and what it is ended to parses,
// when it does, to no more entries than it was ended at.
TEST(DirAckText, ATextCutOrChangedAtAnyByteIsEndedToNoMoreEntries) {
  const std::string reply =
      "<?xml version=\"1.0\"?><dir_ack name=\"\"><!-- <path/> --><path name=\"\" time=\"t\"><![CDATA[</path>"
      "<file/>]]><?pi <file/>?><path name=\"C\" a='>' b=\"<\"><file name=\"a\" size=\"1\"/><file name=\"b\"/>"
      "<pathx/><path/><file name=\"c\" /></path><file name=\"d\"/></path></dir_ack>";
  const auto check = [](const std::string& original) {
    for (std::size_t count = 0; count < 8; ++count) {
      std::string text = original;
      const std::size_t size = EndBeforeEntry(text.data(), text.size(), count, 12);
      ASSERT_LE(size, text.size());
      const std::vector<std::string> names = size == 0 ? std::vector<std::string>{} : EntryNames(text.substr(0, size));
      if (names != std::vector<std::string>{"!"}) {
        ASSERT_LE(names.size(), count) << original;
      }
    }
  };
  for (std::size_t cut = 0; cut <= reply.size(); ++cut) check(reply.substr(0, cut));
  for (std::size_t at = 0; at < reply.size(); ++at) {
    for (const char mark : {'<', '>', '/', '"', '\'', '?', '!', '-', '[', ']', ' ', '=', '\0'}) {
      std::string changed = reply;
      changed[at] = mark;
      check(changed);
      check(std::string(reply).insert(at, 1, mark));
    }
    check(std::string(reply).erase(at, 1));
  }
}

TEST(DirAckText, ARepliesFirstEntriesAreTakenUpToItsRoomWhateverFollows) {
  // Files as a server lists them, far more than any room below.
  std::string node = "<path name=\"\" time=\"2024-05-01 10:00:00\"><path name=\"C\" time=\"2024-05-01 10:00:00\">";
  for (int i = 0; i < 3000; ++i) {
    node += "<file name=\"f" + std::to_string(i) + ".ruva\" size=\"1\" auth=\"TODO:\" time=\"2024-05-01 10:00:00\" />";
  }
  node += "</path><path name=\"D\" time=\"2024-05-01 10:00:00\" /></path>";
  for (const std::size_t room : {0, 1, 2, 1000}) {
    SCOPED_TRACE(room);
    std::string text = DirAck("", node);
    const auto read = ReadDirAck(text.data(), text.size(), "", room);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->node.CountEntries(), room);
    if (room == 0) continue;
    ASSERT_EQ(read->node.nodes.size(), 1u);
    const TDirNode& course = *read->node.nodes[0];
    EXPECT_EQ(course.name, L"C");
    ASSERT_EQ(course.files.size(), room - 1);
    if (room > 1) {
      EXPECT_EQ(course.files.back()->name, L"f" + std::to_wstring(room - 2) + L".ruva");
    }
  }
}

TEST(DirAckText, AnEntryOfMoreThanAnEntrysNodesIsStillNotRead) {
  // The room bounds the nodes of what is kept, too.
  std::string bloated = "<file name=\"f.ruva\"";
  for (int i = 0; i < 20; ++i) bloated += " a" + std::to_string(i) + "=\"\"";
  bloated += " />";
  std::string node = "<path name=\"\" time=\"2024-05-01 10:00:00\">";
  for (int i = 0; i < 20; ++i) node += bloated;
  node += "</path>";
  std::string text = DirAck("", node);
  EXPECT_EQ(ReadDirAck(text.data(), text.size(), "", 10), nullptr);
}

}  // namespace
