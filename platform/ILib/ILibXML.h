#ifndef ILIB_ILIBXML_H
#define ILIB_ILIBXML_H

// Non-copying XML reader for device and service descriptions, SOAP answers,
// event property sets and DIDL-Lite documents.
//
// ILibParseXML turns the bytes of a document into a list of nodes that point
// into those bytes: one node per start tag (a self-closing element gives one
// node only) and one per end tag, linked in document order by Next. The nodes
// of a document come from one arena (a few large blocks, no allocation per
// node), freed with ILibDestructXMLNodeList; the buffer must outlive it. Callers may write into the buffer after parsing
// (NUL after an inner text, in-place unescaping): nodes keep their own
// positions and lengths and never rely on NUL termination.
//
// Read and skipped: an XML declaration, processing instructions and comments
// anywhere, a DOCTYPE without internal subset, text and CDATA sections
// (returned by the text readers). Refused (no nodes): a DOCTYPE with an
// internal subset, a tag that is not well formed or not closed before the end
// of the bytes, more than ILibXML_MaxNodes nodes, nesting deeper than
// ILibXML_MaxDepth. Entities are never defined or expanded by the parser; the
// text readers expand only the predefined ones and numeric references.

#include "platform/ILib/ILibXmlEscape.h"

#include <cstdint>
#include <string>
#include <vector>

enum {
    ILibXML_MaxDepth = 256,       // elements open at once
    ILibXML_MaxNodes = 1 << 20    // start and end nodes of one document
};

struct ILibXMLNode {
    char* Name;               // local name (after the prefix), not NUL-terminated
    int NameLength;
    int NSLength;             // prefix length, 0 without prefix
    char* NSTag;              // prefix ("s" of "s:Envelope"), null without prefix
    uint8_t StartTag;         // 1 for a start tag (or self-closing element), 0 for an end tag
    uint8_t EmptyTag;         // 1 for a self-closing element ("<a/>")
    uint8_t HasNamespaces;    // declares namespaces (set by the lookup table)
    int TagLength;            // bytes from Name to the tag's closing '>'
    ILibXMLNode* Next;        // next node in document order (start or end tag)
    ILibXMLNode* Parent;      // enclosing element's start node; null at top level
    ILibXMLNode* Peer;        // next sibling element (start nodes only)
    ILibXMLNode* ClosingTag;  // start node: its end node (itself when self-closing);
                              // end node: its start node; null when unmatched
};

struct ILibXMLAttribute {
    char* Prefix;             // "xmlns" of "xmlns:u", null without prefix
    int PrefixLength;
    char* Name;               // local name
    int NameLength;
    char* Value;              // raw value inside the quotes (not unescaped)
    int ValueLength;
    ILibXMLNode* Parent;      // the element
    ILibXMLAttribute* Next;
};

// Parses aLength bytes from aBuffer + aOffset. Returns the first node, or null
// when the bytes hold no element or are refused (see above). Reads nothing
// outside the given bytes.
ILibXMLNode* ILibParseXML(char* aBuffer, int aOffset, int aLength);

// Checks the nesting of a parsed list: 0 when every end tag closes the
// innermost open element and every element is closed; non-zero otherwise, and
// for a null list. Parent, Peer and ClosingTag are already set by
// ILibParseXML in both cases: an end tag that does not close the innermost
// element closes the nearest open element of its name (those inside stay
// unclosed), or is left unmatched. May be called more than once.
int ILibProcessXMLNodeList(ILibXMLNode* aList);

// Frees a list returned by ILibParseXML. Null is
// allowed. This and the two calls above take only the head of the list (the
// first node that ILibParseXML returned); any other node stops the process.
void ILibDestructXMLNodeList(ILibXMLNode* aList);

// Marks the elements of the list that declare namespaces (xmlns attributes)
// so that ILibXML_LookupNamespace can resolve prefixes. Returns 0.
int ILibXML_BuildNamespaceLookupTable(ILibXMLNode* aList);

// The namespace URI bound to a prefix (aPrefixLength 0: the default
// namespace) in scope at aNode, searched from aNode up through its parents.
// Points into the buffer (raw, not NUL-terminated; read from the declaring
// start tag at the time of the call); its length goes to *aLength. Null when
// unbound or when the table was not built.
const char* ILibXML_LookupNamespace(ILibXMLNode* aNode, const char* aPrefix, int aPrefixLength,
                                    int* aLength);

// 0 when aNode is an element (start or end node) whose local name equals the
// zero-terminated aName exactly (case-sensitive); non-zero otherwise,
// also for a null node or name.
int ILibXMLNode_Is(const ILibXMLNode* aNode, const char* aName);

// First child element of a start node, or null (none, self-closing, end node).
ILibXMLNode* ILibXMLNode_FirstChild(const ILibXMLNode* aNode);

// Points *aInnerXML at the raw bytes between the start tag and the end tag of
// an element and returns their count. 0 (and *aInnerXML null) for a
// self-closing element, an end node, an unclosed element or a null node.
int ILibReadInnerXML(ILibXMLNode* aNode, char** aInnerXML);

// The element's content as a new zero-terminated text (zoMalloc; free with
// zoFree or free). Without child elements: the character data with CDATA
// sections unwrapped, comments dropped, entities and numeric references
// expanded, blanks trimmed at both ends. With child elements: the raw inner
// XML, trimmed. aHumanReadable non-zero also turns every control character
// (tab, line breaks) into a blank. aEarlier is freed and replaced by the new
// text; for a null node aEarlier is returned unchanged. An empty element
// gives "" (never null).
char* ILibXMLNode_GetString(ILibXMLNode* aNode, int aHumanReadable, char* aEarlier);
// The same text (aHumanReadable 0) written into aBuffer, which holds at least
// the inner XML's length (ILibReadInnerXML) plus one; answers its length. A
// null node gives "".
int ILibXMLNode_ReadStringInto(ILibXMLNode* aNode, char* aBuffer);

// The element's text (as ILibXMLNode_GetString reads it) as an unsigned
// 32-bit decimal number; aDefault when absent, empty, not a number or above
// 4294967295.
uint32_t ILibXMLNode_GetUInt32(ILibXMLNode* aNode, uint32_t aDefault);

// Reads a boolean text: "1", "true", "yes" give 1 and "0", "false", "no"
// give 0 (case-insensitive, trimmed) into *aValue and return 0; any other
// text (or a null node) leaves *aValue alone and returns non-zero.
int ILibXMLNode_GetBool(ILibXMLNode* aNode, int* aValue);

// Attributes of a start node, in document order, as one block (free with
// ILibDestructXMLAttributeList on the returned head). Null when the element
// has none, for an end node or a null node.
ILibXMLAttribute* ILibGetXMLAttributes(ILibXMLNode* aNode);
// The same list written into aBuffer (at most aCapacity attributes, linked in
// order); answers how many the node has: more than aCapacity means the
// buffer was too small (call again with room for all).
int ILibGetXMLAttributesInto(ILibXMLNode* aNode, ILibXMLAttribute* aBuffer, int aCapacity);
// The same list in aBuffer, grown as needed and kept by the caller from node
// to node (nothing to destruct); null when the node has none.
ILibXMLAttribute* ILibGetXMLAttributesIn(ILibXMLNode* aNode, std::vector<ILibXMLAttribute>& aBuffer);
void ILibDestructXMLAttributeList(ILibXMLAttribute* aList);

// The first attribute whose qualified name ("name" or "prefix:name") equals
// aName exactly: stores a new unescaped zero-terminated copy of its value in
// *aValue (zoMalloc) and returns non-zero. Absent: returns 0, *aValue
// untouched.
int ILibXMLNode_GetStringAttribute(ILibXMLNode* aNode, const char* aName, char** aValue);
// The same value into aValue, a buffer the caller keeps from read to read;
// non-zero when present (absent: aValue untouched).
int ILibXMLNode_ReadAttributeInto(ILibXMLNode* aNode, const char* aName, std::string& aValue);

// The same attribute read as an unsigned 32-bit decimal number into *aValue:
// non-zero when present and a number; 0 (and *aValue untouched) otherwise.
int ILibXMLNode_GetUInt32Attribute(ILibXMLNode* aNode, const char* aName, uint32_t* aValue);

#endif
