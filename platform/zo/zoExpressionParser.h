#ifndef ZO_ZOEXPRESSIONPARSER_H
#define ZO_ZOEXPRESSIONPARSER_H

// Search expressions of the kind ContentDirectory search criteria use:
//
//   criteria   := "*" | orExpr
//   orExpr     := andExpr { "or" andExpr }
//   andExpr    := primary { "and" primary }
//   primary    := "(" orExpr ")" | property op "value" | property "exists" ("true" | "false")
//   op         := "=" | "!=" | "<" | "<=" | ">" | ">=" | "contains" | "doesNotContain"
//                 | "derivedfrom" | "startsWith"
//
// "and" binds tighter than "or". Blanks may stand between tokens. Inside a
// quoted value \" and \\ stand for a quote and a backslash (no other escape).
// Words (and, or, exists, true, false and the worded operators) are read
// without regard to case. A property is a run of letters, digits and
// "_.:@-". A parse fails on a text longer than kzoExpression_MaxTextLength, on
// nesting deeper than kzoExpression_MaxDepth, on a property whose ID the
// parser's GetPropertyID answers -1 and on an operator OperandSupported
// (or OperandSupportedForProperty) refuses.

#include <cstdint>
#include <vector>

#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

enum {
    kzoExpression_MaxTextLength = 4096,
    kzoExpression_MaxDepth = 32
};

// Comparison operators.
enum zoRelOperator {
    kzoRelOp_Equal = 0,
    kzoRelOp_NotEqual,
    kzoRelOp_Less,
    kzoRelOp_LessOrEqual,
    kzoRelOp_Greater,
    kzoRelOp_GreaterOrEqual,
    kzoRelOp_Contains,
    kzoRelOp_DoesNotContain,
    kzoRelOp_DerivedFrom,
    kzoRelOp_StartsWith,
    kzoRelOp_Exists
};

// One comparison of an expression: a property, an operator and a value
// ("true" or "false" for exists).
class zoRelExpression {
public:
    zoRelExpression(const zoCString& aProperty, int aPropertyID, zoRelOperator anOperator, const zoCString& aValue);

    const zoCString& GetPropertyName() const { return mProperty; }
    int GetPropertyID() const { return mPropertyID; }
    zoRelOperator GetOperator() const { return mOperator; }
    const zoCString& GetValue() const { return mValue; }
    // The operator's spelling in the grammar ("=", "contains", "exists", ...).
    static const char* GetOperatorName(zoRelOperator anOperator);

    // The comparison of a present property's value with the expression's
    // value. Texts compare byte by byte; "derivedfrom" holds for the value
    // itself and for texts that continue it after a ".". exists holds when the
    // expression says "true".
    bool MatchString(const char* aValue) const;
    // The relational operators compare numbers and answer false when either
    // side is not a number (decimal integer, resp. floating point); the other
    // operators compare texts as MatchString does.
    bool MatchInt(const zoCString& aValue) const;
    bool MatchDouble(const zoCString& aValue) const;

private:
    zoCString mProperty;
    int mPropertyID;
    zoRelOperator mOperator;
    zoCString mValue;
};

// Decides each comparison of an expression for one set of property values.
class zoSearchExpressionEvaluator {
public:
    virtual bool Evaluate(zoRelExpression* anExpression) = 0;
    virtual ~zoSearchExpressionEvaluator() {}
};

// Keeps an expression text and parses it; a derived class names the
// properties and the operators it accepts.
class zoExpressionParser {
public:
    explicit zoExpressionParser(const zoCString& aText);
    virtual ~zoExpressionParser();

    zoExpressionParser(const zoExpressionParser&) = delete;
    zoExpressionParser& operator=(const zoExpressionParser&) = delete;

    // True when the text is a valid expression (it is kept parsed).
    virtual bool Parse();
    // The ID of a property, -1 for one the expression may not use. Every
    // property is accepted (ID 0) here.
    virtual int GetPropertyID(const zoCString&) { return 0; }
    virtual bool OperandSupported(const char*) { return true; }
    virtual bool OperandSupportedForProperty(int, const char*) { return true; }

    // The parsed expression against an evaluator, which decides each
    // comparison; "and" and "or" stop as soon as the answer is known. False
    // when the text was not parsed successfully.
    bool Evaluate(zoSearchExpressionEvaluator* anEvaluator);
    bool IsParsed() const { return mfParsed; }
    const zoCString& GetText() const { return mText; }

private:
    struct Node;
    class Reader;
    bool EvaluateNode(int aNode, zoSearchExpressionEvaluator* anEvaluator);
    void Clear();

    zoCString mText;
    bool mfParsed;
    int mRoot;  // -1 for "*"
    std::vector<Node*> mNodes;
};

#endif
