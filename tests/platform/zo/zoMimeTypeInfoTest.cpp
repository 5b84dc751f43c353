/*
 * Checks that a MIME type text is split into its type and parameters, and that malformed texts
 * give null; a successful result must be released with the matching delete function.
 */
#include "platform/zo/zoMimeTypeInfo.h"

#include <gtest/gtest.h>

TEST(zoMimeTypeInfoTest, ParsesTypeAndParameters)
{
    zoMimeTypeInfo* info = zoMimeTypeInfo_New(" application/x-dtcp1; DTCP1HOST=1.2.3.4;CONTENTFORMAT=\"video/mpeg\" ");
    ASSERT_NE(nullptr, info);
    EXPECT_STREQ("application/x-dtcp1", zoMimeTypeInfo_GetType(info));
    // Parameter names match in any case, and the quotes around a value are removed.
    EXPECT_STREQ("video/mpeg", zoMimeTypeInfo_Get(info, "contentformat"));
    EXPECT_STREQ("1.2.3.4", zoMimeTypeInfo_Get(info, "DTCP1Host"));
    EXPECT_EQ(nullptr, zoMimeTypeInfo_Get(info, "charset"));
    // A null name asks for the whole text, which loses its outer blanks but keeps its quotes.
    EXPECT_STREQ("application/x-dtcp1; DTCP1HOST=1.2.3.4;CONTENTFORMAT=\"video/mpeg\"", zoMimeTypeInfo_Get(info, nullptr));
    zoMimeTypeInfo_Delete(info);
}

TEST(zoMimeTypeInfoTest, RefusesBadTexts)
{
    // Line breaks, a missing half, inner blanks and control characters each make the text invalid.
    for (const char* text : {"audio/mpeg\r\nX: y", "audio", "/mpeg", "audio/", "audio/mp eg", "", "a\x01/b"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(nullptr, zoMimeTypeInfo_New(text));
    }
    EXPECT_EQ(nullptr, zoMimeTypeInfo_New(nullptr));
}
