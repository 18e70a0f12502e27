#!/usr/bin/python3
"""Writes the .xls fixtures of this folder. Not run by the build: the tests read the files committed here.

Needs gnumeric (ssconvert), LibreOffice Calc (soffice) and python3-xlwt. Run from anywhere:
    /usr/bin/python3 tests/excel/data/make_fixtures.py

- gnumeric-biff7.xls, gnumeric-biff8.xls: Gnumeric saving cells.gnumeric (below) as Excel 5.0/95 and as
  Excel 97: texts, numbers, booleans, every error, dates, date-times and times, each once as a plain cell
  (column B) and once as a formula giving it (column C).
- libreoffice-97.xls, libreoffice-1904.xls: LibreOffice saving the same sheet as Excel 97, once counting
  dates from 1900 and once from 1904.
- codepage-N.xls: Excel 5.0/95 workbooks in code page N (no program writes them on request): the sheet
  name, texts, a rich text (RSTRING) and a formula's text, all in that code page (TEXTS below).
- numbers-biff5.xls: an Excel 5.0/95 sheet of numbers in each record kind (RK: integer, hundredth,
  double, double hundredth; MULRK; NUMBER), plain and formatted as dates (NUMBERS below).
- chart-first-biff5.xls, chart-first-biff8.xls: a chart sheet and a macro sheet before the worksheet.
- excel2.xls, excel3.xls, excel4.xls: the bare record streams of Excel 2.1, 3.0 and 4.0.
"""
import html
import os
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from biff_records import (cell_formats, compound, dimension, formula_text, label, multiple_rk,  # noqa: E402
                          number, number_format, record, rich_text, rk, workbook)

ERRORS = ["#DIV/0!", "#N/A", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#NULL!"]
# (what, value type, value, format): value types of Gnumeric's file format
CELLS = [("text", 60, "Größe", None), ("number", 40, "12.5", None), ("integer", 40, "42", None),
         ("boolean", 20, "TRUE", None)] + [("error", 50, e, None) for e in ERRORS] + [
    ("date", 40, "45356", "yyyy-mm-dd"), ("date-time", 40, "45356.75", "yyyy-mm-dd hh:mm:ss"),
    ("time", 40, "0.3", "hh:mm:ss"), ("short date", 40, "45356.123456", "m/d/yy"),
    ("leap day 1900", 40, "60", "yyyy-mm-dd"), ("day-month date", 40, "45356.2", "d-mmm-yy")]

TEXTS = {  # code page: (Python codec, sheet name, texts); texts with tone marks as cp1258 spells them
    1250: ("cp1250", "Díly", ["Brzdové destičky", "Řetěz"]),
    1251: ("cp1251", "Запчасти", ["Тормозные колодки", "Фильтр"]),
    1252: ("cp1252", "Teile", ["Bremsbeläge", "Größe"]),
    1253: ("cp1253", "Ανταλλακτικά", ["Τακάκια", "Φίλτρο"]),
    1254: ("cp1254", "Parçalar", ["Fren balatası", "Yağ filtresi"]),
    1255: ("cp1255", "חלקים", ["רפידות בלמים", "מסנן"]),
    1256: ("cp1256", "قطع", ["فحمات الفرامل", "فلتر"]),
    1257: ("cp1257", "Dalys", ["Stabdžių trinkelės", "Filtras"]),
    1258: ("cp1258", "Phu\u0323 tu\u0300ng", ["Má phanh", "Lo\u0323c dâ\u0300u", "ô tô"]),
    874: ("cp874", "อะไหล่", ["ผ้าเบรก", "กรอง"]),
    932: ("cp932", "部品", ["ブレーキパッド", "ﾌｨﾙﾀｰ"]),
    936: ("gbk", "配件", ["刹车片", "机油滤清器"]),
    949: ("cp949", "부품", ["브레이크 패드", "필터"]),
    950: ("big5", "零件", ["煞車來令片", "機油濾清器"]),
}


# RK values: an integer (bit 1) or the top 30 bits of a double, either a hundredfold (bit 0).
RK_42, RK_12_34, RK_HALF, RK_HALF_HUNDREDTH = 42 << 2 | 2, 1234 << 2 | 3, 0x3FE00000, 0x3FE00000 | 1
NUMBERS_ROWS = [  # cell format 15 is general, 16 the built-in date, 17 the custom date
    [rk(0, 0, RK_42), rk(0, 1, RK_12_34), rk(0, 2, RK_HALF), rk(0, 3, RK_HALF_HUNDREDTH)],
    [multiple_rk(1, 0, [(15, RK_42), (15, RK_12_34), (16, 45356 << 2 | 2), (17, 45356 << 2 | 2)])],
    [number(2, 0, -3.25), number(2, 1, 45356.75, xf=16), number(2, 2, 45356.75, xf=17)],
]


def gnumeric_book():
    cells = []
    styles = []
    for row, (what, kind, value, fmt) in enumerate(CELLS):
        cells.append('<gnm:Cell Row="%d" Col="0" ValueType="60">%s</gnm:Cell>' % (row, what))
        cells.append('<gnm:Cell Row="%d" Col="1" ValueType="%d">%s</gnm:Cell>' % (row, kind, html.escape(value)))
        cells.append('<gnm:Cell Row="%d" Col="2">=B%d</gnm:Cell>' % (row, row + 1))
        if fmt:  # the value and the formula giving it share the format
            styles.append('<gnm:StyleRegion startCol="1" startRow="%d" endCol="2" endRow="%d"><gnm:Style Format="%s"/>'
                          '</gnm:StyleRegion>' % (row, row, html.escape(fmt, quote=True)))
    sheet = ('<gnm:Sheet><gnm:Name>%s</gnm:Name><gnm:MaxCol>3</gnm:MaxCol><gnm:MaxRow>%d</gnm:MaxRow>'
             '<gnm:Styles>%s</gnm:Styles><gnm:Cells>%s</gnm:Cells></gnm:Sheet>')
    return ('<?xml version="1.0" encoding="UTF-8"?><gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">'
            '<gnm:SheetNameIndex><gnm:SheetName>Cells</gnm:SheetName><gnm:SheetName>Second</gnm:SheetName>'
            '</gnm:SheetNameIndex><gnm:Sheets>' + sheet % ("Cells", len(CELLS), "".join(styles), "".join(cells)) +
            sheet % ("Second", 1, "", '<gnm:Cell Row="0" Col="0" ValueType="60">second sheet</gnm:Cell>') +
            '</gnm:Sheets></gnm:Workbook>')


NULL_DATE_1904 = ('<table:calculation-settings><table:null-date table:date-value="1904-01-01"/>'
                  '</table:calculation-settings>')
# (what, formula giving a value, value type, value attribute, style): LibreOffice has no plain error cells,
# so there each error comes from a formula of its own.
LIBREOFFICE_CELLS = [
    ("text", None, "string", "", None), ("number", None, "float", 'office:value="12.5"', None),
    ("integer", None, "float", 'office:value="42"', None),
    ("boolean", None, "boolean", 'office:boolean-value="true"', None),
    ("error", "of:=1/0", None, "", None), ("error", "of:=NA()", None, "", None),
    ("error", 'of:="a"+1', None, "", None), ("error", "of:=SQRT(-1)", None, "", None),
    ("error", "of:=NOSUCHNAME", None, "", None),
    ("date", None, "date", 'office:date-value="2024-03-05"', "date"),
    ("date-time", None, "date", 'office:date-value="2024-03-05T18:00:00"', "datetime"),
    ("time", None, "time", 'office:time-value="PT07H12M00S"', "time")]


def libreoffice_book(null_date):
    styles = {
        "date": '<number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/>'
                '<number:text>-</number:text><number:day number:style="long"/>',
        "time": '<number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/>'
                '<number:text>:</number:text><number:seconds number:style="long"/>'}
    styles["datetime"] = styles["date"] + "<number:text> </number:text>" + styles["time"]
    automatic = "".join('<number:%s-style style:name="N%s">%s</number:%s-style>'
                        '<style:style style:name="%s" style:family="table-cell" style:data-style-name="N%s"/>' %
                        ("time" if kind == "time" else "date", kind, body, "time" if kind == "time" else "date", kind,
                         kind) for kind, body in styles.items())
    rows = []
    for row, (what, formula, kind, value, style) in enumerate(LIBREOFFICE_CELLS):
        style_attribute = ' table:style-name="%s"' % style if style else ""
        first = '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % what
        if formula:
            second = '<table:table-cell table:formula="%s"/>' % html.escape(formula, quote=True)
        elif kind == "string":
            second = '<table:table-cell office:value-type="string"><text:p>Größe</text:p></table:table-cell>'
        else:
            second = '<table:table-cell office:value-type="%s" %s%s/>' % (kind, value, style_attribute)
        third = '<table:table-cell table:formula="of:=[.B%d]"%s/>' % (row + 1, style_attribute)
        rows.append("<table:table-row>%s%s%s</table:table-row>" % (first, second, third))
    return ('<?xml version="1.0" encoding="UTF-8"?><office:document '
            'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
            'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
            'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
            'xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" '
            'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
            'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2" '
            'office:mimetype="application/vnd.oasis.opendocument.spreadsheet">'
            '<office:automatic-styles>' + automatic + '</office:automatic-styles><office:body><office:spreadsheet>' +
            null_date + '<table:table table:name="Cells">' + "".join(rows) + '</table:table>'
            '<table:table table:name="Second"><table:table-row><table:table-cell office:value-type="string">'
            '<text:p>second sheet</text:p></table:table-cell></table:table-row></table:table>'
            '</office:spreadsheet></office:body></office:document>')


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)


def real_writers(work):
    source = os.path.join(work, "cells.gnumeric")
    with open(source, "w", encoding="utf-8") as out:
        out.write(gnumeric_book())
    for biff in ("biff7", "biff8"):
        run("ssconvert", "-T", "Gnumeric_Excel:excel_" + biff, source, os.path.join(HERE, "gnumeric-%s.xls" % biff))
    for name, null_date in (("libreoffice-97", ""), ("libreoffice-1904", NULL_DATE_1904)):
        path = os.path.join(work, name + ".fods")
        with open(path, "w", encoding="utf-8") as out:
            out.write(libreoffice_book(null_date))
        run("soffice", "--headless", "-env:UserInstallation=file://" + os.path.join(work, "profile"), "--convert-to",
            "xls:MS Excel 97", "--outdir", HERE, path)


def crafted():
    for page, (codec, name, texts) in TEXTS.items():
        records = dimension(5, len(texts) + 2, 2)
        for row, text in enumerate(texts):
            records += label(5, row, 0, text.encode(codec))
        records += rich_text(5, len(texts), 0, texts[0].encode(codec))
        records += formula_text(5, len(texts) + 1, 0, texts[-1].encode(codec))
        with open(os.path.join(HERE, "codepage-%d.xls" % page), "wb") as out:
            out.write(compound(workbook(5, [("worksheet", name.encode(codec), records)], page), "Book"))
    formats = number_format(5, 164, "yyyy-mm-dd") + cell_formats(5, [14, 164])
    records = dimension(5, 3, 4) + b"".join(b"".join(row) for row in NUMBERS_ROWS)
    with open(os.path.join(HERE, "numbers-biff5.xls"), "wb") as out:
        out.write(compound(workbook(5, [("worksheet", b"Numbers", records)], 1252, formats), "Book"))
    for version in (5, 8):
        def text(value):
            return value.encode("gbk") if version == 5 else value
        records = (dimension(version, 2, 2) + label(version, 0, 0, text("配件编码")) + label(version, 0, 1, text("库存")) +
                   label(version, 1, 0, text("P1")) + number(1, 1, 5))
        # A chart's series data begin with a sheet size, as Excel writes them; a macro sheet holds formulas.
        chart = record(0x1001, struct.pack("<H", 0)) + dimension(version, 0, 0)
        macro = dimension(version, 1, 1) + label(version, 0, 0, text("配件编码"))
        sheets = [("chart", text("Chart1"), chart), ("macro", text("Macro1"), macro), ("worksheet", text("配件"), records)]
        with open(os.path.join(HERE, "chart-first-biff%d.xls" % version), "wb") as out:
            out.write(compound(workbook(version, sheets, 936), "Book" if version == 5 else "Workbook"))
    # Excel 2.1 to 4.0: a bare stream, no compound document. A text cell and a number cell.
    for version, bof_type in ((2, 0x0009), (3, 0x0209), (4, 0x0409)):
        bof_body = struct.pack("<HH", 0x0002 if version == 2 else 0x0000, 0x0010)
        if version > 2:
            bof_body += struct.pack("<H", 0)
        stream = record(bof_type, bof_body)
        with open(os.path.join(HERE, "excel%d.xls" % version), "wb") as out:
            out.write(stream + record(0x000A, b""))


def main():
    crafted()
    with tempfile.TemporaryDirectory() as work:
        real_writers(work)


if __name__ == "__main__":
    main()
