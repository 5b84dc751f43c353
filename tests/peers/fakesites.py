#!/usr/bin/env python3
"""Fake video site and photo site for the internet-push tests (standard
library only), served on the HTTP test peer (http_peer.py).

Usage: fakesites.py --spec FILE --record FILE [--bind 127.0.0.1] [--port 0]

Prints "PORT <n>" once listening; exits when its standard input closes.
Every request is recorded like http_peer.py does.

The spec is a JSON object:
  {"secret": "S",                   shared secret the photo site signs with
   "video": {"<video id>": F, "*": F},            answers of /get_video_info
   "photo": {"getSizes": [F, ...], "getSizes+token": [F, ...],
             "getFrob": [F, ...], "getToken": [F, ...],
             "checkToken": [F, ...]},             answers of /services/rest/
   "default": A}
F is the name of a recorded form below, or an http_peer answer object. The
answers of a list are given in order; the last one repeats. Every photo-site
request except getSizes without token must carry api_sig: MD5 over the
secret followed by the names and values of the other parameters, in their
order, run together. A missing or wrong signature is answered with error 96.
"""
import argparse
import hashlib
import json
import sys
import threading
import urllib.parse

import os
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import http_peer  # noqa: E402


def q(text):
    return urllib.parse.quote(text, safe="")


def stream_item(url, itag, extra=""):
    # "itag" last, as the parser expects, unless extra follows it.
    return "url=%s&quality=medium&type=video%%2Fmp4&itag=%s%s" % (q(url), itag, extra)


def video_answer(stream_map=None, fmt_list=None, title="A+Title", author="someone",
                 thumbnail="http://i.ytimg.test/vi/abc/default.jpg", status="ok"):
    parts = ["status=" + status]
    if stream_map is not None:
        parts.append("url_encoded_fmt_stream_map=" + q(",".join(stream_map)))
    if fmt_list is not None:
        parts.append("fmt_list=" + q(",".join(fmt_list)))
    if title is not None:
        parts.append("title=" + title)
    if author is not None:
        parts.append("author=" + author)
    if thumbnail is not None:
        parts.append("thumbnail_url=" + q(thumbnail))
    return "&".join(parts)


MEDIA = "http://r1.cdn.test/videoplayback?id=abc&itag=%s&sig=1"
FMT = ["35/854x480/9/0/115", "34/640x360/9/0/115", "18/640x360/9/0/115", "5/320x240/7/0/0"]

VIDEO_FORMS = {
    "fail150": "status=fail&errorcode=150&reason=This+video+is+private%3Cbr%2F%3Esorry",
    "fail100": "status=fail&errorcode=100&reason=This+video+does+not+exist.",
    "fail_other": "status=fail&errorcode=2&reason=Invalid+parameters.",
    "fail_nocode": "status=fail&reason=Unknown",
    "ok": video_answer([stream_item(MEDIA % i, i) for i in ("35", "34", "18", "5", "6")], FMT),
    "ok_18_5": video_answer([stream_item(MEDIA % "18", "18"), stream_item(MEDIA % "5", "5")],
                            ["18/640x360/9/0/115"]),
    "rtmpe": video_answer(["conn=rtmpe%3A%2F%2Fcdn.test&stream=x&itag=18"], FMT),
    "itag_not_last": video_answer([stream_item(MEDIA % "18", "18", "&fallback_host=cdn.test")], FMT),
    "unknown_formats": video_answer([stream_item(MEDIA % "22", "22"), stream_item(MEDIA % "37", "37")],
                                    ["22/1280x720/9/0/115", "37/1920x1080/9/0/115"]),
    "empty_map": video_answer(None, FMT),
    "no_fmt_list": video_answer([stream_item(MEDIA % "18", "18")], None),
    "bad_urls": video_answer([stream_item("file:///etc/passwd", "18"), stream_item("javascript:x", "5"),
                              stream_item("http://u:p@h/", "34"), stream_item(MEDIA % "35", "35")],
                             FMT, thumbnail="file:///etc/passwd"),
    "only_bad_urls": video_answer([stream_item("file:///etc/passwd", "18"), stream_item("javascript:x", "5"),
                                   stream_item("http://u:p@h/", "34")], FMT),
}


def size(label, width, height, source, media="photo"):
    attrs = 'label="%s"' % label
    if width is not None:
        attrs += ' width="%s"' % width
    if height is not None:
        attrs += ' height="%s"' % height
    attrs += ' source="%s" url="http://www.flickr.test/photos/x/1/sizes/" media="%s"' % (source, media)
    return "<size %s />" % attrs


def sizes_answer(sizes):
    return ('<?xml version="1.0" encoding="utf-8" ?>\n<rsp stat="ok">\n<sizes canblog="1" canprint="1">\n%s\n'
            '</sizes>\n</rsp>\n' % "\n".join(sizes))


def fail(code, msg):
    return '<?xml version="1.0" encoding="utf-8" ?>\n<rsp stat="fail">\n<err code="%d" msg="%s" />\n</rsp>\n' % (
        code, msg)


STATIC = "http://farm1.static.test/1234_abcd%s.jpg"
PHOTO_FORMS = {
    "sizes_ok": sizes_answer([size("Square", 75, 75, STATIC % "_s"), size("Medium", 500, 375, STATIC % ""),
                              size("Site MP4", 640, 480, "http://www.flickr.test/photos/x/1/play/site/",
                                   "video")]),
    "sizes_photo": sizes_answer([size("Square", 75, 75, STATIC % "_s"), size("Small", 240, 180, STATIC % "_m"),
                                 size("Large", 1024, 768, STATIC % "_b"), size("Other", 100, 100, STATIC % "_o")]),
    "video_player_only": sizes_answer([size("Video Player", 640, 480, "http://www.flickr.test/apps/video/",
                                            "video")]),
    "no_width": sizes_answer([size("Square", None, 75, STATIC % "_s"), size("Medium", 500, 375, STATIC % "")]),
    "no_sizes": '<?xml version="1.0" encoding="utf-8" ?>\n<rsp stat="ok">\n<sizes></sizes>\n</rsp>\n',
    "bad_sources": sizes_answer([size("Square", 75, 75, "file:///etc/passwd"), size("Medium", 500, 375,
                                                                                      "javascript:x"),
                                 size("Large", 1024, 768, "http://u:p@h/")]),
    "fail": fail(1, "Photo not found"),
    "frob": '<?xml version="1.0" encoding="utf-8" ?>\n<rsp stat="ok">\n<frob>72157-frob-1</frob>\n</rsp>\n',
    "frob_bad": '<rsp stat="ok"><frob>72157&amp;x=1</frob></rsp>',
    "frob_fail": fail(108, "Invalid frob"),
    "token_ok": ('<?xml version="1.0" encoding="utf-8" ?>\n<rsp stat="ok">\n<auth>\n<token>45-token.1_a</token>\n'
                 '<perms>read</perms>\n<user nsid="1@N00" username="u" fullname="" />\n</auth>\n</rsp>\n'),
    "token_missing": '<rsp stat="ok">\n<auth>\n<perms>read</perms>\n</auth>\n</rsp>\n',
    "token_fail": fail(108, "Invalid frob"),
    "check_ok": '<rsp stat="ok">\n<auth>\n<token>45-token.1_a</token>\n<perms>read</perms>\n</auth>\n</rsp>\n',
    "check_fail": fail(98, "Invalid auth token"),
}

lock = threading.Lock()
served = {}


def form(value, forms):
    if isinstance(value, dict):
        return dict(value)
    return {"status": 200, "headers": [["Content-Type", "text/plain; charset=utf-8"]], "body": forms[value]}


def next_of(name, answers):
    if not isinstance(answers, list):
        return answers
    with lock:
        n = served.get(name, 0)
        served[name] = n + 1
    return answers[min(n, len(answers) - 1)]


def signature(secret, pairs):
    text = secret + "".join(k + v for k, v in pairs if k != "api_sig")
    return hashlib.md5(text.encode("utf-8")).hexdigest()


def selector(spec):
    videos = spec.get("video", {})
    photo = spec.get("photo", {})
    secret = spec.get("secret", "")

    def select(target, fields):
        path, _, query = target.partition("?")
        pairs = urllib.parse.parse_qsl(query, keep_blank_values=True)
        params = dict(pairs)
        if path == "/get_video_info":
            vid = params.get("video_id", "")
            value = videos.get(vid, videos.get("*"))
            if value is None:
                return form("fail100", VIDEO_FORMS)
            return form(next_of("video:" + vid, value), VIDEO_FORMS)
        if path == "/services/rest/":
            method = params.get("method", "").rsplit(".", 1)[-1]
            if method == "getSizes" and "auth_token" in params:
                method = "getSizes+token"
            if method != "getSizes" and params.get("api_sig") != signature(secret, pairs):
                return form({"body": fail(96, "Invalid signature")}, PHOTO_FORMS)
            if method not in photo:
                return form({"body": fail(112, "Method not found")}, PHOTO_FORMS)
            return form(next_of(method, photo[method]), PHOTO_FORMS)
        return None

    return select


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--spec", required=True)
    p.add_argument("--record", required=True)
    p.add_argument("--bind", default="127.0.0.1")
    p.add_argument("--port", type=int, default=0)
    args = p.parse_args()
    with open(args.spec, "r", encoding="utf-8") as f:
        spec = json.load(f)
    script = {"select": selector(spec)}
    if "default" in spec:
        script["default"] = spec["default"]
    import socket
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((args.bind, args.port))
    listener.listen(64)

    def accept():
        while True:
            sock, _ = listener.accept()
            threading.Thread(target=http_peer.serve, args=(sock, script, args.record), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    sys.stdout.write("PORT %d\n" % listener.getsockname()[1])
    sys.stdout.flush()
    while sys.stdin.buffer.read(1):
        pass


if __name__ == "__main__":
    main()
