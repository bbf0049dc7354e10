#!/usr/bin/env python3
"""Draws the overlay's country flags (data/sprites/HalvexSDKFlags/flags/<code>.png, 60 x 40, lower-case
codes as the platform server keeps them) as simple shapes: stripes, crosses, discs and stars.

    scripts/make_flags.py [OUTPUT_FOLDER]
"""
import math
import os
import struct
import sys
import zlib

W, H = 60, 40


def hexc(h):
    h = h.lstrip("#")
    return (int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16), 255)


class Flag:
    def __init__(self, background):
        self.px = [[hexc(background)] * W for _ in range(H)]

    def fill(self, colour, inside):
        c = hexc(colour)
        for y in range(H):
            for x in range(W):
                if inside(x + 0.5, y + 0.5):
                    self.px[y][x] = c

    def rect(self, colour, x0, y0, x1, y1):
        self.fill(colour, lambda x, y: x0 <= x < x1 and y0 <= y < y1)

    def hstripes(self, *colours):
        n = len(colours)
        for i, c in enumerate(colours):
            self.rect(c, 0, H * i / n, W, H * (i + 1) / n)

    def vstripes(self, *colours):
        n = len(colours)
        for i, c in enumerate(colours):
            self.rect(c, W * i / n, 0, W * (i + 1) / n, H)

    def disc(self, colour, cx, cy, r):
        self.fill(colour, lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r)

    def crescent(self, colour, cx, cy, r, shift):
        self.fill(colour, lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r
                  and (x - cx - shift) ** 2 + (y - cy) ** 2 > (r * 0.82) ** 2)

    def star(self, colour, cx, cy, r, turn=-math.pi / 2):
        pts = []
        for i in range(10):
            rr = r if i % 2 == 0 else r * 0.4
            a = turn + i * math.pi / 5
            pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
        self.fill(colour, lambda x, y: inside_polygon(pts, x, y))

    def line(self, colour, x0, y0, x1, y1, width):
        dx, dy = x1 - x0, y1 - y0
        length = math.hypot(dx, dy)

        def near(x, y):
            t = ((x - x0) * dx + (y - y0) * dy) / (length * length)
            if t < 0 or t > 1:
                return False
            px, py = x0 + t * dx, y0 + t * dy
            return math.hypot(x - px, y - py) <= width / 2

        self.fill(colour, near)

    def nordic(self, cross, inner=None, width=8):
        cx = W * 0.36
        self.rect(cross, cx - width / 2, 0, cx + width / 2, H)
        self.rect(cross, 0, H / 2 - width / 2, W, H / 2 + width / 2)
        if inner:
            self.rect(inner, cx - width / 4, 0, cx + width / 4, H)
            self.rect(inner, 0, H / 2 - width / 4, W, H / 2 + width / 4)

    def polygon(self, colour, pts):
        self.fill(colour, lambda x, y: inside_polygon(pts, x, y))

    def png(self):
        raw = b"".join(b"\x00" + b"".join(struct.pack("BBBB", *p) for p in row) for row in self.px)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def inside_polygon(pts, x, y):
    inside = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def union_jack(f, x1=W, y1=H):
    sx, sy = x1 / W, y1 / H
    f.rect("#012169", 0, 0, x1, y1)
    f.line("#FFFFFF", 0, 0, x1, y1, 8 * sy)
    f.line("#FFFFFF", 0, y1, x1, 0, 8 * sy)
    f.line("#C8102E", 0, 0, x1, y1, 3 * sy)
    f.line("#C8102E", 0, y1, x1, 0, 3 * sy)
    f.rect("#FFFFFF", x1 / 2 - 6 * sx, 0, x1 / 2 + 6 * sx, y1)
    f.rect("#FFFFFF", 0, y1 / 2 - 6 * sy, x1, y1 / 2 + 6 * sy)
    f.rect("#C8102E", x1 / 2 - 3.5 * sx, 0, x1 / 2 + 3.5 * sx, y1)
    f.rect("#C8102E", 0, y1 / 2 - 3.5 * sy, x1, y1 / 2 + 3.5 * sy)


def flags():
    out = {}

    def make(code, background, draw=None):
        f = Flag(background)
        if draw:
            draw(f)
        out[code] = f

    make("de", "#000000", lambda f: f.hstripes("#000000", "#DD0000", "#FFCE00"))
    make("ru", "#FFFFFF", lambda f: f.hstripes("#FFFFFF", "#0039A6", "#D52B1E"))
    make("nl", "#FFFFFF", lambda f: f.hstripes("#AE1C28", "#FFFFFF", "#21468B"))
    make("at", "#FFFFFF", lambda f: f.hstripes("#ED2939", "#FFFFFF", "#ED2939"))
    make("hu", "#FFFFFF", lambda f: f.hstripes("#CD2A3E", "#FFFFFF", "#436F4D"))
    make("ua", "#FFFFFF", lambda f: f.hstripes("#0057B7", "#FFD700"))
    make("pl", "#FFFFFF", lambda f: f.hstripes("#FFFFFF", "#DC143C"))
    make("id", "#FFFFFF", lambda f: f.hstripes("#FF0000", "#FFFFFF"))
    make("th", "#FFFFFF", lambda f: f.hstripes("#A51931", "#F4F5F8", "#2D2A4A", "#2D2A4A", "#F4F5F8", "#A51931"))
    make("co", "#FFFFFF", lambda f: f.hstripes("#FCD116", "#FCD116", "#003893", "#CE1126"))
    make("ee", "#FFFFFF", lambda f: f.hstripes("#0072CE", "#000000", "#FFFFFF"))
    make("lt", "#FFFFFF", lambda f: f.hstripes("#FDB913", "#006A44", "#C1272D"))
    make("bg", "#FFFFFF", lambda f: f.hstripes("#FFFFFF", "#00966E", "#D62612"))
    make("fr", "#FFFFFF", lambda f: f.vstripes("#0055A4", "#FFFFFF", "#EF4135"))
    make("it", "#FFFFFF", lambda f: f.vstripes("#009246", "#FFFFFF", "#CE2B37"))
    make("be", "#FFFFFF", lambda f: f.vstripes("#000000", "#FAE042", "#ED2939"))
    make("ie", "#FFFFFF", lambda f: f.vstripes("#169B62", "#FFFFFF", "#FF883E"))
    make("ng", "#FFFFFF", lambda f: f.vstripes("#008751", "#FFFFFF", "#008751"))
    make("pe", "#FFFFFF", lambda f: f.vstripes("#D91023", "#FFFFFF", "#D91023"))
    make("ro", "#FFFFFF", lambda f: f.vstripes("#002B7F", "#FCD116", "#CE1126"))

    def mx(f):
        f.vstripes("#006847", "#FFFFFF", "#CE1126")
        f.disc("#8C5A2B", W / 2, H / 2, 5)

    make("mx", "#FFFFFF", mx)

    def ca(f):
        f.rect("#FF0000", 0, 0, W / 4, H)
        f.rect("#FF0000", W * 3 / 4, 0, W, H)
        f.star("#FF0000", W / 2, H / 2 + 1, 9)

    make("ca", "#FFFFFF", ca)
    make("se", "#006AA7", lambda f: f.nordic("#FECC00"))
    make("no", "#BA0C2F", lambda f: f.nordic("#FFFFFF", "#00205B", 10))
    make("fi", "#FFFFFF", lambda f: f.nordic("#002F6C"))
    make("dk", "#C8102E", lambda f: f.nordic("#FFFFFF"))
    make("is", "#02529C", lambda f: f.nordic("#FFFFFF", "#DC1E35", 10))
    make("jp", "#FFFFFF", lambda f: f.disc("#BC002D", W / 2, H / 2, 12))
    make("bd", "#006A4E", lambda f: f.disc("#F42A41", W * 0.45, H / 2, 11))

    def kr(f):
        f.fill("#CD2E3A", lambda x, y: (x - 30) ** 2 + (y - 20) ** 2 <= 100 and y < 20 + 3 * math.sin((x - 30) / 3))
        f.fill("#0047A0", lambda x, y: (x - 30) ** 2 + (y - 20) ** 2 <= 100 and y >= 20 + 3 * math.sin((x - 30) / 3))
        for (x0, y0) in ((9, 7), (45, 7), (9, 28), (45, 28)):
            for k in range(3):
                f.rect("#000000", x0, y0 + k * 2.2, x0 + 7, y0 + k * 2.2 + 1.4)

    make("kr", "#FFFFFF", kr)

    def ch(f):
        f.rect("#FFFFFF", 25, 8, 35, 32)
        f.rect("#FFFFFF", 18, 15, 42, 25)

    make("ch", "#DA291C", ch)
    make("gb", "#012169", union_jack)

    def us(f):
        for i in range(13):
            f.rect("#B22234" if i % 2 == 0 else "#FFFFFF", 0, H * i / 13, W, H * (i + 1) / 13)
        f.rect("#3C3B6E", 0, 0, W * 0.4, H * 7 / 13)
        for r in range(4):
            for c in range(5):
                f.disc("#FFFFFF", 2.5 + c * 4.7, 2.6 + r * 5.2, 0.9)

    make("us", "#FFFFFF", us)

    def au(f):
        union_jack(f, W / 2, H / 2)
        f.star("#FFFFFF", 15, 30, 4.5)
        for (x, y) in ((45, 9), (39, 19), (51, 17), (45, 32)):
            f.star("#FFFFFF", x, y, 3)

    make("au", "#012169", au)

    def nz(f):
        union_jack(f, W / 2, H / 2)
        for (x, y) in ((45, 9), (39, 19), (51, 17), (45, 32)):
            f.star("#C8102E", x, y, 3)

    make("nz", "#012169", nz)

    def br(f):
        f.polygon("#FEDF00", [(6, 20), (30, 4), (54, 20), (30, 36)])
        f.disc("#002776", 30, 20, 9)

    make("br", "#009C3B", br)

    def cn(f):
        f.star("#FFDE00", 10, 10, 6)
        for (x, y) in ((20, 4), (24, 8), (24, 13), (20, 17)):
            f.star("#FFDE00", x, y, 2)

    make("cn", "#DE2910", cn)

    def tw(f):
        f.rect("#000095", 0, 0, W / 2, H / 2)
        f.disc("#FFFFFF", W / 4, H / 4, 5)

    make("tw", "#FE0000", tw)
    make("vn", "#DA251D", lambda f: f.star("#FFFF00", W / 2, H / 2 + 1, 12))

    def tr(f):
        f.crescent("#FFFFFF", 22, 20, 10, 3)
        f.star("#FFFFFF", 36, 20, 5, 0)

    make("tr", "#E30A17", tr)
    make("sa", "#006C35", lambda f: f.rect("#FFFFFF", 14, 26, 46, 28))

    def in_(f):
        f.hstripes("#FF9933", "#FFFFFF", "#138808")
        f.disc("#000080", W / 2, H / 2, 5.5)
        f.disc("#FFFFFF", W / 2, H / 2, 4.3)
        f.disc("#000080", W / 2, H / 2, 1.2)

    make("in", "#FFFFFF", in_)

    def es(f):
        f.hstripes("#AA151B", "#F1BF00", "#F1BF00", "#AA151B")
        f.rect("#AA151B", 14, 15, 20, 25)

    make("es", "#FFFFFF", es)

    def pt(f):
        f.rect("#006600", 0, 0, W * 0.4, H)
        f.disc("#FFCC00", W * 0.4, H / 2, 8)
        f.disc("#FF0000", W * 0.4, H / 2, 5)

    make("pt", "#FF0000", pt)

    def gr(f):
        for i in range(9):
            f.rect("#0D5EAF" if i % 2 == 0 else "#FFFFFF", 0, H * i / 9, W, H * (i + 1) / 9)
        f.rect("#0D5EAF", 0, 0, 22, H * 5 / 9)
        f.rect("#FFFFFF", 9, 0, 13, H * 5 / 9)
        f.rect("#FFFFFF", 0, 9, 22, 13)

    make("gr", "#FFFFFF", gr)

    def ph(f):
        f.hstripes("#0038A8", "#CE1126")
        f.polygon("#FFFFFF", [(0, 0), (26, 20), (0, 40)])
        f.disc("#FCD116", 9, 20, 3.5)

    make("ph", "#FFFFFF", ph)

    def my(f):
        for i in range(14):
            f.rect("#CC0001" if i % 2 == 0 else "#FFFFFF", 0, H * i / 14, W, H * (i + 1) / 14)
        f.rect("#010066", 0, 0, W / 2, H * 8 / 14)
        f.crescent("#FFCC00", 11, 11, 7, 2.5)
        f.star("#FFCC00", 21, 11, 4.5)

    make("my", "#FFFFFF", my)

    def sg(f):
        f.rect("#EF3340", 0, 0, W, H / 2)
        f.crescent("#FFFFFF", 11, 10, 6.5, 2.5)
        for (x, y) in ((17, 6), (20, 9), (19, 13), (15, 13), (14, 9)):
            f.star("#FFFFFF", x, y, 1.4)

    make("sg", "#FFFFFF", sg)

    def hk(f):
        for k in range(5):
            a = -math.pi / 2 + k * 2 * math.pi / 5
            f.disc("#FFFFFF", 30 + 7 * math.cos(a), 20 + 7 * math.sin(a), 4)

    make("hk", "#DE2910", hk)

    def cl(f):
        f.rect("#D52B1E", 0, H / 2, W, H)
        f.rect("#0039A6", 0, 0, 20, H / 2)
        f.star("#FFFFFF", 10, 10, 5)

    make("cl", "#FFFFFF", cl)

    def ar(f):
        f.hstripes("#74ACDF", "#FFFFFF", "#74ACDF")
        f.disc("#F6B40E", W / 2, H / 2, 4)

    make("ar", "#FFFFFF", ar)

    def ae(f):
        f.hstripes("#00732F", "#FFFFFF", "#000000")
        f.rect("#FF0000", 0, 0, 15, H)

    make("ae", "#FFFFFF", ae)

    def za(f):
        f.rect("#E03C31", 0, 0, W, H / 2)
        f.rect("#001489", 0, H / 2, W, H)
        f.polygon("#FFFFFF", [(0, 0), (8, 0), (32, 14), (W, 14), (W, 26), (32, 26), (8, 40), (0, 40)])
        f.polygon("#007749", [(0, 3), (4, 3), (29, 17), (W, 17), (W, 23), (29, 23), (4, 37), (0, 37)])
        f.polygon("#FFB81C", [(0, 6), (20, 20), (0, 34)])
        f.polygon("#000000", [(0, 9), (16, 20), (0, 31)])

    make("za", "#FFFFFF", za)

    def eg(f):
        f.hstripes("#CE1126", "#FFFFFF", "#000000")
        f.disc("#C09300", W / 2, H / 2, 3.5)

    make("eg", "#FFFFFF", eg)
    return out


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "data", "sprites", "HalvexSDKFlags", "flags")
    os.makedirs(folder, exist_ok=True)
    for code, flag in sorted(flags().items()):
        with open(os.path.join(folder, code + ".png"), "wb") as out:
            out.write(flag.png())


if __name__ == "__main__":
    main()
