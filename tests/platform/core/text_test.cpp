// UTF-8 conversion, the CR LF text writer, atomic replacement and copying.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "platform/core/text.h"
#include "platform/core/text_file.h"
#include "tests/support/test_support.h"

using namespace platform;

// The text holds one character for each UTF-8 length of one, two, three and four bytes, and the
// expected bytes show each encoding.
TEST(Text, Utf8RoundTripsAndInvalidBytesBecomeReplacementCharacters) {
  const std::wstring text = L"a\x00E9\x4E2D\x1F600";
  EXPECT_EQ(ToUtf8(text), "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
  EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
  struct Case {
    std::string in;
    std::wstring out;
  } cases[] = {
      {"\xFF"
       "a",
       L"\xFFFD"
       L"a"},
      {"\xC3", L"\xFFFD"},      // truncated
      {"\xC0\x80", L"\xFFFD"},  // overlong
      {"\xED\xA0\x80"
       "b",
       L"\xFFFD"
       L"b"},  // surrogate
      {"\xE4\xB8"
       "x",
       L"\xFFFD"
       L"x"},
  };
  // Each malformed sequence gives one U+FFFD, and decoding resumes after it. So "\xE4\xB8x" loses
  // only the cut-off lead and its one continuation byte, and the x survives.
  for (const auto& c : cases) EXPECT_EQ(FromUtf8(c.in), c.out) << c.in;
}

TEST(TextFile, WriterTurnsLineFeedsIntoCrLf) {
  const std::string path = testing_support::MakeTempFolder("crlf") + "/a.txt";
  TextFileWriter w(path);
  ASSERT_TRUE(w.Open());
  ASSERT_TRUE(w.Write("a\nb"));
  ASSERT_TRUE(w.Close());
  std::string bytes;
  ASSERT_TRUE(ReadFile(path, bytes));
  // The expected bytes are 'a', CR, LF, 'b'. No line end is added after the last character.
  EXPECT_EQ(bytes, std::string("\x61\x0D\x0A\x62"));
}

TEST(TextFile, ACrLfSplitBetweenTwoWritesStaysOneLineEnd) {
  const std::string path = testing_support::MakeTempFolder("crlf-split") + "/a.txt";
  TextFileWriter w(path);
  ASSERT_TRUE(w.Open());
  // The CR that ends this write must be held until the next write shows whether an LF follows.
  // Otherwise the LF would be treated as bare and gain a second CR.
  ASSERT_TRUE(w.Write("a\r"));
  ASSERT_TRUE(w.Write("\nb\n"));
  ASSERT_TRUE(w.Close());
  std::string bytes;
  ASSERT_TRUE(ReadFile(path, bytes));
  // The writer leaves an existing CR LF as it is, unlike ToTextStreamBytes below.
  EXPECT_EQ(bytes, "a\r\nb\r\n") << "the same text in one write gives the same bytes";
}

TEST(TextFile, AFailedReplaceLeavesTheOldFileWhole) {
  const std::string dir = testing_support::MakeTempFolder("atomic");
  const std::string path = dir + "/doc.ruva";
  // The target is given known contents first, so the test can show they survive the failed write.
  ASSERT_TRUE(WriteFileAtomic(path, "old contents"));

  // A real write failure: the file-size limit makes write() fail with EFBIG.
  TextFileWriter w(path);
  bool opened = false, wrote = false, closed = false;
  // The file-size limit lets Open succeed but makes the 1000-byte write fail. Close then also
  // reports failure, and the target still holds its old contents.
  testing_support::WithFileSizeLimit(4, [&] {
    opened = w.Open();
    wrote = w.Write(std::string(1000, 'x'));
    closed = w.Close();
    return closed;
  });

  EXPECT_TRUE(opened);
  EXPECT_FALSE(wrote);
  EXPECT_FALSE(closed);
  std::string bytes;
  ASSERT_TRUE(ReadFile(path, bytes));
  EXPECT_EQ(bytes, "old contents");

  // A replace into a folder that does not exist fails too, and leaves nothing behind.
  EXPECT_FALSE(WriteFileAtomic(dir + "/missing/doc.ruva", "x"));
}

TEST(TextFile, TextStreamBytesTurnEveryLineFeedIntoCrLfAndBackExactly) {
  struct Case {
    std::string text;
    std::string stored;
  } cases[] = {
      {"", ""},
      {"a\nb", "a\r\nb"},
      {"a\r\nb", "a\r\r\nb"},  // a CR LF already there gains a CR, as a text stream writes it
      {"\n\n", "\r\n\r\n"},
      {"a\r", "a\r"},
      {"\r\r\n", "\r\r\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToTextStreamBytes(c.text), c.stored);
    EXPECT_EQ(FromTextStreamBytes(c.stored), c.text) << "reading the stored bytes gives the text back";
  }
}

TEST(TextFile, TheWholeFileReaderStopsAtItsLimit) {
  const std::string dir = testing_support::MakeTempFolder("limit");
  ASSERT_TRUE(WriteFileAtomic(dir + "/four", "abcd"));
  std::string bytes = "kept";
  // The limit is inclusive: a 4-byte file is read with limit 4 but refused as too large with limit
  // 3.
  EXPECT_EQ(ReadFileWithin(dir + "/four", 4, bytes), FileRead::kRead);
  EXPECT_EQ(bytes, "abcd");
  bytes = "kept";
  EXPECT_EQ(ReadFileWithin(dir + "/four", 3, bytes), FileRead::kTooLarge);
  EXPECT_EQ(ReadFileWithin(dir + "/none", 3, bytes), FileRead::kCannotRead);
  EXPECT_EQ(ReadFileWithin(dir, 3, bytes), FileRead::kCannotRead);
  // The output string is left untouched on every failure: too large, missing, or a folder.
  EXPECT_EQ(bytes, "kept") << "nothing is handed back from a file that was not read";

  // A gibibyte file is refused by its size, and a device without end after the limit.
  const std::string huge = dir + "/huge";
  std::FILE* f = std::fopen(huge.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // 1 << 30 is 1,073,741,824 bytes, far above the 65536 limit. The size alone decides the result,
  // since the sparse file is never read.
  ASSERT_EQ(ftruncate(fileno(f), std::int64_t{1} << 30), 0);  // sparse: no disk is used
  std::fclose(f);
  EXPECT_EQ(ReadFileWithin(huge, 65536, bytes), FileRead::kTooLarge);
  // /dev/zero reports no size and never ends, so the reader must stop once it has read past the
  // limit. /dev/null ends at once with zero bytes, which counts as read and empties the output.
  EXPECT_EQ(ReadFileWithin("/dev/zero", 65536, bytes), FileRead::kTooLarge);
  EXPECT_EQ(ReadFileWithin("/dev/null", 65536, bytes), FileRead::kRead);
  EXPECT_TRUE(bytes.empty());
}

TEST(TextFile, ACopyReplacesItsTargetWholeAndAFailedOneLeavesTheOldTarget) {
  const std::string dir = testing_support::MakeTempFolder("copy");
  std::string big(200000, '\0');  // more than one block, with every byte value
  // Because 7 is odd, i * 7 modulo 256 runs through all 256 byte values. For example, i = 37 gives
  // 259, which is stored as 3.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  ASSERT_TRUE(WriteFileAtomic(dir + "/from", big));
  ASSERT_TRUE(WriteFileAtomic(dir + "/to", "old"));

  EXPECT_TRUE(CopyFileAtomic(dir + "/from", dir + "/to"));
  std::string bytes;
  ASSERT_TRUE(ReadFile(dir + "/to", bytes));
  EXPECT_EQ(bytes, big);

  ASSERT_TRUE(WriteFileAtomic(dir + "/to", "old"));
  EXPECT_FALSE(CopyFileAtomic(dir + "/none", dir + "/to"));
  // A missing source, a folder as source, and a target in a missing folder must each fail. None of
  // them may touch the existing target.
  EXPECT_FALSE(CopyFileAtomic(dir, dir + "/to")) << "a folder is not copied";
  EXPECT_FALSE(CopyFileAtomic(dir + "/from", dir + "/missing/to"));
  ASSERT_TRUE(ReadFile(dir + "/to", bytes));
  EXPECT_EQ(bytes, "old");
}
