/*
 * Builds a browse result in memory by appending one formatted item after another between a fixed
 * root start tag and its end tag. All values derive from the item's index, so the same count gives
 * the same bytes in every run.
 */
#ifndef BENCH_DIDLDOCUMENT_H
#define BENCH_DIDLDOCUMENT_H

#include <cstdio>
#include <string>

// A DIDL-Lite browse result of aItems music tracks, as a large server answers
// it: the document the XML and DIDL-Lite benchmarks read.
inline std::string MakeDidl(int aItems)
{
    std::string text =
        "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\" "
        "xmlns:dlna=\"urn:schemas-dlna-org:metadata-1-0/\">\n";
    char item[2048];
    for (int i = 0; i < aItems; ++i) {
        // Twelve tracks share an album: item 25 falls in album 2, which prints as Disc 3 (2 % 3 +
        // 1).
        const int album = i / 12;
        // The arguments follow the placeholders in order. Item 25 gets id 64$2$19 (hexadecimal),
        // size 3000175 and duration 0:25:55.025. A text beyond the buffer would be cut and lose
        // its closing tags.
        snprintf(item, sizeof(item),
                 "<item id=\"64$%X$%X\" parentID=\"64$%X\" restricted=\"1\">"
                 "<dc:title>Track %d &amp; Friends (Live, Disc %d)</dc:title>"
                 "<upnp:class>object.item.audioItem.musicTrack</upnp:class>"
                 "<dc:creator>The Example Orchestra %d</dc:creator>"
                 "<upnp:album>Greatest Recordings Vol. %d</upnp:album>"
                 "<upnp:albumArtURI dlna:profileID=\"JPEG_TN\">"
                 "http://192.168.1.10:8200/AlbumArt/%d-%d.jpg?size=160x160&amp;format=jpeg</upnp:albumArtURI>"
                 "<res size=\"%d\" duration=\"0:%02d:%02d.%03d\" bitrate=\"40000\" sampleFrequency=\"44100\" "
                 "nrAudioChannels=\"2\" protocolInfo=\"http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;"
                 "DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01700000000000000000000000000000\">"
                 "http://192.168.1.10:8200/MediaItems/%d.mp3?session=0123456789ab</res>"
                 "</item>\n",
                 album, i, album, i, album % 3 + 1, album, album, album, i, 3000000 + i * 7, i % 60,
                 (i * 7) % 60, i % 1000, i);
        text += item;
    }
    text += "</DIDL-Lite>\n";
    return text;
}

#endif
