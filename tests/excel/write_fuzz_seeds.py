#!/usr/bin/python3
"""Writes the seed corpus of fuzz_xls_file into a folder: every damaged and unusual workbook the tests
use, the workbooks of real writers and crafted layouts kept in data/, and a workbook with a cell of each kind.

Usage: write_fuzz_seeds.py FOLDER
"""
import glob
import io
import os
import shutil
import sys

import container_xls
import damaged_xls
import write_xls

EVERY_KIND = [["配件编码", "配件名称", "库存", "价格1", "日期"],
              ["P1", "刹车片", "#5", "#12.5", "@2024-03-05"],
              ["P2", "=A1&\"x\"|配件编码x", "=1/0|!#DIV/0!", "=2*3|#6", "?TRUE"],
              ["", "#-3", "#1234567.891", "#0.1", "'#007"]]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for kind, make in {**damaged_xls.DAMAGES, **container_xls.CONTAINERS}.items():
        if kind == "huge-directory":
            continue  # refused at once; as a seed it only makes every input 450 KB long
        with open(os.path.join(folder, kind + ".xls"), "wb") as out:
            out.write(make(write_xls.build, write_xls.save))
    write_xls.save(write_xls.build([EVERY_KIND, [["second", "#1e20"]]]), os.path.join(folder, "every-kind.xls"))
    data = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
    for workbook in glob.glob(os.path.join(data, "*.xls")):
        shutil.copy(workbook, os.path.join(folder, "data-" + os.path.basename(workbook)))


if __name__ == "__main__":
    main()
