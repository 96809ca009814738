"""An independent reading of a delimited file with Python's csv module, and the harmless changes a
source meets between two runs (records appended, two columns swapped), written in the file's own
encoding, byte-order mark and line ends.

  corpus_sweep.py cells  <file> <delimiter> <skip> <header 0|1>
  corpus_sweep.py append <file> <out> <delimiter> <skip> <header 0|1>
  corpus_sweep.py swap   <file> <out> <delimiter> <skip>
"""
import csv
import json
import sys


def decoded(raw):
    for bom, name in ((b"\xef\xbb\xbf", "utf-8"), (b"\xff\xfe", "utf-16-le"), (b"\xfe\xff", "utf-16-be")):
        if raw.startswith(bom):
            return bom, name, raw[len(bom):].decode(name)
    try:
        return b"", "utf-8", raw.decode("utf-8")
    except UnicodeDecodeError:
        return b"", "cp1252", raw.decode("cp1252")


def line_end(text):
    for end in ("\r\n", "\n", "\r"):
        if end in text:
            return end
    return "\n"


def split(text, delimiter, skip):
    """The skipped lines, then each record with the text it was read from."""
    lines = text.splitlines(keepends=True)
    head, rest = lines[:skip], lines[skip:]
    taken = []
    feed = iter(rest)

    def counted():
        for line in feed:
            taken.append(line)
            yield line

    records = []
    for record in csv.reader(counted(), delimiter=delimiter):
        records.append(("".join(taken), record))
        taken.clear()
    return "".join(head), records


def main():
    command, path = sys.argv[1], sys.argv[2]
    raw = open(path, "rb").read()
    bom, encoding, text = decoded(raw)
    if command == "cells":
        delimiter, skip, header = sys.argv[3], int(sys.argv[4]), sys.argv[5] == "1"
        _, records = split(text, delimiter, skip)
        rows = [r for _, r in records if r]
        print(json.dumps({"header": rows[0] if header and rows else [], "rows": rows[1:] if header else rows}))
        return
    out = sys.argv[3]
    delimiter, skip = sys.argv[4], int(sys.argv[5])
    head, records = split(text, delimiter, skip)
    end = line_end(text)
    if command == "append":
        header = sys.argv[6] == "1"
        data = "".join(t for t, _ in (records[1:] if header else records))
        joint = "" if text.endswith(("\n", "\r")) else end
        added = (joint + data).encode(encoding)
        open(out, "wb").write(raw + added)
        return
    # The first two columns swapped in every record.
    body = []
    for _, record in records:
        if not record:
            continue
        moved = record[1:2] + record[:1] + record[2:]
        line = []
        for cell in moved:
            needs = any(c in cell for c in (delimiter, '"', "\n", "\r")) or cell != cell.strip(" ")
            line.append('"' + cell.replace('"', '""') + '"' if needs else cell)
        body.append(delimiter.join(line))
    open(out, "wb").write(bom + (head + end.join(body) + end).encode(encoding))


main()
