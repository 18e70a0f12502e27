#!/usr/bin/python3
"""Writes the .xls fixtures of this folder. Not run by the build: the tests read the files committed here.

Needs gnumeric (ssconvert), LibreOffice Calc (soffice) with its Python bridge (python3-uno) and python3-xlwt.
Run from anywhere:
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
- libreoffice-chart.xls, libreoffice-pivot.xls: LibreOffice saving the parts sheet (PARTS below) with a
  chart embedded in it, and with a pivot table of it beside it on the same sheet.
- libreoffice-hidden-second.xls, libreoffice-hidden-first.xls: three sheets of which the second is hidden,
  and two of which the first is hidden (and the second shown when the workbook opens).
- libreoffice-long-strings.xls: LibreOffice saving so many long texts (long_text below) that CONTINUE
  records split shared strings inside their characters, of one byte and of two bytes a character; the
  recipe checks that they do.
- minimal-biff5.xls: an Excel 5.0/95 workbook as small writers make it: no code page, no window, no sheet
  size, no cell formats; texts, a packed number and a number.
- sst-split-before-string.xls, sst-split-before-runs.xls, sst-split-before-phonetic.xls: Excel 97 shared
  strings with a CONTINUE record beginning right after a string's characters: with the next string, with
  the string's formatting runs, with its phonetic data (SHARED_STRINGS below).
- sst-empty-string.xls: Excel 97 shared strings of which one has no characters, as some writers save a
  cell of an empty text.

Run with --cells FILE... to print what LibreOffice reads in workbooks, a line per row of each sheet ("#" a
number, "@" a date or time in the reader's forms, anything else a text).
"""
import html
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from biff_records import (cell_formats, compound, dimension, formula_text, label, multiple_rk,  # noqa: E402
                          number, number_format, record, rich_text, rk, shared_string_cell, shared_strings,
                          workbook)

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


# The parts sheet of the LibreOffice layouts: a date, a date-time and a time in the last column, each with
# its own number format: (days, format).
PARTS = [["配件编码", "配件名称", "配件品牌", "库存", "价格1", "日期"],
         ["P1", "刹车片", "博世", 5, 12.5, (45356, "YYYY-MM-DD")],
         ["P2", "机油滤清器", "马勒", 0, 8.25, (45356.75, "YYYY-MM-DD HH:MM:SS")],
         ["P3", "火花塞", "博世", 12, 0.1, (0.3, "HH:MM:SS")]]
LONG_TEXTS = 600


def long_text(row):
    """The text of row of libreoffice-long-strings.xls: every third one in Chinese, each of its own length."""
    if row % 3 == 2:
        return "配件%d：" % row + "前轮刹车片总成" * (row % 7 + 6)
    return "Part %d: " % row + "front brake pad assembly " * (row % 5 + 2)


def libreoffice_layouts(work):
    """The libreoffice-chart, -pivot, -hidden-* and -long-strings workbooks: LibreOffice, driven through its
    Python bridge, making each and saving it as Excel 97. Checks that the files hold what they are made for."""
    import time
    import uno
    from com.sun.star.awt import Rectangle
    from com.sun.star.beans import PropertyValue
    from com.sun.star.sheet.DataPilotFieldOrientation import DATA, ROW
    from com.sun.star.sheet.GeneralFunction import SUM
    from com.sun.star.table import CellAddress, CellRangeAddress

    def properties(**values):
        out = []
        for name, value in values.items():
            item = PropertyValue()
            item.Name, item.Value = name, value
            out.append(item)
        return tuple(out)

    pipe = "vantrel-fixtures-%d" % os.getpid()
    office = subprocess.Popen(["soffice", "--headless", "--invisible", "--norestore",
                               "-env:UserInstallation=file://" + os.path.join(work, "uno-profile"),
                               "--accept=pipe,name=%s;urp;" % pipe],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        for _ in range(240):
            try:
                context = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                break
            except Exception:
                time.sleep(0.5)
        else:
            raise RuntimeError("LibreOffice did not start")
        desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)

        def new_book(names):
            # Not a hidden frame: the Excel export takes the sheet shown on opening from the view, and without
            # one it shows (and so unhides) the first sheet.
            book = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, ())
            sheets = book.Sheets
            sheets.getByIndex(0).Name = names[0]
            for index, name in enumerate(names[1:], 1):
                sheets.insertNewByName(name, index)
            return book

        def fill(book, sheet, rows):
            formats = book.NumberFormats
            locale = uno.createUnoStruct("com.sun.star.lang.Locale")
            for r, row in enumerate(rows):
                for c, value in enumerate(row):
                    cell = sheet.getCellByPosition(c, r)
                    if isinstance(value, tuple):
                        days, code = value
                        key = formats.queryKey(code, locale, False)
                        cell.setValue(days)
                        cell.NumberFormat = key if key >= 0 else formats.addNew(code, locale)
                    elif isinstance(value, str):
                        cell.setString(value)
                    else:
                        cell.setValue(value)

        def save(book, name):
            book.storeToURL("file://" + os.path.join(HERE, name), properties(FilterName="MS Excel 97"))
            book.close(True)

        book = new_book(["配件"])
        sheet = book.Sheets.getByIndex(0)
        fill(book, sheet, PARTS)
        # A chart of the stock and the first price, embedded in the sheet.
        sheet.Charts.addNewByName("库存图", Rectangle(1000, 3000, 12000, 8000),
                                  (CellRangeAddress(0, 3, 0, 4, len(PARTS) - 1),), True, False)
        save(book, "libreoffice-chart.xls")

        book = new_book(["配件"])
        sheet = book.Sheets.getByIndex(0)
        fill(book, sheet, PARTS)
        pilots = sheet.DataPilotTables
        pilot = pilots.createDataPilotDescriptor()
        pilot.SourceRange = CellRangeAddress(0, 0, 0, len(PARTS[0]) - 1, len(PARTS) - 1)
        pilot.DataPilotFields.getByIndex(2).Orientation = ROW
        stock = pilot.DataPilotFields.getByIndex(3)
        stock.Orientation = DATA
        stock.Function = SUM
        # The stock by brand, beside the parts with an empty column between.
        pilots.insertNewByName("库存汇总", CellAddress(0, len(PARTS[0]) + 1, 0), pilot)
        save(book, "libreoffice-pivot.xls")

        book = new_book(["配件", "Hidden", "Third"])
        fill(book, book.Sheets.getByIndex(0), PARTS)
        fill(book, book.Sheets.getByIndex(1), [["hidden sheet", 2]])
        fill(book, book.Sheets.getByIndex(2), [["third sheet", 3]])
        book.Sheets.getByIndex(1).IsVisible = False
        save(book, "libreoffice-hidden-second.xls")

        book = new_book(["配件", "Visible"])
        fill(book, book.Sheets.getByIndex(0), PARTS)
        fill(book, book.Sheets.getByIndex(1), [["visible sheet", 2]])
        book.CurrentController.setActiveSheet(book.Sheets.getByIndex(1))
        book.Sheets.getByIndex(0).IsVisible = False
        save(book, "libreoffice-hidden-first.xls")

        book = new_book(["Strings"])
        fill(book, book.Sheets.getByIndex(0), [[long_text(row), row] for row in range(LONG_TEXTS)])
        save(book, "libreoffice-long-strings.xls")
        desktop.terminate()
    finally:
        try:
            office.wait(timeout=60)
        except subprocess.TimeoutExpired:
            office.kill()
    with open(os.path.join(HERE, "libreoffice-long-strings.xls"), "rb") as saved:
        if set(strings_split_in_text(compound_stream(saved.read(), "Workbook"))) != {1, 2}:
            sys.exit("libreoffice-long-strings.xls: CONTINUE records do not split the characters of shared "
                     "strings of both widths")
    for name, hidden in (("libreoffice-hidden-second.xls", [False, True, False]),
                         ("libreoffice-hidden-first.xls", [True, False])):
        with open(os.path.join(HERE, name), "rb") as saved:
            if listed_sheets_hidden(compound_stream(saved.read(), "Workbook")) != hidden:
                sys.exit(name + ": the sheets are not hidden as asked")


def compound_stream(data, name):
    """The stream called name (in any letter case) of a compound document."""
    shift, mini_shift = struct.unpack_from("<HH", data, 30)
    fat_sectors, first_directory = struct.unpack_from("<I", data, 44)[0], struct.unpack_from("<I", data, 48)[0]
    mini_cutoff, first_mini_fat = struct.unpack_from("<II", data, 56)
    size = 1 << shift

    def sector(n):
        return data[(n + 1) * size:(n + 2) * size]

    fat = []
    for n in struct.unpack_from("<109I", data, 76)[:fat_sectors]:
        fat += struct.unpack("<%dI" % (size // 4), sector(n))

    def chain(n):
        out = b""
        while n < 0xFFFFFFFA:
            out, n = out + sector(n), fat[n]
        return out

    directory = chain(first_directory)
    entries = [directory[at:at + 128] for at in range(0, len(directory), 128)]
    root_start = struct.unpack_from("<I", entries[0], 0x74)[0]
    for entry in entries:
        length = struct.unpack_from("<H", entry, 0x40)[0]
        if entry[0x42] == 2 and entry[:max(length - 2, 0)].decode("utf-16-le").lower() == name.lower():
            start, stream_size = struct.unpack_from("<II", entry, 0x74)
            if stream_size >= mini_cutoff:
                return chain(start)[:stream_size]
            mini_stream, mini_fat = chain(root_start), chain(first_mini_fat)
            out, n = b"", start
            while n < 0xFFFFFFFA:
                out += mini_stream[n << mini_shift:(n + 1) << mini_shift]
                n = struct.unpack_from("<I", mini_fat, 4 * n)[0]
            return out[:stream_size]
    raise ValueError("no stream " + name)


def listed_sheets_hidden(stream):
    """Whether each sheet the globals of a workbook stream list is hidden."""
    hidden, pos = [], 0
    while pos + 4 <= len(stream):
        rec_type, length = struct.unpack_from("<HH", stream, pos)
        if rec_type == 0x0085:
            hidden.append(stream[pos + 8] & 3 != 0)
        elif rec_type == 0x000A:
            break
        pos += 4 + length
    return hidden


def strings_split_in_text(stream):
    """The widths (1 or 2 bytes a character) of the shared strings of an Excel 97 workbook stream that a
    CONTINUE record splits inside their characters, as each goes on after the split."""
    bodies, pos = [], 0
    while pos + 4 <= len(stream):
        rec_type, length = struct.unpack_from("<HH", stream, pos)
        if rec_type == 0x00FC or (bodies and rec_type == 0x003C):
            bodies.append(stream[pos + 4:pos + 4 + length])
        elif bodies:
            break
        pos += 4 + length
    part, at, widths = 0, 0, []

    def take(count):
        nonlocal part, at
        out = b""
        while len(out) < count:
            if at == len(bodies[part]):
                part, at = part + 1, 0
            step = min(count - len(out), len(bodies[part]) - at)
            out, at = out + bodies[part][at:at + step], at + step
        return out

    for _ in range(struct.unpack("<I", take(8)[4:])[0]):
        characters, flags = struct.unpack("<HB", take(3))
        runs = struct.unpack("<H", take(2))[0] if flags & 8 else 0
        phonetic = struct.unpack("<I", take(4))[0] if flags & 4 else 0
        width = 2 if flags & 1 else 1
        while characters:
            if at == len(bodies[part]):
                part, at = part + 1, 1
                width = 2 if bodies[part][0] & 1 else 1
                widths.append(width)
            step = min(characters, (len(bodies[part]) - at) // width)
            at, characters = at + step * width, characters - step
        take(4 * runs + phonetic)
    return widths


# Phonetic data with nothing in it: no runs, no phonetic text.
EMPTY_PHONETIC = struct.pack("<HHHHHHH", 1, 10, 0, 0, 0, 0, 0)
# The crafted Excel 97 workbooks of shared strings, each string in column A of its row beside a number:
# (file, strings, the strings after whose characters a CONTINUE record begins).
SHARED_STRINGS = [
    ("sst-split-before-string.xls", ["配件编码", "P1", "刹车片", "机油滤清器"], [1]),
    ("sst-split-before-runs.xls", ["配件编码", ("刹车片前", [(0, 0), (2, 0)], b""), "P1"], [1]),
    ("sst-split-before-phonetic.xls", ["配件编码", ("部品", [], EMPTY_PHONETIC), "P1"], [1]),
    ("sst-empty-string.xls", ["配件编码", "", "P1"], [])]


def crafted_layouts():
    """minimal-biff5.xls and the workbooks of SHARED_STRINGS."""
    # Texts in the code page a workbook that names none is read in: 1252.
    cells = (label(5, 0, 0, b"Part") + label(5, 0, 1, b"Stock") + label(5, 0, 2, "Größe".encode("cp1252")) +
             label(5, 1, 0, b"P1") + rk(1, 1, RK_42) + number(1, 2, 12.5))
    with open(os.path.join(HERE, "minimal-biff5.xls"), "wb") as out:
        out.write(compound(workbook(5, [("worksheet", b"Sheet1", cells)], None), "Book"))
    for name, strings, split_after in SHARED_STRINGS:
        cells = dimension(8, len(strings), 2) + b"".join(
            shared_string_cell(row, 0, row) + number(row, 1, row + 0.5) for row in range(len(strings)))
        book = workbook(8, [("worksheet", "配件", cells)], 1200, shared_strings(strings, split_after))
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(compound(book, "Workbook"))


def office_cells(path, work):
    """The sheets of a workbook as LibreOffice reads it: (name, rows) with rows in the notation of the
    tests, read from its conversion to a flat OpenDocument file."""
    run("soffice", "--headless", "-env:UserInstallation=file://" + os.path.join(work, "profile"), "--convert-to",
        "fods", "--outdir", work, path)
    ns = {"table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
          "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
          "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0"}

    def name(prefix, local):
        return "{%s}%s" % (ns[prefix], local)

    def shown(cell):
        kind = cell.get(name("office", "value-type"))
        if kind in ("float", "percentage", "currency"):
            return "#" + repr(float(cell.get(name("office", "value"))))
        if kind == "date":
            return "@" + cell.get(name("office", "date-value")).replace("T", " ")
        if kind == "time":
            hours, minutes, seconds = re.match(r"PT(\d+)H(\d+)M([\d.]+)S", cell.get(name("office", "time-value"))).groups()
            return "@%02d:%02d:%02d" % (int(hours), int(minutes), round(float(seconds)))
        return "\n".join("".join(p.itertext()) for p in cell.findall("text:p", ns))

    def table_rows(element):
        # Rows stand in the table or in its row groups; a chart's own table inside a row is none of them.
        for child in element:
            if child.tag == name("table", "table-row"):
                yield child
            elif child.tag in (name("table", "table-row-group"), name("table", "table-header-rows"),
                               name("table", "table-rows")):
                yield from table_rows(child)

    base = os.path.splitext(os.path.basename(path))[0]
    spreadsheet = ElementTree.parse(os.path.join(work, base + ".fods")).find("office:body/office:spreadsheet", ns)
    sheets = []
    for table in spreadsheet.findall("table:table", ns):
        rows = []
        for row in table_rows(table):
            cells = []
            for cell in row:
                if cell.tag in (name("table", "table-cell"), name("table", "covered-table-cell")):
                    cells += [shown(cell)] * int(cell.get(name("table", "number-columns-repeated"), "1"))
            while cells and cells[-1] == "":
                cells.pop()
            # The empty rows after the last cell repeat to the sheet's end: as many as Excel 97 has rows.
            rows += [cells] * min(int(row.get(name("table", "number-rows-repeated"), "1")), 65536)
        while rows and not rows[-1]:
            rows.pop()
        sheets.append((table.get(name("table", "name")), rows))
    return sheets


def main():
    if sys.argv[1:2] == ["--cells"]:
        with tempfile.TemporaryDirectory() as work:
            for path in sys.argv[2:]:
                for name, rows in office_cells(os.path.abspath(path), work):
                    print("%s: sheet %s" % (os.path.basename(path), name))
                    for row in rows:
                        print("    " + " | ".join(row))
        return
    crafted()
    crafted_layouts()
    with tempfile.TemporaryDirectory() as work:
        real_writers(work)
        libreoffice_layouts(work)


if __name__ == "__main__":
    main()
