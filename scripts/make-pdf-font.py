#!/usr/bin/python3
"""Make the CJK TrueType font that the PDF reports embed for text the standard PDF fonts cannot
show (Chinese names, Greek letters).

Source: face 0 (the proportional face, TrueType outlines) of Debian's fonts-wqy-microhei
(Apache-2.0 or GPL-3+ with font exception). Needs python3-fonttools (Debian's, hence
/usr/bin/python3).

The subset holds ASCII, Latin-1 and Latin Extended-A, combining marks (x-bar, d-bar), Greek,
general punctuation, sub- and superscripts, letterlike symbols, arrows, mathematical operators,
CJK punctuation, full-width forms and every character of the GBK code page. Hinting and layout
features are removed: the PDF library embeds the whole file, so every byte counts.

usage: make-pdf-font.py [OUT.ttf]
default OUT: ui/src/reports/fonts/wqy-microhei-gbk.ttf beside this script's repository.
"""
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection

SOURCE = '/usr/share/fonts/truetype/wqy/wqy-microhei.ttc'


def gbk_characters():
    chars = set()
    for hi in range(0x81, 0xFF):
        for lo in range(0x40, 0xFF):
            if lo == 0x7F:
                continue
            try:
                text = bytes([hi, lo]).decode('gbk')
            except UnicodeDecodeError:
                continue
            chars.update(ord(c) for c in text)
    return chars


def wanted_characters():
    chars = set(range(0x20, 0x7F)) | set(range(0xA0, 0x180))           # ASCII, Latin-1, Latin Extended-A
    chars |= set(range(0x300, 0x370))                                   # combining marks
    chars |= set(range(0x370, 0x400))                                   # Greek
    chars |= set(range(0x2000, 0x20A0))                                 # punctuation, sub- and superscripts
    chars |= set(range(0x2100, 0x2300))                                 # letterlike, arrows, math operators
    chars |= set(range(0x3000, 0x3040)) | set(range(0xFF00, 0xFFF0))    # CJK punctuation, full-width forms
    return chars | gbk_characters()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, '..', 'ui', 'src', 'reports', 'fonts', 'wqy-microhei-gbk.ttf')
    font = TTCollection(SOURCE).fonts[0]
    opts = subset.Options()
    opts.hinting = False
    opts.layout_features = []
    opts.name_IDs = ['*']
    opts.name_languages = ['*']
    opts.notdef_outline = True
    opts.glyph_names = False
    opts.drop_tables += ['GSUB', 'GPOS', 'GDEF', 'vhea', 'vmtx', 'FFTM']
    subsetter = subset.Subsetter(opts)
    subsetter.populate(unicodes=wanted_characters())
    subsetter.subset(font)
    font.recalcTimestamp = False  # keep the source's dates, so the same input gives the same bytes
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    font.save(out)
    out = os.path.normpath(out)
    print(f'{out}: {os.path.getsize(out)} bytes, {len(font.getGlyphOrder())} glyphs')


if __name__ == '__main__':
    main()
