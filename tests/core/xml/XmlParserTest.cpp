/*
 * Feeds strings to the XML parser and checks the tree it builds or the error it records. Tables
 * pair malformed texts with the error's number and wording, and good texts with their tree as
 * DumpTree writes it. After an error Parse returns null, the document keeps that first error until
 * it parses again, and the nodes read so far can still be reached. The remaining tests cover rows
 * and columns, deep nesting, repeated attributes and the memory that long texts take.
 */
#include "tests/core/xml/XmlTreeDump.h"

#include "core/xml/XmlDocument.h"

#include <gtest/gtest.h>

namespace {

// The id is a plain number and not a name from the enumeration, so renumbering the errors makes
// the table fail.
struct ErrorCase {
    const wchar_t* input;
    int id;
    const wchar_t* description;
};

TEST(XmlParserTest, EachMalformedInputRecordsItsError)
{
    // Where the text ends decides the error: right after the name it is 14, after a blank or
    // within an attribute 7, and after a complete attribute 4. A broken reference is reported as
    // an error of what surrounds it: 4 in an attribute, 6 in text, 11 in a comment and 12 in a
    // declaration. An end tag allows no blank before its '>'.
    const ErrorCase cases[] = {
        {L"", 13, L"Error document empty."},
        {L" \n\t ", 13, L"Error document empty."},
        {L"just text", 13, L"Error document empty."},
        {L"<a b='&#xZZ;'/>", 4, L"Error parsing Element."},
        {L"<a b='1'", 4, L"Error parsing Element."},
        {L"<a>", 6, L"Error reading Element value."},
        {L"<a>text", 6, L"Error reading Element value."},
        {L"<a>x&#12</a>", 6, L"Error reading Element value."},
        {L"<a b>", 7, L"Error reading Attributes."},
        {L"<a ", 7, L"Error reading Attributes."},
        {L"<a b", 7, L"Error reading Attributes."},
        {L"<a b=", 7, L"Error reading Attributes."},
        {L"<a 1='x'/>", 7, L"Error reading Attributes."},
        {L"<a b='1' b='2'/>", 7, L"Error reading Attributes."},
        {L"<a/ >", 8, L"Error: empty tag."},
        {L"<a></b>", 9, L"Error reading end tag."},
        {L"<a></a >", 9, L"Error reading end tag."},
        {L"<!--&#1x;-->", 11, L"Error parsing Comment."},
        {L"<?xml version='&#;'?>", 12, L"Error parsing Declaration."},
        {L"<a", 14, L"Error null (0) or unexpected EOF found in input stream."},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "input \"" << c.input << "\"");
        // A new document for each case, so no error can be left over from the one before.
        XmlDocument doc;
        EXPECT_EQ(doc.Parse(c.input), nullptr);
        EXPECT_TRUE(doc.Error());
        EXPECT_EQ(doc.ErrorId(), c.id);
        EXPECT_STREQ(doc.ErrorDesc(), c.description);
    }
}

// Constructs that the document never hands to the wrong reader fail on their own.
TEST(XmlParserTest, EachReaderRefusesTextThatIsNotItsConstruct)
{
    struct Case {
        XmlNode* node;
        const wchar_t* input;
        int id;
    };
    auto cdata = new XmlText(L"");
    // Without this flag the node would read ordinary text, and the malformed opening would not be
    // tested as CDATA.
    cdata->SetCData(true);
    const Case cases[] = {
        {new XmlElement(L""), L"x", 4},     {new XmlElement(L""), L"<1>", 5}, {new XmlUnknown, L"x", 10},
        {new XmlComment, L"<!- x -->", 11}, {new XmlDeclaration, L"<?xm", 12}, {cdata, L"<![CDATA x]]>", 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "input \"" << c.input << "\"");
        XmlDocument doc;
        // The error is recorded in the document that the node belongs to, so the node must be
        // linked before it parses. The document also takes the node over, so each one serves a
        // single case.
        doc.LinkEndChild(c.node);
        // Calls the node's own reader directly, past the document's choice of a reader by the
        // first characters.
        EXPECT_EQ(c.node->Parse(c.input, nullptr, XmlEncodingUnknown), nullptr);
        EXPECT_EQ(doc.ErrorId(), c.id);
        EXPECT_STREQ(doc.ErrorDesc(), XmlDocument::ErrorDescription(c.id));
    }
}

TEST(XmlParserTest, WellFormedInputGivesItsTree)
{
    // An empty tree means that the input must fail.
    struct Case {
        const wchar_t* input;
        const wchar_t* tree;
    };
    const Case cases[] = {
        // quoting: unquoted values end at a blank, '/' or '>' and keep references as written
        {L"<a u=1 s='two words' d=\"x&amp;y\"/>", L"E'a' u='1' s='two words' d='x&y'"},
        {L"<a b=x&amp;y c=z/>", L"E'a' b='x&amp;y' c='z'"},
        {L"<a b=x>t</a>", L"E'a' b='x'[T't']"},
        {L"<a b = 'v' />", L"E'a' b='v'"},
        // white space in text is condensed, in attributes and comments kept
        {L"<a>  one \t\n two  </a>", L"E'a'[T'one two']"},
        {L"<a b=' x  y '><!-- c  --></a>", L"E'a' b=' x  y '[C' c  ']"},
        // references, and a lone or unknown '&' as itself
        {L"<a>&lt;&amp;&#x41;&#66;&gt;&quot;&apos;&foo; & z</a>", L"E'a'[T'<&AB>\"'&foo; & z']"},
        {L"<a>x&#10;&#x0A;y</a>", L"E'a'[T'x\n\ny']"},
        {L"<a>&#x0A;</a>", L"E'a'[T'\n']"},
        // CDATA is copied as it stands
        {L"<a><![CDATA[<&amp;>]]></a>", L"E'a'[T'<&amp;>' cdata]"},
        {L"<a><![CDATA[open", L""},
        // mixed content keeps document order
        {L"<a>one<b/>two<!--c-->three</a>", L"E'a'[T'one',E'b',T'two',C'c',T'three']"},
        // unknown markup is kept between its '<' and '>'
        {L"<!DOCTYPE x><?php echo ?><a/>", L"U'!DOCTYPE x',U'?php echo ?',E'a'"},
        {L"<a>< b></a>", L"E'a'[U' b']"},
        // declarations, their names in any letter case
        {L"<?xml version='1.0' encoding='utf-8'?><a/>", L"X'' v='1.0' e='utf-8' s='',E'a'"},
        {L"<?XML VERSION=\"1.1\" Standalone=yes other='q' ?><a/>", L"X'' v='1.1' e='' s='yes',E'a'"},
        {L"<?xml version='1.0'", L"X'' v='1.0' e='' s=''"},
        // what follows the last node is ignored
        {L"<a/>  trailing text", L"E'a'"},
        // names may hold any character beyond ASCII
        {L"<\u00e9l\u00e8ve n\u00b0='1'/>", L"E'\u00e9l\u00e8ve' n\u00b0='1'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "input \"" << c.input << "\"");
        XmlDocument doc;
        const bool expectError = c.tree[0] == 0;
        doc.Parse(c.input);
        if (expectError) {
            EXPECT_TRUE(doc.Error());
            continue;
        }
        ASSERT_FALSE(doc.Error()) << doc.ErrorDesc();
        std::wstring tree;
        // DumpTree covers one node and what is below it, not its siblings. Those at the top level
        // are joined here with a comma, as DumpTree does within its brackets.
        for (const XmlNode* n = doc.FirstChild(); n; n = n->NextSibling())
            tree += DumpTree(n) + (n->NextSibling() ? L"," : L"");
        EXPECT_EQ(tree, c.tree);
    }
}

TEST(XmlParserTest, TheFirstErrorWinsAndParsingAgainClearsIt)
{
    XmlDocument doc;
    // The attribute c has no value, so b fails first; a then fails in turn because its content
    // could not be read.
    doc.Parse(L"<a><b c></a>");
    EXPECT_EQ(doc.ErrorId(), XmlErrorAttributes) << "the inner error, not the element value error after it";
    // While an error stands, SetError changes nothing, neither the number nor the description.
    doc.SetError(XmlErrorOpeningFile, nullptr, nullptr);
    EXPECT_EQ(doc.ErrorId(), XmlErrorAttributes);
    EXPECT_STREQ(doc.ErrorDesc(), L"Error reading Attributes.");

    EXPECT_NE(doc.Parse(L"<a/>"), nullptr);
    EXPECT_FALSE(doc.Error());
    EXPECT_EQ(doc.ErrorId(), XmlNoError);
    EXPECT_STREQ(doc.ErrorDesc(), L"");
}

TEST(XmlParserTest, ErrorsAndNodesKnowTheirRowAndColumn)
{
    XmlDocument doc;
    // In row 2 two blanks come first, so <b> starts at column 3 and the wrong end tag right after
    // it at column 6, which is where the error is placed.
    doc.Parse(L"<a>\n  <b></c>\n</a>");
    EXPECT_EQ(doc.ErrorId(), XmlErrorEndTag);
    EXPECT_EQ(doc.ErrorRow(), 2);
    EXPECT_EQ(doc.ErrorColumn(), 6);
    const XmlElement* b = doc.FirstChildElement()->FirstChildElement();
    EXPECT_EQ(b->Row(), 2);
    EXPECT_EQ(b->Column(), 3);

    // The tab leads from column 1 to column 5. From there '<', a, the blank and b take 5 to 8, so
    // the '>' found in place of '=' is at column 9.
    doc.Parse(L"\t<a b>");
    EXPECT_EQ(doc.ErrorRow(), 1);
    EXPECT_EQ(doc.ErrorColumn(), 9) << "a tab moves to the next column of four";

    // An empty text has no place to point to, so row and column are both -1.
    doc.Parse(L"");
    EXPECT_EQ(doc.ErrorRow(), -1);
    EXPECT_EQ(doc.ErrorColumn(), -1);
}

TEST(XmlParserTest, AFailedNodeStaysInTheTree)
{
    XmlDocument doc;
    // The repeated b overwrites the first value and is then reported. Reading the element ends
    // there, so c never becomes an attribute.
    doc.Parse(L"<a b='1' b='2' c='3'/>");
    const XmlElement* a = doc.FirstChildElement();
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->Attribute(L"b"), L"2") << "the second value wins";
    EXPECT_EQ(a->FirstAttribute()->Next(), nullptr) << "reading stops at the repeated name";
}

TEST(XmlParserTest, DeepNestingIsRefusedInsteadOfExhaustingTheStack)
{
    // A reader that calls itself once per level would run out of stack on this many open tags. The
    // limit has to refuse them in time and still allow the 200 levels below.
    std::wstring deep;
    for (int i = 0; i < 100000; ++i)
        deep += L"<a>";
    XmlDocument doc;
    EXPECT_EQ(doc.Parse(deep.c_str()), nullptr);
    EXPECT_EQ(doc.ErrorId(), XmlErrorElement);

    std::wstring allowed;
    for (int i = 0; i < 200; ++i)
        allowed += L"<a>";
    for (int i = 0; i < 200; ++i)
        allowed += L"</a>";
    // Uses the document that has just failed, so this also needs Parse to drop the earlier error.
    EXPECT_NE(doc.Parse(allowed.c_str()), nullptr);
    EXPECT_FALSE(doc.Error());
}

} // namespace

TEST(XmlParserTest, ARepeatedAttributeIsRefusedWherePerElementItStands)
{
    // All 20000 names differ. Comparing each with all those before it would take about 200 million
    // comparisons, so a slow check for repeats shows here as a slow test.
    std::wstring many = L"<a";
    for (int i = 0; i < 20000; ++i)
        many += L" n" + std::to_wstring(i) + L"='" + std::to_wstring(i) + L"'";
    struct Case {
        std::wstring text;
        bool refused;
    };
    // Repeating n0 and n19999 tests the oldest and the newest of many names. Names that differ in
    // letter case are different. In the last case the repeated y is in the child and has another
    // name between, while the parent's x does not count against the child's.
    const Case cases[] = {
        {many + L"/>", false},
        {many + L" n0='late'/>", true},
        {many + L" n19999='late'/>", true},
        {L"<a x='1' X='2'/>", false},
        // Each element has names of its own: parent, child and sibling may repeat them.
        {L"<a x='1'><b x='2' y='3'/><b x='4'/></a>", false},
        {L"<a x='1'><b y='2' x='3' y='4'/></a>", true},
    };
    for (const Case& c : cases) {
        // The long texts differ only at their end, so the last 40 characters are enough to name a
        // case.
        SCOPED_TRACE(c.text.size() > 40 ? c.text.substr(c.text.size() - 40) : c.text);
        XmlDocument doc;
        doc.Parse(c.text.c_str());
        EXPECT_EQ(doc.ErrorId(), c.refused ? XmlErrorAttributes : XmlNoError);
    }

    // The later value is the one kept.
    XmlDocument doc;
    doc.Parse(L"<a x='1' y='2' x='3'/>");
    ASSERT_NE(doc.FirstChildElement(L"a"), nullptr);
    EXPECT_STREQ(doc.FirstChildElement(L"a")->Attribute(L"x"), L"3");
}

// A long value, text or comment is held once, at about its length, whatever
// its references: the room made for it before its references are decoded is
// given back.
TEST(XmlParserTest, LongTextsAreKeptAtAboutTheirLength)
{
    // 786432 / 4 + 3 is 196611 pieces, which decode to 786444 characters, 12 past the mark.
    const std::size_t pieces = (3u << 18) / 4 + 3; // just past 3 * 2^18 characters, four per piece
    std::wstring body, expected;
    for (std::size_t i = 0; i < pieces; ++i) {
        // Eight characters in the source become four in the value, so the room needed before
        // decoding is twice what the result takes.
        body += L"abc&amp;";
        expected += L"abc&";
    }
    using Reader = std::wstring_view (*)(const XmlDocument&);
    // The same body goes through three different readers. Each lambda captures nothing and so
    // converts to the plain function pointer that fetches the value from the tree.
    const struct {
        const char* name;
        std::wstring text;
        Reader read;
    } cases[] = {
        {"attribute", L"<a v='" + body + L"'/>",
         [](const XmlDocument& d) { return d.FirstChildElement()->FirstAttribute()->ValueText(); }},
        {"text", L"<a>" + body + L"</a>",
         [](const XmlDocument& d) { return d.FirstChildElement()->FirstChild()->ValueText(); }},
        {"comment", L"<!--" + body + L"-->",
         [](const XmlDocument& d) { return d.FirstChild()->ValueText(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XmlDocument doc;
        doc.Parse(c.text.c_str());
        ASSERT_FALSE(doc.Error()) << doc.ErrorText();
        // The view only points at text the document owns, so it holds no longer than doc does.
        const std::wstring_view read = c.read(doc);
        // The bound checked next allows a quarter more than the text plus 128 KiB. Keeping the
        // room of the undecoded source, twice the length, would go well beyond it.
        EXPECT_EQ(read, expected);
        // The text, and the block of a few short texts that its names took.
        EXPECT_LE(doc.Storage().Bytes(), (read.size() + read.size() / 4) * sizeof(wchar_t) + (128 << 10));
    }
}
