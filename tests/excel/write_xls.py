#!/usr/bin/python3
"""Writes .xls workbooks for the tests (Debian's python3-xlwt).

Usage: write_xls.py LAYOUT.json OUTPUT.xls
       write_xls.py --damaged KIND OUTPUT.xls

LAYOUT is a list of sheets; a sheet is a list of rows; a row is a list of cell texts. A cell text:
  ""          no cell
  "#12.5"     a number (an integer without a point: "#12")
  "=A1+1"     a formula, saved with an empty text as its value (as xlwt saves every formula)
  "=A1*2|#3"  a formula saved with its value, as Excel saves it; after the bar a number ("#3"), a
              boolean ("?TRUE", "?FALSE"), an error ("!#DIV/0!") or a text (as a cell text, "" empty)
  "?TRUE"     a boolean ("?FALSE" too)
  "@2024-03-05" a date shown as yyyy-mm-dd
  "'text"     the text after the quote (for texts starting with # = @ ' ?)
  anything else: that text

--damaged writes one small broken or unusually laid out workbook of the given KIND (see DAMAGES in
damaged_xls.py, CONTAINERS in container_xls.py).
"""
import datetime
import json
import struct
import sys

import xlwt
from xlwt import CompoundDoc

ERROR_CODES = {"#NULL!": 0x00, "#DIV/0!": 0x07, "#VALUE!": 0x0F, "#REF!": 0x17, "#NAME?": 0x1D, "#NUM!": 0x24,
               "#N/A": 0x2A}
MAX_RECORD = 8224


def records(stream):
    """The (offset, type, body) of each record of a workbook stream."""
    pos = 0
    while pos + 4 <= len(stream):
        rec_type, length = struct.unpack_from("<HH", stream, pos)
        yield pos, rec_type, stream[pos + 4:pos + 4 + length]
        pos += 4 + length


def record(rec_type, body):
    return struct.pack("<HH", rec_type, len(body)) + body


def string_records(text):
    """A formula's text value: a STRING record, continued in CONTINUE records when long. As Excel does,
    each record holds its characters in one byte each when they all fit, else in two."""
    out = b""
    at = 0
    while not out or at < len(text):
        head = struct.pack("<H", len(text)) if not out else b""
        room = MAX_RECORD - len(head) - 1
        chunk = text[at:at + room]
        wide = any(ord(c) > 0xFF for c in chunk)
        if wide:
            chunk = chunk[:room // 2]
        body = head + bytes([1 if wide else 0]) + chunk.encode("utf-16-le" if wide else "latin-1")
        out += record(0x003C if out else 0x0207, body)
        at += len(chunk)
    return out


def formula_value(result):
    """The 8 value bytes of a FORMULA record and the records that follow it."""
    if result.startswith("#"):
        return struct.pack("<d", float(result[1:])), b""
    if result in ("?TRUE", "?FALSE"):
        return struct.pack("<BBBBHH", 1, 0, 1 if result == "?TRUE" else 0, 0, 0, 0xFFFF), b""
    if result.startswith("!"):
        return struct.pack("<BBBBHH", 2, 0, ERROR_CODES[result[1:]], 0, 0, 0xFFFF), b""
    text = result[1:] if result.startswith("'") else result
    if text == "":
        return struct.pack("<BBBBHH", 3, 0, 0, 0, 0, 0xFFFF), b""
    return struct.pack("<BBBBHH", 0, 0, 0, 0, 0, 0xFFFF), string_records(text)


def with_formula_values(stream, values):
    """The workbook stream with the values (sheet, row, col) -> result put into its FORMULA records."""
    out = bytearray()
    sheet = -1
    bof_moves = {}
    boundsheets = []
    for pos, rec_type, body in records(stream):
        if rec_type == 0x0809:
            sheet += 1
            bof_moves[pos] = len(out)
        if rec_type == 0x0085:
            boundsheets.append(len(out))
        if rec_type == 0x0006 and (sheet - 1, *struct.unpack_from("<HH", body)) in values:
            value, following = formula_value(values[(sheet - 1, *struct.unpack_from("<HH", body))])
            out += record(rec_type, body[:6] + value + body[14:]) + following
            continue
        out += record(rec_type, body)
    for at in boundsheets:  # the sheets moved by the inserted records
        struct.pack_into("<I", out, at + 4, bof_moves[struct.unpack_from("<I", out, at + 4)[0]])
    return bytes(out)


def build(sheets):
    book = xlwt.Workbook(encoding="utf-8")
    date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
    values = {}
    for index, rows in enumerate(sheets):
        sheet = book.add_sheet("Sheet%d" % (index + 1))
        for r, row in enumerate(rows):
            for c, cell in enumerate(row):
                if cell == "":
                    continue
                if cell.startswith("#"):
                    number = cell[1:]
                    sheet.write(r, c, float(number) if "." in number or "e" in number else int(number))
                elif cell.startswith("="):
                    formula, bar, result = cell[1:].partition("|")
                    sheet.write(r, c, xlwt.Formula(formula))
                    if bar:
                        values[(index, r, c)] = result
                elif cell in ("?TRUE", "?FALSE"):
                    sheet.write(r, c, cell == "?TRUE")
                elif cell.startswith("@"):
                    sheet.write(r, c, datetime.datetime.strptime(cell[1:], "%Y-%m-%d"), date_style)
                elif cell.startswith("'"):
                    sheet.write(r, c, cell[1:])
                else:
                    sheet.write(r, c, cell)
        if not rows:
            sheet.write(0, 0, None)  # an empty sheet still needs a record to be saved
    return with_formula_values(book.get_biff_data(), values)


def save(stream, path):
    CompoundDoc.XlsDoc().save(path, stream)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--damaged":
        import container_xls
        import damaged_xls
        with open(sys.argv[3], "wb") as out:
            out.write({**damaged_xls.DAMAGES, **container_xls.CONTAINERS}[sys.argv[2]](build, save))
        return
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as layout_file:
        sheets = json.load(layout_file)
    save(build(sheets), sys.argv[2])


if __name__ == "__main__":
    main()
