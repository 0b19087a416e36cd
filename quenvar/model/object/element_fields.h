#pragma once
// A class's one-text child elements listed once, so its reader and writer cannot drift apart: a
// field is the element's name, the member it holds and, where a file's value may be refused,
// the test a read value must pass. The member's type gives the text form (TextForm: an int as
// signed decimal, a flag as "1"/"0", a double as DoubleToStr, an id or a colour as unsigned
// decimal, text as UTF-8, a list of ids as blank-separated decimals); a room above gives the form
// of a type of its own beside that type (rect_text.h), or a field names a form of its own.
// Nothing here knows the XML library: xml_text.h appends and reads the elements.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "quenvar/model/text/text_conversion.h"

// Appends the blank-separated integers of a list or set element's text. The writers give an
// empty list as one blank, which the parser may drop, and an empty set as the empty text, which
// an element built in memory keeps; so no text or blanks only add nothing.
template <class T>
void AppendIntListText(const std::string& text, std::vector<T>& list) {
  if (text.find_first_not_of(" \t\r\n") != std::string::npos) SplitIntList(text, list);
}
template <class T>
void AppendIntListText(const std::string& text, std::set<T>& set) {
  if (text.find_first_not_of(" \t\r\n") != std::string::npos) SplitIntSet(text, set);
}

// The text form of a member type: Write gives the element's text, Read takes a text into the
// value (which holds the member's value before the read).
template <class M>
struct TextForm;

template <>
struct TextForm<int> {
  static std::string Write(int value) { return IntToText(value); }
  static void Read(const std::string& text, int& value) { value = TextToInt(text); }
};
template <>
struct TextForm<bool> {
  static std::string Write(bool value) { return value ? "1" : "0"; }
  static void Read(const std::string& text, bool& value) { value = TextToInt(text) != 0; }
};
template <>
struct TextForm<double> {
  static std::string Write(double value) { return DoubleToStr(value); }
  static void Read(const std::string& text, double& value) { value = StrToDouble(text); }
};
template <>
struct TextForm<std::uint32_t> {
  static std::string Write(std::uint32_t value) { return IntToStr(value); }
  static void Read(const std::string& text, std::uint32_t& value) { value = StrToInt(text); }
};
template <>
struct TextForm<std::string> {
  static std::string Write(const std::string& value) { return value; }
  static void Read(const std::string& text, std::string& value) { value = text; }
};
template <>
struct TextForm<std::wstring> {
  static std::string Write(const std::wstring& value) { return WideToUtf8(value); }
  static void Read(const std::string& text, std::wstring& value) { value = Utf8ToWide(text); }
};
// A list is appended to, as its reader always did.
template <class T>
struct TextForm<std::vector<T>> {
  static std::string Write(const std::vector<T>& value) { return JoinIntList(value); }
  static void Read(const std::string& text, std::vector<T>& value) { AppendIntListText(text, value); }
};

// An int written as its 32 bits unsigned, and read back signed.
struct UnsignedIntText {
  static std::string Write(int value) { return IntToStr(static_cast<std::uint32_t>(value)); }
  static void Read(const std::string& text, int& value) { value = TextToInt(text); }
};

template <class T>
class ElementField {
 public:
  // The test a read value must pass to be taken (numbers only); null takes every value.
  using Takes = bool (*)(const std::string& text, double value);

  // A member of T or of a base of T, in the text form `Form`. An unwritten field is only read:
  // older files carry it.
  template <class M, class C, class Form = TextForm<M>>
  ElementField(const char* name, M C::*member, Takes takes = nullptr, Form = Form(), bool written = true)
      : name(name), written(written), access_(std::make_shared<MemberAccess<M, Form>>(member, takes)) {
    static_assert(std::is_base_of_v<C, T>, "a member of the class or of a base");
  }

  const char* name;
  bool written;

  std::string Text(const T& object) const { return access_->Text(object); }
  void Read(T& object, const std::string& text) const { access_->Read(object, text); }
  void Copy(T& to, const T& from) const { access_->Copy(to, from); }
  bool Equal(const T& a, const T& b) const { return access_->Equal(a, b); }

 private:
  struct Access {
    virtual ~Access() = default;
    virtual std::string Text(const T& object) const = 0;
    virtual void Read(T& object, const std::string& text) const = 0;
    virtual void Copy(T& to, const T& from) const = 0;
    virtual bool Equal(const T& a, const T& b) const = 0;
  };
  template <class M, class Form>
  struct MemberAccess final : Access {
    MemberAccess(M T::*member, Takes takes) : member(member), takes(takes) {}
    std::string Text(const T& object) const override { return Form::Write(object.*member); }
    void Read(T& object, const std::string& text) const override {
      M value = object.*member;
      Form::Read(text, value);
      if constexpr (std::is_arithmetic_v<M>) {
        if (takes && !takes(text, static_cast<double>(value))) return;
      }
      object.*member = std::move(value);
    }
    void Copy(T& to, const T& from) const override { to.*member = from.*member; }
    bool Equal(const T& a, const T& b) const override { return a.*member == b.*member; }

    M T::*member;
    Takes takes;
  };

  std::shared_ptr<const Access> access_;
};

template <class T, class M>
ElementField<T> Field(const char* name, M T::*member, typename ElementField<T>::Takes takes = nullptr) {
  return ElementField<T>(name, member, takes);
}
template <class T>
ElementField<T> UnsignedTextField(const char* name, int T::*member) {
  return ElementField<T>(name, member, nullptr, UnsignedIntText());
}
// Read from a file but never written.
template <class T, class M>
ElementField<T> ReadOnlyField(const char* name, M T::*member) {
  return ElementField<T>(name, member, nullptr, TextForm<M>(), false);
}

// Copies every listed field.
template <class T, class Fields>
void CopyFields(T& to, const T& from, const Fields& fields) {
  for (const ElementField<T>& field : fields) field.Copy(to, from);
}

// Every listed field equal, doubles compared exactly (NaN never equals, 0 equals -0).
template <class T, class Fields>
bool FieldsEqual(const T& a, const T& b, const Fields& fields) {
  for (const ElementField<T>& field : fields)
    if (!field.Equal(a, b)) return false;
  return true;
}
