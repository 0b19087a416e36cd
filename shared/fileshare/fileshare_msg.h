#pragma once
// The resource-server protocol's messages, as Pellune and Quenvar both build, print and read them.
//
// One message is one ZeroMQ frame: an XML element printed in TinyXML's form (four blanks per
// level, a line feed after each line, no declaration) followed by a NUL. A file chunk travels as
// a second, raw frame of exactly `csize` bytes. Receivers never trust the NUL: a frame is read as
// text up to its first NUL or its end, whichever comes first.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "platform/core/xml_form.h"

// Message names.
inline constexpr char kMsgGetServerInfoReq[] = "get_server_info_req";
inline constexpr char kMsgGetServerInfoAck[] = "get_server_info_ack";
inline constexpr char kMsgDirReq[] = "dir_req";
inline constexpr char kMsgDirAck[] = "dir_ack";
inline constexpr char kMsgAddCourseReq[] = "add_course_req";
inline constexpr char kMsgAddCourseAck[] = "add_course_ack";
inline constexpr char kMsgAddCoursePub[] = "add_course_pub";
inline constexpr char kMsgDelCourseReq[] = "del_course_req";
inline constexpr char kMsgDelCourseAck[] = "del_course_ack";
inline constexpr char kMsgDelCoursePub[] = "del_course_pub";
inline constexpr char kMsgDeleteFileReq[] = "delete_file_req";
inline constexpr char kMsgDeleteFileAck[] = "delete_file_ack";
inline constexpr char kMsgDeleteFilePub[] = "delete_file_pub";
inline constexpr char kMsgDownloadReq[] = "download_req";
inline constexpr char kMsgDownloadAck[] = "download_ack";
inline constexpr char kMsgUploadReq[] = "upload_req";
inline constexpr char kMsgUploadAck[] = "upload_ack";
inline constexpr char kMsgUploadPub[] = "upload_pub";
inline constexpr char kMsgErrAck[] = "ERR_ACK";
inline constexpr char kMsgStartReq[] = "START_REQ";
inline constexpr char kMsgStartAck[] = "START_ACK";
inline constexpr char kMsgStartNack[] = "START_NACK";
inline constexpr char kMsgStopReq[] = "STOP_REQ";
inline constexpr char kMsgStopAck[] = "STOP_ACK";
inline constexpr char kMsgTransferAck[] = "TRANSFER_ACK";
inline constexpr char kMsgTransferNack[] = "TRANSFER_NACK";
inline constexpr char kMsgAddDownloadReq[] = "add_download_req";
inline constexpr char kMsgAddDownloadAck[] = "add_download_ack";
inline constexpr char kMsgStartUploadReq[] = "start_upload_req";
inline constexpr char kMsgDownloadNty[] = "download_nty";
inline constexpr char kMsgUploadNty[] = "upload_nty";
inline constexpr char kMsgConnectStateNty[] = "connect_state_nty";

// The errorcode of an answer; Quenvar shows strings 628-638 for 1-6 and 8-12 (7 is never sent).
enum FileShareError : int {
  FS_OK = 0,
  FS_ERR_PATH_NOT_FOUND = 1,  // set by the client for a dir_ack naming a node it lacks
  FS_ERR_BAD_NAME = 2,
  FS_ERR_NAME_TOO_LONG = 3,
  FS_ERR_FILE_EXISTS = 4,
  FS_ERR_COURSE_EXISTS = 5,
  FS_ERR_CANCELLED = 6,
  FS_ERR_UNUSED = 7,
  FS_ERR_COURSE_NOT_FOUND = 8,
  FS_ERR_COURSE_NOT_EMPTY = 9,
  FS_ERR_COURSE_IN_USE = 10,
  FS_ERR_FILE_NOT_FOUND = 11,
  FS_ERR_FILE_IN_USE = 12,
};

// The size of a chunk, and of the buffers a chunk is read into.
inline constexpr int kChunkSize = 65536;

// TDirReq option bits.
inline constexpr int kDirOptionFile = 1;
inline constexpr int kDirOptionPath = 2;

// A message that is only its name.
class TMsg {
 public:
  TMsg() = default;
  explicit TMsg(std::string name) : msgName(std::move(name)) {}
  virtual ~TMsg() = default;

  // The printed element (without the frame's NUL).
  void ToString(std::string& text) const;
  std::string ToString() const;
  // Appends the message's element to `parent` and returns it.
  virtual pugi::xml_node ToXml(pugi::xml_node parent) const;

  std::string msgName;
};

class TStdMsg : public TMsg {
 public:
  TStdMsg() = default;
  TStdMsg(std::string name, int errorcode, int value1, int value2, std::wstring valueStr);

  pugi::xml_node ToXml(pugi::xml_node parent) const override;
  // The name from the element; an integer attribute that is missing or no 32-bit number leaves
  // its field as it was. Always true.
  bool FromXml(const pugi::xml_node& element);

  int errorcode = 0;
  int value1 = 0;
  int value2 = 0;
  std::wstring valueStr;
};

// A request for a part of the course tree; printed always under the name "dir_req".
class TDirReq : public TMsg {
 public:
  TDirReq() : TMsg(kMsgDirReq) {}

  pugi::xml_node ToXml(pugi::xml_node parent) const override;
  bool FromXml(const pugi::xml_node& element);

  std::wstring name;  // the node's path, empty for the root
  int option = 0;     // kDirOptionFile | kDirOptionPath
  std::wstring time;  // "%Y-%m-%d %H:%M:%S" of the asker's copy, or empty
  int range[2] = {0, 0};
};

// The chunk record carried as child elements of download and upload messages.
struct TFileBlock {
  // Appends "filename", "index", "bsize", "csize" to a message element.
  void ToXml(pugi::xml_node element) const;
  // Reads those four children; any other child (such as "srcfile") and a child without text are
  // passed over. Always true.
  bool FromXml(const pugi::xml_node& element);

  std::wstring filename;  // the file's path on the server
  int index = 0;          // chunk number
  int bsize = kChunkSize;
  int csize = 0;           // bytes in this chunk; negative for a chunk past the end
  std::int64_t total = 0;  // the whole file's size, filled by ReadFileBlock, never sent
};

// The text of a message whose children are a chunk record ("download_req", "download_ack",
// "upload_req"); `srcfile`, when given, is the first child, as "upload_req" carries it.
std::string BlockMsgText(const char* name, const TFileBlock& block, const std::wstring* srcfile = nullptr);

// Reads the chunk record of a message `name` printed as BlockMsgText prints it (without srcfile),
// without building a tree: every chunk of a download costs a request and an answer of that form.
// The file name must read as it stands (no reference, no white space but single inner blanks, no
// control character) and the numbers be plain decimals of at most nine digits. False for any other
// text, which the caller reads as XML; for a text it takes, `block` gets what TFileBlock::FromXml
// gives from the parsed element.
bool ReadPrintedBlockMsg(std::string_view text, std::string_view name, TFileBlock& block);

// Prints a node in TinyXML's form.
void XmlNodeToString(const pugi::xml_node& node, std::string& text);

// Parses a received text (up to its first NUL) into `doc` and returns its element; a null node
// when it is not XML or goes past the limits.
pugi::xml_node ParseXmlElement(pugi::xml_document& doc, std::string_view text,
                               const platform::XmlReadLimits& limits = {});

// The message name of a received text from its first tag alone: "<" then a name of ASCII letters,
// digits, '_', '-', '.' or ':' (at most 64 bytes) ended by white space, '/' or '>', with a '>'
// closing the tag somewhere. Anything else, and a text shorter than 4 bytes, gives "".
std::string GetMsgName(std::string_view text);

// The message object for a text: a TMsg for the handshakes, a TDirReq for "dir_req", a TStdMsg
// for the messages of that layout; null for every other name (the messages with child elements
// are read by their handlers) and for a text that does not parse.
std::unique_ptr<TMsg> CreateMsgFromText(std::string_view text);

// A received frame as text: its bytes up to the first NUL, never past its end.
std::string_view FrameText(const void* data, std::size_t size);
