# SPDX-License-Identifier: LGPL-2.1-or-later
"""What a read says of stored data that does not inflate: StoredDataError,
with the reason in words rather than zlib's status number."""
import zlib

import pytest

TEXT = b'{"version": 2.0, "target": "bcm2835", "algorithms": []}' * 20


def with_dictionary(text):
    compressor = zlib.compressobj(zdict=b'"algorithms"')
    return compressor.compress(text) + compressor.flush()


@pytest.mark.parametrize("stored, reason", [
    (zlib.compress(TEXT)[:-8], "it ends before its zlib stream does, so it was cut short"),
    (b"no zlib stream", "it is no zlib stream, or a damaged one (zlib: incorrect header check)"),
    (zlib.compress(TEXT)[:-4] + b"\0\0\0\0", "it is no zlib stream, or a damaged one (zlib: incorrect data check)"),
    (with_dictionary(TEXT), "its zlib stream needs a preset dictionary, which the stream of a tuning file never does"),
], ids=["cut-short", "no-zlib", "damaged", "dictionary"])
def test_data_that_does_not_inflate_is_named(emulated, stored, reason):
    outcome = emulated("result = tessaly.Module(1).read_json()", stored)
    assert outcome.error == "StoredDataError"
    assert outcome.message == f"the data that the module on /dev/i2c-1 stores does not inflate: {reason}"
