"""The gazetteer generator on the fixture sources, and the committed asset's shape."""

import os
import struct
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools", "gazetteer"))

import make_gazetteer as mg  # noqa: E402

FIXTURE = os.path.join(ROOT, "tests", "data", "gazetteer")
ASSET = os.path.join(ROOT, "assets", "gazetteer.bin")


def read(data):
    """(header fields, places as dicts) of a gazetteer file."""
    magic, version, zero, count = struct.unpack_from("<4sHHI", data, 0)
    size = struct.unpack_from(">I", data, 12)[0]
    payload = zlib.decompress(data[16:])
    assert len(payload) == size
    blob_size = struct.unpack_from("<I", payload, 0)[0]
    blob = payload[4:4 + blob_size]
    at = 4 + blob_size
    tables = []
    for _ in range(3):
        n = struct.unpack_from("<H", payload, at)[0]
        at += 2
        table = []
        for _ in range(n):
            off, length = struct.unpack_from("<IH", payload, at)
            at += 6
            table.append(blob[off:off + length].decode())
        tables.append(table)
    n = struct.unpack_from("<I", payload, at)[0]
    at += 4
    places = []
    for i in range(n):
        (gid, lat, lon, pop, country, region, zone, name_len, name_off, latin_off, latin_len,
         ascii_len, ascii_off) = struct.unpack_from("<IiiIHHHHIIHHI", payload, at + 40 * i)
        places.append({"id": gid, "name": blob[name_off:name_off + name_len].decode(),
                       "latin": blob[latin_off:latin_off + latin_len].decode(), "lat": lat / 1e5,
                       "lon": lon / 1e5, "population": pop, "country": tables[0][country],
                       "region": tables[1][region] if region != 0xFFFF else "", "zone": tables[2][zone]})
    assert at + 40 * n == len(payload)
    return (magic, version, zero, count), places


class FixtureTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.data, cls.stats = mg.build(FIXTURE, os.path.join(FIXTURE, "ru.po"))
        cls.header, cls.places = read(cls.data)
        cls.by_id = {p["id"]: p for p in cls.places}

    def test_same_bytes_as_the_committed_fixture(self):
        # The C++ tests read the committed file: it must be what the generator makes now.
        with open(os.path.join(FIXTURE, "fixture.bin"), "rb") as f:
            self.assertEqual(f.read(), self.data)

    def test_header(self):
        self.assertEqual(self.header, (b"MGAZ", 1, 0, len(self.places)))

    def test_population_threshold_and_order(self):
        self.assertNotIn(9999001, self.by_id)  # 999 inhabitants
        self.assertIn(9999002, self.by_id)  # exactly 1 000
        populations = [p["population"] for p in self.places]
        self.assertEqual(populations, sorted(populations, reverse=True))

    def test_names(self):
        self.assertEqual(self.by_id[554234]["name"], "Калининград")  # from the catalogue
        self.assertEqual(self.by_id[2609894]["name"], "Янтарный")  # from the alternate names
        self.assertEqual(self.by_id[706483]["name"], "Харьков")  # Russian, not the Ukrainian "Харків"
        self.assertEqual(self.by_id[3085151]["name"], "Sopot")  # no Cyrillic name at all
        self.assertEqual(self.by_id[3093133]["latin"], "Łódź")
        self.assertEqual(self.by_id[3085151]["latin"], "")  # the same as the shown name

    def test_details(self):
        self.assertEqual((self.by_id[5601538]["country"], self.by_id[5601538]["region"]), ("США", "Айдахо"))
        self.assertEqual(self.by_id[3085151]["region"], "Pomerania")  # English when no Russian
        self.assertEqual(self.by_id[524901]["region"], "")  # the region named as the place
        self.assertEqual(self.by_id[3369157]["country"], "ЮАР")
        self.assertEqual(self.by_id[3369157]["zone"], "Africa/Johannesburg")
        self.assertAlmostEqual(self.by_id[3369157]["lat"], -33.92584)

    def test_russian_alternate_choice(self):
        self.assertEqual(mg.russian_alternate(["Кёнигсберг", "Калининград"], "Kaliningrad"), "Калининград")
        self.assertIsNone(mg.russian_alternate(["Київ"], "Kyiv"))
        self.assertIsNone(mg.russian_alternate(["Токио"], "Springfield"))  # nothing like the name


class AssetTest(unittest.TestCase):
    def test_shipped_asset(self):
        with open(ASSET, "rb") as f:
            data = f.read()
        self.assertLessEqual(len(data), 5 * 1024 * 1024)
        header, places = read(data)
        self.assertEqual(header[:3], (b"MGAZ", 1, 0))
        self.assertGreater(len(places), 100000)
        self.assertTrue(all(p["population"] >= 1000 for p in places))
        yantarny = [p for p in places if p["id"] == 2609894]
        self.assertEqual(yantarny[0]["name"], "Янтарный")
        self.assertEqual(yantarny[0]["region"], "Калининградская область")


if __name__ == "__main__":
    unittest.main()
