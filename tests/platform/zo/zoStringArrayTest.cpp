/*
 * Flattens a string array to bytes, restores it, and checks that cut or falsified bytes give null.
 */
#include "platform/zo/zoStringArray.h"
#include "platform/zoLog/zoMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(zoStringArrayTest, UnflattenerRefusesIncompleteBytes)
{
    zoArray_t* a = zoStringArray_New();
    zoStringArray_Append(a, "one");
    zoStringArray_Append(a, nullptr); // stored as the empty text
    zoArray_Append(a, nullptr);      // an empty slot flattens as the empty text
    uint32_t length = 0;
    char* flat = static_cast<char*>(zoStringArray_FlattenerFunc(a, &length));
    // A 4-byte header, "one" with its terminator, and a lone terminator for each of the two empty
    // texts: 10 bytes.
    EXPECT_EQ(length, 4u + 4u + 1u + 1u);
    zoArray_Delete(a);

    zoArray_t* back = zoStringArray_UnFlattenerFunc(flat, length);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(zoArray_GetCount(back), 3u);
    zoArray_Delete(back);

    EXPECT_EQ(zoStringArray_UnFlattenerFunc(flat, length - 1), nullptr); // last terminator cut
    EXPECT_EQ(zoStringArray_UnFlattenerFunc(flat, 3), nullptr);
    EXPECT_EQ(zoStringArray_UnFlattenerFunc(nullptr, 8), nullptr);
    // The header now claims far more than the 10 bytes can hold, so it must be checked against the
    // length.
    uint32_t huge = 0xFFFFFFFFu;
    memcpy(flat, &huge, 4);
    EXPECT_EQ(zoStringArray_UnFlattenerFunc(flat, length), nullptr);
    zoFree(flat);
}

} // namespace
