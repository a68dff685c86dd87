#!/usr/bin/env python3
"""Python's email package as the independent reading of MIME messages.

  python_reading.py make DIR          writes messages made with the email package
  python_reading.py read DIR MSG...   writes, per message, what Python decodes:
      NAME.headers  one line per header field, "Name: value" decoded
      NAME.words    the words of the text the reader shows (plain parts; HTML parts'
                    text data, marked "H " per line), one per line
      NAME.parts    one line per leaf part: number, type, file name (tab separated)
      NAME.N.bin    the decoded payload of leaf part N (get_payload(decode=True)), or
      NAME.N.skip   where Python has none (it splits a delivery status into blocks)
"""
import os
import sys
from email import policy
from email.header import Header, decode_header, make_header
from email.message import EmailMessage
from email.parser import BytesParser
from html.parser import HTMLParser


def make(out):
    def save(name, msg, fields=()):
        """fields: (name, text, charset, after) put in as encoded words of that charset, which
        the default policy would turn into UTF-8 ones."""
        eol = b"\r\n" if name.endswith("crlf") else b"\n"
        data = msg.as_bytes(policy=policy.SMTP if name.endswith("crlf") else policy.default)
        head, body = data.split(eol + eol, 1)
        lines, drop = [], False
        for line in head.split(eol):
            if not line[:1].isspace():
                drop = any(line.lower().startswith(f[0].lower().encode() + b":") for f in fields)
            if not drop:
                lines.append(line)
        for f, text, charset, after in fields:
            enc = Header(text, charset, header_name=f).encode(linesep=eol.decode())
            lines.append(f.encode() + b": " + enc.encode("ascii") + after.encode())
        with open(os.path.join(out, name + ".eml"), "wb") as f:
            f.write(eol.join(lines) + eol + eol + body)

    cases = [
        ("utf8_qp", "utf-8", "quoted-printable", "Grüße aus München – Termin",
         "Liebe Grüße aus München,\nder Termin ist am Montag – um 10 Uhr. " + "Straße " * 20 + "\n€ 12,50\n"),
        ("utf8_b64", "utf-8", "base64", "日本語のテスト", "これは日本語のテストです。\n二行目。\n"),
        ("latin1_qp", "iso-8859-1", "quoted-printable", "Café à la crème",
         "Voilà, déjà vu: garçon, naïve, ÿ and ß.\n"),
        ("koi8r_b64", "koi8-r", "base64", "Привет из Москвы", "Съешь же ещё этих мягких французских булок.\n"),
        ("sjis_b64", "shift_jis", "base64", "日本語の件名です", "日本語の本文です。カタカナ、ひらがな。\n"),
        ("cp1252_qp", "windows-1252", "quoted-printable", "“Quotes” – and € signs",
         "He said “hello” — then paid 5 € … fine.\n"),
        ("utf8_8bit", "utf-8", "8bit", "Schöne Grüße", "Schöne Grüße, ein Text in 8 Bit.\n"),
    ]
    for name, charset, cte, subject, body in cases:
        msg = EmailMessage()
        msg["From"] = "Jürgen Müller <j@example.org>"
        msg["To"] = "Ann <ann@example.org>"
        msg["Subject"] = subject
        msg.set_content(body, charset=charset, cte=cte)
        save(name, msg, [("Subject", subject, charset, "")] if charset != "utf-8" else [])

    alt = EmailMessage()
    alt["From"] = "Shop <news@example.com>"
    alt["Subject"] = "Angebot für Sie – nur heute"
    alt.set_content("Nur heute: alles für die Küche, 20 % günstiger.\n", cte="quoted-printable")
    alt.add_alternative("<html><body><p>Nur heute: <b>alles</b> für die Küche!</p></body></html>",
                        subtype="html", cte="quoted-printable")
    save("alternative", alt)

    html = EmailMessage()
    html["Subject"] = "Nur HTML"
    html.set_content("<html><body><h1>Überschrift</h1><p>Ein Absatz mit &auml;rger &amp; mehr.</p>"
                     "<ul><li>eins</li><li>zwei</li></ul></body></html>", subtype="html", cte="base64")
    save("html_only", html)

    mixed = EmailMessage()
    mixed["From"] = "f@example.fr"
    mixed["Subject"] = "Bericht mit Anhang"
    mixed.set_content("Anbei der Bericht.\nGruß\n", charset="utf-8", cte="quoted-printable")
    mixed.add_attachment(bytes(range(256)) * 40, maintype="application", subtype="pdf",
                         filename="bericht.pdf")
    mixed.add_attachment("Zeile eins\nZeile zwei\n", subtype="plain", filename="notiz.txt")
    mixed.add_attachment(b"\x89PNG\r\n\x1a\n" + bytes(100), maintype="image", subtype="png",
                         filename="Grüße.png")
    sender = [("From", "François", "iso-8859-1", " <f@example.fr>")]
    save("mixed_attachment", mixed, sender)
    save("mixed_attachment_crlf", mixed, sender)

    inner = EmailMessage()
    inner["From"] = "inner@example.org"
    inner["Subject"] = "Weitergeleitet: Ärger"
    inner.set_content("Der innere Text mit Ümlauten.\n", cte="base64")
    outer = EmailMessage()
    outer["Subject"] = "Fwd: Ärger"
    outer.set_content("Siehe unten.\n")
    outer.add_attachment(inner)
    save("forwarded", outer)


class HtmlWords(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.words, self.skip = [], 0

    def handle_starttag(self, tag, attrs):
        if tag in ("script", "style", "title", "head"):
            self.skip += 1

    def handle_endtag(self, tag):
        if tag in ("script", "style", "title", "head"):
            self.skip = max(0, self.skip - 1)

    def handle_data(self, data):
        if not self.skip:
            self.words += data.split()


def read(out, path):
    with open(path, "rb") as f:
        msg = BytesParser(policy=policy.default).parse(f)
    base = os.path.join(out, os.path.basename(path))
    words, parts = [], []

    def decoded(raw):
        return str(make_header(decode_header(raw)))

    def header_words(m):
        return [w for k, v in m.raw_items() for w in (k + ": " + decoded(v)).split()]

    def walk(part, show):
        ct = part.get_content_type()
        if ct == "message/delivery-status":
            # Python splits it into blocks of fields; the reader shows it as text.
            n = len(parts) + 1
            parts.append("%d\t%s\t" % (n, ct))
            open("%s.%d.skip" % (base, n), "w").close()
            if show:
                for block in part.get_payload():
                    words.extend(header_words(block))
        elif ct.startswith("message/") and part.is_multipart():
            inner = part.get_payload(0)
            if show:
                words.extend(header_words(inner))
            walk(inner, show)
        elif part.is_multipart():
            kids = part.get_payload()
            choose = None
            if ct == "multipart/alternative":
                types = [k.get_content_type() for k in kids]
                for want in ("text/html", "text/plain"):
                    if want in types:
                        choose = len(types) - 1 - types[::-1].index(want)
                choose = 0 if choose is None else choose
            for k, kid in enumerate(kids):
                walk(kid, show and (choose is None or k == choose))
        else:
            n = len(parts) + 1
            parts.append("%d\t%s\t%s" % (n, ct, part.get_filename() or ""))
            with open("%s.%d.bin" % (base, n), "wb") as f:
                f.write(part.get_payload(decode=True) or b"")
            inline = part.get_content_maintype() == "text" and part.get_content_disposition() != "attachment"
            if show and inline:
                text = part.get_content()
                if ct == "text/html":
                    p = HtmlWords()
                    p.feed(text)
                    words.extend("H " + w for w in p.words)
                else:
                    words.extend(text.split())

    walk(msg, True)
    with open(base + ".headers", "w", encoding="utf-8") as f:
        for k, v in msg.raw_items():
            f.write(k + ": " + " ".join(decoded(v).split()) + "\n")
    with open(base + ".words", "w", encoding="utf-8") as f:
        f.write("".join(w + "\n" for w in header_words(msg) + words))
    with open(base + ".parts", "w", encoding="utf-8") as f:
        f.write("".join(p + "\n" for p in parts))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    else:
        for m in sys.argv[3:]:
            read(sys.argv[2], m)
