"""Reads the GeoNames city list that Debian's libgeonames ships.

libgeonames0 carries the cities (GeoNames "cities15000": places of 15 000 inhabitants and
more) inside its shared library, as a GResource bundle in the ELF section
".gresource.geonames"; libgeonames-common carries the translated names as gettext catalogues
keyed by GeoNames id (/usr/share/locale/<lang>/LC_MESSAGES/geonames.mo).

Everything here is plain Python: an ELF section reader, a reader for the GVDB file that a
GResource bundle is, and a decoder for the one GVariant type the city list uses.
"""

import gettext
import struct
import zlib
from collections import namedtuple

DEFAULT_LIBRARY = "/usr/lib/x86_64-linux-gnu/libgeonames.so.0"
DEFAULT_MO_TEMPLATE = "/usr/share/locale/{lang}/LC_MESSAGES/geonames.mo"
SECTION_NAME = ".gresource.geonames"
RESOURCE_PATH = "/com/lomiri/geonames/cities.compiled"

# One entry of the list: the GVariant tuple (sssssssidd).
City = namedtuple("City", "geonameid name admin1_code admin1_name country_code country timezone "
                          "population lat lon")


class FormatError(ValueError):
    """The data is not laid out the way this reader expects."""


# ---------------------------------------------------------------------------------------------
# ELF

def read_elf_section(blob, name):
    """The bytes of the named section of a 64-bit little-endian ELF image."""
    if blob[:4] != b"\x7fELF":
        raise FormatError("not an ELF file")
    if blob[4] != 2 or blob[5] != 1:
        raise FormatError("only 64-bit little-endian ELF is supported")
    (shoff,) = struct.unpack_from("<Q", blob, 0x28)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", blob, 0x3A)

    def header(index):
        # sh_name, sh_type, sh_flags, sh_addr, sh_offset, sh_size
        return struct.unpack_from("<IIQQQQ", blob, shoff + index * shentsize)

    _, _, _, _, str_off, str_size = header(shstrndx)
    names = blob[str_off:str_off + str_size]
    for index in range(shnum):
        name_off, _, _, _, offset, size = header(index)
        end = names.index(b"\0", name_off)
        if names[name_off:end].decode("ascii", "replace") == name:
            return blob[offset:offset + size]
    raise FormatError("no section " + name)


# ---------------------------------------------------------------------------------------------
# GVDB (the GResource bundle)

_GVDB_SIGNATURE = b"GVariant"
_HASH_ITEM = struct.Struct("<IIIHccII")  # hash, parent, key_start, key_size, type, unused, value


def _gvdb_items(data):
    """The root hash table's items as (full key, type, value bytes)."""
    if data[:8] != _GVDB_SIGNATURE:
        raise FormatError("not a little-endian GVDB file")
    root_start, root_end = struct.unpack_from("<II", data, 16)
    n_bloom, n_buckets = struct.unpack_from("<II", data, root_start)
    n_bloom &= (1 << 27) - 1  # the top five bits hold the bloom filter's shift
    items_start = root_start + 8 + 4 * n_bloom + 4 * n_buckets
    if items_start > root_end or (root_end - items_start) % _HASH_ITEM.size:
        raise FormatError("bad GVDB hash table")
    raw = []
    for offset in range(items_start, root_end, _HASH_ITEM.size):
        _, parent, key_start, key_size, kind, _, v_start, v_end = _HASH_ITEM.unpack_from(data, offset)
        raw.append((parent, data[key_start:key_start + key_size], kind, data[v_start:v_end]))

    def full_key(index, depth=0):
        parent, key, _, _ = raw[index]
        if parent == 0xFFFFFFFF:
            return key
        if depth > len(raw) or parent >= len(raw):
            raise FormatError("bad GVDB parent link")
        return full_key(parent, depth + 1) + key

    return [(full_key(i).decode("utf-8"), kind, value) for i, (_, _, kind, value) in enumerate(raw)]


def read_resource(bundle, path):
    """The (uncompressed) contents of one file of a GResource bundle."""
    for key, kind, value in _gvdb_items(bundle):
        if key != path:
            continue
        if kind != b"v":
            raise FormatError(path + " is not a value")
        # A serialised variant: the contents, a NUL, the type text.
        separator = value.rindex(b"\0")
        if value[separator + 1:] != b"(uuay)":
            raise FormatError("unexpected resource entry type")
        size, flags = struct.unpack_from("<II", value, 0)
        payload = value[8:separator]
        if flags & 1:  # compressed with zlib
            payload = zlib.decompress(payload)
        return payload[:size]
    raise FormatError("no resource " + path)


# ---------------------------------------------------------------------------------------------
# GVariant: a(sssssssidd)

def _offset_size(container_size):
    if container_size <= 0xFF:
        return 1
    if container_size <= 0xFFFF:
        return 2
    return 4


def _read_offset(data, position, size):
    return int.from_bytes(data[position:position + size], "little")


def _align(value, alignment):
    return (value + alignment - 1) // alignment * alignment


def _decode_city(data):
    """One serialised (sssssssidd) tuple."""
    size = len(data)
    width = _offset_size(size)
    texts = []
    start = 0
    for index in range(7):
        # Framing offsets sit at the end in reverse order: the first string's end is last.
        end = _read_offset(data, size - width * (index + 1), width)
        if not start <= end <= size or end == start or data[end - 1] != 0:
            raise FormatError("bad string in a city record")
        texts.append(data[start:end - 1].decode("utf-8"))
        start = end
    fixed = _align(start, 4)
    (population,) = struct.unpack_from("<i", data, fixed)
    fixed = _align(fixed + 4, 8)
    lat, lon = struct.unpack_from("<dd", data, fixed)
    if fixed + 16 + 7 * width != size:
        raise FormatError("bad city record size")
    return City(*texts, population, lat, lon)


def decode_cities(data):
    """All records of a serialised a(sssssssidd) array."""
    size = len(data)
    if size == 0:
        return []
    width = _offset_size(size)
    table = _read_offset(data, size - width, width)
    if table > size or (size - table) % width:
        raise FormatError("bad array framing")
    count = (size - table) // width
    cities = []
    start = 0
    for index in range(count):
        end = _read_offset(data, table + index * width, width)
        if not start <= end <= table:
            raise FormatError("bad array element bounds")
        cities.append(_decode_city(data[start:end]))
        start = _align(end, 8)
    return cities


# ---------------------------------------------------------------------------------------------

def load_cities(library_path=DEFAULT_LIBRARY, resource_path=RESOURCE_PATH):
    """Every city of the library's list, in the list's order."""
    with open(library_path, "rb") as f:
        blob = f.read()
    bundle = read_elf_section(blob, SECTION_NAME)
    return decode_cities(read_resource(bundle, resource_path))


def load_names(lang="ru", mo_path=None):
    """A look-up GeoNames id (text) -> translated name, or None when the catalogue has none."""
    path = mo_path or DEFAULT_MO_TEMPLATE.format(lang=lang)
    with open(path, "rb") as f:
        catalogue = gettext.GNUTranslations(f)

    def name_for(geonameid):
        translated = catalogue.gettext(geonameid)
        return None if translated == geonameid else translated

    return name_for
