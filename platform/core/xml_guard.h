#pragma once
// A check of untrusted XML text before TinyXML parses it.
//
// TinyXML parses nested elements by recursion without a limit, so a file of many open tags
// exhausts the stack, and an element with very many attributes costs quadratic time. This
// check walks the text the way TinyXML 2.6 does (its tags, attribute values, entities, UTF-8
// characters, comments, CDATA sections, declarations and unknown nodes), without recursion, and
// answers how deep the parser would nest. Where the parser would fail (an end tag that does
// not match, a text that runs off the end) it may refuse as well, so a file it refuses is one
// the parser would not have read anyway, or one too deep. The text ends at its first NUL, as
// for the parser.
#include <cstddef>
#include <string_view>

namespace platform {

struct XmlGuardLimits {
  int maxDepth = 64;       // nested elements
  int maxAttributes = 16;  // per element
};

// The deepest nesting of elements TinyXML reaches in `text` (0 for none), or -1 when it would
// exceed the limits or the text holds something the check cannot vouch for.
int XmlNestingDepth(std::string_view text, const XmlGuardLimits& limits = {});

// How many NUL bytes to keep after a text handed to TinyXML: its reader of UTF-8 characters
// steps over a truncated character at the very end before it looks at the terminator.
constexpr std::size_t kXmlParsePadding = 4;

}  // namespace platform
