#!/usr/bin/python3
"""Writes an .xls workbook for the tests from a JSON description (Debian's python3-xlwt).

Usage: write_xls.py SPEC.json OUTPUT.xls

SPEC is a list of sheets; a sheet is a list of rows; a row is a list of cell texts. A cell text:
  ""          no cell
  "#12.5"     a number (an integer without a point: "#12")
  "=A1+1"     a formula (saved without a value)
  "@2024-03-05" a date shown as yyyy-mm-dd
  "'text"     the text after the quote (for texts starting with # = @ ')
  anything else: that text
"""
import datetime
import json
import sys

import xlwt


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as spec_file:
        sheets = json.load(spec_file)
    book = xlwt.Workbook(encoding="utf-8")
    date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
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
                    sheet.write(r, c, xlwt.Formula(cell[1:]))
                elif cell.startswith("@"):
                    sheet.write(r, c, datetime.datetime.strptime(cell[1:], "%Y-%m-%d"), date_style)
                elif cell.startswith("'"):
                    sheet.write(r, c, cell[1:])
                else:
                    sheet.write(r, c, cell)
        if not rows:
            sheet.write(0, 0, None)  # an empty sheet still needs a record to be saved
    book.save(sys.argv[2])


if __name__ == "__main__":
    main()
