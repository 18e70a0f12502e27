"""Workbooks whose compound document is laid out as real writers lay them out but xlwt never does: the
workbook stream behind other streams and storages, two workbook streams, a file not padded to whole
sectors, a bare workbook stream, a directory that claims more than the file holds; and workbooks whose
records are damaged or unusual in ways a parser easily gets wrong (used by write_xls.py --damaged KIND)."""
import io
import struct

from damaged_xls import TEMPLATE, record, workbook

END = 0xFFFFFFFE
FREE = 0xFFFFFFFF
FAT_SECTOR = 0xFFFFFFFD
NO_ENTRY = 0xFFFFFFFF
MINI_CUTOFF = 4096
# Long enough for the workbook stream to leave the small-stream container.
LONG_SHEET = TEMPLATE + [["L%d" % i, "零件", "#%d" % i, "#1.5"] for i in range(3, 300)]


def entry(name, kind, start=END, size=0, child=NO_ENTRY, right=NO_ENTRY):
    encoded = name.encode("utf-16-le") + b"\0\0"
    out = bytearray(128)
    out[:len(encoded)] = encoded
    struct.pack_into("<HBB", out, 0x40, len(encoded) if name else 0, kind, 1)
    struct.pack_into("<III", out, 0x44, NO_ENTRY, right, child)
    struct.pack_into("<II", out, 0x74, start, size)
    return bytes(out)


def compound(tree, sector_shift=9, trim=False):
    """A compound document. tree: (name, bytes) for a stream, (name, [children]) for a storage, in directory
    order; every storage's children are chained as right siblings. Streams below 4096 bytes go into the
    small-stream container, as writers put them. The last stream of the tree comes last in the file; trim
    ends the file with its last byte instead of a whole sector."""
    sector = 1 << sector_shift
    flat = []  # (name, kind, data or None, children indexes)

    def add(items):
        indexes = []
        for name, content in items:
            at = len(flat)
            flat.append(None)
            indexes.append(at)
            if isinstance(content, list):
                flat[at] = (name, 1, None, add(content))
            else:
                flat[at] = (name, 2, bytes(content), [])
        return indexes

    root_children = add(tree)
    last = max(i for i, item in enumerate(flat) if item[1] == 2)
    sectors = []  # the file's sectors after the header, as bytes
    fat = []

    def put(data, unit, table, store):
        """Puts data into units of the store, chained in the table; returns the first unit."""
        if not data:
            return END
        first = len(store)
        count = (len(data) + unit - 1) // unit
        for i in range(count):
            store.append(data[i * unit:(i + 1) * unit].ljust(unit, b"\0"))
            table.append(first + i + 1 if i + 1 < count else END)
        return first

    mini, mini_fat = [], []
    places = {}
    for index, (name, kind, data, _) in enumerate(flat):
        if kind == 2 and len(data) < MINI_CUTOFF:
            places[index] = put(data, 64, mini_fat, mini)
    for index, (name, kind, data, _) in enumerate(flat):
        if kind == 2 and len(data) >= MINI_CUTOFF and index != last:
            places[index] = put(data, sector, fat, sectors)
    container = b"".join(mini)
    container_start = put(container, sector, fat, sectors)
    mini_fat_bytes = struct.pack("<%dI" % len(mini_fat), *mini_fat)
    mini_fat_start = put(mini_fat_bytes, sector, fat, sectors)

    def first_child(children):
        return children[0] + 1 if children else NO_ENTRY  # +1: the root entry comes first

    siblings = {}
    for children in [root_children] + [c for (_, _, _, c) in flat]:
        for a, b in zip(children, children[1:]):
            siblings[a] = b + 1
    directory_count = (len(flat) + 1 + sector // 128 - 1) // (sector // 128)
    directory_start = len(sectors)
    sectors += [None] * directory_count
    fat += [directory_start + i + 1 for i in range(directory_count - 1)] + [END]

    # The allocation table's sectors come before the last stream, and the table covers them and it.
    per_sector = sector // 4
    last_data = flat[last][2]
    last_count = (len(last_data) + sector - 1) // sector if len(last_data) >= MINI_CUTOFF else 0
    fat_count = 1
    while (len(sectors) + fat_count + last_count + per_sector - 1) // per_sector > fat_count:
        fat_count += 1
    assert fat_count <= 109, "too large for a test file"
    fat_sectors = list(range(len(sectors), len(sectors) + fat_count))
    fat += [FAT_SECTOR] * fat_count
    sectors += [None] * fat_count
    if last_count:
        places[last] = put(last_data, sector, fat, sectors)

    entries = [entry("Root Entry", 5, container_start, len(container), first_child(root_children))]
    for index, (name, kind, data, children) in enumerate(flat):
        start, size = (places[index], len(data)) if kind == 2 else (END, 0)
        entries.append(entry(name, kind, start, size, first_child(children), siblings.get(index, NO_ENTRY)))
    directory = b"".join(entries).ljust(directory_count * sector, b"\0")
    for i in range(directory_count):
        sectors[directory_start + i] = directory[i * sector:(i + 1) * sector]
    fat += [FREE] * (fat_count * per_sector - len(fat))
    for i in range(fat_count):
        sectors[fat_sectors[i]] = struct.pack("<%dI" % per_sector, *fat[i * per_sector:(i + 1) * per_sector])

    header = bytearray(512)
    header[:8] = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"
    struct.pack_into("<HHHHH", header, 0x18, 0x3E, 3 if sector_shift == 9 else 4, 0xFFFE, sector_shift, 6)
    struct.pack_into("<IIIIIIII", header, 0x2C, fat_count, directory_start, 0, MINI_CUTOFF, mini_fat_start,
                     (len(mini_fat_bytes) + sector - 1) // sector, END, 0)
    for i in range(109):
        struct.pack_into("<I", header, 0x4C + 4 * i, fat_sectors[i] if i < fat_count else FREE)
    out = bytes(header).ljust(sector, b"\0") + b"".join(sectors)
    if trim and last_count:
        out = out[:len(out) - (-len(last_data)) % sector]
    return out


def summary_streams():
    return [("\x05SummaryInformation", b"\xFE\xFF" + b"\0" * 200), ("\x05DocumentSummaryInformation", b"\xFE\xFF" * 300),
            ("_VBA_PROJECT_CUR", [("PROJECT", b"ID=\"{0}\"\r\n" * 40), ("VBA", [("dir", b"\x01" * 900)])])]


def behind_other_streams(build, save):
    # Summary information, a VBA project and an embedded workbook (its own "Workbook" stream inside a
    # storage) stand before the workbook, beyond the first directory sector.
    embedded = build([[["嵌入的工作簿"]]])
    return compound(summary_streams() + [("MBD0001A2B3", [("Workbook", embedded)]), ("Workbook", build([TEMPLATE]))])


def two_workbooks(build, save):
    # A clean "WORKBOOK" and after it a "Book" whose number is not a number: the one that is checked must
    # be the one that is read.
    crafted = bytearray(build([[["配件编码", "库存"], ["伪造", "#7.123456789"]]]))
    at = crafted.find(struct.pack("<d", 7.123456789))
    struct.pack_into("<Q", crafted, at, 0x7FF8000000000000)
    return compound([("WORKBOOK", build([TEMPLATE])), ("Book", bytes(crafted))])


def workbook_twice(build, save):
    # Two streams whose names differ only in letter case: which one a reader takes is anyone's guess.
    return compound([("Workbook", build([TEMPLATE])), ("workbook", build([[["伪造"]]]))])


def unpadded(build, save):
    # The file ends with the last byte of the workbook stream, in the middle of a sector.
    stream = build([LONG_SHEET])
    assert len(stream) >= MINI_CUTOFF and len(stream) % 512, "the stream must end inside a sector"
    return compound([("Workbook", stream)], trim=True)


def trailing_bytes(build, save):
    # Bytes after the last sector, as a copy program or a mail gateway may leave them.
    return compound([("Workbook", build([TEMPLATE]))]) + b"\0" * 100


def raw_stream(build, save):
    # The workbook stream on its own, without a compound document around it.
    return build([TEMPLATE])


def huge_directory(build, save):
    # 450 KB of 4096-byte sectors: 109 of them hold an allocation table that chains the directory through
    # 111,616 sectors, of which the file has 110.
    sector, count, fat_count = 4096, 110, 109
    per_sector = sector // 4
    fat = [i + 1 for i in range(fat_count * per_sector)]
    fat[-1] = END
    header = bytearray(sector)
    header[:8] = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"
    struct.pack_into("<HHHHH", header, 0x18, 0x3E, 4, 0xFFFE, 12, 6)
    struct.pack_into("<IIIIIIII", header, 0x2C, fat_count, 0, 0, MINI_CUTOFF, END, 0, END, 0)
    for i in range(fat_count):
        struct.pack_into("<I", header, 0x4C + 4 * i, i)
    body = b"".join(struct.pack("<%dI" % per_sector, *fat[i * per_sector:(i + 1) * per_sector]) for i in range(fat_count))
    return bytes(header) + body + b"\0" * sector * (count - fat_count)


def sheet_size_claimed(build, save):
    # A few cells on a sheet whose size record claims the largest sheet there is: 16.7 million places.
    from damaged_xls import patch_record, workbook
    return patch_record(workbook(build, save), 0x0200, 14, lambda b: struct.pack_into("<IIHH", b, 0, 0, 65536, 0, 256))


def packed_number_none(build, save):
    # A packed (RK) number whose bits make a number that is none.
    from damaged_xls import patch_record, workbook
    return patch_record(workbook(build, save, [["库存"], ["#5"]]), 0x027E, 10,
                        lambda b: struct.pack_into("<I", b, 6, 0x7FF80000))


def old_size_record(build, save):
    # The size record of Excel 2.1, empty, in an Excel 97 sheet: the library takes it for a size.
    stream = build([TEMPLATE])
    at = stream.find(struct.pack("<HH", 0x0200, 14)) + 4 + 14
    out = io.BytesIO()
    save(stream[:at] + record(0x0000, b"") + stream[at:], out)
    return out.getvalue()


def format_cut_short(build, save):
    # The date format's text claims 65528 characters of two bytes in a record of a few bytes.
    data = workbook(build, save, [["日期"], ["@2024-03-05"]])
    at = data.find(b"yyyy-mm-dd") - 3
    assert at >= 0 and struct.unpack_from("<H", data, at)[0] == len("yyyy-mm-dd"), "date format not found"
    struct.pack_into("<HB", data, at, 0xFFF8, 1)
    return bytes(data)


def nested_number_none(build, save):
    # The sheet's cells and a number that is none in a substream nested in the sheet and left open, where
    # the walk does not look and from where the library puts them on the sheet.
    stream = build([TEMPLATE])
    at = stream.find(struct.pack("<HH", 0x0200, 14)) + 4 + 14
    nested = (record(0x0809, struct.pack("<HHHHII", 0x0009, 0x0900, 0x0DBB, 0x07CC, 0, 0x0206)) +
              record(0x0203, struct.pack("<HHHd", 1, 4, 15, float("nan"))))
    return compound([("Workbook", stream[:at] + nested + stream[at:])])


def biff5_text_cut_short(build, save):
    # An Excel 95 text cell that claims 65533 characters in a record of a few bytes.
    stream = bytearray(biff5_stream())
    at = stream.find(struct.pack("<HH", 0x0204, 10)) + 4
    struct.pack_into("<H", stream, at + 6, 0xFFFD)
    return compound([("Book", bytes(stream))])


def after_last_substream(build, save):
    # Cells after the last substream, where writers leave padding and the walk stops: the library read
    # them, and then found no sheet at all.
    tail = (record(0x0203, struct.pack("<HHHd", 1, 1, 15, float("nan"))) +
            record(0x0204, struct.pack("<HHHHB", 2, 1, 15, 3, 0) + b"BAD"))
    out = io.BytesIO()
    save(build([TEMPLATE]) + tail, out)
    return out.getvalue()


def biff5_stream():
    """An Excel 5.0/95 workbook stream: one sheet with a text and a number."""
    def bof(kind):
        return record(0x0809, struct.pack("<HHHH", 0x0500, kind, 0x0DBB, 0x07CC))

    name = b"Sheet1"
    sheet = (bof(0x0010) + record(0x0200, struct.pack("<HHHHH", 0, 2, 0, 2, 0)) +
             record(0x0204, struct.pack("<HHHH", 0, 0, 15, 4) + b"Part") +
             record(0x0204, struct.pack("<HHHH", 0, 1, 15, 5) + b"Stock") +
             record(0x0204, struct.pack("<HHHH", 1, 0, 15, 2) + b"P1") +
             record(0x0203, struct.pack("<HHHd", 1, 1, 15, 12.5)) + record(0x000A, b""))
    globals_ = lambda at: (bof(0x0005) + record(0x0042, struct.pack("<H", 1252)) +
                           record(0x0085, struct.pack("<IBBB", at, 0, 0, len(name)) + name) + record(0x000A, b""))
    at = len(globals_(0))
    return globals_(at) + sheet


def raw_biff5(build, save):
    return biff5_stream()


def biff5_book(build, save):
    return compound([("Book", biff5_stream())])


def unknown_code_page(build, save):
    # An Excel 95 workbook in a code page no converter knows.
    stream = biff5_stream().replace(record(0x0042, struct.pack("<H", 1252)), record(0x0042, struct.pack("<H", 9999)))
    return compound([("Book", stream)])


# Numbers in a date (cell format 16), a time (17) and a date-time format (18), in one row: days Excel shows
# and days it shows as "#####" (before its first day, after 9999-12-31).
SHOWN_DAYS = [(16, -1.0), (16, 0.0), (17, 0.3), (16, 2958466.0), (16, 73110.0), (17, -0.25), (18, 0.5),
              (16, 2958465.0)]


def dates_beyond_excel(build, save):
    from biff_records import cell_formats, compound as book_file, dimension, number, workbook as book
    cells = b"".join(number(0, col, value, xf) for col, (xf, value) in enumerate(SHOWN_DAYS))
    return book_file(book(8, [("worksheet", "Dates", dimension(8, 1, len(SHOWN_DAYS)) + cells)],
                          globals_records=cell_formats(8, [14, 21, 22])), "Workbook")


def far_corner_cell(build, save):
    # One number in the sheet's last row and column, and a size record that says so.
    from biff_records import compound as book_file, dimension, number, workbook as book
    return book_file(book(8, [("worksheet", "Corner", dimension(8, 65536, 256) + number(65535, 255, 7.0))]),
                     "Workbook")


def worksheet_of_odd_kind(build, save):
    # The list says worksheet; the sheet's own start record names a kind no version of Excel has.
    data = bytearray(workbook(build, save))
    at = data.find(struct.pack("<HHHH", 0x0809, 16, 0x0600, 0x0010))
    assert at >= 0, "worksheet start not found"
    struct.pack_into("<H", data, at + 6, 0x00BB)
    return bytes(data)


def formula_number_none(build, save):
    # A formula whose saved value is a number that is none.
    return workbook(build, save, [["库存"], ["=A1|#nan"]])


def no_globals(build, save):
    # A bare stream of one worksheet and its cell, without the workbook's globals that list the sheets.
    from damaged_xls import bof
    return bof(0x0010) + record(0x0203, struct.pack("<HHHd", 0, 0, 15, 5.0)) + record(0x000A, b"")


CONTAINERS = {
    "behind-other-streams": behind_other_streams,
    "two-workbooks": two_workbooks,
    "workbook-twice": workbook_twice,
    "unpadded": unpadded,
    "trailing-bytes": trailing_bytes,
    "raw-stream": raw_stream,
    "raw-biff5": raw_biff5,
    "biff5-book": biff5_book,
    "huge-directory": huge_directory,
    "sheet-size-claimed": sheet_size_claimed,
    "packed-number-none": packed_number_none,
    "old-size-record": old_size_record,
    "after-last-substream": after_last_substream,
    "format-cut-short": format_cut_short,
    "nested-number-none": nested_number_none,
    "biff5-text-cut-short": biff5_text_cut_short,
    "unknown-code-page": unknown_code_page,
    "dates-beyond-excel": dates_beyond_excel,
    "far-corner-cell": far_corner_cell,
    "worksheet-of-odd-kind": worksheet_of_odd_kind,
    "formula-number-none": formula_number_none,
    "no-globals": no_globals,
}
