#pragma once
// A tree parsed with rows read beside it, printed with its rows put back as children: a parse
// that reads them beside the tree must print as the same text parsed without it.
#include <string>
#include <utility>
#include <vector>

#include "platform/core/xml_form.h"

namespace testing_support {

inline std::string PrintWithRowsPutBack(pugi::xml_document& doc, const platform::XmlRowRuns& rows, const char* row,
                                        const char* attribute) {
  struct Containers : pugi::xml_tree_walker {
    const platform::XmlRowRuns* rows;
    std::vector<std::pair<pugi::xml_node, const platform::XmlRowRun*>> found;
    bool for_each(pugi::xml_node& node) override {
      if (const platform::XmlRowRun* run = rows->Find(node)) found.emplace_back(node, run);
      return true;
    }
  } containers;
  containers.rows = &rows;
  doc.traverse(containers);
  for (auto [container, run] : containers.found) {
    std::string_view value;
    for (platform::XmlRowRun::Cursor at = run->Rows(); at.Next(value);)
      container.append_child(row).append_attribute(attribute).set_value(std::string(value).c_str());
  }
  return platform::PrintXml(doc);
}

}  // namespace testing_support
