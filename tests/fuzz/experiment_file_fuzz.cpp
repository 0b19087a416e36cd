// An experiment file is outside input: any bytes must be refused or read into a sound document
// without a crash, a hang or a leak, and a document read must save into a file that reads again.
// From the second save on, saving and reading are a fixed point (the first may still lose what
// reading drops, such as an encoded blank at the start of a text). The columns' rows read beside
// the tree are what the tree alone would hold.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "quenvar/model/data/var_column.h"
#include "quenvar/model/document/document.h"
#include "quenvar/model/document/experiment_file.h"
#include "tests/support/xml_rows.h"

namespace {

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "failed: %s\n", what);
  std::abort();
}

std::string Saved(const TDocument& document) {
  platform::XmlWriter xml = ExperimentXmlWriter();
  document.WriteExperimentXml(xml);
  return xml.Written() + GuidanceTail(document.GuidanceText);
}

void CheckRowsBesideTheTree(const std::string& bytes) {
  std::string whole = bytes, parsed = bytes;
  pugi::xml_document alone, beside;
  std::string guidance;
  platform::XmlRowRuns rows = ColumnRowRuns();
  const bool read = ParseExperimentFile(whole, alone, guidance);
  Check(ParseExperimentFile(parsed, beside, guidance, nullptr, &rows) == read, "the same answer with rows beside");
  if (read)
    Check(testing_support::PrintWithRowsPutBack(beside, rows, "v", "v") == platform::PrintXml(alone),
          "the same tree with rows beside");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static CRuvaDocModel* app = new CRuvaDocModel();  // the one document, for the whole run
  TDocument& document = app->Document;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CheckRowsBesideTheTree(bytes);

  if (document.LoadExperimentBytes(bytes)) {
    Check(document.GetSelectedPaneView() != nullptr && document.FirstVarSet() != nullptr, "a page and a data set");
    for (const auto& entry : ObjectRegistry())
      Check(entry.second->ID == entry.first && entry.first < NextID, "ids in the registry");
    Check(document.GuidanceText.find_first_of("<>") == std::string::npos, "a guidance that can be saved");
    for (int round = 0; round < 2; ++round) {
      const std::string saved = Saved(document);
      if (!document.LoadExperimentBytes(saved)) {
        std::fwrite(saved.data(), 1, saved.size(), stderr);
        Check(false, "what was read saves and reads again");
      }
      if (round == 1) Check(Saved(document) == saved, "a second save, load and save gives the same bytes");
    }
  }
  document.Clear();
  return 0;
}
