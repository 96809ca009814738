"""The harmless changes a JSON source meets between two runs, written beside it: its records
appended again, every record's members in reverse order, or a member added to every record; "same"
writes it again unchanged, in the form the others are written in.
A document of JSON lines stays JSON lines.

  corpus_json_sweep.py <same|append|reverse|add> <file> <out> <records path key>...
"""
import json
import sys


def main():
    change, path, out, keys = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    text = open(path, encoding="utf-8-sig").read()
    try:
        document, lines = json.loads(text), False
    except ValueError:
        decoder, document, at = json.JSONDecoder(), [], 0
        while True:
            while at < len(text) and text[at].isspace():
                at += 1
            if at >= len(text):
                break
            record, at = decoder.raw_decode(text, at)
            document.append(record)
        lines = True
    holder, last = None, None
    records = document
    for key in keys:
        holder, last = records, key
        records = records[key]
    if change == "same":
        pass
    elif change == "append":
        records = records + records
    elif change == "reverse":
        records = [dict(reversed(list(r.items()))) if isinstance(r, dict) else r for r in records]
    else:
        records = [dict(r, fh_sweep_added="added") if isinstance(r, dict) else r for r in records]
    if holder is None:
        document = records
    else:
        holder[last] = records
    with open(out, "w", encoding="utf-8") as f:
        if lines:
            f.write("".join(json.dumps(r, ensure_ascii=False) + "\n" for r in document))
        else:
            json.dump(document, f, ensure_ascii=False)


main()
