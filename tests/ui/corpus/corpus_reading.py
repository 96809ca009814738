"""An independent reading of a corpus file, held against the table an import made of it.

Reads the import's description (JSON, argument 1): the file, the choices the wizard made
(encoding, separator, lines skipped, header, sheet, records path, each column's source and
format) and the table's columns and cells as text. Reads the file itself with Python's csv and
json, openpyxl (data_only=True), and compares every cell. Prints one JSON object: rows, columns,
values compared, values lost, and every difference the import did not count.
"""
import csv
import datetime
import decimal
import json
import re
import sys
import warnings

warnings.simplefilter("ignore")
decimal.getcontext().prec = 80
D = decimal.Decimal


def strptime_pattern(pattern):
    return pattern.replace("%g", "%f").replace("%-", "%")


def plain_number(text, decimal_comma):
    """The number a cell's text writes, or None: signs, currency marks, groups and
    parentheses as a ledger writes them."""
    s = text.strip().replace("\u00a0", " ").replace("\u202f", " ")
    if not s:
        return None
    negative = False
    if s.startswith("(") and s.endswith(")"):
        negative, s = True, s[1:-1].strip()
    if s.endswith("-") and not s.startswith("-"):
        negative, s = True, s[:-1].strip()
    s = re.sub(r"^(?:[A-Z]{0,3}[$\u00a3\u20ac\u00a5]|[A-Z]{3}\s)\s*", "", s)
    s = re.sub(r"\s*(?:[$\u00a3\u20ac\u00a5]|\s[A-Z]{3})$", "", s)
    if s.startswith("-") or s.startswith("+"):
        negative, s = negative != (s[0] == "-"), s[1:].strip()
    s = re.sub(r"^(?:[A-Z]{0,3}[$\u00a3\u20ac\u00a5])\s*", "", s)
    group, point = (".", ",") if decimal_comma else (",", ".")
    s = s.replace("'", "").replace(" ", "").replace("\u2019", "")
    if re.fullmatch(r"\d{1,3}(?:\%s\d{3})+(?:\%s\d*)?" % (group, point), s):
        s = s.replace(group, "")
    s = s.replace(point, ".")
    if s.endswith("%"):
        return None
    try:
        value = D(s)
    except decimal.InvalidOperation:
        return None
    if not value.is_finite():
        return None
    return -value if negative else value


def table_number(text):
    try:
        return D(text)
    except decimal.InvalidOperation:
        return None


def decimals_of(column_type):
    m = re.match(r"DECIMAL\(\d+,\s*(\d+)\)", column_type)
    return int(m.group(1)) if m else None


def rounded(value, places):
    return value.quantize(D(1).scaleb(-places), rounding=decimal.ROUND_HALF_UP)


class Verdict:
    equal, lost, rounded, differs, utc = range(5)


# The zone that ends a date-time's text, after its clock time: "Z", "+05:30", "-0800", "+01".
WRITTEN_ZONE = re.compile(r"\d:\d\d(?::\d\d(?:[.,]\d+)?)?\s*(?P<zone>[Zz]|(?P<sign>[+-])(?P<h>\d\d)(?::?(?P<m>\d\d))?)$")


def zone_of(match):
    if match.group("zone") in ("Z", "z"):
        return datetime.timezone.utc
    minutes = int(match.group("h")) * 60 + int(match.group("m") or 0)
    return datetime.timezone(datetime.timedelta(minutes=-minutes if match.group("sign") == "-" else minutes))


def parse_table_timestamp(text):
    for pattern in ("%Y-%m-%d %H:%M:%S.%f", "%Y-%m-%d %H:%M:%S", "%Y-%m-%d"):
        try:
            return datetime.datetime.strptime(text, pattern)
        except ValueError:
            pass
    return None


def compare_number(source, table_text, column_type):
    """source: a Decimal (or None when the text reads as no number)."""
    value = table_number(table_text)
    if source is None or value is None:
        return Verdict.differs
    if value == source:
        return Verdict.equal
    places = decimals_of(column_type)
    if places is not None and rounded(source, places) == value:
        return Verdict.rounded
    return Verdict.differs


def float_readings(value):
    """What a float cell of a workbook may stand for: its shortest form and the 15 digits the
    workbook shows."""
    exact = D(repr(value))
    shown = D("%.15g" % value)
    return {exact, shown}


def compare_text_cell(text, table_text, column, choices):
    """A cell of CSV or JSON text against the table's value of a column of this type."""
    column_type = column["type"]
    if column_type == "VARCHAR":
        return Verdict.equal if table_text == text else Verdict.differs
    stripped = text.strip()
    if column_type.startswith("DECIMAL") or column_type in ("DOUBLE", "BIGINT", "INTEGER", "HUGEINT"):
        # A code written with leading zeros ("01", "094001") is no number: a number drops them.
        if re.fullmatch(r"[+-]?0\d+", stripped):
            return Verdict.differs
        return compare_number(plain_number(stripped, column.get("decimalComma", False)), table_text, column_type)
    if column_type == "DATE":
        pattern = column.get("dateFormat")
        if not pattern:
            return Verdict.differs
        try:
            source = datetime.datetime.strptime(stripped, strptime_pattern(pattern)).date()
        except ValueError:
            return Verdict.differs
        return Verdict.equal if table_text == source.isoformat() else Verdict.differs
    if column_type.startswith("TIMESTAMP"):
        pattern = column.get("dateTimeFormat")
        table_value = parse_table_timestamp(table_text)
        if not pattern or table_value is None:
            return Verdict.differs
        zone = WRITTEN_ZONE.search(stripped)
        # A layout without a zone reads the clock time before one.
        clock = stripped[:zone.start("zone")].rstrip() if zone and "%z" not in pattern else stripped
        try:
            source = datetime.datetime.strptime(clock, strptime_pattern(pattern))
        except ValueError:
            return Verdict.differs
        if zone is None and source.tzinfo is None:
            return Verdict.equal if table_value == source else Verdict.differs
        # A text that names its zone ("Z", "+00:00", "-08:00") is an instant: the table may hold it
        # in UTC, and then the import must have said the column is stored as UTC.
        if source.tzinfo is None:
            source = source.replace(tzinfo=zone_of(zone))
        instant = source.astimezone(datetime.timezone.utc).replace(tzinfo=None)
        if table_value != instant:
            return Verdict.differs
        return Verdict.utc
    if column_type == "BOOLEAN":
        words = {"true": "true", "false": "false", "1": "true", "0": "false", "yes": "true", "no": "false"}
        return Verdict.equal if words.get(stripped.lower()) == table_text.lower() else Verdict.differs
    return Verdict.differs


def excel_date_from_serial(serial, epoch):
    if epoch.year == 1904:
        return datetime.datetime(1904, 1, 1) + datetime.timedelta(days=serial)
    # The 1900 system counts a 29 February 1900 that never was.
    if serial < 60:
        return datetime.datetime(1899, 12, 31) + datetime.timedelta(days=serial)
    return datetime.datetime(1899, 12, 30) + datetime.timedelta(days=serial)


def compare_workbook_cell(value, table_text, column, epoch):
    column_type = column["type"]
    if isinstance(value, str):
        if column_type == "VARCHAR":
            return Verdict.equal if table_text == value else Verdict.differs
        return compare_text_cell(value, table_text, column, None)
    if isinstance(value, bool):
        if column_type == "BOOLEAN":
            return Verdict.equal if table_text.lower() == str(value).lower() else Verdict.differs
        if column_type == "VARCHAR":
            return Verdict.equal if table_text.lower() == str(value).lower() else Verdict.differs
        return Verdict.differs
    if isinstance(value, (int, float)):
        readings = float_readings(value) if isinstance(value, float) else {D(value)}
        if column_type in ("DATE",) or column_type.startswith("TIMESTAMP"):
            moment = excel_date_from_serial(float(value), epoch)
            return compare_moment(moment, table_text, column_type)
        if column_type == "VARCHAR":
            number = table_number(table_text)
            return Verdict.equal if number is not None and number in readings else Verdict.differs
        verdicts = [compare_number(r, table_text, column_type) for r in readings]
        return min(verdicts)
    if isinstance(value, (datetime.datetime, datetime.date)):
        moment = value if isinstance(value, datetime.datetime) else datetime.datetime(value.year, value.month, value.day)
        return compare_moment(moment, table_text, column_type)
    if isinstance(value, datetime.time):
        if column_type.startswith("TIME") and not column_type.startswith("TIMESTAMP"):
            return Verdict.equal if table_text == value.isoformat() else Verdict.differs
        if column_type == "VARCHAR":
            return Verdict.equal if table_text in (value.isoformat(), value.strftime("%H:%M:%S")) else Verdict.differs
        return Verdict.differs
    if isinstance(value, datetime.timedelta):
        return Verdict.differs
    return Verdict.differs


def compare_moment(moment, table_text, column_type):
    # A workbook keeps its times to the millisecond at best.
    moment = moment.replace(microsecond=round(moment.microsecond / 1000) * 1000 % 1000000) \
        + datetime.timedelta(seconds=1 if round(moment.microsecond / 1000) == 1000 else 0)
    if column_type == "DATE":
        if moment.time() != datetime.time(0):
            return Verdict.differs
        return Verdict.equal if table_text == moment.date().isoformat() else Verdict.differs
    if column_type.startswith("TIMESTAMP"):
        return Verdict.equal if parse_table_timestamp(table_text) == moment else Verdict.differs
    if column_type == "VARCHAR":
        table_value = parse_table_timestamp(table_text)
        return Verdict.equal if table_value == moment else Verdict.differs
    return Verdict.differs


def name_key(text):
    """A column name's letters and digits, without case, with a leading sign and any "#"."""
    text = text.strip()
    key = "".join(ch.lower() for ch in text if ch.isalnum() or ch == "#")
    return (text[0] + key) if text[:1] in ("+", "-") else key


def ruled_name(text, number):
    """The name the import's naming rule gives a header: runs of other characters than letters,
    digits and "_" become one "_", none at either end; a name left empty is Column_<number>, one
    that begins with a digit gets "c_"."""
    name = re.sub(r"_+", "_", re.sub(r"[^A-Za-z0-9_]+", "_", text.strip())).strip("_")
    if not name:
        return "Column_" + str(number)
    return "c_" + name if name[0].isdigit() else name


def blank(value):
    return value is None or (isinstance(value, str) and value.strip() == "")


def shown(value):
    if isinstance(value, (datetime.datetime, datetime.date, datetime.time)):
        return value.isoformat()
    return value if isinstance(value, str) or value is None else repr(value)


# ---- the readings


def csv_records(job):
    encoding = job["encoding"].split(" (")[0]
    with open(job["path"], "rb") as f:
        data = f.read()
    codec = encoding.lower().replace("_", "-")
    if codec in ("utf-8", "utf8") and data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    if codec in ("utf-16le", "utf-16-le") and data.startswith(b"\xff\xfe"):
        data = data[2:]
    if codec in ("utf-16be", "utf-16-be") and data.startswith(b"\xfe\xff"):
        data = data[2:]
    text = data.decode(encoding)
    lines = text.splitlines(keepends=True)
    lines = lines[job["skip"]:]
    quote = job.get("quote") or None
    reader = csv.reader(lines, delimiter=job["delimiter"], quotechar=quote or '"',
                        quoting=csv.QUOTE_MINIMAL if quote else csv.QUOTE_NONE)
    records = []
    for record in reader:
        records.append((reader.line_num + job["skip"], record))
    header = None
    if job["header"] and records:
        header, records = records[0], records[1:]
    job["headerRecord"] = header
    # A blank line holds no record; a line of empty fields is a record of empty values.
    return [(n, r) for n, r in records if r]


def phantom_leap_day_reader():
    """openpyxl reads serial 60 of the 1900 date system, 29 February 1900, a day the system counts
    but that never was, as 28 February; the workbook shows it as 1900-02-29, so that is its value."""
    import openpyxl.worksheet._reader as sheet_reader
    from openpyxl.utils.datetime import WINDOWS_EPOCH, from_excel

    def read(value, epoch=WINDOWS_EPOCH, timedelta=False):
        if not timedelta and epoch == WINDOWS_EPOCH and value is not None and 60 <= value < 61:
            seconds = round((value - 60) * 86400)
            return "1900-02-29 %02d:%02d:%02d" % (seconds // 3600, seconds // 60 % 60, seconds % 60)
        return from_excel(value, epoch, timedelta)

    sheet_reader.from_excel = read


def workbook_records(job):
    import openpyxl
    phantom_leap_day_reader()
    book = openpyxl.load_workbook(job["path"], data_only=True)
    sheet = book[job["sheet"]]
    rows = list(sheet.iter_rows(min_row=1, min_col=1, values_only=True))
    numbered = list(enumerate(rows, start=1))[job["skip"]:]
    job["headerRecord"] = None
    if job["header"] and numbered:
        job["headerRecord"], numbered = (numbered[0][0], list(numbered[0][1])), numbered[1:]
    while numbered and all(blank(v) for v in numbered[-1][1]):
        numbered.pop()
    return [(n, list(r)) for n, r in numbered], book.epoch


def json_records(job):
    with open(job["path"], encoding="utf-8") as f:
        text = f.read()
    try:
        documents = [json.loads(text, parse_float=D)]
    except json.JSONDecodeError:
        documents = []
        decoder = json.JSONDecoder(parse_float=D)
        at = 0
        while True:
            while at < len(text) and text[at].isspace():
                at += 1
            if at >= len(text):
                break
            value, at = decoder.raw_decode(text, at)
            documents.append(value)
        documents = [documents]
    node = documents[0]
    for key in job["recordsPath"]:
        node = node[key]
    if not isinstance(node, list):
        node = [node]
    return list(enumerate(node, start=1))


def json_leaf(record, key):
    """The value under a dotted key, as the flattening names it: the whole key first, then
    nested objects."""
    if not isinstance(record, dict):
        return record if key in ("value", "") else None
    if key in record:
        return record[key]
    parts = key.split(".")
    for i in range(len(parts) - 1, 0, -1):
        head = ".".join(parts[:i])
        if head in record and isinstance(record[head], dict):
            return json_leaf(record[head], ".".join(parts[i:]))
    return None


def json_text(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, D):
        return str(value)
    if isinstance(value, (dict, list)):
        return json.dumps(value, ensure_ascii=False, default=str)
    return str(value)


def compare_json_cell(value, table_text, column):
    column_type = column["type"]
    if isinstance(value, str):
        return compare_text_cell(value, table_text, column, None)
    if isinstance(value, bool):
        if column_type in ("BOOLEAN", "VARCHAR"):
            return Verdict.equal if table_text.lower() == json_text(value) else Verdict.differs
        return Verdict.differs
    if isinstance(value, (int, D)):
        source = D(value)
        if column_type == "VARCHAR":
            number = table_number(table_text)
            return Verdict.equal if number is not None and number == source else Verdict.differs
        return compare_number(source, table_text, column_type)
    if isinstance(value, (dict, list)):
        if column_type != "VARCHAR":
            return Verdict.differs
        try:
            return Verdict.equal if json.loads(table_text, parse_float=D) == value else Verdict.differs
        except json.JSONDecodeError:
            return Verdict.differs
    return Verdict.differs


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        job = json.load(f)
    columns = job["columns"]
    table_rows = job["rows"]
    kind = job["kind"]
    epoch = None
    if kind == "csv":
        records = csv_records(job)
        source_of = lambda record, column: (record[column["source"]] if column["source"] < len(record) else None)
        compare = lambda value, text, column: compare_text_cell(value, text, column, job)
    elif kind == "xlsx":
        records, epoch = workbook_records(job)
        source_of = lambda record, column: (record[column["source"]] if column["source"] < len(record) else None)
        compare = lambda value, text, column: compare_workbook_cell(value, text, column, epoch)
    else:
        records = json_records(job)
        source_of = lambda record, column: json_leaf(record, column["key"])
        compare = compare_json_cell
    counted = {name: dict(n) for name, n in job.get("losses", {}).items()}
    found = {}
    differences = []
    compared = 0
    where = job.get("sheet")

    def differ(row, column, table_value, source_value, why):
        if len(differences) < 40:
            differences.append({"sheet": where, "row": row, "column": column["name"], "table": table_value,
                                "source": shown(source_value), "why": why})
        else:
            differences.append(None)

    unplaced = [c for c in columns if "source" not in c and "key" not in c]
    for column in unplaced:
        differ(None, column, column["type"], None, "a column of the table that the wizard's choices do not place")
    if kind == "xlsx" and job.get("emptyProbe"):
        print(json.dumps({"values": sum(1 for _, r in records for v in r if not blank(v))}))
        return
    header = job.get("headerRecord")
    if header:
        number, cells = header
        seen = []
        for column in columns:
            if column in unplaced:
                continue
            value = cells[column["source"]] if column["source"] < len(cells) else None
            name = column["name"]
            if blank(value):
                continue
            if not isinstance(value, str):
                differ(number, column, name, value, "a value of the file taken for the column's name")
                continue
            repeats = sum(1 for earlier in seen if name_key(earlier) == name_key(value))
            seen.append(value)
            # The table's names write blanks and punctuation as "_" (the system's naming rule);
            # every letter and digit of the header, and a sign or "#" it writes, must stay, and
            # nothing be added but the number of a repeated header.
            header_key, table_key = name_key(value), name_key(name)
            if table_key == header_key or (repeats and re.fullmatch(re.escape(header_key) + r"\d+", table_key)):
                continue
            # Or exactly what the naming rule makes of it, numbered when repeated.
            ruled = ruled_name(value, column["source"] + 1)
            if name == ruled or re.fullmatch(re.escape(ruled) + r"_\d+", name):
                continue
            differ(number, column, name, value, "the column's name is not the file's header")
    if len(records) != len(table_rows):
        differences.append({"sheet": where, "row": None, "column": None, "table": len(table_rows),
                            "source": len(records), "why": "rows"})
    for (number, record), cells in zip(records, table_rows):
        for column, table_value in zip(columns, cells):
            if column in unplaced:
                continue
            value = source_of(record, column)
            compared += 1
            if table_value is None:
                if blank(value):
                    continue
                found.setdefault(column["name"], {"empty": 0, "rounded": 0, "utc": 0})["empty"] += 1
                continue
            if blank(value):
                if column["type"] == "VARCHAR" and (value is None and table_value == "" or table_value == value):
                    continue
                differ(number, column, table_value, value, "a value where the file has none")
                continue
            verdict = compare(value, table_value, column)
            if verdict in (Verdict.rounded, Verdict.utc):
                what = "rounded" if verdict == Verdict.rounded else "utc"
                found.setdefault(column["name"], {"empty": 0, "rounded": 0, "utc": 0})[what] += 1
            elif verdict == Verdict.differs:
                differ(number, column, table_value, value, "differs")
    lost = 0
    for name, n in found.items():
        told = counted.get(name, {})
        lost += n["empty"] + n["rounded"]
        for what in ("empty", "rounded", "utc"):
            if n[what] != told.get(what, 0):
                why = "date-times with a zone stored as UTC, said" if what == "utc" else "uncounted " + what
                differences.append({"sheet": where, "row": None, "column": name, "table": n[what],
                                    "source": told.get(what, 0), "why": why})
    for name, told in counted.items():
        if name not in found and (told.get("empty") or told.get("rounded") or told.get("utc")):
            differences.append({"sheet": where, "row": None, "column": name, "table": 0,
                                "source": told, "why": "counted but not found"})
    extra = sum(1 for d in differences if d is None)
    print(json.dumps({"rows": len(table_rows), "columns": len(columns), "compared": compared, "lost": lost,
                      "differences": [d for d in differences if d is not None], "more": extra},
                     ensure_ascii=False, default=str))


if __name__ == "__main__":
    main()
