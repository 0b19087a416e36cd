#pragma once
// Text and number conversions that the whole program shares: wide text and UTF-8, integers and
// id lists, doubles in the system's number forms, splitting, numbered names.
//
// Number text never depends on the user's locale: "." is the decimal point, there is no digit
// grouping, exponents carry a sign and at least three digits (1e+008), and a value exactly
// halfway between two results rounds away from zero (2.5 to no decimals gives 3). The double
// 1e308 is the program's no-value marker.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/narrow_text.h"  // UTF-8 and 32-bit integer text of files

constexpr double kNoValue = 1e308;

// Integers.
std::wstring IntToWide(int value);
// The bits of the value as unsigned decimal text: -1 gives 4294967295.
std::string IntToStr(std::uint32_t value);
// The integer at the start of the text after white space, read as unsigned 32 bits with an
// optional sign (a minus gives the two's complement); 0 for no number or a value above 4294967295.
std::uint32_t StrToInt(const std::string& text);

// Doubles to text. 1e308 gives the empty text.
std::string DoubleToStr(double x);
// DoubleToStr appended to `out`.
void AppendDoubleText(double x, std::string& out);
std::wstring DoubleToWide(double x);
// Scientific with five decimals beyond 1e7 and below 1e-7 in magnitude, else fixed with
// `decimals` digits, or the general form when `decimals` is negative.
void FormatDouble(double x, int decimals, std::wstring& out);
std::wstring FormatDoubleStr(double x, int decimals);
// The shortest of the general form and two four-digit forms ("0" for tiny values and 1e308).
std::string ShortestNumberText(double x);
// The same with three digits.
std::wstring ShortestNumberTextW(double x);
std::wstring FormatByteSize(std::int64_t bytes);
// How many decimals (0 to 6) a value needs.
int DecimalPlaces(double x);

// Text to doubles: 1e308 for empty text, text without a number, and values beyond a double.
double StrToDouble(std::string_view text);
double StrToDouble(const char* text);
double WideToDouble(const std::wstring& text);

// Splits at every occurrence of the whole separator; an empty piece becomes `defaultPiece`.
// Throws the C string "split:empty string" for an empty source or separator.
std::vector<std::string> SplitString(std::string source, std::string separator, std::string defaultPiece);
std::vector<std::wstring> SplitStringW(std::wstring source, std::wstring separator, std::wstring defaultPiece);

// Run -> Run1, Run9 -> Run10, x007 -> x8.
std::wstring NextNumberedName(const std::wstring& name);

// Lists and sets of ids and other 32-bit integers as blank-separated unsigned decimal text. An
// empty list is written as one blank, an empty set as the empty text. The readers append to what
// the container holds and throw like SplitString for empty text.
namespace text_detail {
template <class Container>
std::string JoinUnsigned(const Container& values) {
  using T = typename Container::value_type;
  static_assert(std::is_integral_v<T> && sizeof(T) == 4, "32-bit integers only");
  std::string out;
  for (const T v : values) {
    if (!out.empty()) out += ' ';
    out += IntToStr(static_cast<std::uint32_t>(v));
  }
  return out;
}
template <class T, class Add>
void SplitUnsigned(const std::string& text, Add add) {
  static_assert(std::is_integral_v<T> && sizeof(T) == 4, "32-bit integers only");
  for (const auto& piece : SplitString(text, " ", "")) add(static_cast<T>(StrToInt(piece)));
}
}  // namespace text_detail

template <class T>
std::string JoinIntList(const std::vector<T>& list) {
  return list.empty() ? std::string(" ") : text_detail::JoinUnsigned(list);
}
template <class T>
std::string JoinIntSet(const std::set<T>& set) {
  return text_detail::JoinUnsigned(set);
}
template <class T>
void SplitIntList(const std::string& text, std::vector<T>& list) {
  text_detail::SplitUnsigned<T>(text, [&list](T v) { list.push_back(v); });
}
template <class T>
void SplitIntSet(const std::string& text, std::set<T>& set) {
  text_detail::SplitUnsigned<T>(text, [&set](T v) { set.insert(v); });
}
