#!/usr/bin/python3
"""Writes the Excel template that the Excel search form hands out: one sheet whose first row carries the
column titles the form reads, in the order the form tries them. Needs Debian's python3-xlwt.

Usage: make-excel-template.py OUTPUT.xls
"""
import sys

import xlwt

TITLES = [
    "配件编码", "配件名称", "零件号", "通用件号", "OE号", "配件车型", "通用车型", "配件品牌", "配件产地",
    "品质", "配件规格", "配件标准", "销售单位", "库存", "价格1", "价格2", "价格3", "价格4", "价格5",
]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("配件")
    bold = xlwt.easyxf("font: bold on; align: horiz center")
    for col, title in enumerate(TITLES):
        sheet.write(0, col, title, bold)
        sheet.col(col).width = 256 * 14
    book.save(sys.argv[1])


if __name__ == "__main__":
    main()
