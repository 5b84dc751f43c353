#!/usr/bin/env python3
"""Scripted fake UPnP device for tests, on top of http_peer.py (standard library only).

Usage: fakedevice.py --spec FILE --record FILE [--bind 127.0.0.1] [--port 0]

Prints "PORT <n>" once listening; exits when its standard input closes.

The spec is an http_peer script whose answers may name a fixture file instead
of a body: {"file": "minidlna/rootDesc.xml"} reads tests/fixtures/devices/<file>.
In every body and SOAP response value, "{{PORT}}" becomes the listening port
and "{{HOST}}" the bound address, so descriptions and answers can carry
absolute URLs of the fake device itself.

SOAP control paths answer by action. The spec member
  "soap": {"/ctl/AVTransport": {"Play": [A, ...], "*": [A, ...]}, ...}
gives, per control path and per action (the part of the SOAPACTION header
after "#"; "*" for any other action), a list of answers used in order, the
last one again for every further request. Besides the http_peer keys (status,
body, file, delay_ms, no_answer, reset, ...) an answer may carry
  "response": {"Name": "value", ...}  a 200 answer whose body is the action's
                                      response element holding these elements
                                      in order (values as raw XML text); a
                                      list of [name, value] pairs keeps
                                      repeats and order,
  "fault": 701                        a 500 answer with a UPnP SOAP fault.
A renderer with the vendor group service
  "group_renderer": {"udn": "uuid:...", "name": "Friendly name"}
serves its description at /group-renderer.xml (MediaRenderer:1 with
AVTransport, ConnectionManager, RenderingControl and
"urn:schemas-zolt-com:service:X_GroupService:1", control path
/upnp/control/group1) and the four SCPDs; its answers go under "soap" as for
any device (GetGroupCapabilities, GetGroupInfo, SetGroupInfo).
An answer with "body_contains": "text" is conditional: it is chosen (the
first such in the list) when the request's bytes hold the text; the other
answers of the list are then used in order as above.
An answer with "fetch_to": "DIR" makes the device act as a printer that
received CreateURIJob: after answering, it GETs the request's SourceURI (asking
for "contentFeatures.dlna.org") and
saves the document as DIR/document.xhtml (status line and headers in
DIR/document.headers), then GETs every <img src> of the document in order as
DIR/image-<n>.bin (n from 0; "n status url" lines in DIR/images.txt), and
last writes DIR/done ("ok", or the failure).
An answer may also be generated from the request:
  "content": {"containers": {"1": 25, ...}, "cap": 4, "update_id": 3,
              "class": "object.item.audioItem.musicTrack"}
      answers Browse and Search from generated containers: container "1"
      holds 25 items with IDs "1.0".."1.24" and titles "T0".."T24"; a page
      holds at most "cap" objects (0: no cap); BrowseMetadata of a container
      or item answers that object; an unknown ObjectID or ContainerID gets
      fault 701. Search reads the ContainerID's items as its matches.
An action a path has no entry for, and no "*", gets fault 401 (Invalid
Action). Every request is recorded with its bytes, as by http_peer.

Commands, one JSON object per line on standard input; each prints one result
line on standard output:
  {"notify": {"port": P, "path": "/evt", "sid": "uuid:x", "nt": "upnp:event", "method": "NOTIFY",
              "nts": "upnp:propchange", "body": "<e:propertyset ...>",
              "host": "127.0.0.1"}}
      sends a NOTIFY (a null "sid", "nt" or "nts" leaves that header out) and
      prints "STATUS <code>" (0 when no answer came).
  {"ssdp": {"port": P, "text": "NOTIFY * HTTP/1.1\\r\\n...", "host": "127.0.0.1"}}
      sends one UDP datagram and prints "SENT".
"""
import argparse
import json
import os
import socket
import sys
import re
import threading
import time
import urllib.request
import xml.etree.ElementTree as ElementTree
from xml.sax.saxutils import escape, unescape

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import http_peer  # noqa: E402

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "devices")


def resolve(answer, host, port):
    a = dict(answer)
    if "file" in a:
        with open(os.path.join(FIXTURES, a.pop("file")), "r", encoding="utf-8") as f:
            a["body"] = f.read()
    if "body" in a:
        a["body"] = a["body"].replace("{{PORT}}", str(port)).replace("{{HOST}}", host)
    if "response" in a:
        pairs = a["response"].items() if isinstance(a["response"], dict) else a["response"]
        a["response"] = [[n, v.replace("{{PORT}}", str(port)).replace("{{HOST}}", host)] for n, v in pairs]
    return a


ENVELOPE_HEAD = ('<?xml version="1.0" encoding="utf-8"?>'
                 '<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" '
                 's:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><s:Body>')
ENVELOPE_TAIL = '</s:Body></s:Envelope>'


def soap_response(action, service, members):
    pairs = members.items() if isinstance(members, dict) else members
    inner = "".join("<%s>%s</%s>" % (n, v, n) for n, v in pairs)
    return '%s<u:%sResponse xmlns:u="%s">%s</u:%sResponse>%s' % (
        ENVELOPE_HEAD, action, service, inner, action, ENVELOPE_TAIL)


def soap_fault(code, description="Error"):
    return ('%s<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>'
            '<UPnPError xmlns="urn:schemas-upnp-org:control-1-0"><errorCode>%d</errorCode>'
            '<errorDescription>%s</errorDescription></UPnPError></detail></s:Fault>%s' % (
                ENVELOPE_HEAD, code, description, ENVELOPE_TAIL))


def printer_fetch(raw, directory):
    """GETs the SourceURI of a CreateURIJob request and the images it lists."""
    def get(url):
        request = urllib.request.Request(url, headers={"getcontentFeatures.dlna.org": "1"})
        with urllib.request.urlopen(request, timeout=10) as answer:
            head = "HTTP %d %s\r\n" % (answer.status, answer.reason)
            head += "".join("%s: %s\r\n" % (k, v) for k, v in answer.getheaders())
            return answer.status, head, answer.read()

    def write(name, data):
        path = os.path.join(directory, name)
        with open(path + ".part", "wb") as f:
            f.write(data)
        os.rename(path + ".part", path)

    outcome = "ok"
    try:
        time.sleep(0.05)  # the answer goes first
        body = raw.split(b"\r\n\r\n", 1)[-1].decode("utf-8", "replace")
        found = re.search(r"<SourceURI>(.*?)</SourceURI>", body, re.S)
        if found is None:
            raise ValueError("no SourceURI")
        status, head, document = get(unescape(found.group(1), {"&quot;": '"', "&apos;": "'"}))
        write("document.headers", head.encode())
        write("document.xhtml", document)
        sources = [e.get("src") for e in ElementTree.fromstring(document).iter()
                   if e.tag.rsplit("}", 1)[-1] == "img"]
        lines = []
        for n, src in enumerate(sources):
            status, _, data = get(src)
            write("image-%d.bin" % n, data)
            lines.append("%d %d %s\n" % (n, status, src))
        write("images.txt", "".join(lines).encode())
    except Exception as failure:  # noqa: BLE001 -- reported to the test
        outcome = "failed: %s" % failure
    write("done", outcome.encode())


def _xml_escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def _xml_unescape(text):
    return (text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", '"').replace("&apos;", "'")
            .replace("&amp;", "&"))


def _argument(raw, name):
    text = raw.decode("utf-8", "replace")
    start = text.find("<%s>" % name)
    if start < 0:
        return ""
    start += len(name) + 2
    end = text.find("</%s>" % name, start)
    return _xml_unescape(text[start:end]) if end >= 0 else ""


def content_answer(action, service, content, raw):
    """A Browse or Search answer generated from the content description."""
    containers = content.get("containers", {})
    cap = int(content.get("cap", 0))
    cls = content.get("class", "object.item.audioItem.musicTrack")
    update_id = str(content.get("update_id", 3))
    object_id = _argument(raw, "ObjectID" if action == "Browse" else "ContainerID")

    def item(cid, n):
        return ('<item id="%s.%d" parentID="%s" restricted="1"><dc:title>T%d</dc:title>'
                '<upnp:class>%s</upnp:class><res protocolInfo="http-get:*:audio/x-wav:*" size="%d">'
                'http://127.0.0.1/%s/%d.wav</res></item>' % (cid, n, cid, n, cls, 1000 + n, cid, n))

    def container(cid):
        return ('<container id="%s" parentID="0" childCount="%d" restricted="1"><dc:title>C%s</dc:title>'
                '<upnp:class>object.container</upnp:class></container>' % (cid, containers[cid], cid))

    def didl(objects):
        return _xml_escape('<DIDL-Lite xmlns="urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/" '
                           'xmlns:dc="http://purl.org/dc/elements/1.1/" '
                           'xmlns:upnp="urn:schemas-upnp-org:metadata-1-0/upnp/">' + objects + '</DIDL-Lite>')

    def answer(objects, returned, total):
        return {"body": soap_response(action, service, [["Result", didl(objects)], ["NumberReturned", str(returned)],
                                                       ["TotalMatches", str(total)], ["UpdateID", update_id]])}

    def fault(code):
        return {"status": 500, "reason": "Internal Server Error", "body": soap_fault(code)}

    if action == "Browse" and _argument(raw, "BrowseFlag") == "BrowseMetadata":
        if object_id in containers:
            return answer(container(object_id), 1, 1)
        cid, _, n = object_id.rpartition(".")
        if cid in containers and n.isdigit() and int(n) < containers[cid]:
            return answer(item(cid, int(n)), 1, 1)
        return fault(701)
    if object_id not in containers:
        return fault(701)
    total = containers[object_id]
    try:
        start = int(_argument(raw, "StartingIndex") or 0)
        count = int(_argument(raw, "RequestedCount") or 0)
    except ValueError:
        return fault(402)
    end = total if count == 0 else min(total, start + count)
    if cap:
        end = min(end, start + cap)
    numbers = range(start, max(start, end))
    return answer("".join(item(object_id, n) for n in numbers), len(numbers), total)


def soap_selector(paths):
    """select() for http_peer: answers a control path by its SOAPACTION."""
    lock = threading.Lock()
    used = {}

    def select(target, fields):
        actions = paths.get(target)
        if actions is None:
            return None
        value = fields.get("soapaction", "").strip().strip('"')
        service, _, action = value.partition("#")
        answers = actions.get(action, actions.get("*"))
        if not answers:
            return {"status": 500, "reason": "Internal Server Error", "body": soap_fault(401, "Invalid Action")}
        key = (target, action if action in actions else "*")
        if "content" in answers[0]:
            content = answers[0]["content"]
            return {"by_body": lambda raw: content_answer(action, service, content, raw)}

        def finish(answer, raw=None):
            a = dict(answer)
            a.pop("body_contains", None)
            fetch_to = a.pop("fetch_to", None)
            if fetch_to is not None and raw is not None:
                threading.Thread(target=printer_fetch, args=(raw, fetch_to), daemon=True).start()
            if "response" in a:
                a["body"] = soap_response(action, service, a.pop("response"))
            if "fault" in a:
                a.setdefault("status", 500)
                a.setdefault("reason", "Internal Server Error")
                a["body"] = soap_fault(a.pop("fault"))
            return a

        def in_order(plain, raw=None):
            with lock:
                n = used.get(key, 0)
                used[key] = n + 1
            return finish(plain[min(n, len(plain) - 1)], raw)

        conditional = [a for a in answers if "body_contains" in a]
        fetching = any("fetch_to" in a for a in answers)
        if not conditional and not fetching:
            return in_order(answers)
        plain = [a for a in answers if "body_contains" not in a] or [conditional[-1]]

        def by_body(raw):
            for a in conditional:
                if a["body_contains"].encode() in raw:
                    return finish(a, raw)
            return in_order(plain, raw)

        return {"by_body": by_body}

    return select


GROUP_RENDERER_SERVICES = (
    ("urn:schemas-upnp-org:service:AVTransport:1", "urn:upnp-org:serviceId:AVTransport",
     "/upnp/rendertransportSCPD.xml", "/upnp/control/rendertransport1", "/upnp/event/rendertransport1",
     "gmediarender/transport.xml"),
    ("urn:schemas-upnp-org:service:ConnectionManager:1", "urn:upnp-org:serviceId:ConnectionManager",
     "/upnp/renderconnmgrSCPD.xml", "/upnp/control/renderconnmgr1", "/upnp/event/renderconnmgr1",
     "gmediarender/connmgr.xml"),
    ("urn:schemas-upnp-org:service:RenderingControl:1", "urn:upnp-org:serviceId:RenderingControl",
     "/upnp/rendercontrolSCPD.xml", "/upnp/control/rendercontrol1", "/upnp/event/rendercontrol1",
     "gmediarender/control.xml"),
    ("urn:schemas-zolt-com:service:X_GroupService:1", "urn:zolt-com:serviceId:X_GroupService",
     "/upnp/groupSCPD.xml", "/upnp/control/group1", "/upnp/event/group1", "handmade/groupservice.xml"),
)


def group_renderer_routes(member):
    """Routes of a renderer with the group service: its description and SCPDs."""
    services = "".join(
        "<service><serviceType>%s</serviceType><serviceId>%s</serviceId><SCPDURL>%s</SCPDURL>"
        "<controlURL>%s</controlURL><eventSubURL>%s</eventSubURL></service>" % s[:5]
        for s in GROUP_RENDERER_SERVICES)
    description = (
        '<?xml version="1.0"?><root xmlns="urn:schemas-upnp-org:device-1-0">'
        "<specVersion><major>1</major><minor>0</minor></specVersion><device>"
        "<deviceType>urn:schemas-upnp-org:device:MediaRenderer:1</deviceType>"
        "<friendlyName>%s</friendlyName><manufacturer>Ondex tests</manufacturer>"
        "<modelName>group renderer</modelName><modelNumber>1</modelNumber><UDN>%s</UDN>"
        "<serviceList>%s</serviceList></device></root>" % (
            escape(member.get("name", "Group renderer")), escape(member["udn"]), services))
    routes = {"/group-renderer.xml": {"body": description}}
    for s in GROUP_RENDERER_SERVICES:
        routes[s[2]] = {"file": s[5]}
    return routes


def resolve_script(spec, host, port):
    script = {}
    if "group_renderer" in spec:
        routes = group_renderer_routes(spec["group_renderer"])
        routes.update(spec.get("routes", {}))
        spec = dict(spec, routes=routes)
    if "soap" in spec:
        script["select"] = soap_selector(
            {path: {action: [resolve(a, host, port) for a in answers] for action, answers in actions.items()}
             for path, actions in spec["soap"].items()})
    if "answers" in spec:
        script["answers"] = [resolve(a, host, port) for a in spec["answers"]]
    if "routes" in spec:
        script["routes"] = {k: resolve(v, host, port) for k, v in spec["routes"].items()}
    if "default" in spec:
        script["default"] = resolve(spec["default"], host, port)
    return script


def notify(cmd):
    body = cmd.get("body", "").encode()
    host = cmd.get("host", "127.0.0.1")
    head = "%s %s HTTP/1.1\r\nHOST: %s:%d\r\nCONTENT-TYPE: text/xml; charset=\"utf-8\"\r\n" % (
        cmd.get("method", "NOTIFY"), cmd.get("path", "/"), host, cmd["port"])
    for name, key, default in (("NT", "nt", "upnp:event"), ("NTS", "nts", "upnp:propchange"),
                               ("SID", "sid", None)):
        value = cmd.get(key, default)
        if value is not None:
            head += "%s: %s\r\n" % (name, value)
    if "seq" in cmd:
        head += "SEQ: %d\r\n" % cmd["seq"]
    head += "Content-Length: %d\r\n\r\n" % len(body)
    try:
        with socket.create_connection((host, cmd["port"]), timeout=5) as s:
            s.sendall(head.encode() + body)
            data = b""
            while b"\r\n" not in data:
                part = s.recv(4096)
                if not part:
                    break
                data += part
            line = data.split(b"\r\n", 1)[0].decode("latin-1").split(" ")
            return "STATUS %s" % (line[1] if len(line) > 1 else "0")
    except OSError:
        return "STATUS 0"


def ssdp(cmd):
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        host = cmd.get("host", "127.0.0.1")
        if 224 <= int(host.split(".")[0]) <= 239:
            # Group messages leave through loopback only.
            s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton("127.0.0.1"))
            s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_LOOP, 1)
        s.sendto(cmd["text"].encode(), (host, cmd["port"]))
    return "SENT"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--spec", required=True)
    p.add_argument("--record", required=True)
    p.add_argument("--bind", default="127.0.0.1")
    p.add_argument("--port", type=int, default=0)
    args = p.parse_args()
    with open(args.spec, "r", encoding="utf-8") as f:
        spec = json.load(f)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((args.bind, args.port))
    listener.listen(256)
    port = listener.getsockname()[1]
    script = resolve_script(spec, args.bind, port)

    def accept():
        while True:
            sock, _ = listener.accept()
            threading.Thread(target=http_peer.serve, args=(sock, script, args.record), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    sys.stdout.write("PORT %d\n" % port)
    sys.stdout.flush()
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        cmd = json.loads(line)
        if "notify" in cmd:
            out = notify(cmd["notify"])
        elif "ssdp" in cmd:
            out = ssdp(cmd["ssdp"])
        else:
            out = "UNKNOWN"
        sys.stdout.write(out + "\n")
        sys.stdout.flush()
    os._exit(0)


if __name__ == "__main__":
    main()
