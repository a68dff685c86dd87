// The MIME reader on arbitrary bytes (header fields, boundaries, encodings): no
// crash, the text is valid UTF-8, parts lie within the message and are numbered in
// order, each problem has its line, and every part line names its part.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "mime/mime.h"
#include "platform/unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kv;
  // A MIME header in front, so most inputs reach the multipart and decoding paths.
  const std::string raw(reinterpret_cast<const char*>(data), size);
  for (const std::string& msg :
       {raw, "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\n" + raw}) {
    mime::DecodedView v = mime::DecodeMessage(msg);
    fuzz::Require(IsValidUtf8(v.text));
    for (size_t i = 0; i < v.parts.size(); ++i) {
      const mime::Part& p = v.parts[i];
      fuzz::Require(p.number == int(i + 1));
      fuzz::Require(p.body_begin <= p.body_end && p.body_end <= msg.size());
      fuzz::Require(int64_t(mime::PartBytes(msg, p).size()) == p.size);
      fuzz::Require(mime::PartNumberOfLine(mime::PartLine(p)) == p.number);
    }
    for (const std::string& problem : v.problems) fuzz::Require(v.text.find(problem) != std::string::npos);
    fuzz::Require(IsValidUtf8(mime::DecodeHeaderText(msg.substr(0, 2000))));
    mime::DecodedContains(msg, "M\xC3\xBCnchen", true);
  }
  return 0;
}
