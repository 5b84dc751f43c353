/*
 * Turns a search expression into a tree of comparisons and evaluates it against property values.
 * Parse runs a Reader over the text, which appends nodes to mNodes and links them by index, asking
 * the parser's virtual methods whether each property and operator is allowed. Evaluate then walks
 * the tree from mRoot and hands each comparison it reaches to the evaluator, which can decide it
 * with the Match methods of zoRelExpression. Parse must succeed before Evaluate can answer true.
 * In node indexes -2 means failure and a root of -1 means "*".
 */
#include "platform/zo/zoExpressionParser.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Indexed by zoRelOperator, so the order must follow that enum. The worded spellings are also what
// the Reader looks for in the text.
const char* const kOperatorNames[] = {"=",        "!=",       "<",           "<=",         ">",     ">=",
                                      "contains", "doesNotContain", "derivedfrom", "startsWith", "exists"};

bool IsBlank(char aChar)
{
    return aChar == ' ' || aChar == '\t' || aChar == '\r' || aChar == '\n';
}

// Also decides where a word ends: TakeWord refuses a word that is followed by one of these
// characters.
bool IsPropertyChar(char aChar)
{
    return (aChar >= 'a' && aChar <= 'z') || (aChar >= 'A' && aChar <= 'Z') || (aChar >= '0' && aChar <= '9') ||
           aChar == '_' || aChar == '.' || aChar == ':' || aChar == '@' || aChar == '-';
}

// The whole text must be one number, with blanks allowed around it: " 12 " gives 12, "12abc" and
// "" fail. aValue is written on success only.
bool ParseInteger(const char* aText, long long* aValue)
{
    while (IsBlank(*aText))
        ++aText;
    if (*aText == '\0')
        return false;
    char* end = nullptr;
    // strtoll reports overflow through errno but doesn't reset it, so a stale value would look
    // like a failure.
    errno = 0;
    long long value = strtoll(aText, &end, 10);
    if (errno != 0 || end == aText)
        return false;
    while (IsBlank(*end))
        ++end;
    if (*end != '\0')
        return false;
    *aValue = value;
    return true;
}

bool ParseDouble(const char* aText, double* aValue)
{
    while (IsBlank(*aText))
        ++aText;
    if (*aText == '\0')
        return false;
    char* end = nullptr;
    errno = 0;
    double value = strtod(aText, &end);
    // NaN is refused because it is unequal even to itself, which would make "!=" hold for it.
    if (errno == ERANGE || end == aText || std::isnan(value))
        return false;
    while (IsBlank(*end))
        ++end;
    if (*end != '\0')
        return false;
    *aValue = value;
    return true;
}

// An operator that isn't relational answers false here; MatchInt and MatchDouble sort those out
// beforehand.
template <typename T> bool Compare(zoRelOperator anOperator, T aLeft, T aRight)
{
    switch (anOperator) {
    case kzoRelOp_Equal:
        return aLeft == aRight;
    case kzoRelOp_NotEqual:
        return aLeft != aRight;
    case kzoRelOp_Less:
        return aLeft < aRight;
    case kzoRelOp_LessOrEqual:
        return aLeft <= aRight;
    case kzoRelOp_Greater:
        return aLeft > aRight;
    case kzoRelOp_GreaterOrEqual:
        return aLeft >= aRight;
    default:
        return false;
    }
}

// Relies on the six relational operators standing first in the enum.
bool IsRelational(zoRelOperator anOperator)
{
    return anOperator <= kzoRelOp_GreaterOrEqual;
}

} // namespace

// ---- zoRelExpression ----

zoRelExpression::zoRelExpression(const zoCString& aProperty, int aPropertyID, zoRelOperator anOperator,
                                 const zoCString& aValue)
    : mProperty(aProperty), mPropertyID(aPropertyID), mOperator(anOperator), mValue(aValue)
{
}

const char* zoRelExpression::GetOperatorName(zoRelOperator anOperator)
{
    // A value outside the table gives the empty text instead of a read past its end.
    if ((int)anOperator < 0 || (size_t)anOperator >= sizeof(kOperatorNames) / sizeof(kOperatorNames[0]))
        return "";
    return kOperatorNames[anOperator];
}

bool zoRelExpression::MatchString(const char* aValue) const
{
    // Null answers false for every operator, even "!=" and "doesNotContain", so an evaluator has
    // to decide itself what an absent property means.
    if (aValue == nullptr)
        return false;
    const char* expected = mValue.c_str();
    switch (mOperator) {
    case kzoRelOp_Contains:
        // An empty expected value is found in every text, so contains "" holds for any value.
        return strstr(aValue, expected) != nullptr;
    case kzoRelOp_DoesNotContain:
        return strstr(aValue, expected) == nullptr;
    case kzoRelOp_StartsWith:
        return strncmp(aValue, expected, strlen(expected)) == 0;
    case kzoRelOp_DerivedFrom: {
        size_t length = strlen(expected);
        // The character after the prefix must end the text or be a dot: with "object.item",
        // "object.item.audioItem" holds and "object.items" doesn't. It is read only once the whole
        // prefix has matched.
        return strncmp(aValue, expected, length) == 0 && (aValue[length] == '\0' || aValue[length] == '.');
    }
    case kzoRelOp_Exists:
        // The property is present if there is a value to match, so only the wanted answer counts.
        return strcmp(expected, "true") == 0;
    default:
        // The sign of strcmp is compared with 0, which gives byte order: as texts "10" is less
        // than "9".
        return Compare(mOperator, strcmp(aValue, expected), 0);
    }
}

bool zoRelExpression::MatchInt(const zoCString& aValue) const
{
    if (!IsRelational(mOperator))
        return MatchString(aValue.c_str());
    long long left = 0;
    long long right = 0;
    // Both sides must be numbers, otherwise even "!=" answers false. Compared as numbers, "10" is
    // greater than "9".
    if (!ParseInteger(aValue.c_str(), &left) || !ParseInteger(mValue.c_str(), &right))
        return false;
    return Compare(mOperator, left, right);
}

bool zoRelExpression::MatchDouble(const zoCString& aValue) const
{
    if (!IsRelational(mOperator))
        return MatchString(aValue.c_str());
    double left = 0;
    double right = 0;
    if (!ParseDouble(aValue.c_str(), &left) || !ParseDouble(mValue.c_str(), &right))
        return false;
    return Compare(mOperator, left, right);
}

// ---- zoExpressionParser ----

// A node of the parsed tree: a comparison (leaf) or an and/or of two nodes.
struct zoExpressionParser::Node {
    enum Kind { kComparison, kAnd, kOr } mKind;
    // Indexes into mNodes for and/or nodes; both are -1 in a comparison.
    int mLeft;
    int mRight;
    zoRelExpression* mComparison;

    // A node owns its comparison; and/or nodes hold null, for which delete does nothing.
    ~Node() { delete mComparison; }
};

// Recursive-descent reader over the text; fills the parser's node table.
class zoExpressionParser::Reader {
public:
    // The text is not copied, so it must outlive the reader.
    Reader(zoExpressionParser* aParser, const char* aText) : mParser(aParser), mText(aText), mPos(0) {}

    // The root node, or -2 on failure (-1 stands for "*").
    int ReadAll()
    {
        SkipBlanks();
        if (mText[mPos] == '*') {
            ++mPos;
            SkipBlanks();
            // "*" must stand alone; anything but blanks after it fails the parse.
            return mText[mPos] == '\0' ? -1 : -2;
        }
        int root = ReadOr(0);
        if (root < 0)
            return -2;
        SkipBlanks();
        // Text left over after a complete expression, as in a = "1" b, is an error.
        return mText[mPos] == '\0' ? root : -2;
    }

private:
    void SkipBlanks()
    {
        while (IsBlank(mText[mPos]))
            ++mPos;
    }

    // A word token (letters only) of this spelling, case-insensitive,
    // followed by something that cannot continue a word.
    bool TakeWord(const char* aWord)
    {
        SkipBlanks();
        size_t length = strlen(aWord);
        if (strncasecmp(mText + mPos, aWord, length) != 0)
            return false;
        // Keeps "or" from matching the start of "order", while "or(" is accepted. The blanks
        // skipped above stay consumed on a mismatch, which does no harm since blanks may precede
        // any token.
        if (IsPropertyChar(mText[mPos + length]))
            return false;
        mPos += length;
        return true;
    }

    // Takes ownership of aComparison through the new node. Operands are added before the node that
    // joins them, so a child's index is lower than its parent's.
    int Add(Node::Kind aKind, int aLeft, int aRight, zoRelExpression* aComparison)
    {
        Node* node = new Node{aKind, aLeft, aRight, aComparison};
        mParser->mNodes.push_back(node);
        return (int)mParser->mNodes.size() - 1;
    }

    // Groups from the left: a or b or c becomes (a or b) or c. A negative index from the first
    // operand skips the loop and is passed up as the failure.
    int ReadOr(int aDepth)
    {
        int left = ReadAnd(aDepth);
        while (left >= 0 && TakeWord("or")) {
            int right = ReadAnd(aDepth);
            if (right < 0)
                return -2;
            left = Add(Node::kOr, left, right, nullptr);
        }
        return left;
    }

    // Called by ReadOr for each operand, which makes "and" bind tighter. For a or b and c, with
    // three comparisons, the nodes are a=0, b=1, c=2, and(1,2)=3, or(0,3)=4.
    int ReadAnd(int aDepth)
    {
        int left = ReadPrimary(aDepth);
        while (left >= 0 && TakeWord("and")) {
            int right = ReadPrimary(aDepth);
            if (right < 0)
                return -2;
            left = Add(Node::kAnd, left, right, nullptr);
        }
        return left;
    }

    int ReadPrimary(int aDepth)
    {
        SkipBlanks();
        if (mText[mPos] == '(') {
            // Bounds the recursion: 32 nested parentheses pass and the 33rd fails. Only
            // parentheses raise the depth, not long and/or chains.
            if (aDepth + 1 > kzoExpression_MaxDepth)
                return -2;
            ++mPos;
            int inner = ReadOr(aDepth + 1);
            SkipBlanks();
            if (inner < 0 || mText[mPos] != ')')
                return -2;
            ++mPos;
            return inner;
        }
        return ReadComparison();
    }

    bool ReadOperator(zoRelOperator* anOperator)
    {
        SkipBlanks();
        const char* at = mText + mPos;
        if (at[0] == '!' && at[1] == '=') {
            *anOperator = kzoRelOp_NotEqual;
            mPos += 2;
            return true;
        }
        if (at[0] == '<' || at[0] == '>') {
            // Looks one character ahead, so that "<=" isn't read as "<" with a stray "=" left
            // behind.
            bool orEqual = at[1] == '=';
            *anOperator = at[0] == '<' ? (orEqual ? kzoRelOp_LessOrEqual : kzoRelOp_Less)
                                       : (orEqual ? kzoRelOp_GreaterOrEqual : kzoRelOp_Greater);
            mPos += orEqual ? 2 : 1;
            return true;
        }
        if (at[0] == '=') {
            *anOperator = kzoRelOp_Equal;
            mPos += 1;
            return true;
        }
        // The order is free, because TakeWord accepts whole words only.
        static const zoRelOperator kWorded[] = {kzoRelOp_Contains, kzoRelOp_DoesNotContain, kzoRelOp_DerivedFrom,
                                                kzoRelOp_StartsWith, kzoRelOp_Exists};
        for (zoRelOperator op : kWorded) {
            if (TakeWord(zoRelExpression::GetOperatorName(op))) {
                *anOperator = op;
                return true;
            }
        }
        return false;
    }

    bool ReadQuoted(zoCString* aValue)
    {
        SkipBlanks();
        if (mText[mPos] != '"')
            return false;
        ++mPos;
        // Collected separately because escapes make the value shorter than its source: "a\"b"
        // yields the three characters a"b.
        std::vector<char> value;
        for (;;) {
            char c = mText[mPos];
            if (c == '\0')
                return false;
            ++mPos;
            if (c == '"')
                break;
            if (c == '\\') {
                char next = mText[mPos];
                // Also catches a backslash at the end of the text, since the terminator is neither
                // of the two.
                if (next != '"' && next != '\\')
                    return false;
                ++mPos;
                // The escaped character goes straight to the value, so an escaped quote doesn't
                // end it.
                c = next;
            }
            value.push_back(c);
        }
        *aValue = zoCString(value.empty() ? "" : value.data(), (unsigned)value.size());
        return true;
    }

    int ReadComparison()
    {
        SkipBlanks();
        size_t start = mPos;
        while (IsPropertyChar(mText[mPos]))
            ++mPos;
        if (mPos == start)
            return -2;
        zoCString property(mText + start, (unsigned)(mPos - start));
        int id = mParser->GetPropertyID(property);
        if (id == -1)
            return -2;
        zoRelOperator op;
        if (!ReadOperator(&op))
            return -2;
        // The checks below receive the spelling from the table, however the text wrote it:
        // CONTAINS arrives as "contains".
        const char* name = zoRelExpression::GetOperatorName(op);
        if (!mParser->OperandSupported(name) || !mParser->OperandSupportedForProperty(id, name))
            return -2;
        zoCString value;
        // exists takes a bare word instead of a quoted value. It is stored in lower case because
        // MatchString compares it exactly with "true".
        if (op == kzoRelOp_Exists) {
            if (TakeWord("true"))
                value = "true";
            else if (TakeWord("false"))
                value = "false";
            else
                return -2;
        } else if (!ReadQuoted(&value)) {
            return -2;
        }
        // The comparison is created only after every check has passed, so the failures above have
        // nothing to free.
        return Add(Node::kComparison, -1, -1, new zoRelExpression(property, id, op, value));
    }

    zoExpressionParser* mParser;
    const char* mText;
    size_t mPos;
};

// Doesn't parse yet: the virtual checks of a derived class can't be reached from this constructor,
// so Parse has to be called on the finished object.
zoExpressionParser::zoExpressionParser(const zoCString& aText) : mText(aText), mfParsed(false), mRoot(-2)
{
}

zoExpressionParser::~zoExpressionParser()
{
    Clear();
}

// Returns to the unparsed state. Comparisons seen by an evaluator are freed here, so pointers to
// them last only until the next Parse or the parser's end.
void zoExpressionParser::Clear()
{
    for (Node* node : mNodes)
        delete node;
    mNodes.clear();
    mfParsed = false;
    mRoot = -2;
}

bool zoExpressionParser::Parse()
{
    Clear();
    const char* text = mText.c_str();
    // Exactly 4096 bytes are still accepted. This also limits how deep EvaluateNode recurses on a
    // long and/or chain, which the nesting limit doesn't count.
    if (strlen(text) > kzoExpression_MaxTextLength)
        return false;
    Reader reader(this, text);
    int root = reader.ReadAll();
    if (root == -2) {
        // Drops the nodes read before the failure, so no partial tree remains.
        Clear();
        return false;
    }
    mRoot = root;
    mfParsed = true;
    return true;
}

// aNode must be a real index; Evaluate deals with the -1 of "*" first.
bool zoExpressionParser::EvaluateNode(int aNode, zoSearchExpressionEvaluator* anEvaluator)
{
    Node* node = mNodes[(size_t)aNode];
    switch (node->mKind) {
    case Node::kComparison:
        return anEvaluator->Evaluate(node->mComparison);
    case Node::kAnd:
        return EvaluateNode(node->mLeft, anEvaluator) && EvaluateNode(node->mRight, anEvaluator);
    case Node::kOr:
        return EvaluateNode(node->mLeft, anEvaluator) || EvaluateNode(node->mRight, anEvaluator);
    }
    return false;
}

bool zoExpressionParser::Evaluate(zoSearchExpressionEvaluator* anEvaluator)
{
    if (!mfParsed || anEvaluator == nullptr)
        return false;
    // "*" matches without asking the evaluator, though a null evaluator has already answered
    // false.
    if (mRoot == -1)
        return true;
    return EvaluateNode(mRoot, anEvaluator);
}
