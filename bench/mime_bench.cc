// The decoded view of mail: a 10 MB multipart message decoded (and its attachment
// saved) beside base64 -d of that attachment; Find in Folder over a 95 MB folder of
// quoted-printable mail for a word that stands only encoded in the last item, beside
// grep -F -c of its encoded form.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/bench.h"
#include "bench/bench_app.h"
#include "common/app.h"
#include "mime/mime.h"
#include "viewer/viewer.h"

namespace kv::bench {
namespace {

// Times decoding at two scales: one large multipart message held in memory, and a search through a
// folder of 9999 small quoted-printable items. LargeMessage encodes its attachment with
// Base64Lines, decodes the message, then extracts the attachment through the part list of that
// decoded view. QuotedPrintableFolder writes the folder and fills the item table itself, so no
// scan is needed before FindInFolder. Best keeps the shortest of three runs for our side, and both
// benchmarks check their result before reporting.
std::string Base64Lines(const std::string& bytes) {
  static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t col = 0;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // Three bytes form 24 bits, cut into four 6-bit indexes. "Ma" gives 0x4D6100, so 19, 22 and 4,
    // and one "=" for the absent byte: "TWE=".
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
    if (i + 1 < bytes.size()) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) v |= uint8_t(bytes[i + 2]);
    out += a[(v >> 18) & 63];
    out += a[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? a[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? a[v & 63] : '=';
    // 76 columns are 19 groups, or 57 input bytes; a last line that is exactly full gets its line
    // end here and none after the loop.
    if ((col += 4) == 76) {
      out += '\n';
      col = 0;
    }
  }
  if (col) out += '\n';
  return out;
}

template <class F>
double Best(F&& f) {
  double best = 0;
  for (int run = 0; run < 3; ++run) {
    const double t = Seconds(f);
    // The first run replaces the starting 0, which no later time could beat.
    if (run == 0 || t < best) best = t;
  }
  return best;
}

void LargeMessage() {
  Scratch dir;
  std::string binary(7800000, '\0');
  uint32_t seed = 5;
  for (char& c : binary) {
    seed = seed * 1103515245u + 12345u;
    c = char(seed >> 24);
  }
  const std::string encoded = Base64Lines(binary);
  std::string text;
  // The "=" before the line end is a soft break, so each pair of source lines decodes to one line
  // of text.
  for (int i = 0; i < 2000; ++i) text += "Gr=C3=BC=C3=9Fe aus M=C3=BCnchen, Zeile " + std::to_string(i) + " des Berichts=\n fertig.\n";
  const std::string message =
      "From: =?utf-8?q?J=C3=BCrgen?= <j@example.org>\nSubject: =?utf-8?q?Bericht_f=C3=BCr_M=C3=A4rz?=\n"
      "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"=_b\"\n\n--=_b\n"
      "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n" +
      text + "--=_b\nContent-Type: application/octet-stream; name=data.bin\n"
             "Content-Transfer-Encoding: base64\nContent-Disposition: attachment; filename=data.bin\n\n" +
      encoded + "--=_b--\n";
  const std::string b64 = dir.path() + "/attachment.b64";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // base64 reads it.
  std::ofstream(b64, std::ios::binary).write(encoded.data(), std::streamsize(encoded.size()));
  std::string out;
  const double tool = ToolSeconds("base64 -d '" + b64 + "' | wc -c", out);
  mime::DecodedView v;
  const double view = Best([&] { v = mime::DecodeMessage(message); });
  std::string saved;
  // Part 1 is the attachment, after the text part; at() throws if the decoder found fewer than two
  // parts.
  const double save = Best([&] { saved = mime::PartBytes(message, v.parts.at(1)); });
  const bool same = saved == binary;
  std::printf("Decoded view of a %.1f MB multipart message: %.3f s (%zu parts, %zu lines of text); "
              "its attachment saved %.3f s (%s); base64 -d %.3f s (%s bytes); ratios %.2f, %.2f\n",
              double(message.size()) / (1 << 20), view, v.parts.size(),
              size_t(std::count(v.text.begin(), v.text.end(), '\n')), save, same ? "same bytes" : "DIFFERENT",
              tool, out.c_str(), tool > 0 ? view / tool : 0.0, tool > 0 ? save / tool : 0.0);
  Report("Decoded view of a 10 MB multipart message", view, "base64 -d", tool);
  Report("Attachment of 10 MB saved from its part line", save, "base64 -d", tool, 0, same ? "" : "bytes differ");
}

void QuotedPrintableFolder() {
  Scratch dir;
  const std::string host = dir.path() + "/QP.TXT";
  BenchApp b(dir.path());
  App& app = b.app;
  constexpr int kItems = 9999;
  app.items.Recreate(kItems);
  int64_t pos = 1;
  {
    std::ofstream out(host, std::ios::binary);
    uint32_t seed = 11;
    std::string item;
    for (int n = 1; n <= kItems; ++n) {
      // Positions count from 1: the first item starts at 1, and the next at 1 plus the first one's
      // size.
      app.items.start[size_t(n)] = pos;
      item = "From w" + std::to_string(n) + "@example.org Tue Sep  3 09:30:00 2002\n";
      item += "From: =?utf-8?q?Schreiber_" + std::to_string(n) + "?= <w@example.org>\n";
      item += "Subject: =?utf-8?q?Bericht_" + std::to_string(n) + "_f=C3=BCr_die_Gr=C3=BC=C3=9Fe?=\n";
      item += "MIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n"
              "Content-Transfer-Encoding: quoted-printable\n\n";
      for (int l = 0; l < 143; ++l) {
        seed = seed * 1103515245u + 12345u;
        std::string line = "Absatz " + std::to_string(l) + ": Gr=C3=BC=C3=9Fe aus K=C3=B6ln";
        const size_t len = 60 + (seed >> 16) % 14;
        while (line.size() < len) line += " und sch=C3=B6ne W=C3=B6rter";
        // The cut can fall inside an escape, and the loop below drops the rest: a tail of "=C"
        // loses both characters, while a complete "=C3" stays.
        line.resize(len);
        while (line.back() == '=' || line[line.size() - 2] == '=') line.pop_back();
        // About a third of the lines end in a soft break, so the decoder must join them with the
        // next line.
        item += line + ((seed >> 8) % 3 == 0 ? "=\n" : "\n");
      }
      // The search word stands in no other item, which forces a pass over the whole folder.
      if (n == kItems) item += "Zuletzt: Termin in M=C3=BCnchen\n";
      item += "\n";
      out.write(item.data(), std::streamsize(item.size()));
      pos += int64_t(item.size());
    }
  }
  app.s.ItemCount = kItems;
  app.s.SourceFile = "C:\\QP.TXT";
  app.s.LfOnly = 1;
  // One past the last byte, counting from 1: a folder of 100 bytes gives 101.
  app.items.read_limit = pos;
  std::string count;
  const double grep = ToolSeconds("LC_ALL=C grep -F -c 'M=C3=BCnchen' '" + host + "'", count);
  int found = 0;
  const double ours = Best([&] {
    // Reset in each run, because the search leaves CurrentItem on its hit and the next run would
    // start there.
    app.s.CurrentItem = 1;
    app.view.search = "M\x81nchen";  // as typed: code page 437
    FindInFolder(app, true);
    found = app.s.CurrentItem;
  });
  std::printf("Find in Folder for a word only quoted-printable, %d items, %.1f MB: %.3f s, found in "
              "item %d; grep -F -c of its encoded form %.3f s, counted %s; ratio %.2f\n",
              kItems, double(pos - 1) / (1 << 20), ours, found, grep, count.c_str(), grep > 0 ? ours / grep : 0.0);
  Report("Find in Folder, quoted-printable mail (decoded text)", ours, "grep -F -c", grep, 3.0,
         found == kItems ? "" : "not found");
}

// Objects within one file are constructed in order, so this benchmark is registered, and run,
// before the folder search.
const Register large("mime_large_message", LargeMessage);
const Register qp("mime_folder_search", QuotedPrintableFolder);

}  // namespace
}  // namespace kv::bench
