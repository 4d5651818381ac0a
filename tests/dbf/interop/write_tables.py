#!/usr/bin/python3
"""Writes, with python's dbf module, the tables that InteropTest reads through our engine.

usage: write_tables.py DIR

  DIR/db3.dbf, DIR/fp.dbf
              a dBASE III and a FoxPro table with the memo file beside it: C (accented,
              blank-padded, full width), N with decimals, negative N, F, L, D and memo
              fields and an 11-character field name; three records, the second deleted
              (and not packed)
  DIR/wide.dbf
              a dBASE III table of 160 C(10) fields F001 ... F160; two records, field i of
              record r holding "r<r> f<iii>" (dbf writes no FoxPro table without a memo
              field: it gives it version byte 0)
"""
import datetime
import sys

import dbf

# dbf refuses names longer than 10 characters, so LEADTRACKNO is written as LEADTRACKN and
# given its 11th character afterwards (see widen_name).
VALUES_FIELDS = ('NAME C(12); AMOUNT N(10,2); NEG N(6,1); RATE F(12,4); OK L; WHEN D; '
                 'NOTES M; LEADTRACKN C(11)')

# Longer than one 512-byte memo block, and ending in an accented letter.
LONG_MEMO = ''.join(str(i % 10) for i in range(700)) + 'é'

VALUES = [
    ('Café', 1234.5, -7.5, 3.25, True, datetime.date(2024, 2, 29), 'memo one\r\nline two', '1Z999AA1012'),
    ('trailing   ', -0.5, -99.9, -0.001, False, datetime.date(1999, 12, 31), '', 'X'),
    ('Twelve chars', 9999999.99, -0.1, 1000000.0, True, datetime.date(2000, 1, 1), LONG_MEMO, 'LAST'),
]
DELETED = 1

WIDE_FIELDS = 160


def widen_name(path, short, full):
    """Renames field `short` to the 11-character `full` in the header of the table at `path`.

    An 11-character name fills the whole name area of its descriptor, without the zero that
    ends a shorter one."""
    with open(path, 'r+b') as f:
        prefix = f.read(32)
        header_length = int.from_bytes(prefix[8:10], 'little')
        descriptors = f.read(header_length - 32)
        wanted = short.encode('ascii').ljust(11, b'\0')
        for pos in range(0, len(descriptors), 32):
            if descriptors[pos] == 0x0D:
                break
            if descriptors[pos:pos + 11] == wanted:
                f.seek(32 + pos)
                f.write(full.encode('ascii'))
                return
    sys.exit('%s: no field %s' % (path, short))


def write_values(kind, directory):
    path = '%s/%s.dbf' % (directory, kind)
    table = dbf.Table(path, VALUES_FIELDS, dbf_type=kind, codepage='cp1252')
    table.open(mode=dbf.READ_WRITE)
    for values in VALUES:
        table.append(values)
    dbf.delete(table[DELETED])
    table.close()
    widen_name(path, 'LEADTRACKN', 'LEADTRACKNO')


def write_wide(directory):
    specs = '; '.join('F%03d C(10)' % i for i in range(1, WIDE_FIELDS + 1))
    table = dbf.Table(directory + '/wide.dbf', specs, dbf_type='db3', codepage='cp1252')
    table.open(mode=dbf.READ_WRITE)
    for r in (1, 2):
        table.append(tuple('r%d f%03d' % (r, i) for i in range(1, WIDE_FIELDS + 1)))
    table.close()


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    for kind in ('db3', 'fp'):
        write_values(kind, sys.argv[1])
    write_wide(sys.argv[1])


if __name__ == '__main__':
    main()
