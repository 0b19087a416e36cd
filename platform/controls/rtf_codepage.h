#pragma once
// Windows code pages to Unicode through iconv, for the bytes of rich text. Qt only promises the
// UTF encodings and Latin-1, so the legacy pages the guidance texts carry come from glibc.
#include <QString>

#include <map>
#include <string_view>

namespace platform::rtf {

// The code page that an RTF \fcharset stands for; 0 when the charset carries no code page.
int CodePageOfCharset(int charset);

// Decodes byte runs in one code page at a time. A byte the page does not define becomes U+FFFD;
// an unknown page decodes as Windows-1252. Vietnamese (1258) comes out composed (NFC).
class CodePageDecoder {
 public:
  CodePageDecoder() = default;
  ~CodePageDecoder();
  CodePageDecoder(const CodePageDecoder&) = delete;
  CodePageDecoder& operator=(const CodePageDecoder&) = delete;

  QString Decode(std::string_view bytes, int codePage);
  // Bytes that no page could decode, counted over the decoder's life.
  int Undecodable() const { return undecodable_; }

 private:
  void* Converter(int codePage);
  std::map<int, void*> converters_;
  int undecodable_ = 0;
};

}  // namespace platform::rtf
