"""Workbook streams built record by record, for the layouts no spreadsheet program writes on request:
Excel 5.0/95 (BIFF5) workbooks in a chosen code page or none, rich texts, chart and macro sheets, shared
strings split where a chosen string's characters end, Excel 4.0 and older streams, cut-short records."""
import io
import struct

from xlwt import CompoundDoc

BOF_KIND = {"globals": 0x0005, "worksheet": 0x0010, "chart": 0x0020, "macro": 0x0040}
LISTED_KIND = {"worksheet": 0, "macro": 1, "chart": 2}


def record(rec_type, body):
    return struct.pack("<HH", rec_type, len(body)) + body


def bof(version, kind):
    if version == 8:
        return record(0x0809, struct.pack("<HHHHII", 0x0600, BOF_KIND[kind], 0x0DBB, 0x07CC, 0, 0x0206))
    return record(0x0809, struct.pack("<HHHH", 0x0500, BOF_KIND[kind], 0x0DBB, 0x07CC))


def cell_text(version, data):
    """A cell's text: bytes in the code page (BIFF5), or a str in one byte or two per character (BIFF8)."""
    if version == 8:
        wide = any(ord(c) > 0xFF for c in data)
        return struct.pack("<HB", len(data), 1 if wide else 0) + data.encode("utf-16-le" if wide else "latin-1")
    return struct.pack("<H", len(data)) + data


def label(version, row, col, data, xf=15):
    return record(0x0204, struct.pack("<HHH", row, col, xf) + cell_text(version, data))


def rich_text(version, row, col, data, xf=15):
    """An RSTRING record: the text, then its formatting runs (one: from the first character, font 0)."""
    return record(0x00D6, struct.pack("<HHH", row, col, xf) + cell_text(version, data) + bytes([1, 0, 0]))


def shared_string_cell(row, col, index, xf=15):
    """A LABELSST record: the index-th string of the workbook's shared strings."""
    return record(0x00FD, struct.pack("<HHHI", row, col, xf, index))


def shared_strings(strings, split_after_text=()):
    """An SST record and its CONTINUE records (Excel 97). strings are str, or (str, runs, phonetic) with runs
    a list of (character index, font index) and phonetic the bytes of its phonetic data. A CONTINUE record
    begins right after the characters of each string whose index is in split_after_text: with the string's
    runs or phonetic data when it has them, else with the next string, and no width flag either way."""
    parts = [struct.pack("<II", len(strings), len(strings))]
    for index, string in enumerate(strings):
        text, runs, phonetic = string if isinstance(string, tuple) else (string, [], b"")
        wide = any(ord(c) > 0xFF for c in text)
        head = struct.pack("<HB", len(text), (1 if wide else 0) | (8 if runs else 0) | (4 if phonetic else 0))
        if runs:
            head += struct.pack("<H", len(runs))
        if phonetic:
            head += struct.pack("<I", len(phonetic))
        parts[-1] += head + text.encode("utf-16-le" if wide else "latin-1")
        if index in split_after_text:
            parts.append(b"")
        parts[-1] += b"".join(struct.pack("<HH", at, font) for at, font in runs) + phonetic
    return record(0x00FC, parts[0]) + b"".join(record(0x003C, part) for part in parts[1:])


def number(row, col, value, xf=15):
    return record(0x0203, struct.pack("<HHHd", row, col, xf, value))


def formula_text(version, row, col, data, xf=15):
    """A formula whose saved value is a text, in the STRING record after it (the formula is ="")."""
    tokens = b"\x17\x00"  # a string constant of no characters (BIFF5: its length byte only)
    if version == 8:
        tokens += b"\x00"
    body = struct.pack("<HHH", row, col, xf) + struct.pack("<BBBBHH", 0, 0, 0, 0, 0, 0xFFFF)
    body += struct.pack("<HI", 0, 0) + struct.pack("<H", len(tokens)) + tokens
    return record(0x0006, body) + record(0x0207, cell_text(version, data))


def dimension(version, rows, cols):
    if version == 8:
        return record(0x0200, struct.pack("<IIHHH", 0, rows, 0, cols, 0))
    return record(0x0200, struct.pack("<HHHHH", 0, rows, 0, cols, 0))


def rk(row, col, value, xf=15):
    return record(0x027E, struct.pack("<HHHI", row, col, xf, value))


def multiple_rk(row, first_col, cells):
    """A MULRK record: cells are (xf, RK value) from first_col on."""
    body = struct.pack("<HH", row, first_col) + b"".join(struct.pack("<HI", xf, value) for xf, value in cells)
    return record(0x00BD, body + struct.pack("<H", first_col + len(cells) - 1))


def number_format(version, index, text):
    if version == 8:
        return record(0x041E, struct.pack("<HHB", index, len(text), 0) + text.encode("latin-1"))
    return record(0x041E, struct.pack("<HB", index, len(text)) + text.encode("latin-1"))


def cell_formats(version, format_indexes):
    """XF records: Excel's 16 style formats, then one cell format per number format index (cell format
    16 + n has the n-th index)."""
    def xf(index):
        if version == 8:
            return record(0x00E0, struct.pack("<HHHBBBBIIH", 0, index, 1, 0x20, 0, 0, 0, 0, 0, 0))
        return record(0x00E0, struct.pack("<HHHHHHHH", 0, index, 1, 0x20, 0, 0, 0, 0))
    return b"".join(xf(0) for _ in range(16)) + b"".join(xf(index) for index in format_indexes)


def workbook(version, sheets, codepage=1252, globals_records=b""):
    """A workbook stream: sheets are (kind, name, records), name as cell_text takes it. codepage None leaves
    out the CODEPAGE record, as small writers do."""
    globals_head = bof(version, "globals")
    if codepage is not None:
        globals_head += record(0x0042, struct.pack("<H", 1200 if version == 8 else codepage))
    globals_head += globals_records
    listed = []
    for kind, name, _ in sheets:
        if version == 8:
            name_bytes = struct.pack("<B", len(name)) + cell_text(8, name)[2:]
        else:
            name_bytes = struct.pack("<B", len(name)) + name
        listed.append((kind, name_bytes))
    start = len(globals_head) + sum(4 + 6 + len(n) for _, n in listed) + 4
    boundsheets = b""
    substreams = b""
    for (kind, name_bytes), (_, _, records) in zip(listed, sheets):
        boundsheets += record(0x0085, struct.pack("<IBB", start + len(substreams), 0, LISTED_KIND[kind]) + name_bytes)
        substreams += bof(version, kind) + records + record(0x000A, b"")
    return globals_head + boundsheets + record(0x000A, b"") + substreams


def compound(stream, name):
    """The stream in a compound document, under the name Excel gives it ("Book" for Excel 5.0/95)."""
    out = io.BytesIO()
    CompoundDoc.XlsDoc().save(out, stream)
    data = bytearray(out.getvalue())
    if name != "Workbook":
        at = data.find("Workbook".encode("utf-16-le"))
        data[at:at + 64] = name.encode("utf-16-le").ljust(64, b"\0")
        struct.pack_into("<H", data, at + 64, 2 * len(name) + 2)
    return bytes(data)
