#!/usr/bin/python3
"""Reads a table with python's dbfread and prints it as JSON lines, for InteropTest.

usage: read_table.py TABLE

  first line   {"version": <version byte>, "fields": [[name, type, length, decimals], ...]}
  then         {"deleted": false, "values": {field: value, ...}} for each live record in
               record order, then the same with "deleted": true for each deleted record

Text is read as Windows-1252; dates print as YYYY-MM-DD; a blank value is null.
"""
import json
import sys

import dbfread


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.stdout.reconfigure(encoding='utf-8')
    table = dbfread.DBF(sys.argv[1], encoding='cp1252', char_decode_errors='strict', load=True)
    fields = [[f.name, f.type, f.length, f.decimal_count] for f in table.fields]
    print(json.dumps({'version': table.header.dbversion, 'fields': fields}))
    for deleted, records in ((False, table.records), (True, table.deleted)):
        for record in records:
            print(json.dumps({'deleted': deleted, 'values': record}, default=str, ensure_ascii=False))


if __name__ == '__main__':
    main()
