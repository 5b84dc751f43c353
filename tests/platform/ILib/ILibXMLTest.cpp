/*
 * Checks the ILib XML parser, which turns a byte range into a linked list of start and end nodes
 * that point into that range. Parsing links parents, siblings and closing tags,
 * ILibProcessXMLNodeList then tells whether the nesting is sound, and prefix lookups need the
 * namespace table built first. Doc ties a parsed list to its bytes, and small helpers turn pointer
 * and length results into strings that are easy to compare. Short inline documents test single
 * rules and limits, and the fixtures replay UPnP descriptions, SOAP answers and events.
 */
#include "platform/ILib/ILibXML.h"

#include "platform/zoLog/zoMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Opened in binary mode, so line ends and the byte count stay as they are in the file. A missing
// file fails the expectation but still returns, with an empty text.
std::string ReadFixture(const char* aName)
{
    std::ifstream in(std::string(ONDEX_TESTS_DIR) + "/fixtures/xml/" + aName, std::ios::binary);
    EXPECT_TRUE(in.good()) << aName;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A parsed document over an exactly sized heap copy of its bytes, so that a
// read past the end shows under AddressSanitizer.
class Doc {
public:
    // The list is null when the parser refuses the text, so tests check List() before using it.
    explicit Doc(const std::string& aText) : mLength(static_cast<int>(aText.size()))
    {
        // malloc(0) may return null, so an empty text still gets one byte. The parser is given the
        // true length of 0.
        mBytes = static_cast<char*>(malloc(aText.empty() ? 1 : aText.size()));
        memcpy(mBytes, aText.data(), aText.size());
        mList = ILibParseXML(mBytes, 0, mLength);
    }
    // The nodes point into mBytes, so the list is destroyed before its bytes. A refused document
    // passes a null list here.
    ~Doc()
    {
        ILibDestructXMLNodeList(mList);
        free(mBytes);
    }
    // A copy would free the same list and bytes a second time.
    Doc(const Doc&) = delete;
    Doc& operator=(const Doc&) = delete;

    ILibXMLNode* List() const { return mList; }
    char* Bytes() const { return mBytes; }

private:
    char* mBytes;
    int mLength;
    ILibXMLNode* mList;
};

// Names are not NUL-terminated, because they lie inside the document, so the length decides where
// they end. A null node gives a marker text, which makes a failed comparison readable.
std::string Name(const ILibXMLNode* aNode)
{
    return aNode == nullptr ? std::string("(null)") : std::string(aNode->Name, static_cast<size_t>(aNode->NameLength));
}

// A name without a prefix has a null NSTag, which becomes an empty string here.
std::string Prefix(const ILibXMLNode* aNode)
{
    return std::string(aNode->NSTag == nullptr ? "" : aNode->NSTag, static_cast<size_t>(aNode->NSLength));
}

// First child element with the given local name.
ILibXMLNode* Child(ILibXMLNode* aParent, const char* aName)
{
    // Peer leads from one sibling to the next and passes over their content, so deeper elements
    // are not searched. ILibXMLNode_Is returns 0 on a match, like strcmp.
    for (ILibXMLNode* node = ILibXMLNode_FirstChild(aParent); node != nullptr; node = node->Peer) {
        if (ILibXMLNode_Is(node, aName) == 0)
            return node;
    }
    return nullptr;
}

// Takes the first match at every level without going back, so a later sibling of the same name is
// never tried. The root's own name is not part of the list.
ILibXMLNode* Path(ILibXMLNode* aRoot, std::vector<const char*> aNames)
{
    ILibXMLNode* node = aRoot;
    for (const char* name : aNames)
        node = Child(node, name);
    return node;
}

// The returned string is allocated by the library, so it is copied and given back with zoFree. A
// null result becomes a marker text that differs from an empty value.
std::string Text(ILibXMLNode* aNode, int aHumanReadable = 0)
{
    char* text = ILibXMLNode_GetString(aNode, aHumanReadable, nullptr);
    std::string result = text == nullptr ? "(null)" : text;
    zoFree(text);
    return result;
}

// Gives the raw markup between the tags, with nothing unescaped. The pointer leads into the
// document, so there is nothing to free.
std::string Inner(ILibXMLNode* aNode)
{
    char* inner = nullptr;
    const int length = ILibReadInnerXML(aNode, &inner);
    return length == 0 ? std::string() : std::string(inner, static_cast<size_t>(length));
}

// The value arrives unescaped and allocated. The marker for a missing attribute keeps it apart
// from one that is present but empty.
std::string Attribute(ILibXMLNode* aNode, const char* aName)
{
    char* value = nullptr;
    if (!ILibXMLNode_GetStringAttribute(aNode, aName, &value))
        return "(absent)";
    std::string result = value;
    zoFree(value);
    return result;
}

// The URI points at text without a terminator, so its length is needed. An empty prefix asks for
// the default namespace.
std::string Namespace(ILibXMLNode* aNode, const char* aPrefix)
{
    int length = -1;
    const char* uri = ILibXML_LookupNamespace(aNode, aPrefix, static_cast<int>(strlen(aPrefix)), &length);
    return uri == nullptr ? "(unbound)" : std::string(uri, static_cast<size_t>(length));
}

// Touches everything a caller can reach from every node.
void ReadEverything(ILibXMLNode* aList)
{
    // Most results are thrown away: the point is that the reads stay inside the buffer, also for
    // documents with bad nesting. The table comes first, because the lookups in the loop depend on
    // it.
    ILibXML_BuildNamespaceLookupTable(aList);
    for (ILibXMLNode* node = aList; node != nullptr; node = node->Next) {
        Inner(node);
        Text(node, 1);
        ILibXMLNode_GetUInt32(node, 0);
        int flag;
        ILibXMLNode_GetBool(node, &flag);
        ILibXMLAttribute* attributes = ILibGetXMLAttributes(node);
        for (ILibXMLAttribute* a = attributes; a != nullptr; a = a->Next) {
            std::string value(a->Value, static_cast<size_t>(a->ValueLength));
            EXPECT_EQ(a->Parent, node);
        }
        ILibDestructXMLAttributeList(attributes);
        Attribute(node, "id");
        Namespace(node, "");
        if (node->NSLength > 0)
            ILibXML_LookupNamespace(node, node->NSTag, node->NSLength, nullptr);
    }
}

} // namespace

TEST(ILibXML, LinksStartAndEndNodes)
{
    Doc doc("<a><b/><c>t</c><d x='1'></d></a>\n<e/>");
    ILibXMLNode* a = doc.List();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ILibProcessXMLNodeList(a), 0);

    // Document order: a, b, c, /c, d, /d, /a, e.
    const char* names[] = {"a", "b", "c", "c", "d", "d", "a", "e"};
    // 1 stands for a start tag and 0 for an end tag. The empty elements b and e give a single node
    // each, so the six elements or closings around them add up to eight nodes in all.
    const int starts[] = {1, 1, 1, 0, 1, 0, 0, 1};
    std::vector<ILibXMLNode*> nodes;
    for (ILibXMLNode* node = a; node != nullptr; node = node->Next)
        nodes.push_back(node);
    ASSERT_EQ(nodes.size(), 8u);
    for (size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(Name(nodes[i]), names[i]) << i;
        EXPECT_EQ(nodes[i]->StartTag != 0, starts[i] != 0) << i;
    }
    ILibXMLNode *b = nodes[1], *c = nodes[2], *d = nodes[4], *e = nodes[7];
    EXPECT_TRUE(b->EmptyTag);
    // An empty element is its own closing tag, while the two nodes of a pair point at each other.
    EXPECT_EQ(b->ClosingTag, b);
    EXPECT_EQ(c->ClosingTag, nodes[3]);
    EXPECT_EQ(nodes[3]->ClosingTag, c);
    EXPECT_EQ(a->ClosingTag, nodes[6]);
    EXPECT_EQ(b->Parent, a);
    EXPECT_EQ(c->Parent, a);
    // An end tag has the same parent as its start tag, not the element it closes.
    EXPECT_EQ(nodes[3]->Parent, a);
    EXPECT_EQ(a->Parent, nullptr);
    EXPECT_EQ(e->Parent, nullptr);
    EXPECT_EQ(b->Peer, c);
    EXPECT_EQ(c->Peer, d);
    EXPECT_EQ(d->Peer, nullptr);
    EXPECT_EQ(a->Peer, e);  // several top-level elements are siblings
    EXPECT_EQ(ILibXMLNode_FirstChild(a), b);
    EXPECT_EQ(ILibXMLNode_FirstChild(b), nullptr);
    EXPECT_EQ(ILibXMLNode_FirstChild(d), nullptr);
    // An end node has no children, although text or elements may follow it in the document.
    EXPECT_EQ(ILibXMLNode_FirstChild(nodes[3]), nullptr);
    EXPECT_EQ(Inner(c), "t");
    EXPECT_EQ(Inner(d), "");
    EXPECT_EQ(Inner(b), "");
    // The inner text of a parent is the markup as written, tags and attribute quotes included.
    EXPECT_EQ(Inner(a), "<b/><c>t</c><d x='1'></d>");
}

TEST(ILibXML, ReportsBadNesting)
{
    struct Case {
        const char* text;
        int sound;
    };
    // The unsound cases cover crossed tags, a tag left open, a closing tag without a start, a
    // second closing tag, and names that differ in case or only in their prefix.
    const Case cases[] = {
        {"<a><b></b></a>", 1},
        {"<a/><b></b>", 1},
        {"<a><b></a></b>", 0},
        {"<a><b></a>", 0},
        {"<a></b>", 0},
        {"<a>", 0},
        {"</a>", 0},
        {"<a></a></a>", 0},
        {"<a><A></a></A>", 0},  // names are case-sensitive
        {"<s:a></a>", 0},
    };
    for (const Case& c : cases) {
        Doc doc(c.text);
        // Bad nesting is no reason for the parser to refuse a text. It still returns a list, and
        // only the check that follows reports the fault.
        ASSERT_NE(doc.List(), nullptr) << c.text;
        EXPECT_EQ(ILibProcessXMLNodeList(doc.List()) == 0, c.sound != 0) << c.text;
        // Asked a second time because the check must not change the list it looks at.
        EXPECT_EQ(ILibProcessXMLNodeList(doc.List()) == 0, c.sound != 0) << c.text;
        ReadEverything(doc.List());
    }
    // A null list counts as an error for the check, while destroying one is allowed and does
    // nothing.
    EXPECT_NE(ILibProcessXMLNodeList(nullptr), 0);
    ILibDestructXMLNodeList(nullptr);
}

TEST(ILibXML, BadNestingStillLinksTheTree)
{
    // The stray </b> is left unmatched; </a> closes a.
    Doc doc("<a><c>1</c></b><d>2</d></a>");
    ASSERT_NE(doc.List(), nullptr);
    EXPECT_NE(ILibProcessXMLNodeList(doc.List()), 0);
    ILibXMLNode* a = doc.List();
    EXPECT_EQ(Text(Child(a, "d")), "2");
    // The unmatched end tag between c and d must not break the chain of siblings.
    EXPECT_EQ(Child(a, "c")->Peer, Child(a, "d"));
    EXPECT_EQ(Name(a->ClosingTag), "a");
}

TEST(ILibXML, RefusesWhatIsNotADocument)
{
    // These texts give no list at all: some hold no element, some stop inside a tag, comment,
    // CDATA section or declaration, and others have a space after the opening bracket, an
    // attribute without a value or with wrong quotes. A doctype that declares an entity is refused
    // as a whole, so such an entity can never be expanded.
    const char* cases[] = {
        "",
        "just text",
        "<",
        "<a",
        "<a b>",
        "<a b=1>",
        "<a b='1>",
        "<a b=\"1'>",
        "< a>",
        "<>",
        "<a></a",
        "<a></ a>",
        "<a/ >",
        "<?xml version=\"1.0\"",
        "<!-- never closed <a/>",
        "<a><![CDATA[ open </a>",
        "<!ELEMENT a ANY><a/>",
        "<!DOCTYPE a [<!ENTITY x \"boom\">]><a>&x;</a>",
        "<!DOCTYPE a SYSTEM \"unclosed>",
        "<?xml version=\"1.0\"?><!-- only a comment -->",
    };
    for (const char* text : cases) {
        Doc doc(text);
        EXPECT_EQ(doc.List(), nullptr) << text;
    }
    char text[] = "<a/>";
    // A null buffer, a length of zero and a negative offset are turned down as well.
    EXPECT_EQ(ILibParseXML(nullptr, 0, 4), nullptr);
    EXPECT_EQ(ILibParseXML(text, 0, 0), nullptr);
    EXPECT_EQ(ILibParseXML(text, -1, 4), nullptr);
}

TEST(ILibXML, SkipsDeclarationsCommentsAndDoctype)
{
    // The text starts with a UTF-8 byte order mark, which must be skipped like the declaration.
    // The doctype's public name has a closing bracket inside its quotes, so the doctype does not
    // end at the first one found.
    Doc doc("\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<!-- c1 -->\n"
            "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN>\" 'http://www.w3.org/x.dtd'>"
            "<?pi data?><root><!-- <fake/> --><a>x<!-- c -->y<?p z?></a></root><!-- after -->");
    ASSERT_NE(doc.List(), nullptr);
    EXPECT_EQ(ILibProcessXMLNodeList(doc.List()), 0);
    EXPECT_EQ(Name(doc.List()), "root");
    // The element inside the comment leaves no node, so a follows root directly.
    EXPECT_EQ(Name(doc.List()->Next), "a");
    // The comment and the processing instruction drop out of the value, and the text pieces around
    // them are joined.
    EXPECT_EQ(Text(Child(doc.List(), "a")), "xy");
}

TEST(ILibXML, TextReaderUnwrapsCdataAndExpandsOnlyKnownReferences)
{
    struct Case {
        const char* text;
        const char* value;
    };
    // In the fourth case the text x, the sections with two brackets and with one closing angle
    // bracket, and the text y join to one value. An escaped ampersand followed by lt; is decoded
    // once and not again. Unknown names and character zero stay as written, and a closing bracket
    // inside an attribute's quotes does not end the tag.
    const Case cases[] = {
        {"<a>  padded\r\n </a>", "padded"},
        {"<a>Tom &amp; Jerry &#x263A;</a>", "Tom & Jerry \xE2\x98\xBA"},
        {"<a><![CDATA[<b>&amp;</b>]]></a>", "<b>&amp;</b>"},
        {"<a>x<![CDATA[]]]]><![CDATA[>]]>y</a>", "x]]>y"},
        {"<a>&amp;lt;</a>", "&lt;"},
        {"<a>&custom;&#0;</a>", "&custom;&#0;"},
        {"<a></a>", ""},
        {"<a/>", ""},
        {"<a t=\"x>y\">z</a>", "z"},
        {"<a> <b>&amp;</b> </a>", "<b>&amp;</b>"},  // markup content stays raw
    };
    for (const Case& c : cases) {
        Doc doc(c.text);
        ASSERT_NE(doc.List(), nullptr) << c.text;
        EXPECT_EQ(Text(doc.List()), c.value) << c.text;
        // The same into a buffer of exactly the inner length plus one (a
        // write past it shows under AddressSanitizer).
        char* inner = nullptr;
        int length = ILibReadInnerXML(doc.List(), &inner);
        // The buffer relies on a value never being longer than its raw text, since unwrapping and
        // unescaping only shorten it. For an empty element one byte remains, for the terminator.
        char* buffer = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
        int written = ILibXMLNode_ReadStringInto(doc.List(), buffer);
        // The returned count leaves out the closing NUL, which is checked separately.
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(written)), c.value) << c.text;
        EXPECT_EQ(buffer[written], '\0') << c.text;
        free(buffer);
    }
}

TEST(ILibXML, TextReaderReplacesTheEarlierValue)
{
    Doc doc("<a>new</a>");
    char* earlier = zoStrdup("old");
    // The third argument is a string the caller owns and wants replaced. Once a new value has been
    // read, earlier must not be used or freed again.
    char* text = ILibXMLNode_GetString(doc.List(), 0, earlier);  // frees earlier
    EXPECT_STREQ(text, "new");
    // A null node gives no new value, so the old pointer comes back and still belongs to the
    // caller. It is the same block as text and is freed once.
    char* same = ILibXMLNode_GetString(nullptr, 0, text);
    EXPECT_EQ(same, text);
    zoFree(same);
    EXPECT_EQ(ILibXMLNode_GetString(nullptr, 1, nullptr), nullptr);
}

TEST(ILibXML, NumberAndBooleanReaders)
{
    struct Case {
        const char* text;
        uint32_t number;  // default 7
        int boolean;      // -1: not a boolean
    };
    // 4294967295 is the largest 32 bit value, and one more overflows and gives the default of 7. A
    // sign, trailing letters or an empty text give the default too. Spaces around a number are
    // ignored, and the words for true and false match in any case.
    const Case cases[] = {
        {"<a>0</a>", 0, 0},
        {"<a> 1 </a>", 1, 1},
        {"<a>4294967295</a>", 4294967295u, -1},
        {"<a>4294967296</a>", 7, -1},
        {"<a>-1</a>", 7, -1},
        {"<a>12abc</a>", 7, -1},
        {"<a></a>", 7, -1},
        {"<a>TRUE</a>", 7, 1},
        {"<a>no</a>", 7, 0},
        {"<a>False</a>", 7, 0},
        {"<a>yes</a>", 7, 1},
        {"<a>NOT_IMPLEMENTED</a>", 7, -1},
    };
    for (const Case& c : cases) {
        Doc doc(c.text);
        EXPECT_EQ(ILibXMLNode_GetUInt32(doc.List(), 7), c.number) << c.text;
        // 5 is neither true nor false, so it shows whether a failed read left the caller's
        // variable alone.
        int value = 5;
        const int result = ILibXMLNode_GetBool(doc.List(), &value);
        if (c.boolean < 0) {
            EXPECT_NE(result, 0) << c.text;
            EXPECT_EQ(value, 5) << c.text;
        } else {
            EXPECT_EQ(result, 0) << c.text;
            EXPECT_EQ(value, c.boolean) << c.text;
        }
    }
    EXPECT_EQ(ILibXMLNode_GetUInt32(nullptr, 3), 3u);
}

TEST(ILibXML, AttributesInEitherQuote)
{
    // Mixes both kinds of quotes, spaces around the equals sign, line breaks between attributes, a
    // prefix, a namespace declaration and an empty value in one tag.
    Doc doc("<res  a=\"1\" b = 'two &amp; \"2\"'\n\tdlna:profileID=\"JPEG_TN\" xmlns:dlna='urn:d' empty=\"\" n=\"12\" x=\"1x\">v</res>");
    ILibXMLNode* res = doc.List();
    ASSERT_NE(res, nullptr);
    ILibXMLAttribute* list = ILibGetXMLAttributes(res);
    struct Expected {
        const char* prefix;
        const char* name;
        const char* value;
    };
    // The list keeps document order and raw values: the second one still has its escaped
    // ampersand, and the double quotes inside single quotes belong to it. A namespace declaration
    // appears as an ordinary attribute with the prefix xmlns.
    const Expected expected[] = {{"", "a", "1"},
                                 {"", "b", "two &amp; \"2\""},
                                 {"dlna", "profileID", "JPEG_TN"},
                                 {"xmlns", "dlna", "urn:d"},
                                 {"", "empty", ""},
                                 {"", "n", "12"},
                                 {"", "x", "1x"}};
    ILibXMLAttribute* attribute = list;
    for (const Expected& e : expected) {
        ASSERT_NE(attribute, nullptr) << e.name;
        EXPECT_EQ(std::string(attribute->Prefix == nullptr ? "" : attribute->Prefix,
                              static_cast<size_t>(attribute->PrefixLength)),
                  e.prefix);
        EXPECT_EQ(std::string(attribute->Name, static_cast<size_t>(attribute->NameLength)), e.name);
        EXPECT_EQ(std::string(attribute->Value, static_cast<size_t>(attribute->ValueLength)), e.value);
        attribute = attribute->Next;
    }
    EXPECT_EQ(attribute, nullptr);
    ILibDestructXMLAttributeList(list);

    std::string kept = "untouched";
    EXPECT_EQ(ILibXMLNode_ReadAttributeInto(res, "missing", kept), 0);
    // A missing attribute returns 0 and leaves the string as it was, while an empty one counts as
    // found and clears it.
    EXPECT_EQ(kept, "untouched");
    EXPECT_NE(ILibXMLNode_ReadAttributeInto(res, "b", kept), 0);
    EXPECT_EQ(kept, "two & \"2\"");
    EXPECT_NE(ILibXMLNode_ReadAttributeInto(res, "empty", kept), 0);
    EXPECT_EQ(kept, "");
    EXPECT_EQ(Attribute(res, "b"), "two & \"2\"");
    EXPECT_EQ(Attribute(res, "dlna:profileID"), "JPEG_TN");
    // Attributes are looked up by their full name with the prefix, unlike ILibXMLNode_Is, which
    // compares the local name alone.
    EXPECT_EQ(Attribute(res, "profileID"), "(absent)");
    EXPECT_EQ(Attribute(res, "empty"), "");
    EXPECT_EQ(Attribute(res, "A"), "(absent)");
    uint32_t number = 99;
    EXPECT_NE(ILibXMLNode_GetUInt32Attribute(res, "n", &number), 0);
    EXPECT_EQ(number, 12u);
    // Set back to 99 so that the three failing reads can be seen to write nothing: trailing
    // letters, an empty value and a missing attribute all return 0.
    number = 99;
    EXPECT_EQ(ILibXMLNode_GetUInt32Attribute(res, "x", &number), 0);
    EXPECT_EQ(ILibXMLNode_GetUInt32Attribute(res, "empty", &number), 0);
    EXPECT_EQ(ILibXMLNode_GetUInt32Attribute(res, "missing", &number), 0);
    EXPECT_EQ(number, 99u);
    // Attributes belong to the start tag, so the end tag of the same element has none.
    EXPECT_EQ(ILibGetXMLAttributes(res->ClosingTag), nullptr);
    EXPECT_EQ(Text(res), "v");

    // Into a caller's buffer: a small one only counts; a kept vector grows.
    ILibXMLAttribute few[2];
    // Two entries are filled and linked, but the result is the full count of 7. A caller can tell
    // from it that the array was too small.
    EXPECT_EQ(ILibGetXMLAttributesInto(res, few, 2), 7);
    EXPECT_EQ(std::string(few[1].Name, static_cast<size_t>(few[1].NameLength)), "b");
    EXPECT_EQ(few[0].Next, &few[1]);
    std::vector<ILibXMLAttribute> grown(1);
    // The vector starts with one entry and is grown to the seven needed. The entries are linked
    // inside it, so the head is valid only while the vector keeps its storage.
    ILibXMLAttribute* head = ILibGetXMLAttributesIn(res, grown);
    ASSERT_EQ(grown.size(), 7u);
    int count = 0;
    for (ILibXMLAttribute* a = head; a != nullptr; a = a->Next, ++count)
        EXPECT_EQ(std::string(a->Name, static_cast<size_t>(a->NameLength)), expected[count].name);
    EXPECT_EQ(count, 7);

    Doc bare("<a/>");
    EXPECT_EQ(ILibGetXMLAttributes(bare.List()), nullptr);
    EXPECT_EQ(ILibGetXMLAttributes(nullptr), nullptr);
    // A vector that still holds entries from another element must not make them appear here.
    EXPECT_EQ(ILibGetXMLAttributesIn(bare.List(), grown), nullptr);
    EXPECT_EQ(ILibGetXMLAttributesInto(nullptr, few, 2), 0);
}

TEST(ILibXML, NamesAndPrefixes)
{
    Doc doc("<s:Envelope xmlns:s=\"urn:env\" xmlns=\"urn:default\"><s:Body><u:PlayResponse xmlns:u=\"urn:av\">"
            "<Speed>1</Speed></u:PlayResponse></s:Body><:odd/><tail:/></s:Envelope>");
    ILibXMLNode* envelope = doc.List();
    ASSERT_NE(envelope, nullptr);
    EXPECT_EQ(ILibProcessXMLNodeList(envelope), 0);
    EXPECT_EQ(Name(envelope), "Envelope");
    EXPECT_EQ(Prefix(envelope), "s");
    // The match is on the whole local name, with case: a name with its prefix, another case and a
    // name one letter short all fail, and so does a null on either side.
    EXPECT_EQ(ILibXMLNode_Is(envelope, "Envelope"), 0);
    EXPECT_NE(ILibXMLNode_Is(envelope, "s:Envelope"), 0);
    EXPECT_NE(ILibXMLNode_Is(envelope, "envelope"), 0);
    EXPECT_NE(ILibXMLNode_Is(envelope, "Envelop"), 0);
    EXPECT_NE(ILibXMLNode_Is(nullptr, "Envelope"), 0);
    EXPECT_NE(ILibXMLNode_Is(envelope, nullptr), 0);
    // Path compares local names only, so it passes through the prefixes s and u without naming
    // them.
    ILibXMLNode* speed = Path(envelope, {"Body", "PlayResponse", "Speed"});
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(Prefix(speed), "");
    // An element in the default namespace has no prefix of its own, so NSTag is null.
    EXPECT_EQ(speed->NSTag, nullptr);

    // A colon at either end of a name is part of the local name.
    ILibXMLNode* odd = Child(envelope, ":odd");
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->NSLength, 0);
    EXPECT_NE(Child(envelope, "tail:"), nullptr);

    EXPECT_EQ(Namespace(speed, "u"), "(unbound)");  // table not built yet
    EXPECT_EQ(ILibXML_BuildNamespaceLookupTable(envelope), 0);
    EXPECT_EQ(Namespace(speed, "u"), "urn:av");
    EXPECT_EQ(Namespace(speed, "s"), "urn:env");
    EXPECT_EQ(Namespace(speed, ""), "urn:default");
    // An end tag sees the same declarations as its start tag.
    EXPECT_EQ(Namespace(speed->ClosingTag, "u"), "urn:av");
    // The prefix u is declared further down, and a declaration never reaches up to an ancestor.
    EXPECT_EQ(Namespace(envelope, "u"), "(unbound)");
    // The word that introduces a declaration is not itself a bound prefix.
    EXPECT_EQ(Namespace(envelope, "xmlns"), "(unbound)");
    // Building the table a second time succeeds and leaves the lookups as they were.
    EXPECT_EQ(ILibXML_BuildNamespaceLookupTable(envelope), 0);  // again
    EXPECT_EQ(Namespace(speed, "s"), "urn:env");
}

TEST(ILibXML, InnerRedeclarationShadowsTheOuterNamespace)
{
    Doc doc("<a xmlns:p='urn:outer'><b xmlns:p=\"urn:inner\"><p:c/></b><p:d/></a>");
    ASSERT_NE(doc.List(), nullptr);
    ILibXML_BuildNamespaceLookupTable(doc.List());
    // Both elements use the same prefix. For c the nearest declaration wins, and d, which follows
    // the end of b, sees the outer one again.
    EXPECT_EQ(Namespace(Path(doc.List(), {"b", "c"}), "p"), "urn:inner");
    EXPECT_EQ(Namespace(Child(doc.List(), "d"), "p"), "urn:outer");
}

TEST(ILibXML, BoundsNestingDepth)
{
    // Builds aDepth open elements around one empty leaf. For 2 that is two e start tags, the leaf
    // and two end tags.
    auto nested = [](int aDepth) {
        std::string text;
        for (int i = 0; i < aDepth; ++i)
            text += "<e>";
        text += "<leaf/>";
        for (int i = 0; i < aDepth; ++i)
            text += "</e>";
        return text;
    };
    // The leaf lies one level below the deepest e, yet the text is accepted: an empty element does
    // not count as open.
    Doc deepest(nested(ILibXML_MaxDepth));
    ASSERT_NE(deepest.List(), nullptr);
    EXPECT_EQ(ILibProcessXMLNodeList(deepest.List()), 0);
    Doc tooDeep(nested(ILibXML_MaxDepth + 1));
    EXPECT_EQ(tooDeep.List(), nullptr);
    // Unclosed elements count as open too.
    std::string opened;
    // The loop includes the limit itself and so opens one element too many. No end tag follows, so
    // the parser must count while it reads and not when tags are matched.
    for (int i = 0; i <= ILibXML_MaxDepth; ++i)
        opened += "<e>";
    Doc unclosed(opened);
    EXPECT_EQ(unclosed.List(), nullptr);
}

TEST(ILibXML, BoundsNodeCount)
{
    std::string many;
    // One empty element takes 4 bytes and gives one node, so the text is sized for one node above
    // the limit.
    many.reserve(static_cast<size_t>(ILibXML_MaxNodes + 1) * 4);
    for (int i = 0; i <= ILibXML_MaxNodes; ++i)
        many += "<a/>";
    Doc tooMany(many);
    EXPECT_EQ(tooMany.List(), nullptr);
    // Cutting 4 bytes removes the last element and leaves exactly the allowed number.
    many.resize(many.size() - 4);
    Doc limit(many);
    ASSERT_NE(limit.List(), nullptr);
    // The nodes span several blocks; every one is linked.
    int count = 0;
    for (ILibXMLNode* node = limit.List(); node != nullptr; node = node->Next, ++count)
        EXPECT_EQ(node->ClosingTag, node);
    EXPECT_EQ(count, ILibXML_MaxNodes);
}

TEST(ILibXML, EveryTruncationIsReadSafely)
{
    const char* fixtures[] = {"soap-fault.xml", "didl-lite.xml", "renderer.xml"};
    for (const char* fixture : fixtures) {
        const std::string text = ReadFixture(fixture);
        // The offset just past the last closing bracket. A line end after it can be lost without
        // harm: in a text of 5 bytes whose last bracket is at offset 3, lengths 4 and 5 are
        // complete and anything shorter is cut.
        const size_t complete = text.rfind('>') + 1;
        for (size_t length = 0; length <= text.size(); ++length) {
            Doc doc(text.substr(0, length));
            if (length < complete) {
                // A cut document may be refused at once or give a list with bad nesting, depending
                // on whether the cut falls inside a tag or between two.
                EXPECT_TRUE(doc.List() == nullptr || ILibProcessXMLNodeList(doc.List()) != 0)
                    << fixture << " cut at " << length;
            } else {
                ASSERT_NE(doc.List(), nullptr) << fixture;
                EXPECT_EQ(ILibProcessXMLNodeList(doc.List()), 0) << fixture;
            }
            // Lists from cut documents are read in full too, as their last nodes lie closest to
            // the end of the buffer.
            if (doc.List() != nullptr)
                ReadEverything(doc.List());
        }
    }
}

TEST(ILibXML, ParsesOnlyTheGivenRange)
{
    char text[] = "<x><a>1</a></x><b>2</b>";
    // Offset 3 skips the start tag of x, and the 8 bytes from there hold a with its text and end
    // tag. The second argument is an offset and the third a length, not an end position.
    ILibXMLNode* list = ILibParseXML(text, 3, 8);  // "<a>1</a>"
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ILibProcessXMLNodeList(list), 0);
    EXPECT_EQ(Name(list), "a");
    // b follows in the same buffer but outside the range, so it must not turn up as a sibling.
    EXPECT_EQ(list->Peer, nullptr);
    // The list holds the start and the end node of a and nothing more.
    EXPECT_EQ(list->Next->Next, nullptr);
    ILibDestructXMLNodeList(list);
}

TEST(ILibXML, PointsIntoTheBufferWithoutChangingIt)
{
    const std::string text = ReadFixture("didl-lite.xml");
    Doc doc(text);
    ASSERT_NE(doc.List(), nullptr);
    ILibXML_BuildNamespaceLookupTable(doc.List());
    ReadEverything(doc.List());
    // Compared after the table was built and every reader has run, so none of them may terminate
    // or unescape anything in place.
    EXPECT_EQ(std::string(doc.Bytes(), text.size()), text);
    for (ILibXMLNode* node = doc.List(); node != nullptr; node = node->Next) {
        // Each name must lie inside the document's own bytes, from its first letter to its last.
        EXPECT_GE(node->Name, doc.Bytes());
        EXPECT_LE(node->Name + node->NameLength, doc.Bytes() + text.size());
    }
}

TEST(ILibXML, MediaServerDescription)
{
    Doc doc(ReadFixture("media-server.xml"));
    ILibXMLNode* root = doc.List();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(ILibProcessXMLNodeList(root), 0);
    ILibXML_BuildNamespaceLookupTable(root);
    EXPECT_EQ(Name(root), "root");
    // The root has no prefix, so its namespace is found under the empty one.
    EXPECT_EQ(Namespace(root, ""), "urn:schemas-upnp-org:device-1-0");
    ILibXMLNode* device = Child(root, "device");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(Text(Child(device, "friendlyName"), 1), "NAS: media & music");
    EXPECT_EQ(Text(Child(device, "UDN")), "uuid:4d696e69-444c-164e-9d41-b827eb0a1b2c");
    ILibXMLNode* dlnaDoc = Child(device, "X_DLNADOC");
    ASSERT_NE(dlnaDoc, nullptr);
    EXPECT_EQ(Prefix(dlnaDoc), "dlna");
    EXPECT_EQ(Namespace(dlnaDoc, "dlna"), "urn:schemas-dlna-org:device-1-0");
    EXPECT_EQ(ILibXMLNode_GetUInt32(Path(device, {"iconList", "icon", "width"}), 0), 48u);

    std::vector<std::string> types;
    // Peer visits the services in document order, and the first child of the list starts the walk.
    for (ILibXMLNode* service = ILibXMLNode_FirstChild(Child(device, "serviceList")); service != nullptr;
         service = service->Peer)
        types.push_back(Inner(Child(service, "serviceType")));
    EXPECT_EQ(types, (std::vector<std::string>{"urn:schemas-upnp-org:service:ContentDirectory:1",
                                               "urn:schemas-upnp-org:service:ConnectionManager:1",
                                               "urn:microsoft.com:service:X_MS_MediaReceiverRegistrar:1"}));
}

TEST(ILibXML, RendererDescription)
{
    Doc doc(ReadFixture("renderer.xml"));
    ILibXMLNode* root = doc.List();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(ILibProcessXMLNodeList(root), 0);
    ILibXML_BuildNamespaceLookupTable(root);
    EXPECT_EQ(Text(Child(root, "URLBase")), "http://192.168.1.40:49152");
    ILibXMLNode* device = Child(root, "device");
    EXPECT_EQ(Attribute(device, "MaxVersion"), "2");
    // The name is broken over two lines in the file. In the readable form the line end and the
    // three tabs each become one space, which makes four, and the plain form keeps them as they
    // are.
    EXPECT_EQ(Text(Child(device, "friendlyName"), 1), "Living Room    TV");
    EXPECT_EQ(Text(Child(device, "friendlyName"), 0), "Living Room\n\t\t\tTV");
    ILibXMLNode* bgm = Child(device, "X_MaxBGMCount");
    EXPECT_EQ(ILibXMLNode_GetUInt32(bgm, 0), 64u);
    // The same node resolves two prefixes, its own and another one in scope.
    EXPECT_EQ(Namespace(bgm, "av"), "urn:schemas-sony-com:av");
    EXPECT_EQ(Namespace(bgm, "dlna"), "urn:schemas-dlna-org:device-1-0");
    EXPECT_EQ(Text(Path(device, {"serviceList", "service", "SCPDURL"})), "RenderingControl/desc.xml");

    // Path takes the first device inside deviceList, so the values below belong to the embedded
    // device and not to the outer one.
    ILibXMLNode* embedded = Path(device, {"deviceList", "device"});
    ASSERT_NE(embedded, nullptr);
    EXPECT_EQ(Text(Child(embedded, "UDN")), "uuid:5f9ec1b3-ed59-1900-4530-00a0dea0f2b2");
    ILibXMLNode* emptyList = Child(embedded, "serviceList");
    ASSERT_NE(emptyList, nullptr);
    // A list written as an empty element is still found, but it has no children to walk.
    EXPECT_TRUE(emptyList->EmptyTag);
    EXPECT_EQ(ILibXMLNode_FirstChild(emptyList), nullptr);
    EXPECT_EQ(Text(Child(device, "presentationURL")), "/index.html");
}

TEST(ILibXML, ServiceDescription)
{
    Doc doc(ReadFixture("scpd-avtransport.xml"));
    ILibXMLNode* scpd = doc.List();
    ASSERT_NE(scpd, nullptr);
    ASSERT_EQ(ILibProcessXMLNodeList(scpd), 0);
    std::vector<std::string> actions;
    for (ILibXMLNode* action = ILibXMLNode_FirstChild(Child(scpd, "actionList")); action != nullptr;
         action = action->Peer)
        actions.push_back(Text(Child(action, "name")));
    EXPECT_EQ(actions, (std::vector<std::string>{"Play", "Stop"}));

    ILibXMLNode* variable = Path(scpd, {"serviceStateTable", "stateVariable"});
    EXPECT_EQ(Attribute(variable, "sendEvents"), "no");
    std::vector<std::string> allowed;
    for (ILibXMLNode* value = ILibXMLNode_FirstChild(Child(variable, "allowedValueList")); value != nullptr;
         value = value->Peer)
        allowed.push_back(Text(value));
    EXPECT_EQ(allowed, (std::vector<std::string>{"NORMAL", "SHUFFLE", "REPEAT_ONE"}));
    // The first state variable has a list of allowed values. The range belongs to the next one,
    // which is reached through Peer.
    ILibXMLNode* range = Child(variable->Peer, "allowedValueRange");
    EXPECT_EQ(Text(Child(range, "maximum")), "65535");
}

TEST(ILibXML, SoapAnswerDecodedInPlaceAsCallersDo)
{
    Doc doc(ReadFixture("soap-browse-response.xml"));
    ILibXMLNode* list = doc.List();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(ILibProcessXMLNodeList(list), 0);
    // Next follows document order through all levels, so the response is found without naming the
    // envelope and body around it.
    ILibXMLNode* response = list;
    while (response != nullptr && ILibXMLNode_Is(response, "BrowseResponse") != 0)
        response = response->Next;
    ASSERT_NE(response, nullptr);

    // NUL-terminate and unescape each value inside the body buffer; later
    // siblings stay readable.
    std::string result;
    uint32_t returned = 0;
    // The node after the response's start tag is its first child, and from there Peer moves
    // between the values only.
    for (ILibXMLNode* node = response->Next; node != nullptr; node = node->Peer) {
        char* inner = nullptr;
        const int length = ILibReadInnerXML(node, &inner);
        ASSERT_GT(length, 0);
        // This overwrites the first byte of the value's own end tag. The nodes were built before
        // and carry their own pointers and lengths, so the walk to the next sibling still works.
        // Unescaping then only shortens the text within the same space.
        inner[length] = '\0';
        ILibInPlaceXmlUnEscape(inner);
        if (ILibXMLNode_Is(node, "Result") == 0)
            result = inner;
        if (ILibXMLNode_Is(node, "NumberReturned") == 0)
            returned = static_cast<uint32_t>(atoi(inner));
    }
    EXPECT_EQ(returned, 1u);

    // The Result value is itself an XML document that was escaped to travel as text. It was copied
    // into a string above, so it no longer depends on the body buffer.
    Doc didl(result);
    ASSERT_NE(didl.List(), nullptr);
    ASSERT_EQ(ILibProcessXMLNodeList(didl.List()), 0);
    ILibXMLNode* item = Child(didl.List(), "item");
    EXPECT_EQ(Attribute(item, "id"), "64$0");
    EXPECT_EQ(Text(Child(item, "title")), "Tom & Jerry");
    EXPECT_EQ(Attribute(Child(item, "res"), "protocolInfo"), "http-get:*:video/mp4:*");
}

TEST(ILibXML, SoapFault)
{
    Doc doc(ReadFixture("soap-fault.xml"));
    ASSERT_NE(doc.List(), nullptr);
    ASSERT_EQ(ILibProcessXMLNodeList(doc.List()), 0);
    ILibXMLNode* code = Path(doc.List(), {"Body", "Fault", "detail", "UPnPError", "errorCode"});
    // 500 is the default for a code that is missing or not a number, so reading 701 shows that the
    // path was found and its text parsed.
    EXPECT_EQ(ILibXMLNode_GetUInt32(code, 500), 701u);
    EXPECT_EQ(Name(doc.List()), "Envelope");
}

TEST(ILibXML, EventPropertySetWithEscapedLastChange)
{
    Doc doc(ReadFixture("gena-propertyset.xml"));
    ASSERT_NE(doc.List(), nullptr);
    ASSERT_EQ(ILibProcessXMLNodeList(doc.List()), 0);
    ILibXMLNode* set = doc.List();
    EXPECT_EQ(ILibXMLNode_Is(set, "propertyset"), 0);
    ILibXMLNode* property = Child(set, "property");
    ILibXMLNode* lastChange = Child(property, "LastChange");
    char* inner = nullptr;
    const int length = ILibReadInnerXML(lastChange, &inner);
    inner[length] = '\0';
    // The unescaped text is shorter than the escaped one, and the returned length is what the
    // second parse has to use.
    const int plain = ILibInPlaceXmlUnEscape(inner);
    // Read after the first value was changed in place, to show that the next property is still
    // intact.
    EXPECT_EQ(ILibXMLNode_GetUInt32(Child(property->Peer, "SystemUpdateID"), 0), 42u);

    // This second list points into the buffer owned by doc, so it is destroyed at the end of the
    // test, before doc goes away.
    ILibXMLNode* event = ILibParseXML(inner, 0, plain);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(ILibProcessXMLNodeList(event), 0);
    ASSERT_NE(event->Next, nullptr);
    EXPECT_TRUE(event->Next->StartTag);
    ILibXMLNode* instance = Child(event, "InstanceID");
    EXPECT_EQ(Attribute(instance, "val"), "0");
    EXPECT_EQ(Attribute(Child(instance, "TransportState"), "val"), "PLAYING");
    EXPECT_EQ(Attribute(Child(instance, "CurrentTrackURI"), "val"),
              "http://192.168.1.10:8200/MediaItems/22.mp4?a=1&b=2");
    ILibDestructXMLNodeList(event);
}

TEST(ILibXML, DidlLiteResult)
{
    Doc doc(ReadFixture("didl-lite.xml"));
    ILibXMLNode* didl = doc.List();
    ASSERT_NE(didl, nullptr);
    ASSERT_EQ(ILibProcessXMLNodeList(didl), 0);
    ILibXML_BuildNamespaceLookupTable(didl);
    ILibXMLNode* container = Child(didl, "container");
    uint32_t children = 0;
    EXPECT_NE(ILibXMLNode_GetUInt32Attribute(container, "childCount", &children), 0);
    EXPECT_EQ(children, 12u);
    // The item is the next sibling of the container, so its nested elements are skipped over.
    ILibXMLNode* item = container->Peer;
    ASSERT_EQ(ILibXMLNode_Is(item, "item"), 0);
    // The value is unescaped, so the angle brackets in the title are plain text and not an
    // element.
    EXPECT_EQ(Text(Child(item, "title")), "Rock & Roll <Live>");
    EXPECT_EQ(Text(Child(item, "album")), "Live & Loud");
    ILibXMLNode* art = Child(item, "albumArtURI");
    EXPECT_EQ(Prefix(art), "upnp");
    EXPECT_EQ(Namespace(art, "upnp"), "urn:schemas-upnp-org:metadata-1-0/upnp/");
    // The same attribute without its prefix would not be found.
    EXPECT_EQ(Attribute(art, "dlna:profileID"), "JPEG_TN");
    ILibXMLNode* res = Child(item, "res");
    EXPECT_EQ(Attribute(res, "protocolInfo"),
              "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;DLNA.ORG_FLAGS=01700000000000000000000000000000");
    EXPECT_EQ(Text(res), "http://192.168.1.10:8200/MediaItems/7.mp3");
}

TEST(ILibXMLDeathTest, ListFunctionsTakeOnlyTheHead)
{
    Doc doc("<a><b/></a>");
    ASSERT_NE(doc.List(), nullptr);
    // The second node of the list is not its head, and passing it must end the process. The call
    // runs in a child process, so the test program itself goes on.
    EXPECT_DEATH(ILibProcessXMLNodeList(doc.List()->Next), "");
}
