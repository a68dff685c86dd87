// Python's mailbox and email packages as the independent reading of Unix mailboxes:
// a fixture mbox made of the messages of Python's email test suite, and what
// mailbox.mbox reads from a file.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_app.h"

namespace kv::test {

// Runs a Python program in a directory; true when it exits with 0.
inline bool RunPython(const TempDir& dir, const std::string& program) {
  dir.Write("oracle.py", program);
  const std::string cmd = "cd '" + dir.path() + "' && python3 oracle.py > oracle.out 2> oracle.err";
  return std::system(cmd.c_str()) == 0;
}

// Builds fixture.mbox in `dir` with mailbox.mbox: plain mail, a bounce whose own "From "
// line becomes its postmark, forwards (message/rfc822, and one quoting a whole message
// whose "From " lines the writer quotes as ">From "), two digests, messages without
// Date: (one without From: too). LF line ends, as Python writes them.
inline const char* const kFixtureProgram = R"(
import glob, mailbox, email
d = sorted(glob.glob('/usr/lib/python3*/test/test_email/data'))[-1] + '/'
mb = mailbox.mbox('fixture.mbox', create=True)
for n in ['msg_01.txt', 'msg_25.txt', 'msg_11.txt', 'msg_02.txt', 'msg_45.txt', 'msg_06.txt',
          'msg_28.txt']:
    mb.add(email.message_from_binary_file(open(d + n, 'rb')))
mb.add(b'From: Forwarder <fwd@example.org>\nTo: list@example.org\n'
       b'Subject: Fwd: a bounce as it came\nDate: Sat, 27 Nov 2004 09:00:00 +0100\n\n'
       b'The bounce follows.\n\n>From the archive, as it came:\n\n' +
       open(d + 'msg_43.txt', 'rb').read())
mb.flush()
mb.close()
)";

// One message as mailbox.mbox reads it.
struct PyMessage {
  std::string bytes;    // get_bytes(key, from_=True): postmark to the end, no separator
  std::string sender;   // its From: header, else the postmark's sender
  std::string subject;  // its Subject: header ("" when none)
};

inline std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// The messages of `name` (in dir) as mailbox.mbox reads them; empty when Python failed.
inline std::vector<PyMessage> ReadWithPython(const TempDir& dir, const std::string& name) {
  const std::string program = R"(
import mailbox, sys
mb = mailbox.mbox(sys.argv[1] if len(sys.argv) > 1 else ')" + name + R"(', create=False)
def one(v): return ' '.join(str(v).split()) if v is not None else ''
for key in mb.keys():
    m = mb.get_message(key)
    sender = one(m['from']) or m.get_from().split()[0]
    print(mb.get_bytes(key, from_=True).hex(), sender.encode().hex(), one(m['subject']).encode().hex())
)";
  std::vector<PyMessage> out;
  if (!RunPython(dir, program)) return out;
  const std::string text = dir.Read("oracle.out");
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t a = line.find(' '), b = line.find(' ', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    out.push_back({FromHex(line.substr(0, a)), FromHex(line.substr(a + 1, b - a - 1)),
                   FromHex(line.substr(b + 1))});
  }
  return out;
}

}  // namespace kv::test
