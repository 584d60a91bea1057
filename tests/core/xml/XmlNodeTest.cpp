/*
 * Tests the nodes of an XML tree apart from files: finding them, their attributes and numbers,
 * copying and linking them, and how long their text lives. Trees are parsed from short strings or
 * put together by hand, and many are compared through DumpTree, which writes a node's kind, value
 * and attributes in order and then its children in brackets. A node given to LinkEndChild belongs
 * to the tree from then on and must come from new, while InsertEndChild copies, so a node on the
 * stack may be passed to it.
 */
#include "tests/core/xml/XmlTreeDump.h"

#include "core/xml/XmlDocument.h"
#include "tests/support/DecimalCommaLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <memory>

namespace {

TEST(XmlNodeTest, NavigationByNameSkipsNodesOfOtherKinds)
{
    XmlDocument doc;
    // The comments have the same value as the elements' name. FirstChild with a name compares the
    // value of any kind of node and so finds the comment first; the element searches must step
    // over it and over the text.
    doc.Parse(L"<r><!--BANK--><BANK n='1'/>text<BANK n='2'/><!--BANK--><CELL/><BANK n='3'/></r>");
    XmlElement* r = doc.FirstChildElement();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->FirstChild(L"BANK")->Type(), XmlNode::Comment);
    XmlElement* bank = r->FirstChildElement(L"BANK");
    ASSERT_NE(bank, nullptr);
    std::wstring numbers;
    for (; bank; bank = bank->NextSiblingElement(L"BANK"))
        numbers += bank->Attribute(L"n");
    EXPECT_EQ(numbers, L"123");
    EXPECT_STREQ(r->FirstChildElement()->NextSiblingElement()->Attribute(L"n"), L"2");
    EXPECT_EQ(r->FirstChildElement(L"bank"), nullptr) << "names are compared exactly";
    EXPECT_EQ(r->FirstChildElement(L"CELL")->NextSiblingElement(L"CELL"), nullptr);
    EXPECT_EQ(r->FirstChildElement(L"CELL")->GetDocument(), &doc);
    // On the stack and never linked, so the way up through its parents ends without a document.
    XmlElement loose(L"loose");
    EXPECT_EQ(loose.GetDocument(), nullptr);
}

TEST(XmlNodeTest, AttributesKeepTheirOrderAndOneEntryPerName)
{
    XmlElement e(L"e");
    EXPECT_EQ(e.FirstAttribute(), nullptr);
    e.SetAttribute(L"a", L"1");
    e.SetAttribute(L"b", L"2");
    e.SetAttribute(L"", L"");
    // Setting a name again replaces its value in place: a stays in front of b and no second entry
    // appears.
    e.SetAttribute(L"a", L"3");
    EXPECT_EQ(DumpTree(&e), L"E'e' a='3' b='2' =''") << "an empty name is an attribute like any other";
    EXPECT_EQ(e.Attribute(L"missing"), nullptr);
    // An attribute that is there but empty gives an empty string and a missing one gives null, so
    // a caller can tell the two apart.
    e.SetAttribute(L"empty", L"");
    ASSERT_NE(e.Attribute(L"empty"), nullptr);
    EXPECT_STREQ(e.Attribute(L"empty"), L"");
}

TEST(XmlNodeTest, NumbersAreWrittenAndReadInTheCLocale)
{
    XmlElement e(L"e");
    e.SetAttribute(L"i", -42);
    e.SetDoubleAttribute(L"d", 0.5);
    e.SetDoubleAttribute(L"big", 1234567.25);
    EXPECT_STREQ(e.Attribute(L"i"), L"-42");
    EXPECT_STREQ(e.Attribute(L"d"), L"0.500000");
    EXPECT_STREQ(e.Attribute(L"big"), L"1234567.250000");

    struct Case {
        const wchar_t* text;
        int integer;
        double number;
    };
    // The integer reading takes a leading 0 as octal and 0x as hex, so 010 is 8, while the
    // floating one reads 010 as 10. Both stop at the first character that does not fit (12abc is
    // 12) and give 0 without digits. An integer too large is held at 2147483647.
    const Case cases[] = {
        {L"010", 8, 10.0},   {L"0x10", 16, 16.0},        {L"abc", 0, 0.0},          {L" -7", -7, -7.0},
        {L"12abc", 12, 12.0}, {L"99999999999", 2147483647, 99999999999.0}, {L"0.25", 0, 0.25}, {L"", 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "value \"" << c.text << "\"");
        XmlAttribute a(L"n", c.text);
        EXPECT_EQ(a.IntValue(), c.integer);
        EXPECT_DOUBLE_EQ(a.DoubleValue(), c.number);
    }
}

TEST(XmlNodeTest, NumbersIgnoreAProcessLocaleWithADecimalComma)
{
    XmlElement e(L"e");
    double back = 0.0;
    {
        // The locale is in force only inside this block, which both writes and reads. Following
        // it, the write would give 0,500000, and a read of 0.500000 would stop at the point and
        // give 0.
        DecimalCommaLocale comma;
        ASSERT_TRUE(comma.IsActive()) << comma.Reason();
        e.SetDoubleAttribute(L"d", 0.5);
        back = e.FirstAttribute()->DoubleValue();
    }
    EXPECT_STREQ(e.Attribute(L"d"), L"0.500000");
    EXPECT_DOUBLE_EQ(back, 0.5);
}

TEST(XmlNodeTest, InsertEndChildAddsACopyAndLinkEndChildTheNodeItself)
{
    XmlElement parent(L"p");
    XmlElement child(L"c");
    child.SetAttribute(L"k", L"v");
    XmlNode* copy = parent.InsertEndChild(child);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &child);
    EXPECT_EQ(copy->Parent(), &parent);
    EXPECT_EQ(child.Parent(), nullptr);
    EXPECT_STREQ(copy->ToElement()->Attribute(L"k"), L"v");

    // From new, because the parent takes this very node. After parent.Clear() neither linked nor
    // copy may be used.
    auto* linked = new XmlText(L"t");
    EXPECT_EQ(parent.LinkEndChild(linked), linked);
    EXPECT_EQ(parent.LastChild(), linked);
    EXPECT_EQ(linked->PreviousSibling(), copy);
    // With a null pointer as the expected value this passes only for null, not for an empty
    // string.
    EXPECT_STREQ(parent.GetText(), nullptr) << "the first child is no text";

    parent.Clear();
    EXPECT_EQ(parent.FirstChild(), nullptr);
    EXPECT_EQ(parent.LastChild(), nullptr);
}

TEST(XmlNodeTest, CloneCopiesTheWholeTreeOfEveryKind)
{
    XmlDocument doc(L"file.xml");
    doc.Parse(L"<?xml version='1.0' standalone='no'?><!DOCTYPE d><r a='1' b='2'><!--c--><![CDATA[x]]>t<e/></r>");
    ASSERT_FALSE(doc.Error());
    int marker = 0;
    // Only the pointer is carried into the copy, so both trees refer to the same marker, which
    // stays the caller's.
    doc.FirstChildElement()->SetUserData(&marker);
    std::unique_ptr<XmlNode> copy(doc.Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(DumpTree(copy.get()), DumpTree(&doc));
    EXPECT_EQ(copy->ValueText(), L"file.xml");
    EXPECT_EQ(copy->FirstChildElement()->GetUserData(), &marker);
    EXPECT_EQ(copy->FirstChildElement()->Parent(), copy.get());
    EXPECT_EQ(copy->Parent(), nullptr);

    // A copy of a document that failed carries the error along and not just the nodes read.
    doc.Parse(L"<r");
    std::unique_ptr<XmlNode> failed(doc.Clone());
    EXPECT_TRUE(static_cast<XmlDocument*>(failed.get())->Error());
    EXPECT_STREQ(static_cast<XmlDocument*>(failed.get())->ErrorDesc(), doc.ErrorDesc());
}

TEST(XmlNodeTest, GetTextGivesTheFirstChildsTextOnly)
{
    XmlDocument doc;
    doc.Parse(L"<r><a>hello</a><b><c/>late</b><d/></r>");
    // GetText looks at the first child and no further: in b that is an element, so the text after
    // it is not found, and d has no child at all.
    const XmlElement* r = doc.FirstChildElement();
    EXPECT_STREQ(r->FirstChildElement(L"a")->GetText(), L"hello");
    EXPECT_EQ(r->FirstChildElement(L"b")->GetText(), nullptr);
    EXPECT_EQ(r->FirstChildElement(L"d")->GetText(), nullptr);
}

} // namespace

// What a document reads lives in its storage, what is set afterwards in the
// nodes' own buffers: the two mix in one tree through every change, a copy
// outlives the document, and reading the document again starts afresh.
TEST(XmlNodeTest, ATreeReadFromTextTakesChangesAndItsCopiesOutliveIt)
{
    auto doc = std::make_unique<XmlDocument>();
    doc->Parse(L"<r a='1'>\n  <c k='v' z='&#0;'>text</c>\n  <c/>\n  <c>more</c>\n</r>");
    ASSERT_FALSE(doc->Error()) << doc->ErrorText();
    XmlElement* root = doc->FirstChildElement();
    XmlElement* first = root->FirstChildElement();
    ASSERT_NE(first, nullptr);
    // The value is a single zero character. Read as a C string it would look empty, so it is
    // compared as a view with its length.
    EXPECT_EQ(first->FirstAttribute()->Next()->ValueText(), std::wstring_view(L"\0", 1)) << "a reference to 0 is kept";

    // The white space between the elements makes no nodes.
    XmlNode* last = root->LastChild();
    EXPECT_EQ(DumpTree(last), L"E'c'[T'more']");
    EXPECT_EQ(last->PreviousSibling()->PreviousSibling(), first);
    EXPECT_EQ(first->PreviousSibling(), nullptr);

    // Changes some strings and leaves others as read, so both sorts stand in one tree, even within
    // one element.
    first->SetAttribute(L"k", L"changed");
    first->SetAttribute(L"z", L"zero");
    first->SetAttribute(L"added", 7);
    first->SetValue(L"renamed");
    first->FirstChild()->SetValue(L"new text");
    // Removes the text inside but keeps the element, which is why the expected tree still has a
    // second bare E'c'.
    last->Clear();
    root->LinkEndChild(new XmlElement(L"tail"))->ToElement()->SetAttribute(L"x", L"y");
    const std::wstring changed = L"E'r' a='1'[E'renamed' k='changed' z='zero' added='7'[T'new text'],E'c',E'c',E'tail' x='y']";
    EXPECT_EQ(DumpTree(root), changed);

    // Taken after the changes, so it must copy strings of both sorts. The next Parse starts the
    // document afresh, so root, first and last must not be used beyond this point.
    std::unique_ptr<XmlNode> copy(root->Clone());
    doc->Parse(L"<other/>");
    EXPECT_EQ(DumpTree(copy.get()), changed) << "parsing again keeps the copy";
    doc->Clear();
    doc->Parse(L"<again b='2'/>");
    EXPECT_EQ(DumpTree(doc->FirstChildElement()), L"E'again' b='2'");
    doc.reset();
    EXPECT_EQ(DumpTree(copy.get()), changed) << "the copy outlives the document";
}
