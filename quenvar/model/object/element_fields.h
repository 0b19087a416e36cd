#pragma once
// A class's one-text child elements listed once, so its reader and writer cannot drift apart: a
// field is the element's name, the member it holds and, where a file's value may be refused,
// the test a read value must pass. The member's type gives the text form (an int as signed
// decimal, a flag as "1"/"0", a double as DoubleToStr, an id as unsigned decimal). Nothing here
// knows the XML library: xml_text.h appends and reads the elements.
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

#include "quenvar/model/text/text_conversion.h"

template <class T>
struct ElementField {
  using Member = std::variant<int T::*, bool T::*, double T::*, std::uint32_t T::*>;
  using Takes = bool (*)(const std::string& text, double value);

  const char* name;
  Member member;
  Takes takes = nullptr;      // null: every read value is taken
  bool unsignedText = false;  // an int written as its 32 bits unsigned (read back signed)
};

template <class T, class M>
ElementField<T> Field(const char* name, M T::*member, typename ElementField<T>::Takes takes = nullptr) {
  return ElementField<T>{name, member, takes, false};
}
template <class T>
ElementField<T> UnsignedTextField(const char* name, int T::*member) {
  return ElementField<T>{name, member, nullptr, true};
}

template <class T>
std::string FieldText(const T& object, const ElementField<T>& field) {
  return std::visit(
      [&](auto member) -> std::string {
        const auto& value = object.*member;
        using M = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<M, bool>) {
          return value ? "1" : "0";
        } else if constexpr (std::is_same_v<M, double>) {
          return DoubleToStr(value);
        } else if constexpr (std::is_same_v<M, std::uint32_t>) {
          return IntToStr(value);
        } else {
          return field.unsignedText ? IntToStr(static_cast<std::uint32_t>(value)) : IntToText(value);
        }
      },
      field.member);
}

template <class T>
void ReadFieldText(T& object, const ElementField<T>& field, const std::string& text) {
  std::visit(
      [&](auto member) {
        using M = std::decay_t<decltype(object.*member)>;
        M value{};
        if constexpr (std::is_same_v<M, bool>) {
          value = TextToInt(text) != 0;
        } else if constexpr (std::is_same_v<M, double>) {
          value = StrToDouble(text);
        } else if constexpr (std::is_same_v<M, std::uint32_t>) {
          value = StrToInt(text);
        } else {
          value = TextToInt(text);
        }
        if (field.takes && !field.takes(text, static_cast<double>(value))) return;
        object.*member = value;
      },
      field.member);
}

// Copies every listed field.
template <class T, class Fields>
void CopyFields(T& to, const T& from, const Fields& fields) {
  for (const ElementField<T>& field : fields) std::visit([&](auto member) { to.*member = from.*member; }, field.member);
}

// Every listed field equal, doubles compared exactly (NaN never equals, 0 equals -0).
template <class T, class Fields>
bool FieldsEqual(const T& a, const T& b, const Fields& fields) {
  for (const ElementField<T>& field : fields) {
    const bool same = std::visit([&](auto member) { return a.*member == b.*member; }, field.member);
    if (!same) return false;
  }
  return true;
}
