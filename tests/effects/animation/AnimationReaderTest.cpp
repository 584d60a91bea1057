/*
 * Checks how animation XML becomes an Animation with items, cues and property records, and what is
 * logged when it is refused. Most tests pass a text to the fixture's Read, which yields an
 * animation or null, and then compare the fields or the lines collected by `trace`. Recordings
 * depend on the items: a record names an item and a property, and the item's declaration decides
 * the type its value is read as. One test goes past Read to the record reader, and the last
 * repeats the number reading under a locale with a decimal comma.
 */
#include "tests/effects/AnimationFixture.h"

#include "effects/animation/AnimationItemCustomQuad.h"
#include "effects/animation/AnimationItemQuad.h"
#include "tests/support/DecimalCommaLocale.h"

namespace {

using AnimationReaderTest = AnimationFixture;

// An animation of one SimpleQuad "q" and one cue with the given attributes
// and recording.
std::wstring WithCue(const std::wstring& cueAttributes, const std::wstring& recording)
{
    // The attributes are pasted straight after "<Cue", so a text that is not empty must begin with
    // a space. The cue under test comes second, after a plain one that reads without error.
    return L"<Animation><Items><Item name=\"q\" type=\"SimpleQuad\"/></Items><Sequence><Cue length=\"1\"/>"
           L"<Cue" +
           cueAttributes + L">" + recording + L"</Cue></Sequence></Animation>";
}

TEST_F(AnimationReaderTest, ReadsItemsCuesAndTheirRecords)
{
    // Note and Other are elements the reader does not know. They are passed over, and the bad
    // length in Other is not even looked at, which leaves two items and three cues. The second
    // recording mixes spaces, a tab, line ends and blanks around "=", and the third sits in a
    // CDATA section.
    std::unique_ptr<Animation> animation = Read(
        L"<Animation LoopMode=\"pingpong\" UsePrivateRT=\"true\">"
        L"<Items><Item name=\"q\" type=\"SimpleQuad\"/><Note/><Item name=\"c\" type=\"CustomQuad\"/></Items>"
        L"<Sequence>"
        L"<Cue/>"
        L"<Cue length=\"0.5\" beatLength=\"4\" interpolate=\"true\" clear=\"true\">\n"
        L"   q.Pos=\"0.5,-1,0\"  q.Visible=\"false\"\n\tc.BlendingMode = \"ADD,SRC_ALPHA,ONE\"\n"
        L"</Cue>"
        L"<Other length=\"abc\"/>"
        L"<Cue length=\"0\" interpolate=\"false\" clear=\"false\"><![CDATA[c.T1=\"0.25,0.75\"]]></Cue>"
        L"</Sequence></Animation>");
    ASSERT_TRUE(animation);
    EXPECT_TRUE(trace->LogLines().empty());
    EXPECT_EQ(animation->loopMode, Animation::LoopPingPong);
    EXPECT_TRUE(animation->usePrivateRenderTarget);
    ASSERT_EQ(animation->items.GetCount(), 2);
    ASSERT_EQ(animation->cues.GetCount(), 3);
    // The first cue has no length attribute and counts as 1, so the sum is 1 + 0.5 + 0 = 1.5.
    EXPECT_DOUBLE_EQ(animation->GetLength(), 1.5);

    IteratorPtr<AnimationItem> items(animation->items.CreateIterator());
    EXPECT_EQ(items->Current()->name, L"q");
    EXPECT_NE(dynamic_cast<AnimationItemQuad*>(items->Current()), nullptr);
    items->Next();
    EXPECT_EQ(items->Current()->name, L"c");
    EXPECT_NE(dynamic_cast<AnimationItemCustomQuad*>(items->Current()), nullptr);

    IteratorPtr<AnimationCue> cues(animation->cues.CreateIterator());
    AnimationCue* first = cues->Current();
    // The values of a cue without attributes: one second-long unit and one beat, no interpolation,
    // no clearing and no records.
    EXPECT_EQ(first->length, 1.0);
    EXPECT_EQ(first->beatLength, 1);
    EXPECT_FALSE(first->interpolate);
    EXPECT_FALSE(first->clear);
    EXPECT_EQ(first->records.GetCount(), 0);

    cues->Next();
    AnimationCue* second = cues->Current();
    EXPECT_EQ(second->length, 0.5);
    EXPECT_EQ(second->beatLength, 4);
    EXPECT_TRUE(second->interpolate);
    EXPECT_TRUE(second->clear);
    ASSERT_EQ(second->records.GetCount(), 3);
    IteratorPtr<PropertyValueRecord> records(second->records.CreateIterator());
    EXPECT_EQ(records->Current()->itemName, L"q");
    EXPECT_EQ(records->Current()->propertyName, L"Pos");
    const PropertyValue* pos = second->FindRecord(L"q", L"Pos");
    ASSERT_TRUE(pos);
    // The type comes from the declaration of Pos in the item, as the recording itself holds
    // nothing but text.
    EXPECT_EQ(pos->type, PropertyVector3);
    EXPECT_EQ(pos->vector3.x, 0.5f);
    EXPECT_EQ(pos->vector3.y, -1.0f);
    const PropertyValue* visible = second->FindRecord(L"q", L"Visible");
    ASSERT_TRUE(visible);
    EXPECT_FALSE(visible->flag);
    const PropertyValue* blending = second->FindRecord(L"c", L"BlendingMode");
    ASSERT_TRUE(blending);
    // The reader keeps a mode as plain text. Whether it names a usable blending is not decided
    // here.
    EXPECT_EQ(blending->text, L"ADD,SRC_ALPHA,ONE");
    // A record is found by item and property together: Pos was recorded for q and not for c, and
    // "pos" in lower case is another name.
    EXPECT_FALSE(second->FindRecord(L"c", L"Pos"));
    EXPECT_FALSE(second->FindRecord(L"q", L"pos"));

    cues->Next();
    AnimationCue* third = cues->Current();
    // A length of 0 is accepted, while a negative one is refused.
    EXPECT_EQ(third->length, 0.0);
    const PropertyValue* t1 = third->FindRecord(L"c", L"T1");
    ASSERT_TRUE(t1);
    EXPECT_EQ(t1->vector2.y, 0.75f);
}

TEST_F(AnimationReaderTest, LoopModesAndDefaults)
{
    const struct {
        const wchar_t* attribute;
        std::int32_t mode;
    } cases[] = {{L"", Animation::LoopRepeat},
                 {L" LoopMode=\"once\"", Animation::LoopOnce},
                 {L" LoopMode=\"loop\"", Animation::LoopRepeat},
                 {L" LoopMode=\"pingpong\"", Animation::LoopPingPong}};
    for (const auto& c : cases) {
        std::unique_ptr<Animation> animation =
            Read(std::wstring(L"<Animation") + c.attribute + L"><Items/><Sequence/></Animation>");
        ASSERT_TRUE(animation) << std::wstring(c.attribute);
        EXPECT_EQ(animation->loopMode, c.mode);
        EXPECT_FALSE(animation->usePrivateRenderTarget);
        EXPECT_FALSE(animation->failed);
    }
}

TEST_F(AnimationReaderTest, ARecordMayAddressAnyItemDeclaredBeforeOrAfterInTheList)
{
    // The first item of a name is the one recordings are checked against.
    std::unique_ptr<Animation> animation =
        Read(L"<Animation><Items><Item name=\"a\" type=\"SimpleQuad\"/><Item name=\"a\" type=\"CustomQuad\"/></Items>"
             L"<Sequence><Cue>a.Pos=\"1,1,1\"</Cue></Sequence></Animation>");
    ASSERT_TRUE(animation);
    // A repeated name is no error in itself. The same two items are refused here because V1 is
    // looked up in the first "a", the SimpleQuad, and the CustomQuad does not stand in for it.
    EXPECT_FALSE(Read(L"<Animation><Items><Item name=\"a\" type=\"SimpleQuad\"/><Item name=\"a\" type=\"CustomQuad\"/>"
                      L"</Items><Sequence><Cue>a.V1=\"1,1,1\"</Cue></Sequence></Animation>"));
    EXPECT_EQ(trace->LogLines(), std::vector<std::wstring>{L"Error parsing AnimationItem, property \"V1\" not found in item \"a\""});
}

// A whole animation text and the exact line expected in the log.
struct Refusal {
    std::wstring xml;
    std::wstring message;
};

// Each text has one thing wrong, and the message is compared character for character, so a change
// of wording in the reader must be made here too. Names and flags are case-sensitive: "Loop",
// "TRUE", "simplequad" and "Q" all fail. The length 1e39 is finite as a double but beyond the
// float range of about 3.4e38, and is refused like inf. An unquoted 0,0,0 is reported as ",0,"
// with a character gone from each end, while a lone x is reported whole.
TEST_F(AnimationReaderTest, EveryRefusalFailsTheAnimationWithItsOneMessage)
{
    const std::wstring items = L"<Items><Item name=\"q\" type=\"SimpleQuad\"/></Items>";
    const Refusal refusals[] = {
        {L"<Animation LoopMode=\"Loop\">" + items + L"<Sequence/></Animation>", L"Animation loop mode syntaxt error"},
        {L"<Animation LoopMode=\"\">" + items + L"<Sequence/></Animation>", L"Animation loop mode syntaxt error"},
        {L"<Animation UsePrivateRT=\"yes\">" + items + L"<Sequence/></Animation>",
         L"Animation UsePrivateRT syntaxt error"},
        {L"<Animation><Sequence/></Animation>", L"Error: Animation has no Items node"},
        {L"<Animation><items/><Sequence/></Animation>", L"Error: Animation has no Items node"},
        {L"<Animation>" + items + L"</Animation>", L"Error: Animation has no Sequence node"},
        {L"<Animation><Items><Item type=\"SimpleQuad\"/></Items><Sequence/></Animation>",
         L"AnimationItem name not defined"},
        {L"<Animation><Items><Item name=\"q\"/></Items><Sequence/></Animation>", L"AnimationItem type not defined"},
        {L"<Animation><Items><Item name=\"q\" type=\"SimpleQuad\"/><Item name=\"r\" type=\"Triangle\"/></Items>"
         L"<Sequence/></Animation>",
         L"Error parsing animation item: unknown item type: Triangle"},
        {L"<Animation><Items><Item name=\"q\" type=\"simplequad\"/></Items><Sequence/></Animation>",
         L"Error parsing animation item: unknown item type: simplequad"},
        {WithCue(L" interpolate=\"TRUE\"", L""), L"Error parsing AnimationCue, syntaxt error in \"interpolate\" (\"TRUE\")"},
        {WithCue(L" clear=\"1\"", L""), L"Error parsing AnimationCue, syntaxt error in \"clear\" (\"1\")"},
        {WithCue(L" beatLength=\"x\"", L""), L"Error parsing AnimationCue, syntaxt error in \"beatLength\" (\"x\")"},
        {WithCue(L" length=\"-1\"", L""), L"Error parsing AnimationCue, syntaxt error in \"length\" (\"-1\")"},
        {WithCue(L" length=\"nan\"", L""), L"Error parsing AnimationCue, syntaxt error in \"length\" (\"nan\")"},
        {WithCue(L" length=\"inf\"", L""), L"Error parsing AnimationCue, syntaxt error in \"length\" (\"inf\")"},
        {WithCue(L" length=\"1e39\"", L""), L"Error parsing AnimationCue, syntaxt error in \"length\" (\"1e39\")"},
        {WithCue(L" length=\"abc\"", L""), L"Error parsing AnimationCue, syntaxt error in \"length\" (\"abc\")"},
        {WithCue(L"", L"q.Pos=\"0,0,0\" qPos=\"0,0,0\""),
         L"Error parsing AnimationItem, syntaxt error in recording (\"qPos\")"},
        {WithCue(L"", L"r.Pos=\"0,0,0\""), L"Error parsing AnimationCue: item \"r\" not declared"},
        {WithCue(L"", L"Q.Pos=\"0,0,0\""), L"Error parsing AnimationCue: item \"Q\" not declared"},
        {WithCue(L"", L"q.Colour=\"1\""), L"Error parsing AnimationItem, property \"Colour\" not found in item \"q\""},
        {WithCue(L"", L"q.Visible=\"true\" q.Pos"), L"Error parsing AnimationCue: no value after item property \"q.Pos\""},
        {WithCue(L"", L"q.Pos="), L"Error parsing AnimationCue: no value after item property \"q.Pos\""},
        {WithCue(L"", L"q.Pos=0,0,0"), L"Error parsing property record: q.Pos=\",0,\""},
        {WithCue(L"", L"q.Pos=\"1,2\""), L"Error parsing property record: q.Pos=\"1,2\""},
        {WithCue(L"", L"q.Visible=\"yes\""), L"Error parsing property record: q.Visible=\"yes\""},
        {WithCue(L"", L"q.Pos=x"), L"Error parsing property record: q.Pos=\"x\""},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(testing::Message() << r.xml);
        // Without this the lines of the case before would be compared as well.
        trace->Clear();
        EXPECT_FALSE(Read(r.xml));
        // A list of one line also fails when the reader goes on after the first error and logs a
        // second.
        EXPECT_EQ(trace->LogLines(), std::vector<std::wstring>{r.message});
    }
}

TEST_F(AnimationReaderTest, NamesOfAnyLengthAreKeptWhole)
{
    // Far longer than a usual fixed-size buffer, so a name cut short on the way would show up in
    // the lookup or in the message below.
    const std::wstring longName(2000, L'n');
    std::unique_ptr<Animation> animation =
        Read(L"<Animation><Items><Item name=\"" + longName + L"\" type=\"SimpleQuad\"/></Items><Sequence><Cue>" +
             longName + L".Pos=\"1,2,3\"</Cue></Sequence></Animation>");
    ASSERT_TRUE(animation);
    EXPECT_TRUE(animation->cues.GetFirst()->FindRecord(longName, L"Pos"));

    // A name that only begins like a declared one is another name.
    EXPECT_FALSE(Read(L"<Animation><Items><Item name=\"" + longName + L"\" type=\"SimpleQuad\"/></Items><Sequence><Cue>" +
                      longName + L"x.Pos=\"1,2,3\"</Cue></Sequence></Animation>"));
    EXPECT_EQ(trace->LogLines(), std::vector<std::wstring>{L"Error parsing AnimationCue: item \"" + longName + L"x\" not declared"});
}

// Calls the record reader directly, with a lone quad and no animation around it. An unknown
// property therefore gives "not declared", where a whole animation reports "not found" before a
// record is made.
TEST_F(AnimationReaderTest, RecordReaderChecksTheDeclarationItself)
{
    AnimationItemQuad quad(L"q");
    EXPECT_FALSE(ReadPropertyValueRecord(&quad, L"Speed", L"1"));
    // Size takes two numbers, so a single one is refused.
    EXPECT_FALSE(ReadPropertyValueRecord(&quad, L"Size", L"1"));
    EXPECT_EQ(trace->LogLines(), (std::vector<std::wstring>{
                              L"Error parsing property record, property \"Speed\" not declared in item \"q\"",
                              L"Error parsing property record: q.Size=\"1\""}));
    // The same property is accepted once both numbers are there: "3,4" puts 4 in y.
    std::unique_ptr<PropertyValueRecord> record = ReadPropertyValueRecord(&quad, L"Size", L"3,4");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->itemName, L"q");
    EXPECT_EQ(record->propertyName, L"Size");
    EXPECT_EQ(record->value.type, PropertyVector2);
    EXPECT_EQ(record->value.vector2.y, 4.0f);
}

} // namespace

namespace {

TEST_F(AnimationReaderTest, NumbersReadWithThePointUnderADecimalCommaLocale)
{
    // Must stay in scope until the last check, so that every number below is read while the locale
    // is in force. Where the system cannot provide such a locale the test is skipped, as it would
    // prove nothing.
    DecimalCommaLocale comma;
    if (!comma.IsActive())
        GTEST_SKIP() << comma.Reason();
    // A reader that followed the locale would stop at the point and take "0.5" as 0. The comma has
    // to remain the separator between the three numbers of Pos. All values here are exact in
    // binary, so they can be compared with EXPECT_EQ.
    std::unique_ptr<Animation> animation = Read(
        L"<Animation><Items><Item name=\"q\" type=\"SimpleQuad\"/></Items><Sequence>"
        L"<Cue length=\"0.5\">q.Pos=\"0.25,1.5,-0.75\"</Cue></Sequence></Animation>");
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->GetLength(), 0.5);
    const PropertyValue* pos = animation->cues.GetFirst()->FindRecord(L"q", L"Pos");
    ASSERT_TRUE(pos);
    EXPECT_EQ(pos->vector3.y, 1.5f);
    // The value constructor is tried on its own as well, without the animation reader in front of
    // it.
    EXPECT_EQ(PropertyValue(PropertyVector2, L"0.5,2.5").vector2.y, 2.5f);
}

} // namespace
