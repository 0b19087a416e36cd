// An experiment file is outside input: any bytes must be refused or read into a sound document
// without a crash, a hang or a leak, and a document read must save into a file that reads
// again. For small inputs the nesting check is held to TinyXML itself: the parsed tree is never
// deeper than the check said.
#include <tinyxml.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/xml_guard.h"
#include "quenvar/model/document/document.h"
#include "quenvar/model/document/experiment_file.h"

namespace {

int TreeDepth(const TiXmlNode& root) {
  int deepest = 0;
  std::vector<std::pair<const TiXmlNode*, int>> stack{{&root, 0}};
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    for (const TiXmlElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement()) {
      if (depth + 1 > deepest) deepest = depth + 1;
      stack.emplace_back(child, depth + 1);
    }
  }
  return deepest;
}

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "failed: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static CRuvaDocModel* app = new CRuvaDocModel();  // the one document, for the whole run
  TDocument& document = app->Document;
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  if (document.LoadExperimentBytes(bytes)) {
    Check(document.GetSelectedPaneView() != nullptr && document.FirstVarSet() != nullptr, "a page and a data set");
    for (const auto& entry : ObjectRegistry())
      Check(entry.second->ID == entry.first && entry.first < NextID, "ids in the registry");
    if (document.GuidanceText.find_first_of("<>") == std::string::npos) {
      TiXmlDocument xml;
      document.BuildExperimentXml(xml);
      const std::string saved = PrintExperimentXml(xml) + GuidanceTail(document.GuidanceText);
      if (!document.LoadExperimentBytes(saved)) {
        std::fwrite(saved.data(), 1, saved.size(), stderr);
        Check(false, "what was read saves and reads again");
      }
    }
  }
  document.Clear();

  if (size <= 4096) {
    const int depth = platform::XmlNestingDepth(bytes);
    if (depth >= 0) {
      std::string padded = bytes;
      padded.append(platform::kXmlParsePadding, '\0');
      TiXmlDocument xml;
      xml.Parse(padded.c_str(), nullptr, TIXML_ENCODING_UTF8);
      if (!xml.Error()) Check(TreeDepth(xml) <= depth, "the nesting check bounds the parsed depth");
    }
  }
  return 0;
}
