#pragma once
// Small helpers the RTF tests share: fixtures as bytes, documents from RTF, pictures found in them.
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>

#include <string>
#include <vector>

#include "platform/controls/rtf_reader.h"
#include "platform/core/text_file.h"
#include "tests/support/test_support.h"

namespace rtf_test {

inline std::string Fixture(const std::string& name) {
  std::string bytes;
  platform::ReadFile(testing_support::TestData("rtf/" + name), bytes);
  return bytes;
}

struct Picture {
  QImage image;
  QTextImageFormat format;
};

// Every picture of the document in text order, tables included.
inline std::vector<Picture> Pictures(const QTextDocument& doc) {
  std::vector<Picture> out;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat f = it.fragment().charFormat();
      if (!f.isImageFormat()) continue;
      const QTextImageFormat image = f.toImageFormat();
      for (int i = 0; i < it.fragment().length(); ++i)
        out.push_back({doc.resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>(), image});
    }
  }
  return out;
}

// The first table at the top level of the document, or null.
inline QTextTable* FirstTable(const QTextDocument& doc) {
  for (auto it = doc.rootFrame()->begin(); !it.atEnd(); ++it)
    if (auto* table = qobject_cast<QTextTable*>(it.currentFrame())) return table;
  return nullptr;
}

}  // namespace rtf_test
