/*
 * Takes search expressions from text to a yes or no answer. A parser gets its text when
 * constructed, Parse checks the grammar, and Evaluate then hands comparisons to an evaluator,
 * which supplies the property values and calls back into the comparison to match them. Two helpers
 * stand in for real users: one evaluator that looks values up in a map, and one parser that
 * refuses certain properties and an operator. The tests cover grammar, size limits, precedence,
 * early stopping and the parts a comparison carries.
 */
#include "platform/zo/zoExpressionParser.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Properties with text values; those named "*.i" compare as integers and
// "*.d" as floating point.
class MapEvaluator : public zoSearchExpressionEvaluator {
public:
    explicit MapEvaluator(std::map<std::string, std::string> aValues) : mValues(std::move(aValues)) {}
    bool Evaluate(zoRelExpression* anExpression) override
    {
        // Counted before the lookup, so a comparison on an absent property counts as a call too.
        // The test on early stopping relies on that.
        ++mCalls;
        std::string name = anExpression->GetPropertyName().c_str();
        auto it = mValues.find(name);
        // An absent property answers false before the operator is looked at, which is why even
        // "missing exists false" does not hold.
        if (it == mValues.end())
            return false;
        // The length test must come first: for a name shorter than two characters, size() - 2
        // would wrap around and compare would throw.
        if (name.size() > 2 && name.compare(name.size() - 2, 2, ".i") == 0)
            return anExpression->MatchInt(zoCString(it->second.c_str()));
        if (name.size() > 2 && name.compare(name.size() - 2, 2, ".d") == 0)
            return anExpression->MatchDouble(zoCString(it->second.c_str()));
        return anExpression->MatchString(it->second.c_str());
    }
    std::map<std::string, std::string> mValues;
    int mCalls = 0;
};

// Refuses properties starting with "bad" and the operator "derivedfrom".
class PickyParser : public zoExpressionParser {
public:
    explicit PickyParser(const std::string& aText) : zoExpressionParser(zoCString(aText.c_str())) {}
    int GetPropertyID(const zoCString& aName) override
    {
        // A negative ID makes Parse fail. Only three characters are compared, so "badly" is
        // refused like "bad". The 7 has no meaning beyond being recognisable when a later test
        // reads it back.
        return strncmp(aName.c_str(), "bad", 3) == 0 ? -1 : 7;
    }
    // The comparison is exact in case. Returning false for an operator makes the whole expression
    // fail to parse.
    bool OperandSupported(const char* anOperator) override { return strcmp(anOperator, "derivedfrom") != 0; }
};

TEST(zoExpressionParser, GrammarAcceptsAndRefuses)
{
    // The accepted rows show that keywords and word operators ignore case, that blanks around a
    // symbol operator are optional, and that a backslash may precede a quote or another backslash.
    // The refused rows show that "*" must stand alone, values need quotes, "exists" takes only
    // true or false, and nothing may follow a complete expression.
    struct Case {
        const char* text;
        bool parses;
    } cases[] = {
        {"*", true},
        {"  *  ", true},
        {"a = \"x\"", true},
        {"a=\"x\"", true},
        {"a != \"x\" and b < \"1\" or c <= \"2\" and d > \"3\" or e >= \"4\"", true},
        {"a contains \"x\" AND b doesNotContain \"y\" Or c startsWith \"z\"", true},
        {"a exists true", true},
        {"a exists FALSE", true},
        {"(a = \"x\")", true},
        {"((a = \"x\" or b = \"y\") and (c = \"z\"))", true},
        {"upnp:class = \"object.item\"", true},
        {"@id = \"0\"", true},
        {"a = \"with \\\"quotes\\\" and \\\\\"", true},
        {"", false},
        {"   ", false},
        {"* and a = \"x\"", false},
        {"a", false},
        {"a =", false},
        {"a = x", false},
        {"a = \"unterminated", false},
        {"a = \"bad \\n escape\"", false},
        {"a exists maybe", false},
        {"a == \"x\"", false},
        {"a = \"x\" and", false},
        {"a = \"x\" b = \"y\"", false},
        {"(a = \"x\"", false},
        {"a = \"x\")", false},
        {"()", false},
        {"a containsx \"y\"", false},
        {"bad = \"x\"", false},
        {"a = \"x\" or badly = \"y\"", false},
        {"a derivedfrom \"x\"", false},
    };
    for (const Case& c : cases) {
        PickyParser parser(c.text);
        EXPECT_EQ(c.parses, parser.Parse()) << c.text;
        // IsParsed has to agree with what Parse returned, for failures as well as successes.
        EXPECT_EQ(c.parses, parser.IsParsed()) << c.text;
    }
}

TEST(zoExpressionParser, LimitsOnLengthAndNesting)
{
    std::string nested = "a = \"x\"";
    // Each round adds one pair of parentheses, so the text ends up nested exactly to the limit.
    // The one extra pair added below must then be refused.
    for (int i = 0; i < kzoExpression_MaxDepth; ++i)
        nested = "(" + nested + ")";
    EXPECT_TRUE(PickyParser(nested).Parse());
    EXPECT_FALSE(PickyParser("(" + nested + ")").Parse());

    // The six characters taken off are the text around the value: a, blank, equals sign, blank and
    // the two quotes. The whole expression therefore has exactly the greatest length allowed.
    std::string value(kzoExpression_MaxTextLength - 6, 'v');
    std::string longest = "a = \"" + value + "\"";
    ASSERT_EQ((size_t)kzoExpression_MaxTextLength, longest.size());
    EXPECT_TRUE(PickyParser(longest).Parse());
    // A trailing blank has no meaning in the grammar but still counts towards the length.
    EXPECT_FALSE(PickyParser(longest + " ").Parse());
}

TEST(zoExpressionParser, EvaluationAndPrecedence)
{
    MapEvaluator values({{"name", "Living room TV"}, {"maker", "Zolt"}, {"n.i", "42"}, {"v.d", "1.5"},
                         {"empty", ""}});
    // In the second precedence row, "and" groups its two false comparisons first, leaving true or
    // false, which holds. Grouping from left to right would give true and false, as the row with
    // parentheses shows. For "n.i", 42 is below 100 as a number, though the text "42" sorts after
    // "100"; "contains" still works on the text.
    struct Case {
        const char* text;
        bool holds;
    } cases[] = {
        {"*", true},
        {"name = \"Living room TV\"", true},
        {"name = \"living room tv\"", false}, // byte-exact
        {"name != \"x\"", true},
        {"name contains \"room\"", true},
        {"name doesNotContain \"room\"", false},
        {"name startsWith \"Living\"", true},
        {"name startsWith \"room\"", false},
        {"maker < \"Zoltan\"", true},
        {"maker >= \"Zolt\"", true},
        {"maker > \"Zolt\"", false},
        {"missing = \"x\"", false},
        {"missing exists false", false},
        {"name exists true", true},
        {"name exists false", false},
        {"empty = \"\"", true},
        // "and" binds tighter than "or".
        {"maker = \"x\" and name = \"x\" or maker = \"Zolt\"", true},
        {"maker = \"Zolt\" or name = \"x\" and maker = \"x\"", true},
        {"(maker = \"Zolt\" or name = \"x\") and maker = \"x\"", false},
        // Numbers.
        {"n.i = \"42\"", true},
        {"n.i < \"100\"", true},  // a text comparison would say otherwise
        {"n.i >= \"042\"", true},
        {"n.i = \"forty\"", false},
        {"n.i != \"forty\"", false}, // not a number: false whatever the operator
        {"n.i contains \"4\"", true},
        {"v.d > \"1.25\"", true},
        {"v.d < \"10\"", true},
        {"v.d = \"1.50\"", true},
        {"v.d <= \"x\"", false},
    };
    for (const Case& c : cases) {
        zoExpressionParser parser(zoCString(c.text));
        ASSERT_TRUE(parser.Parse()) << c.text;
        EXPECT_EQ(c.holds, parser.Evaluate(&values)) << c.text;
    }
    zoExpressionParser unparsed(zoCString("a ="));
    EXPECT_FALSE(unparsed.Parse());
    // After a failed parse there is nothing to evaluate, and the answer is false, not an error.
    EXPECT_FALSE(unparsed.Evaluate(&values));
    zoExpressionParser star(zoCString("*"));
    EXPECT_FALSE(star.Evaluate(&values)); // not parsed yet
}

TEST(zoExpressionParser, StopsAsSoonAsTheAnswerIsKnown)
{
    // Only "a" has a value. The first comparison of the "or" chain is true and settles it, so "b"
    // and "c" are never asked for.
    MapEvaluator values(std::map<std::string, std::string>{{"a", "1"}});
    zoExpressionParser parser(zoCString("a = \"1\" or b = \"2\" or c = \"3\""));
    ASSERT_TRUE(parser.Parse());
    EXPECT_TRUE(parser.Evaluate(&values));
    EXPECT_EQ(1, values.mCalls);
    zoExpressionParser conjunction(zoCString("b = \"2\" and a = \"1\""));
    ASSERT_TRUE(conjunction.Parse());
    // The evaluator is shared with the first half of the test and its count is already 1, so it
    // has to start again from zero.
    values.mCalls = 0;
    // Here "b" is absent and gives false, which settles the "and" without asking for "a".
    EXPECT_FALSE(conjunction.Evaluate(&values));
    EXPECT_EQ(1, values.mCalls);
}

TEST(zoExpressionParser, ComparisonCarriesItsPartsAndUnescapedValue)
{
    // Copies the parts out during the call and keeps no pointer to the expression. It answers true
    // so that the Evaluate of the parser succeeds as well.
    struct Grab : zoSearchExpressionEvaluator {
        bool Evaluate(zoRelExpression* anExpression) override
        {
            property = anExpression->GetPropertyName().c_str();
            id = anExpression->GetPropertyID();
            op = anExpression->GetOperator();
            value = anExpression->GetValue().c_str();
            return true;
        }
        std::string property, value;
        int id = 0;
        zoRelOperator op = kzoRelOp_Equal;
    } grab;
    // Two layers of escaping apply. The compiler leaves a quoted value with backslashes before the
    // inner quotes and a doubled backslash before c; the parser then removes one backslash from
    // each pair. The property keeps its capital N, while the operator is recognised in lower case.
    PickyParser parser("Name doesnotcontain \"a \\\"b\\\" \\\\c\"");
    ASSERT_TRUE(parser.Parse());
    EXPECT_TRUE(parser.Evaluate(&grab));
    EXPECT_EQ("Name", grab.property);
    EXPECT_EQ(7, grab.id);
    EXPECT_EQ(kzoRelOp_DoesNotContain, grab.op);
    EXPECT_EQ("a \"b\" \\c", grab.value);
    EXPECT_STREQ("doesNotContain", zoRelExpression::GetOperatorName(kzoRelOp_DoesNotContain));
}

} // namespace
