#!/usr/bin/env python3
"""Posts the Browse pages a block-by-block read sends, with http.client.

Usage: browse_pages.py HOST PORT CONTROL_PATH OBJECT_ID TOTAL BLOCK [CAP]

Each block of BLOCK objects is asked for from its first index; when CAP is
given, a block is asked for in pages of at most CAP, as the continuation
does (the request for the rest of a short answer). Each answer is parsed as
the library does it: the SOAP envelope, then the DIDL-Lite of its Result,
reading every object's ID, title, class and first res with its protocolInfo.
Prints "ITEMS <n> REQUESTS <n> SECONDS <s>".
"""
import http.client
import sys
import time
import xml.etree.ElementTree as ElementTree

DIDL = "{urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/}"
DC = "{http://purl.org/dc/elements/1.1/}"
UPNP = "{urn:schemas-upnp-org:metadata-1-0/upnp/}"


def read_objects(answer):
    """The objects of a Browse answer, each read as a record."""
    envelope = ElementTree.fromstring(answer)
    result = next((e for e in envelope.iter() if e.tag.endswith("Result")), None)
    if result is None or not result.text:
        return []
    records = []
    for item in ElementTree.fromstring(result.text):
        res = item.find(DIDL + "res")
        records.append((item.get("id"), item.findtext(DC + "title"), item.findtext(UPNP + "class"),
                        res.text if res is not None else None,
                        res.get("protocolInfo") if res is not None else None))
    return records

ENVELOPE = ('<?xml version="1.0" encoding="utf-8"?>\r\n'
            '<s:Envelope s:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/" '
            'xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>'
            '<u:Browse xmlns:u="urn:schemas-upnp-org:service:ContentDirectory:1">'
            '<ObjectID>%s</ObjectID><BrowseFlag>BrowseDirectChildren</BrowseFlag><Filter>*</Filter>'
            '<StartingIndex>%d</StartingIndex><RequestedCount>%d</RequestedCount><SortCriteria></SortCriteria>'
            '</u:Browse></s:Body></s:Envelope>')


def main():
    host, port, path, object_id = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    total, block = int(sys.argv[5]), int(sys.argv[6])
    cap = int(sys.argv[7]) if len(sys.argv) > 7 else 0
    requests = 0
    items = 0
    begin = time.monotonic()
    for first in range(0, total, block):
        start, count = first, min(block, total - first)
        while count > 0:
            body = (ENVELOPE % (object_id, start, count)).encode()
            conn = http.client.HTTPConnection(host, port, timeout=10)
            conn.request("POST", path, body, {
                "Content-Type": 'text/xml; charset="utf-8"',
                "SOAPACTION": '"urn:schemas-upnp-org:service:ContentDirectory:1#Browse"'})
            answer = conn.getresponse().read()
            conn.close()
            requests += 1
            got = len(read_objects(answer))
            if got == 0:
                break
            items += got
            start += got
            count -= got
            if not cap:
                break
    print("ITEMS %d REQUESTS %d SECONDS %.6f" % (items, requests, time.monotonic() - begin))


if __name__ == "__main__":
    main()
