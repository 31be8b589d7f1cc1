#!/usr/bin/env python3
"""Draws the 32 x 32 window icon (a white crescent on a blue rounded square) and writes it as raw
RGBA bytes, 4,096 in all, row by row from the top: window-32x32.rgba. Each pixel is the average
of 8 x 8 samples, so the edges are smooth.

    python3 config/icons/make-window-icon.py
"""
import math
import os

SIZE = 32
SAMPLES = 8
BLUE = (37, 99, 235)  # the page's blue-600
WHITE = (255, 255, 255)


def rounded_square(x, y):
    r = 7.0
    cx = min(max(x, r), SIZE - r)
    cy = min(max(y, r), SIZE - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def crescent(x, y):
    outer = (x - 16.0) ** 2 + (y - 16.0) ** 2 <= 10.5 ** 2
    inner = (x - 20.5) ** 2 + (y - 12.5) ** 2 <= 8.8 ** 2
    return outer and not inner


def main():
    out = bytearray()
    for py in range(SIZE):
        for px in range(SIZE):
            bg = fg = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    if rounded_square(x, y):
                        bg += 1
                        if crescent(x, y):
                            fg += 1
            n = SAMPLES * SAMPLES
            alpha = bg / n
            if bg == 0:
                out += bytes(4)
                continue
            w = fg / bg
            rgb = [round(BLUE[i] * (1 - w) + WHITE[i] * w) for i in range(3)]
            out += bytes(rgb + [round(255 * alpha)])
    assert len(out) == SIZE * SIZE * 4
    with open(os.path.join(os.path.dirname(__file__), "window-32x32.rgba"), "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
