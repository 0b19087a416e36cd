/*
 * Turns runs of bytes in a Windows code page into QString through iconv, converting to UTF-16LE
 * and reading the output as QChars. Converter opens one iconv handle per page on first use and
 * keeps it for the decoder's life, falling back to the 1252 handle when a page cannot be opened.
 * Decode resets that shared handle before each run, replaces each byte iconv rejects with U+FFFD
 * and counts it. Latin-1 is the last resort when no handle can be had.
 */
#include "platform/controls/rtf_codepage.h"

#include <iconv.h>

#include <cerrno>
#include <string>
#include <vector>

namespace platform::rtf {

namespace {

// The value iconv_open answers on failure.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

std::string IconvName(int codePage) {
  switch (codePage) {
    case 936:
      return "GBK";
    case 950:
      return "BIG5";
    case 65001:
      return "UTF-8";
    case 10000:
      return "MACINTOSH";
    case 20127:
      return "ASCII";
    case 28591:
      return "ISO-8859-1";
    default:
      // Pages with no special name use iconv's CP names, so 1252 becomes "CP1252".
      return "CP" + std::to_string(codePage);
  }
}

}  // namespace

int CodePageOfCharset(int charset) {
  switch (charset) {
    case 0:
      return 1252;
    case 77:
      return 10000;
    case 128:
      return 932;
    case 129:
      return 949;
    case 134:
      return 936;
    case 136:
      return 950;
    case 161:
      return 1253;
    case 162:
      return 1254;
    case 163:
      return 1258;
    case 177:
      return 1255;
    case 178:
      return 1256;
    case 186:
      return 1257;
    case 204:
      return 1251;
    case 222:
      return 874;
    case 238:
      return 1250;
    case 254:
      return 437;
    default:
      return 0;  // default (1), symbol (2) and the rest follow the document's page
  }
}

CodePageDecoder::~CodePageDecoder() {
  for (auto& [page, cd] : converters_) {
    if (cd) iconv_close(static_cast<iconv_t>(cd));
  }
}

void* CodePageDecoder::Converter(int codePage) {
  auto it = converters_.find(codePage);
  if (it == converters_.end()) {
    iconv_t cd = iconv_open("UTF-16LE", IconvName(codePage).c_str());
    // A failed open is cached as nullptr, so that page is never tried again.
    it = converters_.emplace(codePage, cd == kNoConverter ? nullptr : static_cast<void*>(cd)).first;
  }
  // A page that failed resolves to 1252; if 1252 itself failed, null comes back and Decode falls
  // back to Latin-1 instead of recursing again.
  if (it->second || codePage == 1252) return it->second;
  return Converter(1252);
}

QString CodePageDecoder::Decode(std::string_view bytes, int codePage) {
  QString out;
  if (bytes.empty()) return out;
  void* handle = Converter(codePage);
  if (!handle) {
    out = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return out;
  }
  iconv_t cd = static_cast<iconv_t>(handle);
  // The handle is shared by every run in this page, so the conversion state left by the last run
  // is cleared first.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // Four output bytes per input byte plus slack; if iconv still runs out of room it reports E2BIG,
  // and the loop keeps what was produced and continues.
  std::vector<char> buffer(bytes.size() * 4 + 16);
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char* outPtr = buffer.data();
    size_t outLeft = buffer.size();
    size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    const size_t produced = buffer.size() - outLeft;
    out.append(QString(reinterpret_cast<const QChar*>(buffer.data()), static_cast<qsizetype>(produced / 2)));
    if (rc == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // An undefined byte or a lead byte without its trail: mark it and go on after it.
      out.append(QChar(0xFFFD));
      ++undecodable_;
      // One byte is skipped and the shift state reset, so a bad lead byte cannot swallow the bytes
      // after it.
      ++in;
      --inLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  // Stateful pages (1258) hold the last base letter back for a tone mark that may follow.
  char* outPtr = buffer.data();
  size_t outLeft = buffer.size();
  // A final call with no input flushes whatever the converter still holds back.
  iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  out.append(
      QString(reinterpret_cast<const QChar*>(buffer.data()), static_cast<qsizetype>((buffer.size() - outLeft) / 2)));
  if (codePage == 1258) out = out.normalized(QString::NormalizationForm_C);
  return out;
}

}  // namespace platform::rtf
