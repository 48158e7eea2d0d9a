"""The grid conversion against published cells, and the `cell` command."""

import csv
import io
import os
import sys
import unittest
from contextlib import redirect_stdout

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools", "catalogue"))

import make_catalogue  # noqa: E402
import rotgrid  # noqa: E402

REFERENCE = os.path.join(ROOT, "tests", "data", "grid-reference.csv")


class ReferenceCells(unittest.TestCase):
    def test_every_published_cell_within_one(self):
        with open(REFERENCE, encoding="utf-8") as f:
            rows = list(csv.DictReader(f))
        self.assertGreater(len(rows), 100)
        exact = 0
        for r in rows:
            row, col = rotgrid.cell(float(r["lat"]), float(r["lon"]))
            with self.subTest(place=r["name"]):
                self.assertLessEqual(abs(row - int(r["row"])), 1, (row, col))
                self.assertLessEqual(abs(col - int(r["col"])), 1, (row, col))
            exact += (row, col) == (int(r["row"]), int(r["col"]))
        # Off-by-one cells come from rounding near cell borders; most places land exactly.
        self.assertGreater(exact, len(rows) // 2)


class Rotation(unittest.TestCase):
    def test_points(self):
        cases = [
            # name, lat, lon, rotated lat, rotated lon
            ("rotated origin", 52.0, 19.279, 0.0, 0.0),
            ("rotated north pole", 38.0, -160.721, 90.0, None),
            ("on the origin meridian, north", 62.0, 19.279, 10.0, 0.0),
            ("on the origin meridian, south", 47.0, 19.279, -5.0, 0.0),
        ]
        for name, lat, lon, rlat, rlon in cases:
            with self.subTest(name):
                got_lat, got_lon = rotgrid.rotate(lat, lon)
                self.assertAlmostEqual(got_lat, rlat, places=6)
                if rlon is not None:
                    self.assertAlmostEqual(got_lon, rlon, places=6)

    def test_east_is_positive_rotated_longitude(self):
        self.assertGreater(rotgrid.rotate(52.0, 25.0)[1], 0)
        self.assertLess(rotgrid.rotate(52.0, 14.0)[1], 0)

    def test_cell_of_the_grid_origin(self):
        # Rotated (0, 0) is 14.835 / 0.036 = 412.08 rows down and 7.922 / 0.036 = 220.06 across.
        self.assertEqual(rotgrid.cell(52.0, 19.279), (412, 220))

    def test_ties_round_up(self):
        self.assertEqual(rotgrid._round_half_up(2.5), 3)
        self.assertEqual(rotgrid._round_half_up(3.5), 4)
        self.assertEqual(rotgrid._round_half_up(-0.5), 0)
        self.assertEqual(rotgrid._round_half_up(2.4999), 2)


class ValidArea(unittest.TestCase):
    def test_bounds(self):
        cases = [
            ((17, 17), True), ((598, 430), True), ((16, 200), False), ((599, 200), False),
            ((300, 16), False), ((300, 431), False), ((339, 241), True),
        ]
        for (row, col), inside in cases:
            with self.subTest(row=row, col=col):
                self.assertEqual(rotgrid.in_valid_area(row, col), inside)


class CellCommand(unittest.TestCase):
    def run_cell(self, *argv):
        out = io.StringIO()
        with redirect_stdout(out):
            status = make_catalogue.main(["cell", *argv])
        return status, out.getvalue()

    def test_prints_row_and_col(self):
        self.assertEqual(self.run_cell("53.9", "27.56667"), (0, "352 355\n"))
        self.assertEqual(self.run_cell("52.0", "19.279"), (0, "412 220\n"))

    def test_negative_longitude(self):
        status, text = self.run_cell("52.0", "-1.5")
        self.assertEqual(status, 0)
        row, col = map(int, text.split())
        self.assertLess(col, 0)  # far west of the grid: a cell number below zero


if __name__ == "__main__":
    unittest.main()
