"""Damaged .xls workbooks, each small and each with one fault that made the spreadsheet library crash,
read past its buffers, allocate gigabytes or loop (used by write_xls.py --damaged KIND)."""
import io
import struct

TEMPLATE = [["配件编码", "配件名称", "库存", "价格1"], ["P1", "刹车片", "#5", "#12.5"], ["P2", "机油滤清器", "#0", "#8"]]


def workbook(build, save, layout=None):
    out = io.BytesIO()
    save(build([layout or TEMPLATE]), out)
    return bytearray(out.getvalue())


def record(rec_type, body):
    return struct.pack("<HH", rec_type, len(body)) + body


def patch_record(data, rec_type, length, patch):
    """Finds the record of the type and length in the file and lets patch change its body in place."""
    at = data.find(struct.pack("<HH", rec_type, length)) + 4
    assert at >= 4, "record not found"
    body = bytearray(data[at:at + length])
    patch(body)
    data[at:at + length] = body
    return bytes(data)


def truncated(build, save):
    data = workbook(build, save)
    return bytes(data[:len(data) // 2])


def huge_dimension(build, save):
    # 1.66 billion rows and no column: nothing to allocate, but a walk of every row.
    return patch_record(workbook(build, save), 0x0200, 14, lambda b: struct.pack_into("<IIHH", b, 0, 0, 1660000000, 0, 0))


def directory_name(build, save):
    # A directory entry whose name is longer than the 64 bytes the entry holds.
    data = workbook(build, save)
    at = data.find("Workbook".encode("utf-16-le"))
    struct.pack_into("<H", data, at + 0x40, 0xFFF0)
    return bytes(data)


def shared_string(build, save):
    # The first shared string claims more characters than its record holds.
    data = workbook(build, save)
    at = data.find(struct.pack("<H", 0x00FC)) + 4 + 8
    struct.pack_into("<H", data, at, 0x7FFF)
    return bytes(data)


def record_length(build, save):
    # A record longer than any BIFF record may be, reaching past the end of the stream.
    data = workbook(build, save)
    at = data.find(struct.pack("<HH", 0x0200, 14))
    struct.pack_into("<H", data, at + 2, 0xFFFF)
    return bytes(data)


def number_nan(build, save):
    # A date cell whose number is not a number.
    import xlwt
    book = xlwt.Workbook(encoding="utf-8")
    book.add_sheet("Sheet1").write(0, 0, 0.123456789, xlwt.easyxf(num_format_str="yyyy-mm-dd"))
    out = io.BytesIO()
    save(book.get_biff_data(), out)
    data = bytearray(out.getvalue())
    at = data.find(struct.pack("<d", 0.123456789))
    assert at >= 0, "number not found"
    struct.pack_into("<Q", data, at, 0x7FF8000000000000)
    return bytes(data)


def bof(kind):
    return record(0x0809, struct.pack("<HHHHII", 0x0600, kind, 0x0DBB, 0x07CC, 0, 0x0206))


def cell_in_globals(build, save):
    # A bare record stream whose number cell and sheet size stand among the workbook's globals, before any
    # sheet the library allocated cells for.
    return (bof(0x0005) + record(0x0200, struct.pack("<IIHHH", 0, 40, 0, 40, 0)) +
            record(0x0203, struct.pack("<HHHd", 30, 30, 0, 1.0)) + record(0x000A, b"") + bof(0x0010) +
            record(0x0200, struct.pack("<IIHHH", 0, 1, 0, 1, 0)) + record(0x000A, b""))


def repeated_dimension(build, save):
    # The largest sheet size, again and again: each one a new allocation of the whole sheet.
    dimension = record(0x0200, struct.pack("<IIHHH", 0, 65536, 0, 256, 0))
    return bof(0x0010) + dimension * 16 + record(0x000A, b"")


def endless_chain(build, save):
    # The directory's sector chain points back to itself.
    data = workbook(build, save)
    first_dir = struct.unpack_from("<I", data, 0x30)[0]
    first_fat = struct.unpack_from("<I", data, 0x4C)[0]
    struct.pack_into("<I", data, (first_fat + 1) * 512 + 4 * first_dir, first_dir)
    return bytes(data)


def sheet_elsewhere(build, save):
    # The list of sheets puts the chart before the worksheet past the end of the stream: the library then
    # gave the worksheet without any of its cells.
    import os
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
    with open(os.path.join(folder, "chart-first-biff8.xls"), "rb") as source:
        data = bytearray(source.read())
    at = data.find(b"\x85\x00\x0e\x00" + struct.pack("<I", 0x52))
    assert at >= 0, "chart's place not found"
    struct.pack_into("<I", data, at + 4, 0x152)
    return bytes(data)


def chart_without_size(build, save):
    # The chart before the worksheet has no size record: the library then gave the worksheet without its cells.
    import os
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
    with open(os.path.join(folder, "chart-first-biff8.xls"), "rb") as source:
        data = bytearray(source.read())
    chart = data.find(struct.pack("<HHHH", 0x0809, 16, 0x0600, 0x0020))
    size = data.find(struct.pack("<HH", 0x0200, 14), chart)
    assert chart >= 0 and size >= 0, "chart's size record not found"
    struct.pack_into("<H", data, size, 0x0862)  # the record stays, as one neither reader knows
    return bytes(data)


def password(build, save):
    # Encrypted after the first record, as Excel saves a workbook with a password to open it.
    stream = build([TEMPLATE])
    bof_end = 4 + struct.unpack_from("<H", stream, 2)[0]
    out = io.BytesIO()
    save(stream[:bof_end] + record(0x002F, struct.pack("<HHH", 0, 0x1234, 0x5678)) + stream[bof_end:], out)
    return out.getvalue()


def biff5(cells):
    """An Excel 5.0/95 workbook whose sheet holds a text cell, then the given cell records."""
    from biff_records import compound, dimension, label, workbook
    return compound(workbook(5, [("worksheet", b"Sheet1", dimension(5, 2, 2) + label(5, 0, 0, b"P1") + cells)]), "Book")


def biff5_damage(cells):
    return lambda build, save: biff5(cells)


# Excel 5.0/95 cell records too short for what they hold, each one the library reads as it is.
BIFF5_DAMAGES = {
    "biff5-short-number": record(0x0203, struct.pack("<HHH", 1, 1, 15)),  # 6 bytes, no number
    "biff5-short-rk": record(0x027E, struct.pack("<HHHH", 1, 1, 15, 0)),
    "biff5-short-label": record(0x0204, struct.pack("<HHHH", 1, 1, 15, 40) + b"abc"),
    "biff5-short-rich-text": record(0x00D6, struct.pack("<HHHH", 1, 1, 15, 40) + b"abc"),
    "biff5-short-boolerr": record(0x0205, struct.pack("<HHH", 1, 1, 15)),
    "biff5-short-formula": record(0x0006, struct.pack("<HHHd", 1, 1, 15, 1.0)),
    "biff5-misfit-mulrk": record(0x00BD, struct.pack("<HHHIHIH", 1, 0, 15, 2, 15, 2, 5)),
    "biff5-shared-string": record(0x00FD, struct.pack("<HHHI", 1, 1, 15, 0)),  # and no shared strings
    "biff5-short-formula-text": record(0x0006, struct.pack("<HHH", 1, 1, 15) + struct.pack("<BBBBHH", 0, 0, 0, 0, 0, 0xFFFF) +
                                       struct.pack("<HIH", 0, 0, 0)) + record(0x0207, struct.pack("<H", 30) + b"abc"),
}

DAMAGES = {
    "password": password,
    "truncated": truncated,
    "huge-dimension": huge_dimension,
    "directory-name": directory_name,
    "shared-string": shared_string,
    "record-length": record_length,
    "number-nan": number_nan,
    "cell-in-globals": cell_in_globals,
    "repeated-dimension": repeated_dimension,
    "endless-chain": endless_chain,
    "sheet-elsewhere": sheet_elsewhere,
    "chart-without-size": chart_without_size,
    **{kind: biff5_damage(cells) for kind, cells in BIFF5_DAMAGES.items()},
}
