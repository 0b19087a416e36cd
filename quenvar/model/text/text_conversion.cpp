#include "quenvar/model/text/text_conversion.h"

#include <cmath>
#include <cstdint>

#include "platform/core/number_scan.h"

std::wstring IntToWide(int value) {
  return std::to_wstring(value);
}

std::string IntToStr(std::uint32_t value) {
  return std::to_string(value);
}

std::uint32_t StrToInt(const std::string& text) {
  const auto scanned = platform::ScanInteger(text);
  if (!scanned.found || scanned.overflow || scanned.magnitude > 0xFFFFFFFFu) return 0;
  const auto bits = static_cast<std::uint32_t>(scanned.magnitude);
  return scanned.negative ? 0u - bits : bits;
}

namespace {

// Too small for a subnormal reads as zero, as a stream reads it; too large has no value.
template <class Text>
double ScannedValue(Text text) {
  double value = 0;
  const auto status = platform::ScanDouble(text, value);
  return status == platform::ScanStatus::Ok || status == platform::ScanStatus::Underflow ? value : kNoValue;
}

}  // namespace

double StrToDouble(std::string_view text) {
  return ScannedValue(text);
}

double StrToDouble(const char* text) {
  return ScannedValue(text);
}

double WideToDouble(const std::wstring& text) {
  // Only ASCII can belong to a number, and UTF-8 keeps ASCII as it is.
  return StrToDouble(WideToUtf8(text));
}

namespace {

template <class String>
std::vector<String> Split(const String& source, const String& separator, const String& defaultPiece) {
  if (source.empty() || separator.empty()) throw "split:empty string";
  std::vector<String> pieces;
  size_t begin = 0;
  for (size_t p = source.find(separator); p != String::npos; p = source.find(separator, begin)) {
    pieces.push_back(p == begin ? defaultPiece : source.substr(begin, p - begin));
    begin = p + separator.size();
  }
  pieces.push_back(begin == source.size() ? defaultPiece : source.substr(begin));
  return pieces;
}

}  // namespace

std::vector<std::string> SplitString(std::string source, std::string separator, std::string defaultPiece) {
  return Split(source, separator, defaultPiece);
}

std::vector<std::wstring> SplitStringW(std::wstring source, std::wstring separator, std::wstring defaultPiece) {
  return Split(source, separator, defaultPiece);
}

std::wstring NextNumberedName(const std::wstring& name) {
  size_t run = name.size();
  while (run > 0 && name[run - 1] >= L'0' && name[run - 1] <= L'9') --run;
  if (run == name.size()) return name + L'1';
  // Adding one to the digits as text keeps any length of run exact; leading zeros go.
  std::wstring number = name.substr(run);
  number.erase(0, number.find_first_not_of(L'0'));
  size_t i = number.size();
  while (i > 0 && number[i - 1] == L'9') number[--i] = L'0';
  if (i == 0) {
    number.insert(number.begin(), L'1');
  } else {
    ++number[i - 1];
  }
  return name.substr(0, run) + number;
}

std::wstring FormatByteSize(std::int64_t bytes) {
  const double v = static_cast<double>(bytes);
  if (v > 1073741824.0) return FormatDoubleStr(v / 1073741824.0, 2) + L"GB";
  if (v > 1048576.0) return FormatDoubleStr(v / 1048576.0, 1) + L"MB";
  if (v > 1024.0) return FormatDoubleStr(v / 1024.0, 1) + L"KB";
  return std::to_wstring(bytes) + L"B";
}

int DecimalPlaces(double x) {
  double c = x;
  for (int count = 0;; ++count) {
    // A value whose truncation does not fit 32 bits never counts as whole.
    if (c > -2147483649.0 && c < 2147483648.0) {
      const double t = std::trunc(c);
      if (t - 1e-7 < c && c < t + 1e-7) return count;
    }
    if (count >= 6) return count;
    c *= 10;
  }
}
