// The check that bounds how deep TinyXML nests before it parses untrusted text: every case is
// also parsed by TinyXML, whose tree must never be deeper than the check said. The experiment
// file's own damaged cases are in the model's experiment file tests.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/core/xml_guard.h"

using platform::XmlNestingDepth;

namespace {

// The depth of TinyXML's tree, walked without recursion.
int TreeDepth(const TiXmlNode& root) {
  int deepest = 0;
  std::vector<std::pair<const TiXmlNode*, int>> stack{{&root, 0}};
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    for (const TiXmlElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement()) {
      deepest = std::max(deepest, depth + 1);
      stack.emplace_back(child, depth + 1);
    }
  }
  return deepest;
}

std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>";
  for (int i = 0; i < depth; ++i) text += "</a>";
  return text;
}

}  // namespace

TEST(XmlGuard, AnswersTheDepthTinyXmlReachesEvenWhereMarkupHidesInTextOrSwallowsTags) {
  struct Case {
    const char* what;
    std::string text;
    int depth;
  } cases[] = {
      {"nothing", "", 0},
      {"a declaration alone", "<?xml version=\"1.0\" encoding=\"utf-8\" ?>", 0},
      {"an empty element", "<a />", 1},
      {"siblings side by side", "<a>1</a>\r\n<b><c/></b>", 2},
      {"three levels with attributes", "<a ID=\"1\"><b x='2'><c/></b></a>", 3},
      {"a quoted value holding an end of tag", "<a x='/>'><b/></a>", 2},
      {"an end tag inside a comment", "<a><!-- </a> --><b/></a>", 2},
      {"an end tag inside CDATA", "<a><![CDATA[</a>]]><b/></a>", 2},
      {"an unknown node", "<a><!DOCTYPE x></a>", 1},
      {"a '<' before a blank is an unknown node", "<a>< b></a>", 1},
      // A numeric entity reaches back from the next ';' to the last 'x', swallowing the end tag.
      {"an entity swallowing an end tag", "<a>&#x</a>x;<b></b></a>", 2},
      {"a decimal entity swallowing an end tag", "<a>&#</a>#;<b></b></a>", 2},
      // A UTF-8 lead byte takes the bytes its length claims, '<' and '/' included.
      {"a lead byte swallowing an end tag", "<a>\xF0</a><b></b></a>", 2},
      {"a lead byte swallowing a quote", "<a x=\"\xE4\"\">\"><b/></a>", 2},
      {"byte-order marks count as white space", "\xEF\xBB\xBF<a><b/></a>", 2},
      {"text outside every element ends the parse", "<a/>text<b><c/></b>", 1},
      {"the text ends at its first NUL", std::string("<a/>\0<b><c/></b>", 16), 1},
      {"a declaration whose value holds '>'", "<?xml version=\"1>\" ?><a/>", 1},
      {"64 levels", Nested(64), 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(XmlNestingDepth(c.text), c.depth);
    TiXmlDocument document;
    document.Parse(c.text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (!document.Error()) {
      EXPECT_LE(TreeDepth(document), c.depth);
    }
  }
}

TEST(XmlGuard, RefusesWhatNestsTooDeepHasTooManyAttributesOrWouldFailToParse) {
  std::string attributes = "<a";
  for (int i = 0; i < 17; ++i) attributes += " a" + std::to_string(i) + "=\"1\"";
  attributes += "/>";
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"65 levels", Nested(65)},
      {"a million open tags", std::string()},
      {"17 attributes", attributes},
      {"an end tag of another name", "<a></b>"},
      {"an element that never ends", "<a><b></b>"},
      {"a value that never ends", "<a x=\"1><b/>"},
      {"a lead byte at the very end", "<a>\xE4"},
  };
  std::string open;
  for (int i = 0; i < 1000000; ++i) open += "<a>";
  cases[1].text = open;
  for (const auto& c : cases) EXPECT_EQ(XmlNestingDepth(c.text), -1) << c.what;
  EXPECT_EQ(XmlNestingDepth(Nested(65), {100, 16}), 65) << "the limit is the caller's";
}
