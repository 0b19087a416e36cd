// What the help and the README tell a teacher before a long recording: that a collection ends at
// the row limit even when its duration is "Not limited", and how long that many rows last at each
// rate the rate list offers. The pages are held to the limit and the rate list in the code, so a
// change of either shows here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/paths.h"
#include "platform/core/string_table.h"
#include "platform/core/text.h"
#include "quenvar/acquisition/sampling.h"
#include "quenvar/acquisition/sampling_capability.h"
#include "tests/support/test_support.h"

namespace {

using platform::Language;

// How a language writes the limit and a duration.
struct Writing {
  Language language;
  char thousands;                                     // the limit's digit grouping
  std::vector<std::pair<std::string, double>> units;  // a duration's units, in seconds
};

const Writing kWritings[] = {
    {Language::English, ',', {{"d", 86400}, {"h", 3600}, {"min", 60}, {"s", 1}}},
    {Language::Vietnamese, '.', {{"ngày", 86400}, {"giờ", 3600}, {"phút", 60}, {"giây", 1}}},
    {Language::Chinese, ',', {{"天", 86400}, {"小时", 3600}, {"分钟", 60}, {"秒", 1}}},
};

std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\n");
  return first == std::string::npos ? std::string() : s.substr(first, s.find_last_not_of(" \t\n") - first + 1);
}

std::string Grouped(std::uint32_t n, char separator) {
  std::string digits = std::to_string(n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), 1, separator);
  return digits;
}

std::string Text(unsigned id) {
  return Trimmed(platform::ToUtf8(platform::LoadString(id)));
}

// A written duration such as "2 d 21 h 26 min 40 s": its seconds, and half a step of its last
// digit (what rounding to it may hide). False when it is not a duration in these units.
bool ReadDuration(const std::string& text, const Writing& w, double* seconds, double* halfStep) {
  static const std::regex part(R"(\s*(\d+)(?:\.(\d+))?\s*([^\d\s]+))");
  *seconds = 0;
  std::size_t at = 0;
  std::smatch m;
  while (at < text.size() && std::regex_search(text.begin() + static_cast<long>(at), text.end(), m, part,
                                               std::regex_constants::match_continuous)) {
    double unit = 0;
    for (const auto& [name, value] : w.units)
      if (m[3] == name) unit = value;
    if (unit == 0) return false;
    *seconds += std::stod(m[1].str() + (m[2].matched ? "." + m[2].str() : std::string())) * unit;
    *halfStep = 0.5 * unit * std::pow(10.0, -static_cast<double>(m[2].length()));
    at += static_cast<std::size_t>(m.length());
  }
  return at > 0 && Trimmed(text.substr(at)).empty();
}

// The text between `open` (up to its ">") and `close` from `at` on, moving `at` past it; false
// when there is none.
bool NextElement(const std::string& text, const std::string& open, const std::string& close, std::size_t& at,
                 std::string* inner) {
  const std::size_t start = text.find(open, at);
  const std::size_t from = start == std::string::npos ? start : text.find('>', start);
  const std::size_t end = from == std::string::npos ? from : text.find(close, from);
  if (end == std::string::npos) return false;
  *inner = text.substr(from + 1, end - from - 1);
  at = end + close.size();
  return true;
}

// The cells of every data row of the tables whose header names `heading`: HTML tables (<th>
// header cells, <td> data cells) and Markdown ones (their first line the header).
std::vector<std::vector<std::string>> TableRows(const std::string& page, const std::string& heading) {
  std::vector<std::vector<std::string>> rows;
  std::string table, row, cell;
  for (std::size_t t = 0; NextElement(page, "<table", "</table>", t, &table);) {
    if (table.find(heading) == std::string::npos) continue;
    for (std::size_t r = 0; NextElement(table, "<tr", "</tr>", r, &row);) {
      std::vector<std::string> cells;
      for (std::size_t c = 0; NextElement(row, "<td", "</td>", c, &cell);) cells.push_back(Trimmed(cell));
      if (!cells.empty()) rows.push_back(cells);
    }
  }
  bool inTable = false;  // from a Markdown header naming `heading` to the table's end
  std::size_t tableLine = 0;
  for (std::size_t at = 0; at < page.size();) {
    const std::size_t end = std::min(page.find('\n', at), page.size());
    const std::string text = Trimmed(page.substr(at, end - at));  // a table in a list item is indented
    at = end + 1;
    if (text.empty() || text[0] != '|') {
      inTable = false;
    } else if (!inTable) {
      inTable = text.find(heading) != std::string::npos;
      tableLine = 0;
    } else if (++tableLine > 1) {  // past the alignment line
      std::vector<std::string> cells;
      for (std::size_t from = 1, bar; (bar = text.find('|', from)) != std::string::npos; from = bar + 1)
        cells.push_back(Trimmed(text.substr(from, bar - from)));
      rows.push_back(cells);
    }
  }
  return rows;
}

// Checks that `page` names the limit and "Not limited", and that its table pairs every rate the
// rate list offers, written as the list writes it, with how long the limit's rows last at it.
void ExpectTheLimitAndItsTable(const std::string& page, const Writing& w, const std::string& where) {
  platform::SetLanguage(w.language);
  const std::string limit = Grouped(kMaxCollectionRows, w.thousands);
  EXPECT_NE(page.find(limit), std::string::npos) << where << " does not name the limit of " << limit << " rows";
  const std::string notLimited = Text(270);
  EXPECT_NE(page.find(notLimited), std::string::npos)
      << where << " does not say that " << notLimited << " ends at the limit too";

  // Every rate a collection can be given: the list of a collection without sensors, whose
  // limits every sensor only narrows.
  SamplingCapability cap;
  GetSamplingCapability(cap, true, std::vector<SensorColumnFields>{});
  const ListItems offered = RateListItems(cap, 1);
  ASSERT_FALSE(offered.Items.empty());
  const std::string listedUnit = platform::ToUtf8(platform::LoadString(265));  // " Samples/Second"
  const std::string unit = Trimmed(listedUnit);
  std::map<std::string, double> rates;  // the number as the list writes it, and the rate
  for (const ListItem& item : offered.Items) {
    const std::string text = platform::ToUtf8(item.Text);
    ASSERT_GT(text.size(), listedUnit.size());
    ASSERT_EQ(text.substr(text.size() - listedUnit.size()), listedUnit);
    rates[text.substr(0, text.size() - listedUnit.size())] = kSamplingRates[static_cast<std::size_t>(item.Data)];
  }

  std::map<std::string, std::string> written;  // rate -> duration, as the table has them
  for (const std::vector<std::string>& row : TableRows(page, unit))
    for (std::size_t i = 0; i + 1 < row.size(); i += 2) {
      if (row[i].empty() && row[i + 1].empty()) continue;
      EXPECT_TRUE(rates.count(row[i])) << where << ": " << row[i] << " is no rate the list offers";
      EXPECT_TRUE(written.emplace(row[i], row[i + 1]).second) << where << ": " << row[i] << " twice";
    }
  for (const auto& [text, rate] : rates) {
    const auto entry = written.find(text);
    if (entry == written.end()) {
      ADD_FAILURE() << where << ": no row for " << text << " " << unit;
      continue;
    }
    double seconds = 0;
    double halfStep = 0;
    ASSERT_TRUE(ReadDuration(entry->second, w, &seconds, &halfStep)) << where << ": " << entry->second;
    const double lasts = kMaxCollectionRows / rate;
    EXPECT_LE(halfStep, 0.5) << where << ": " << entry->second << " is not given to the second";
    EXPECT_LE(std::fabs(seconds - lasts), halfStep * (1 + 1e-9))
        << where << ": at " << text << " " << unit << " the rows last " << lasts << " s, not " << entry->second;
  }
}

class RowLimitHelp : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(platform::LoadStringTables(":/quenvar/strings"), 3); }
  void TearDown() override { platform::SetLanguage(Language::English); }
};

TEST_F(RowLimitHelp, EachLanguagesCollectingPageNamesTheLimitAndHowLongItLastsAtEveryRateOffered) {
  // Where the Help command finds its pages.
  const std::string help = platform::JoinPath(platform::JoinPath(platform::ProgramFolder(), "Utils"), "help");
  for (const Writing& w : kWritings) {
    const std::string path =
        platform::JoinPath(platform::JoinPath(help, platform::LanguageCode(w.language)), "collecting.html");
    const std::string page = testing_support::ReadResource(path);
    ASSERT_FALSE(page.empty()) << path;
    ExpectTheLimitAndItsTable(page, w, path);
  }
}

TEST_F(RowLimitHelp, TheReadmeTellsTheSame) {
  const std::string path = testing_support::SourceDir() + "/README.md";
  const std::string readme = testing_support::ReadResource(path);
  ASSERT_FALSE(readme.empty());
  ExpectTheLimitAndItsTable(readme, kWritings[0], path);
}

}  // namespace
