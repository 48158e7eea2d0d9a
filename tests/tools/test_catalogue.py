"""The committed catalogue asset, the id map, and the generator's id and naming rules."""

import json
import os
import re
import sys
import tempfile
import unittest
from collections import Counter

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools", "catalogue"))

import geonames_source  # noqa: E402
import make_catalogue as mc  # noqa: E402
import rotgrid  # noqa: E402

CATALOGUE = os.path.join(ROOT, "assets", "cities.json")
ID_MAP = os.path.join(ROOT, "tools", "catalogue", "ids.tsv")
MARKERS = set(mc.COUNTRY_MARKERS.values())


def load_records():
    with open(CATALOGUE, encoding="utf-8") as f:
        return json.load(f)["cities"]


class CommittedCatalogue(unittest.TestCase):
    def setUp(self):
        self.records = load_records()

    def test_document_format(self):
        with open(CATALOGUE, encoding="utf-8") as f:
            document = json.load(f)
        self.assertIsInstance(document, dict)
        self.assertIsInstance(document["cities"], list)
        for r in self.records:
            with self.subTest(record=r):
                self.assertEqual(list(r), ["id", "name", "row", "col"])
                self.assertIs(type(r["id"]), int)
                self.assertIsInstance(r["name"], str)
                # Cells are texts of plain decimal digits: the app copies them into addresses.
                self.assertRegex(r["row"], r"^[1-9][0-9]*$")
                self.assertRegex(r["col"], r"^[1-9][0-9]*$")

    def test_size_and_countries(self):
        self.assertGreaterEqual(len(self.records), 300)
        per_marker = Counter(r["name"].rsplit(" (", 1)[1].rstrip(")") for r in self.records)
        for marker in ("РФ", "РБ", "РП"):
            self.assertGreaterEqual(per_marker[marker], 40, marker)

    def test_unique_ids_and_names(self):
        ids = [r["id"] for r in self.records]
        names = [r["name"] for r in self.records]
        self.assertEqual(len(set(ids)), len(ids))
        self.assertEqual(len(set(names)), len(names))
        self.assertTrue(all(i > 0 for i in ids))

    def test_every_cell_in_the_valid_area(self):
        for r in self.records:
            with self.subTest(name=r["name"]):
                self.assertTrue(rotgrid.in_valid_area(int(r["row"]), int(r["col"])))

    def test_names_are_russian_with_a_country_marker(self):
        pattern = re.compile(r"^[А-ЯЁ][А-Яа-яЁё -]*[а-яё] \(([А-Я]{2})\)$")
        for r in self.records:
            with self.subTest(name=r["name"]):
                match = pattern.match(r["name"])
                self.assertIsNotNone(match)
                self.assertIn(match.group(1), MARKERS)

    def test_initial_city_is_id_one(self):
        first = [r for r in self.records if r["id"] == 1]
        self.assertEqual(first, [{"id": 1, "name": "Калининград (РФ)", "row": "339", "col": "241"}])
        self.assertEqual(self.records[0]["id"], 1)

    def test_known_cities(self):
        by_name = {r["name"]: r for r in self.records}
        for name, row, col in [("Минск (РБ)", 352, 355), ("Варшава (РП)", 405, 250),
                               ("Санкт-Петербург (РФ)", 180, 375), ("Вильнюс (ЛТ)", 333, 316)]:
            with self.subTest(name=name):
                self.assertIn(name, by_name)
                self.assertLessEqual(abs(int(by_name[name]["row"]) - row), 1)
                self.assertLessEqual(abs(int(by_name[name]["col"]) - col), 1)

    def test_every_id_is_in_the_map(self):
        mapped = {city_id for city_id, _, _ in mc.read_id_map(ID_MAP)}
        self.assertTrue({r["id"] for r in self.records} <= mapped)

    def test_id_map_is_well_formed(self):
        entries = mc.read_id_map(ID_MAP)
        ids = [e[0] for e in entries]
        self.assertEqual(ids, sorted(ids))  # appended in order
        self.assertEqual(len(set(ids)), len(ids))
        self.assertEqual(len({e[1] for e in entries}), len(entries))
        self.assertEqual(entries[:2], mc.SEED_IDS)


def city(geonameid, name, country="PL", lat=52.0, lon=19.0):
    return geonames_source.City(geonameid, name, "", "", country, "", "", 20000, lat, lon)


class Generator(unittest.TestCase):
    RUSSIAN = {"1": "Первый", "2": "Второй", "3": "Третий", "554234": "Калининград",
               "625144": "Минск"}

    def russian(self, geonameid):
        return self.RUSSIAN.get(geonameid)

    def test_selection(self):
        cities = [
            city("1", "One"),
            city("2", "Two", country="DE"),                  # not one of our countries
            city("3", "Three", lat=70.0, lon=19.0),          # north of the grid
            city("753142", "Żoliborz"),                      # a district
            city("554234", "Kaliningrad", "RU", 54.70649, 20.51095),
            city("627907", "Homyel", "BY", 52.43, 30.98),    # name mended by hand
        ]
        selected = mc.select_cities(cities, self.russian)
        self.assertEqual([(c["geonameid"], c["name"]) for c in selected],
                         [("1", "Первый (РП)"), ("554234", "Калининград (РФ)"),
                          ("627907", "Гомель (РБ)")])
        self.assertEqual((selected[1]["row"], selected[1]["col"]), ("339", "241"))  # pinned
        self.assertEqual((selected[0]["row"], selected[0]["col"]),
                         tuple(str(v) for v in rotgrid.cell(52.0, 19.0)))

    def test_missing_russian_name_stops_the_build(self):
        with self.assertRaises(mc.CatalogueError):
            mc.select_cities([city("999", "Nowhere")], self.russian)

    def test_ids_are_kept_and_new_ones_appended(self):
        entries = [(1, "554234", "Калининград (РФ)"), (2, "625144", "Минск (РБ)"),
                   (3, "777", "Gone (РП)")]
        selected = [{"geonameid": g, "name": n, "country": c, "row": "300", "col": "300"}
                    for g, n, c in [("10", "Б (РП)", "PL"), ("625144", "Минск (РБ)", "BY"),
                                    ("11", "А (РП)", "PL"), ("554234", "Калининград (РФ)", "RU")]]
        added = mc.assign_ids(selected, entries)
        ids = {c["geonameid"]: c["id"] for c in selected}
        self.assertEqual(ids, {"554234": 1, "625144": 2, "11": 4, "10": 5})  # 3 never reused
        self.assertEqual(added, [(4, "11", "А (РП)"), (5, "10", "Б (РП)")])

    def test_duplicate_map_entries_are_refused(self):
        with self.assertRaises(mc.CatalogueError):
            mc.assign_ids([], [(1, "554234", ""), (2, "554234", "")])

    def test_check_catalogue(self):
        good = [{"id": 1, "name": "Калининград (РФ)", "row": "339", "col": "241"},
                {"id": 2, "name": "Минск (РБ)", "row": "352", "col": "355"}]
        mc.check_catalogue(good)
        bad_cases = {
            "duplicate id": good + [{"id": 2, "name": "Б (РП)", "row": "300", "col": "300"}],
            "duplicate name": good + [{"id": 3, "name": "Минск (РБ)", "row": "300", "col": "300"}],
            "outside": good + [{"id": 3, "name": "Б (РП)", "row": "16", "col": "300"}],
            "no id 1": good[1:],
            "id 1 elsewhere": [dict(good[0], row="337")] + good[1:],
        }
        for name, records in bad_cases.items():
            with self.subTest(name):
                with self.assertRaises(mc.CatalogueError):
                    mc.check_catalogue(records)

    def test_document_text(self):
        text = mc.catalogue_text([
            {"id": 2, "name": "Минск (РБ)", "row": "352", "col": "355", "geonameid": "625144"},
            {"id": 1, "name": "Калининград (РФ)", "row": "339", "col": "241", "geonameid": "554234"},
        ])
        self.assertEqual(text, '{"cities":[\n'
                               '{"id":1,"name":"Калининград (РФ)","row":"339","col":"241"},\n'
                               '{"id":2,"name":"Минск (РБ)","row":"352","col":"355"}\n'
                               ']}\n')


@unittest.skipUnless(os.path.exists(geonames_source.DEFAULT_LIBRARY)
                     and os.path.exists(geonames_source.DEFAULT_MO_TEMPLATE.format(lang="ru")),
                     "libgeonames0 and libgeonames-common are not installed")
class Regeneration(unittest.TestCase):
    def test_regenerating_gives_the_committed_files(self):
        with tempfile.TemporaryDirectory() as tmp:
            ids = os.path.join(tmp, "ids.tsv")
            out = os.path.join(tmp, "cities.json")
            with open(ID_MAP, encoding="utf-8") as f:
                committed_map = f.read()
            with open(ids, "w", encoding="utf-8") as f:
                f.write(committed_map)
            with open(os.devnull, "w") as null:
                stdout, sys.stdout = sys.stdout, null
                try:
                    status = mc.main(["build", "--ids", ids, "--out", out])
                finally:
                    sys.stdout = stdout
            self.assertEqual(status, 0)
            with open(out, encoding="utf-8") as f, open(CATALOGUE, encoding="utf-8") as g:
                self.assertEqual(f.read(), g.read())
            with open(ids, encoding="utf-8") as f:
                self.assertEqual(f.read(), committed_map)


if __name__ == "__main__":
    unittest.main()
