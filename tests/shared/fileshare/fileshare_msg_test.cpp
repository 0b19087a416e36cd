// The protocol's messages: the exact frame of every kind (golden bytes, sent through a real
// ZeroMQ pair), reading them back, and hostile texts. The server list, the tree and chunked I/O
// have their own files.
#include <gtest/gtest.h>

#include <zmq.h>

#include <climits>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/core/narrow_text.h"
#include "shared/fileshare/fileshare_msg.h"
#include "shared/fileshare/fileshare_socket.h"
#include "shared/fileshare/fileshare_text.h"
#include "shared/fileshare/server_list.h"

namespace {

using namespace std::string_literals;

// Both ends of an in-process pair on a context of their own.
class SocketPair {
 public:
  // Each pair gets a context of its own, and inproc endpoints exist only inside one context, so
  // two pairs alive at once cannot clash over the fixed address.
  SocketPair() {
    context_ = zmq_ctx_new();
    a_ = zmq_socket(context_, ZMQ_PAIR);
    b_ = zmq_socket(context_, ZMQ_PAIR);
    zmq_bind(a_, "inproc://fileshare.test");
    zmq_connect(b_, "inproc://fileshare.test");
    // Only the receiving end gets the time-out. A receive that finds nothing fails after 200 ms
    // instead of blocking the test, and the last check of ReceivedTextsAreWholeFramesCutAtTheirNul
    // depends on that.
    const int timeoutMs = 200;
    zmq_setsockopt(b_, ZMQ_RCVTIMEO, &timeoutMs, sizeof timeoutMs);
  }
  // Both sockets are closed before zmq_ctx_term, which waits until every socket of its context is
  // closed.
  ~SocketPair() {
    CloseSocketNoLinger(a_);
    CloseSocketNoLinger(b_);
    zmq_ctx_term(context_);
  }
  void* sender() const { return a_; }
  void* receiver() const { return b_; }
  // Takes one whole message from the receiving end with no size cap. A failed receive, such as the
  // time-out, yields an empty string, so a frame that never came shows up as a mismatch. The
  // message is closed on both paths.
  std::string ReceiveFrame() const {
    zmq_msg_t msg;
    zmq_msg_init(&msg);
    std::string bytes;
    if (zmq_msg_recv(&msg, b_, 0) >= 0) bytes.assign(static_cast<const char*>(zmq_msg_data(&msg)), zmq_msg_size(&msg));
    zmq_msg_close(&msg);
    return bytes;
  }

 private:
  void* context_;
  void* a_;
  void* b_;
};

// bsize keeps its default. The golden frames show it printed as 65536, and
// MissingOrUnreadableFieldsKeepTheirValues expects it equal to kChunkSize.
TFileBlock Block(std::wstring filename, int index, int csize) {
  TFileBlock block;
  block.filename = std::move(filename);
  block.index = index;
  block.csize = csize;
  return block;
}

// The server is written under the ack element. The fields it never sets (ipaddr, rootpath,
// comment) still print as empty child elements.
std::string ServerInfoAck() {
  TServer server;
  server.label = L"T1";
  server.name = L"Physics lab";
  server.port = 5000;
  pugi::xml_document doc;
  server.ToXml(doc.append_child(kMsgGetServerInfoAck));
  return platform::PrintXml(doc);
}

// Each golden string ends in "\0"s, so the terminating NUL is part of the expected bytes. Every
// frame sent by SendText is the text, its final newline and one NUL. Both option bits print as
// "filepath", and range[0], left unset, prints as 0 before ",-1".
TEST(FileshareMsg, EveryMessageKindHasItsGoldenFrame) {
  TDirReq dir;
  dir.option = kDirOptionFile | kDirOptionPath;
  dir.time = L"2024-05-01 10:00:00";
  dir.range[1] = -1;
  const std::wstring src = L"/home/ann/Lens.zov";
  const struct {
    std::function<std::string()> text;
    std::string frame;
  } cases[] = {
      {[] { return TMsg(kMsgGetServerInfoReq).ToString(); }, "<get_server_info_req />\n\0"s},
      {[] { return TMsg(kMsgErrAck).ToString(); }, "<ERR_ACK />\n\0"s},
      {[] { return TMsg(kMsgStartReq).ToString(); }, "<START_REQ />\n\0"s},
      {[&] { return dir.ToString(); },
       "<dir_req name=\"\" option=\"filepath\" time=\"2024-05-01 10:00:00\" range=\"0,-1\" />\n\0"s},
      {[] { return TStdMsg(kMsgAddCourseReq, 0, 0, 0, L"Optics").ToString(); },
       "<add_course_req errorcode=\"0\" value1=\"0\" value2=\"0\" valueStr=\"Optics\" />\n\0"s},
      {[] { return TStdMsg(kMsgDelCourseAck, 9, 0, 0, L"Optics").ToString(); },
       "<del_course_ack errorcode=\"9\" value1=\"0\" value2=\"0\" valueStr=\"Optics\" />\n\0"s},
      {[] { return TStdMsg(kMsgUploadPub, 0, 0, 0, L"\\Optics\\lens.zov").ToString(); },
       "<upload_pub errorcode=\"0\" value1=\"0\" value2=\"0\" valueStr=\"\\Optics\\lens.zov\" />\n\0"s},
      {[] { return TStdMsg(kMsgDownloadNty, 0, -1, 0, L"\\A\\b.zov").ToString(); },
       "<download_nty errorcode=\"0\" value1=\"-1\" value2=\"0\" valueStr=\"\\A\\b.zov\" />\n\0"s},
      {[] { return BlockMsgText(kMsgDownloadReq, Block(L"\\Optics\\lens.zov", 0, 0)); },
       "<download_req>\n    <filename>\\Optics\\lens.zov</filename>\n    <index>0</index>\n"
       "    <bsize>65536</bsize>\n    <csize>0</csize>\n</download_req>\n\0"s},
      {[] { return BlockMsgText(kMsgDownloadAck, Block(L"\\Optics\\lens.zov", 1, 34464)); },
       "<download_ack>\n    <filename>\\Optics\\lens.zov</filename>\n    <index>1</index>\n"
       "    <bsize>65536</bsize>\n    <csize>34464</csize>\n</download_ack>\n\0"s},
      {[&] { return BlockMsgText(kMsgUploadReq, Block(L"\\Optics\\Lens.zov", 2, 65536), &src); },
       "<upload_req>\n    <srcfile>/home/ann/Lens.zov</srcfile>\n    <filename>\\Optics\\Lens.zov</filename>\n"
       "    <index>2</index>\n    <bsize>65536</bsize>\n    <csize>65536</csize>\n</upload_req>\n\0"s},
      {ServerInfoAck,
       "<get_server_info_ack>\n    <server>\n        <label>T1</label>\n        <name>Physics lab</name>\n"
       "        <ipaddr></ipaddr>\n        <port>5000</port>\n        <rootpath></rootpath>\n"
       "        <comment></comment>\n    </server>\n</get_server_info_ack>\n\0"s},
  };
  // One pair serves all cases. A PAIR socket delivers frames in the order they were sent, so each
  // received frame belongs to the case just sent.
  SocketPair pair;
  for (const auto& c : cases) {
    ASSERT_TRUE(SendText(pair.sender(), c.text()));
    EXPECT_EQ(pair.ReceiveFrame(), c.frame);
  }
}

// The texts cover markup characters, quotes, runs of blanks, line breaks and tabs, characters
// beyond the BMP, and entity-like text. Each must come back unchanged, so escaping on write and
// unescaping on read must undo each other exactly.
TEST(FileshareMsg, StandardMessagesReadBackWhateverTheirTexts) {
  const std::wstring texts[] = {L"",
                                L"a & b < c > d",
                                L"say \"hi\" and 'bye'",
                                L"  two  blanks  ",
                                L"line\nbreak\ttab\r",
                                L"Quang h\u1ecdc \u5149\u5b66 \U0001F52C",
                                L"&#x41; &amp; &bogus;"};
  for (const std::wstring& text : texts) {
    // INT_MIN is spelled -2147483647 - 1 because the literal 2147483648 does not fit an int. The
    // three numbers cover a negative value and both int extremes.
    const TStdMsg sent(kMsgDeleteFileReq, -7, 2147483647, -2147483647 - 1, text);
    const auto read = CreateMsgFromText(sent.ToString());
    const auto* msg = dynamic_cast<const TStdMsg*>(read.get());
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->msgName, kMsgDeleteFileReq);
    EXPECT_EQ(msg->errorcode, -7);
    EXPECT_EQ(msg->value1, 2147483647);
    EXPECT_EQ(msg->value2, -2147483647 - 1);
    EXPECT_EQ(msg->valueStr, text);
  }
}

// The two readers treat bad numbers differently. A TStdMsg attribute takes a leading number
// ("12abc" gives 12), but keeps its old value for a non-number ("none") or an overflow
// (99999999999). A TFileBlock child with text goes through TextToInt, so "oops" gives 0. An empty
// child, such as filename or bsize, is skipped, and srcfile and extra are ignored. The element
// name becomes msgName.
TEST(FileshareMsg, MissingOrUnreadableFieldsKeepTheirValues) {
  pugi::xml_document doc;
  TStdMsg msg(kMsgAddCourseAck, 5, 6, 7, L"keep");
  ASSERT_TRUE(msg.FromXml(ParseXmlElement(doc, "<x errorcode=\"12abc\" value1=\"none\" value2=\"99999999999\" />")));
  EXPECT_EQ(msg.msgName, "x");
  EXPECT_EQ(msg.errorcode, 12);
  EXPECT_EQ(msg.value1, 6);
  EXPECT_EQ(msg.value2, 7);
  EXPECT_EQ(msg.valueStr, L"");  // a missing text attribute reads as empty

  TFileBlock block = Block(L"keep", 3, 100);
  ASSERT_TRUE(block.FromXml(
      ParseXmlElement(doc,
                      "<upload_ack><srcfile>/x</srcfile><filename></filename><index>4</index><csize>oops</csize>"
                      "<bsize/><extra>9</extra></upload_ack>")));
  EXPECT_EQ(block.filename, L"keep");  // no text: passed over
  EXPECT_EQ(block.index, 4);
  EXPECT_EQ(block.bsize, kChunkSize);
  EXPECT_EQ(block.csize, 0);  // TextToInt of a text that is no number
}

// Option 0 prints an empty attribute, and 3 prints "filepath". Reading accepts the words in either
// order: "pathfile" gives 3.
TEST(FileshareMsg, DirectoryRequestOptionsAndRange) {
  const struct {
    int option;
    const char* text;
  } options[] = {{0, ""}, {kDirOptionFile, "file"}, {kDirOptionPath, "path"}, {3, "filepath"}};
  for (const auto& o : options) {
    TDirReq req;
    req.option = o.option;
    req.name = L"\\Optics";
    pugi::xml_document doc;
    pugi::xml_node element = req.ToXml(doc);
    EXPECT_STREQ(element.attribute("option").value(), o.text);
    // An answer echoes the request under another name; the reader takes that name.
    element.set_name(kMsgDirAck);
    TDirReq back;
    back.FromXml(element);
    EXPECT_EQ(back.option, o.option);
    EXPECT_EQ(back.msgName, kMsgDirAck);
    EXPECT_EQ(back.name, L"\\Optics");
    // Printed again it is a request.
    EXPECT_EQ(back.ToString().rfind("<dir_req ", 0), 0u);
  }
  // Every read starts from 98,99. "7" sets only the first value. "x,5" sets neither, since an
  // unreadable first value stops the read. "3, 4" accepts a blank after the comma, but "1 ,2"
  // stops at the blank before it and gives 1,99. An empty text leaves both values.
  const struct {
    const char* text;
    int first, second;
  } ranges[] = {{"0,-1", 0, -1}, {"7", 7, 99}, {"x,5", 98, 99}, {"3, 4", 3, 4}, {"1 ,2", 1, 99}, {"", 98, 99}};
  for (const auto& r : ranges) {
    pugi::xml_document doc;
    TDirReq req;
    req.range[0] = 98;
    req.range[1] = 99;
    req.FromXml(ParseXmlElement(doc, "<dir_req range=\""s + r.text + "\" option=\"pathfile\"/>"));
    EXPECT_EQ(req.range[0], r.first) << r.text;
    EXPECT_EQ(req.range[1], r.second) << r.text;
    EXPECT_EQ(req.option, 3);
  }
}

// The factory returns nullptr for dir_ack, download_req, ERR_ACK and upload_req. It builds a
// TStdMsg for upload_pub, a TDirReq for dir_req, and for STOP_REQ a message that carries the name
// but is not a TStdMsg.
TEST(FileshareMsg, FactoryBuildsByName) {
  EXPECT_EQ(CreateMsgFromText("<dir_ack name=\"\" option=\"\" time=\"\" range=\"0,-1\" />\n"), nullptr);
  EXPECT_EQ(CreateMsgFromText(BlockMsgText(kMsgDownloadReq, TFileBlock())), nullptr);
  EXPECT_EQ(CreateMsgFromText("<ERR_ACK />\n"), nullptr);
  EXPECT_EQ(CreateMsgFromText("<upload_req><filename>x</filename></upload_req>"), nullptr);
  const auto pub = CreateMsgFromText("<upload_pub errorcode=\"0\" value1=\"0\" value2=\"0\" valueStr=\"\\A\\b\" />\n");
  ASSERT_NE(dynamic_cast<TStdMsg*>(pub.get()), nullptr);
  EXPECT_EQ(static_cast<TStdMsg*>(pub.get())->valueStr, L"\\A\\b");
  const auto stop = CreateMsgFromText("<STOP_REQ />\n");
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(stop->msgName, kMsgStopReq);
  EXPECT_EQ(dynamic_cast<TStdMsg*>(stop.get()), nullptr);
  const auto dir = CreateMsgFromText("<dir_req name=\"\\A\" option=\"file\" time=\"t\" range=\"0,-1\" />\n");
  ASSERT_NE(dynamic_cast<TDirReq*>(dir.get()), nullptr);
  EXPECT_EQ(static_cast<TDirReq*>(dir.get())->name, L"\\A");
}

// A frame as the network delivers it: exactly its bytes in a buffer of their own, so reading
// one byte past the end is an error under AddressSanitizer.
class Frame {
 public:
  // The bytes are copied into a vector of exactly their size with no NUL added, so a reader that
  // runs past the end of the view touches memory outside the buffer.
  explicit Frame(const std::string& bytes) : bytes_(bytes.begin(), bytes.end()) {}
  std::string_view text() const { return FrameText(bytes_.data(), bytes_.size()); }

 private:
  std::vector<char> bytes_;
};

// The accepted names show the rules. A blank may follow "<". The name must be ASCII and must not
// start with a digit or hold a quote. It must be no longer than 64 bytes. The text must be at
// least four bytes, must contain a ">", and must start with "<": a leading blank, NUL, declaration
// or comment gives no name.
TEST(FileshareMsg, MessageNamesComeFromTheFirstTagAlone) {
  const std::string longTag = "<dir_req name=\"" + std::string(600, 'a') + "\" option=\"file\" />";
  const struct {
    std::string text;
    const char* name;
  } cases[] = {
      {"<get_server_info_req />\n\0"s, "get_server_info_req"},
      {"<download_ack>\n    <filename>x</filename>\n</download_ack>\n", "download_ack"},
      {"<dir_req name=\"\" />", "dir_req"},
      {"<a/>", "a"},
      {"< spaced/>", "spaced"},
      {longTag, "dir_req"},  // no fixed work buffer: a long first tag still names itself
      {"abc", ""},
      {"", ""},
      {"<a>", ""},                              // shorter than four bytes
      {"<download_req", ""},                    // no ">" anywhere: no tag
      {"<" + std::string(600, 'x') + ">", ""},  // a name beyond 64 bytes
      {"<?xml version=\"1.0\"?><a/>", ""},
      {"<!-- x --><a/>", ""},
      {"<1a />", ""},
      {"<a\"b />", ""},
      {"<caf\xC3\xA9 />", ""},
      {"\0<a />"s, ""},
      {" <a />", ""},
  };
  // Failure messages show at most 40 bytes of the text, so the 600-byte cases stay readable.
  for (const auto& c : cases) EXPECT_EQ(GetMsgName(Frame(c.text).text()), c.name) << c.text.substr(0, 40);
}

// The unterminated frame is still read whole, but the cut one is refused by both the factory and
// GetMsgName. At 5000 levels of nesting, GetMsgName still names the first tag while full parsing
// refuses the text. Twelve levels pass the default limits but fail when the first limit is 8.
TEST(FileshareMsg, HostileTextsAreRefusedWithoutReadingPastTheFrame) {
  // No NUL at the end: the text ends with the frame.
  Frame unterminated("<add_course_req errorcode=\"0\" value1=\"0\" value2=\"0\" valueStr=\"Optics\" />");
  const auto msg = CreateMsgFromText(unterminated.text());
  ASSERT_NE(dynamic_cast<TStdMsg*>(msg.get()), nullptr);
  EXPECT_EQ(static_cast<TStdMsg*>(msg.get())->valueStr, L"Optics");
  Frame cut("<add_course_req valueStr=\"Opt");
  EXPECT_EQ(CreateMsgFromText(cut.text()), nullptr);
  EXPECT_EQ(GetMsgName(cut.text()), "");
  // Very deep nesting is refused, not recursed into.
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "<STOP_REQ>";
  Frame nested(deep);
  EXPECT_EQ(GetMsgName(nested.text()), "STOP_REQ");
  EXPECT_EQ(CreateMsgFromText(nested.text()), nullptr);
  pugi::xml_document doc;
  EXPECT_FALSE(ParseXmlElement(doc, nested.text()));
  // A request is at most a few levels deep: the server's limit refuses a dozen.
  std::string twelve;
  for (int i = 0; i < 12; ++i) twelve += "<a>";
  for (int i = 0; i < 12; ++i) twelve += "</a>";
  EXPECT_TRUE(ParseXmlElement(doc, twelve));
  EXPECT_FALSE(ParseXmlElement(doc, twelve, {8, 1000}));
  // A null pointer with length 0 yields an empty view.
  EXPECT_EQ(FrameText(nullptr, 0), "");
}

// RecvString keeps a 1000-byte frame whole and cuts "ab\0cd" at its first NUL. A limit of 999
// below the frame's 1000 bytes makes it fail. SendMsg's NUL is cut away, leaving "<STOP_ACK />\n".
TEST(FileshareMsg, ReceivedTextsAreWholeFramesCutAtTheirNul) {
  SocketPair pair;
  std::string text;
  const std::string longText(1000, 'x');  // longer than the 255 bytes a fixed buffer would keep
  ASSERT_EQ(zmq_send(pair.sender(), longText.data(), longText.size(), 0), 1000);
  ASSERT_TRUE(RecvString(pair.receiver(), text));
  EXPECT_EQ(text, longText);
  ASSERT_EQ(zmq_send(pair.sender(), "ab\0cd", 5, 0), 5);
  ASSERT_TRUE(RecvString(pair.receiver(), text));
  EXPECT_EQ(text, "ab");
  ASSERT_EQ(zmq_send(pair.sender(), longText.data(), longText.size(), 0), 1000);
  EXPECT_FALSE(RecvString(pair.receiver(), text, 999));
  ASSERT_TRUE(SendMsg(pair.sender(), TMsg(kMsgStopAck)));
  ASSERT_TRUE(RecvString(pair.receiver(), text));
  EXPECT_EQ(text, "<STOP_ACK />\n");
  EXPECT_FALSE(RecvString(pair.receiver(), text));  // the receive time-out: nothing came
}

// The chunk record as the XML reader gives it, from a fresh record marked as read from nothing.
bool ReadByTree(const std::string& text, const char* name, TFileBlock& block) {
  pugi::xml_document doc;
  const pugi::xml_node element = ParseXmlElement(doc, text);
  if (!element || std::string(element.name()) != name) return false;
  block.FromXml(element);
  return true;
}

// Starts from the sentinel -7 in every number and a recognisable name. A field that a reader
// leaves alone keeps these values, and both readers must then leave it alone alike.
TFileBlock Unread() {
  TFileBlock block;
  block.filename = L"unread";
  block.index = block.bsize = block.csize = -7;
  return block;
}

void ExpectSameBlock(const TFileBlock& a, const TFileBlock& b, const std::string& text) {
  EXPECT_EQ(a.filename, b.filename) << text;
  EXPECT_EQ(a.index, b.index) << text;
  EXPECT_EQ(a.bsize, b.bsize) << text;
  EXPECT_EQ(a.csize, b.csize) << text;
}

// Whenever the reader without a tree takes a text, it gives what the XML reader gives.
void ExpectReadAsTheTreeReads(const std::string& text, const char* name) {
  TFileBlock fast = Unread();
  if (!ReadPrintedBlockMsg(text, name, fast)) return;
  TFileBlock tree = Unread();
  ASSERT_TRUE(ReadByTree(text, name, tree)) << text;
  ExpectSameBlock(fast, tree, text);
}

// Reproduces the printed layout exactly: newline line ends and four-space indents, with no srcfile
// and no trailing NUL. These are the golden download frames without their NUL.
std::string PrintedBlock(const std::string& name, const std::string& filename, const std::string& index,
                         const std::string& bsize, const std::string& csize) {
  return "<" + name + ">\n    <filename>" + filename + "</filename>\n    <index>" + index + "</index>\n    <bsize>" +
         bsize + "</bsize>\n    <csize>" + csize + "</csize>\n</" + name + ">\n";
}

// taken counts the file names the fast reader accepts. Requiring it to be above zero keeps the
// comparisons from passing merely because every text is refused.
TEST(FileshareMsg, PrintedChunkRecordsAreReadWithoutATreeExactlyAsTheTreeReadsThem) {
  const std::string names[] = {"\\Optics\\lens.zov",
                               "\\Bài học\\ống kính 1.zov",
                               "\\光学\\透镜.zov",
                               "",
                               "a b",
                               "a  b",
                               " a",
                               "a ",
                               "a\tb",
                               "a\nb",
                               "a\rb",
                               "a&amp;b",
                               "a&#x41;b",
                               "a&bogus;b",
                               "a&",
                               "a>b",
                               "a\"b'c",
                               "a\x01z",
                               "a\x7fz",
                               "\xff\xfe\xc3",
                               "\xc3\x28",
                               "<x/>",
                               "]]>"};
  const std::string numbers[] = {"0",         "7",          "-1",         "65536",      "007",         "-0",
                                 "999999999", "-999999999", "1000000000", "2147483647", "-2147483648", "2147483648",
                                 "",          " 5",         "5 ",         "+5",         "1e3",         "x",
                                 "-",         "--1",        "0x10",       "5\n"};
  int taken = 0;
  for (const char* name : {kMsgDownloadReq, kMsgDownloadAck}) {
    for (const std::string& filename : names) {
      const std::string text = PrintedBlock(name, filename, "3", "65536", "0");
      ExpectReadAsTheTreeReads(text, name);
      TFileBlock block = Unread();
      taken += ReadPrintedBlockMsg(text, name, block) ? 1 : 0;
    }
    for (const std::string& number : numbers) {
      // Field 0 puts the number in index, 1 in bsize and 2 in csize. The other two fields keep
      // valid values, so each number is judged alone.
      for (int field = 0; field < 3; ++field) {
        ExpectReadAsTheTreeReads(PrintedBlock(name, "\\A\\b.zov", field == 0 ? number : "1",
                                              field == 1 ? number : "65536", field == 2 ? number : "0"),
                                 name);
      }
    }
  }
  // Every name a peer prints is taken, so the requests of a download never build a tree.
  for (const wchar_t* filename : {L"\\Optics\\lens.zov", L"\\Bài học\\ống kính 1.zov", L"\\光学\\透镜.zov"}) {
    // These names are printed by BlockMsgText itself, so ASSERT_TRUE requires that the fast reader
    // takes every one.
    const std::string text = BlockMsgText(kMsgDownloadReq, Block(filename, 12, 0));
    TFileBlock block = Unread();
    ASSERT_TRUE(ReadPrintedBlockMsg(text, kMsgDownloadReq, block)) << text;
    EXPECT_EQ(block.filename, filename);
    EXPECT_EQ(block.index, 12);
  }
  EXPECT_GT(taken, 0);

  // Other shapes: the whole text must be the printed form, or the tree reads it.
  const std::string printed = PrintedBlock(kMsgDownloadReq, "\\A\\b.zov", "1", "65536", "0");
  // Each shape departs from the printed form by one feature: the last newline dropped, trailing
  // bytes added, a blank or attribute in the tag, another or upper-case name, CRLF, a two-space
  // indent, a repeated, reordered or extra child, CDATA, or a comment. substr(14) drops
  // "<download_req>" (1 + 12 + 1 bytes), and substr(15) drops its newline too.
  const std::string shapes[] = {
      printed,
      printed.substr(0, printed.size() - 1),
      printed + "\n",
      printed + "<x/>",
      "<download_req >" + printed.substr(14),
      "<download_req a=\"1\">" + printed.substr(14),
      "<download_ack>" + printed.substr(14),
      "<DOWNLOAD_REQ>" + printed.substr(14),
      "<download_req>\r\n" + printed.substr(15),
      "<download_req>\n  <filename>\\A\\b.zov</filename>\n    <index>1</index>\n    <bsize>65536</bsize>\n"
      "    <csize>0</csize>\n</download_req>\n",
      "<download_req>\n    <filename>\\A\\b.zov</filename>\n    <index>1</index>\n    <bsize>65536</bsize>\n"
      "    <csize>0</csize>\n    <csize>5</csize>\n</download_req>\n",
      "<download_req>\n    <filename>\\A\\b.zov</filename>\n    <index>1</index>\n    <csize>0</csize>\n"
      "    <bsize>65536</bsize>\n</download_req>\n",
      "<download_req>\n    <srcfile>/x</srcfile>\n    <filename>\\A\\b.zov</filename>\n    <index>1</index>\n"
      "    <bsize>65536</bsize>\n    <csize>0</csize>\n</download_req>\n",
      "<download_req>\n    <filename><![CDATA[\\A\\b.zov]]></filename>\n    <index>1</index>\n"
      "    <bsize>65536</bsize>\n    <csize>0</csize>\n</download_req>\n",
      "<download_req>\n    <filename>\\A\\b.zov<!-- c --></filename>\n    <index>1</index>\n"
      "    <bsize>65536</bsize>\n    <csize>0</csize>\n</download_req>\n",
  };
  for (const std::string& text : shapes) ExpectReadAsTheTreeReads(text, kMsgDownloadReq);

  // Random damage to printed texts, hostile bytes included.
  std::mt19937 random(7);
  const std::string bytes =
      "<>/&;\"' \t\n\r\x01\x7f\xff"
      "0123456789-abcdefilmnqrsuwxz_#!";
  for (int round = 0; round < 20000; ++round) {
    std::string text = random() % 2 == 0
                           ? printed
                           : PrintedBlock(kMsgDownloadReq, names[random() % std::size(names)], "4", "65536", "9");
    for (int edits = 1 + static_cast<int>(random() % 3); edits > 0; --edits) {
      // The position may equal text.size(), which lets an insert append at the end. Erase and
      // replace check it first.
      const std::size_t at = random() % (text.size() + 1);
      const char c = bytes[random() % bytes.size()];
      switch (random() % 3) {
        case 0:
          text.insert(at, 1, c);
          break;
        case 1:
          if (at < text.size()) text.erase(at, 1);
          break;
        default:
          if (at < text.size()) text[at] = c;
          break;
      }
    }
    ExpectReadAsTheTreeReads(text, kMsgDownloadReq);
  }
}

// The names include markup characters, control characters and an embedded NUL, kept by giving the
// length 8. bsize is set to ~number (0 becomes -1, INT_MAX becomes INT_MIN), so it always differs
// from index and csize. srcfile is appended before ToXml so that it comes first, as in the golden
// upload_req frame.
TEST(FileshareMsg, ChunkRecordsArePrintedAsTheTreePrintsThem) {
  const std::wstring names[] = {L"\\Optics\\lens.zov",     L"",
                                L"a & b < c > d \" e ' f", L"\x01\x1f\ttab\nline",
                                L"\\Bài học\\光学.zov",    std::wstring(L"cut\0here", 8)};
  const int numbers[] = {0, -1, 65536, INT_MAX, INT_MIN};
  for (const std::wstring& name : names) {
    for (const int number : numbers) {
      TFileBlock block = Block(name, number, number);
      block.bsize = ~number;
      for (const std::wstring* srcfile : {static_cast<const std::wstring*>(nullptr), &name}) {
        pugi::xml_document doc;
        pugi::xml_node element = doc.append_child(kMsgUploadReq);
        if (srcfile != nullptr) platform::AppendTextChild(element, "srcfile", WideToUtf8(*srcfile));
        block.ToXml(element);
        EXPECT_EQ(BlockMsgText(kMsgUploadReq, block, srcfile), platform::PrintXml(element));
      }
    }
  }
}

// Trailing text is ignored ("4294967306 bytes"). One past INT64_MAX and non-numbers read as 0. A
// GUID text is 38 bytes: braces at both ends, dashes at 9, 14, 19 and 24, and upper-case hex
// digits elsewhere. All 100 must differ.
TEST(FileshareText, SixtyFourBitIntegersAndGuids) {
  EXPECT_EQ(Int64ToText(4294967306LL), "4294967306");
  EXPECT_EQ(Int64ToText(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(TextToInt64("4294967306 bytes"), 4294967306LL);
  EXPECT_EQ(TextToInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(TextToInt64("9223372036854775808"), 0);
  EXPECT_EQ(TextToInt64("x"), 0);
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string guid = NewGuidText();
    ASSERT_EQ(guid.size(), 38u);
    EXPECT_EQ(guid.front(), '{');
    EXPECT_EQ(guid.back(), '}');
    for (std::size_t p = 1; p < 37; ++p) {
      if (p == 9 || p == 14 || p == 19 || p == 24) {
        EXPECT_EQ(guid[p], '-') << guid;
      } else {
        EXPECT_TRUE((guid[p] >= '0' && guid[p] <= '9') || (guid[p] >= 'A' && guid[p] <= 'F')) << guid;
      }
    }
    seen.insert(guid);
  }
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
